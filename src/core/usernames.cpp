#include "core/usernames.h"

#include "core/database.h"

namespace UserNames {
namespace {

bool asciiCaseless(const QString &a, const QString &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a.at(i).unicode(), y = b.at(i).unicode();
        if (x >= u'A' && x <= u'Z')
            x += u'a' - u'A';
        if (y >= u'A' && y <= u'Z')
            y += u'a' - u'A';
        if (x != y)
            return false;
    }
    return true;
}

} // namespace

QString stored(const QString &typed)
{
    return typed.trimmed();
}

QString folded(const QString &name)
{
    // Upper case first and then folded, so that a letter whose upper case is a plain letter (the
    // dotless i, the long s) or two letters (the sharp s) meets the names written that way.
    const QString compatible = name.normalized(QString::NormalizationForm_KC).simplified();
    return compatible.toUpper().toCaseFolded().normalized(QString::NormalizationForm_KC);
}

std::optional<QString> pick(const QStringList &storedNames, const QString &typed)
{
    const QString name = stored(typed);
    if (name.isEmpty())
        return std::nullopt;
    if (storedNames.contains(name, Qt::CaseSensitive))
        return name;
    // The database's own comparison (letter case of A to Z), under which stored names are unique.
    for (const QString &candidate : storedNames) {
        if (asciiCaseless(candidate, name))
            return candidate;
    }
    const QString key = folded(name);
    std::optional<QString> found;
    for (const QString &candidate : storedNames) {
        if (folded(candidate) != key)
            continue;
        if (found)
            return std::nullopt; // two stored names fold alike: the typed one names neither
        found = candidate;
    }
    return found;
}

bool collides(const QStringList &storedNames, const QString &typed)
{
    const QString key = folded(typed);
    for (const QString &candidate : storedNames) {
        if (folded(candidate) == key)
            return true;
    }
    return false;
}

Result<QStringList> readStoredNames()
{
    const auto users = Sql::select(gcnMain.db(), QStringLiteral("SELECT UserName FROM tblUser"));
    if (!users)
        return users.error();
    QStringList names;
    for (int row = 0; row < users.value().count(); ++row)
        names << users.value().valueAt(row, QStringLiteral("UserName")).toString();
    return names;
}

} // namespace UserNames
