#include "core/registry.h"

#include "core/errorhandler.h"
#include "core/paths.h"
#include "core/result.h"
#include "core/safefiles.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <optional>

namespace {

// Marks a key that exists without values; never listed as a value.
const QString kKeyMarker = QStringLiteral("@");

struct TypedText
{
    qint32 type;
    QString text;
};

const struct
{
    qint32 type;
    const char *prefix;
} kPrefixes[] = {{clsRegistry::REG_DWORD, "dword:"},
                 {clsRegistry::REG_DWORD_BIG_ENDIAN, "dword-be:"},
                 {clsRegistry::REG_BINARY, "hex:"},
                 {clsRegistry::REG_EXPAND_SZ, "expand:"},
                 {clsRegistry::REG_MULTI_SZ, "multi:"},
                 {clsRegistry::REG_SZ, "sz:"}};

TypedText decode(const QString &stored)
{
    for (const auto &p : kPrefixes) {
        if (stored.startsWith(QLatin1String(p.prefix)))
            return {p.type, stored.mid(int(qstrlen(p.prefix)))};
    }
    return {clsRegistry::REG_SZ, stored};
}

QString prefixOf(qint32 type)
{
    for (const auto &p : kPrefixes) {
        if (p.type == type)
            return QLatin1String(p.prefix);
    }
    return {};
}

QString encode(qint32 type, const QVariant &value)
{
    switch (type) {
    case clsRegistry::REG_DWORD:
    case clsRegistry::REG_DWORD_BIG_ENDIAN:
        return prefixOf(type) + QString::number(quint32(value.toInt()), 16).rightJustified(8, '0');
    case clsRegistry::REG_SZ: {
        const QString text = value.toString();
        // A text that looks like a typed value keeps its text type explicitly.
        return decode(text).type != clsRegistry::REG_SZ || text.startsWith(QLatin1String("sz:"))
                   ? prefixOf(type) + text
                   : text;
    }
    case clsRegistry::REG_EXPAND_SZ:
    case clsRegistry::REG_BINARY:
    case clsRegistry::REG_MULTI_SZ:
        return prefixOf(type) + value.toString();
    default:
        return {};
    }
}

// A settings file that is not plain INI text is left alone rather than rewritten.
bool looksLikeIni(const QByteArray &bytes)
{
    const QString text = QString::fromUtf8(bytes);
    if (text.contains(QChar::ReplacementCharacter) || bytes.contains('\0'))
        return false;
    for (QString line : text.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) ||
            line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']')))
            continue;
        if (line.contains(QLatin1Char('=')))
            continue;
        return false;
    }
    return true;
}

// No settings file is anywhere near this size; a larger one is refused rather than read.
constexpr qint64 kLargestSettingsFile = 1 << 20;

// The settings file's bytes, read only from a regular file of sensible size: a link is not
// followed (a write would replace its target), a device or pipe is never opened (one can feed
// bytes forever or block the program). A missing file reads as empty.
Result<QByteArray> readSettingsBytes(const QString &path)
{
    auto bytes = SafeFiles::readRegularFile(path, kLargestSettingsFile, SafeFiles::Links::Refused);
    if (bytes)
        return bytes;
    if (bytes.error().number == SafeFiles::kFileNotFound)
        return QByteArray();
    return SqlError{75,
                    QStringLiteral("The settings file \"%1\" %2; it is left unchanged.")
                        .arg(path, bytes.error().description)};
}

// Names in the file: the names of a key path and the value's name stand one after another,
// separated by "\"; within a name, a "\" or "/" and a character that would break the line ("=",
// "%", "[" and the like) are written %XX or %UXXXX, as earlier versions wrote them.
bool plainNameCharacter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_') ||
           c == QLatin1Char('-') || c == QLatin1Char('.') || c == QLatin1Char(' ');
}

// A blank at either end of a name is written %20 too, so that the blanks the reader takes off
// around a line's names are never a name's own.
QString encodeName(const QString &name)
{
    QString out;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        const bool atAnEnd = i == 0 || i == name.size() - 1;
        if (plainNameCharacter(c) && !(atAnEnd && c == QLatin1Char(' ')))
            out += c;
        else if (c.unicode() <= 0xff)
            out += QStringLiteral("%%1").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
        else
            out += QStringLiteral("%U%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

QString decodeName(const QString &stored)
{
    QString out;
    for (qsizetype i = 0; i < stored.size(); ++i) {
        const QChar c = stored.at(i);
        bool ok = false;
        if (c == QLatin1Char('%') && stored.mid(i + 1, 1) == QLatin1String("U")) {
            const ushort code = stored.mid(i + 2, 4).toUShort(&ok, 16);
            if (ok) {
                out += QChar(code);
                i += 5;
                continue;
            }
        } else if (c == QLatin1Char('%')) {
            const ushort code = stored.mid(i + 1, 2).toUShort(&ok, 16);
            if (ok) {
                out += QChar(code);
                i += 2;
                continue;
            }
        }
        out += c;
    }
    return out;
}

// A value is the exact text after "=" (the blanks around it aside, as in any INI file). A value
// that would not survive that (blanks around it, a leading quote, a line break or another
// control character) is written in double quotes with \\, \", \n, \r, \t and \xHH escapes; so
// is one holding what the file may not hold as it is (the replacement character, which marks a
// damaged file, or half of a surrogate pair, which UTF-8 cannot carry), written as \uHHHH.
bool isControl(QChar c)
{
    return c.unicode() < 0x20 || c.unicode() == 0x7f;
}

// The character at `i` cannot stand in the file as it is.
bool isUnwritable(const QString &value, qsizetype i)
{
    const QChar c = value.at(i);
    if (c == QChar::ReplacementCharacter)
        return true;
    if (c.isHighSurrogate())
        return i + 1 == value.size() || !value.at(i + 1).isLowSurrogate();
    return c.isLowSurrogate() && (i == 0 || !value.at(i - 1).isHighSurrogate());
}

bool needsQuotes(const QString &value)
{
    if (value != value.trimmed() || value.startsWith(QLatin1Char('"')))
        return true;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (isControl(value.at(i)) || isUnwritable(value, i))
            return true;
    }
    return false;
}

QString encodeValue(const QString &value)
{
    if (!needsQuotes(value))
        return value;
    QString out = QStringLiteral("\"");
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        switch (c.unicode()) {
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '"':
            out += QLatin1String("\\\"");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        default:
            if (isControl(c))
                out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
            else if (isUnwritable(value, i))
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out + QLatin1Char('"');
}

QString decodeValue(const QString &stored)
{
    const QString text = stored.trimmed();
    if (text.size() < 2 || !text.startsWith(QLatin1Char('"')) || !text.endsWith(QLatin1Char('"')))
        return text;
    QString out;
    const QString inner = text.mid(1, text.size() - 2);
    for (qsizetype i = 0; i < inner.size(); ++i) {
        const QChar c = inner.at(i);
        if (c != QLatin1Char('\\') || i + 1 == inner.size()) {
            out += c;
            continue;
        }
        const QChar next = inner.at(++i);
        bool ok = false;
        switch (next.unicode()) {
        case 'n':
            out += QLatin1Char('\n');
            break;
        case 'r':
            out += QLatin1Char('\r');
            break;
        case 't':
            out += QLatin1Char('\t');
            break;
        case 'x':
        case 'u': {
            const int digits = next == QLatin1Char('x') ? 2 : 4;
            const ushort code = inner.mid(i + 1, digits).toUShort(&ok, 16);
            if (ok) {
                out += QChar(code);
                i += digits;
            } else {
                out += QLatin1Char('\\') + next;
            }
            break;
        }
        default:
            out += next; // \\ and \" and any other escaped character
        }
    }
    return out;
}

// The settings file in memory: its values in file order, each under its key's path (the section,
// then the names of the key: {"HKEY_LOCAL_MACHINE", "Software", "Harvenlode"}) with its name.
// A name is never taken apart, so it may hold any character, "/" and "\" included. Values are
// read and written as exact text; nothing is taken as a list, a number or an escape sequence
// outside double quotes.
class SettingsFile
{
public:
    static Result<SettingsFile> read()
    {
        const auto bytes = readSettingsBytes(DataRoot::settingsPath());
        if (!bytes)
            return bytes.error();
        if (!looksLikeIni(bytes.value()))
            return SqlError{
                75,
                QStringLiteral("The settings file \"%1\" is damaged; it is left unchanged.")
                    .arg(DataRoot::settingsPath())};
        SettingsFile file;
        QString section;
        for (const QString &raw : QString::fromUtf8(bytes.value()).split(QLatin1Char('\n'))) {
            const QString line = raw.trimmed();
            if (line.isEmpty() || line.startsWith(QLatin1Char(';')) ||
                line.startsWith(QLatin1Char('#')))
                continue;
            if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
                section = decodeName(line.mid(1, line.size() - 2).trimmed());
                continue;
            }
            const qsizetype equals = line.indexOf(QLatin1Char('='));
            const QString names = line.left(equals).trimmed();
            if (names.isEmpty())
                continue;
            QStringList path{section};
            for (const QString &name : names.split(QLatin1Char('\\')))
                path << decodeName(name);
            const QString name = path.takeLast();
            file.setValue(path, name, decodeValue(line.mid(equals + 1)));
        }
        return file;
    }

    // Writes the file whole (beside it, then renamed over it). The file holds mail and database
    // passwords, so only its owner may read it, from the first byte on.
    bool write() const
    {
        QByteArray text;
        for (const QString &section : sections()) {
            if (!text.isEmpty())
                text += '\n';
            text += '[' + encodeName(section).toUtf8() + "]\n";
            for (const Entry &entry : m_entries) {
                if (entry.path.first() != section)
                    continue;
                QStringList names;
                for (const QString &key : entry.path.mid(1))
                    names << encodeName(key);
                names << encodeName(entry.name);
                text += names.join(QLatin1Char('\\')).toUtf8() + '=' +
                        encodeValue(entry.value).toUtf8() + '\n';
            }
        }
        QSaveFile file(DataRoot::settingsPath());
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        file.write(text);
        return file.commit();
    }

    std::optional<QString> value(const QStringList &key, const QString &name) const
    {
        for (const Entry &entry : m_entries) {
            if (entry.path == key && entry.name == name)
                return entry.value;
        }
        return std::nullopt;
    }
    void setValue(const QStringList &key, const QString &name, const QString &value)
    {
        for (Entry &entry : m_entries) {
            if (entry.path == key && entry.name == name) {
                entry.value = value;
                return;
            }
        }
        m_entries.append({key, name, value});
    }
    void removeValue(const QStringList &key, const QString &name)
    {
        m_entries.removeIf(
            [&](const Entry &entry) { return entry.path == key && entry.name == name; });
    }
    // Removes the key's values and every key below it.
    void removeKey(const QStringList &key)
    {
        m_entries.removeIf([&](const Entry &entry) { return isBelow(entry.path, key); });
    }
    QStringList valueNames(const QStringList &key) const
    {
        QStringList found;
        for (const Entry &entry : m_entries) {
            if (entry.path == key && !found.contains(entry.name))
                found << entry.name;
        }
        return found;
    }
    QStringList subKeys(const QStringList &key) const
    {
        QStringList found;
        for (const Entry &entry : m_entries) {
            if (entry.path.size() > key.size() && isBelow(entry.path, key) &&
                !found.contains(entry.path.at(key.size())))
                found << entry.path.at(key.size());
        }
        return found;
    }

private:
    struct Entry
    {
        QStringList path;
        QString name;
        QString value;
    };

    // The path is the key's own or one below it.
    static bool isBelow(const QStringList &path, const QStringList &key)
    {
        return path.size() >= key.size() && path.mid(0, key.size()) == key;
    }

    QStringList sections() const
    {
        QStringList all;
        for (const Entry &entry : m_entries) {
            if (!all.contains(entry.path.first()))
                all << entry.path.first();
        }
        return all;
    }

    QList<Entry> m_entries;
};

} // namespace

clsRegistry::clsRegistry() = default;

bool clsRegistry::fileIsUsable(QString *why)
{
    const auto file = SettingsFile::read();
    if (!file && why)
        *why = file.error().description;
    return file.ok();
}

QStringList clsRegistry::keyPath(const QString &sKey) const
{
    const QString root =
        m_rootKey == HKEY_LOCAL_MACHINE ? QStringLiteral("HKEY_LOCAL_MACHINE")
        : m_rootKey == HKEY_CURRENT_USER
            ? QStringLiteral("HKEY_CURRENT_USER")
            : QStringLiteral("HKEY_%1").arg(quint32(m_rootKey), 8, 16, QLatin1Char('0'));
    return QStringList{root} + sKey.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
}

namespace {

// The stored spelling of a value name (names match without regard to case); empty when none.
QString storedName(const SettingsFile &file, const QStringList &key, const QString &field)
{
    for (const QString &name : file.valueNames(key)) {
        if (name.compare(field, Qt::CaseInsensitive) == 0)
            return name;
    }
    return {};
}

bool keyExists(const SettingsFile &file, const QStringList &key)
{
    return !file.valueNames(key).isEmpty() || !file.subKeys(key).isEmpty();
}

} // namespace

bool clsRegistry::ExistKey(const QString &sKey) const
{
    const auto file = SettingsFile::read();
    return file && keyExists(file.value(), keyPath(sKey));
}

qint32 clsRegistry::GetValueType(const QString &sKey, const QString &sField) const
{
    const auto file = SettingsFile::read();
    if (!file)
        return REG_NONE;
    const QStringList key = keyPath(sKey);
    const QString name = storedName(file.value(), key, sField);
    if (name.isEmpty() || name == kKeyMarker)
        return REG_NONE;
    return decode(file.value().value(key, name).value_or(QString())).type;
}

bool clsRegistry::GetValue(const QString &sKey, const QString &sField, QString &sValue) const
{
    const auto file = SettingsFile::read();
    if (!file)
        return false;
    const QStringList key = keyPath(sKey);
    const QString name = storedName(file.value(), key, sField);
    if (name.isEmpty() || (name == kKeyMarker && !sField.isEmpty()))
        return false;
    const TypedText v = decode(file.value().value(key, name).value_or(QString()));
    switch (v.type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
        sValue = v.text;
        break;
    case REG_DWORD:
    case REG_DWORD_BIG_ENDIAN:
        sValue = QString::number(qint32(v.text.toUInt(nullptr, 16)));
        break;
    default:
        break; // other kinds leave the caller's text as it was
    }
    return true;
}

bool clsRegistry::CreateKey(const QString &sKey)
{
    auto file = SettingsFile::read();
    const QStringList key = keyPath(sKey);
    if (!file || keyExists(file.value(), key))
        return false;
    file.value().setValue(key, kKeyMarker, QString());
    return file.value().write();
}

bool clsRegistry::SetValue(const QString &sKey,
                           const QString &sField,
                           const QVariant &Value,
                           qint32 RegValueType)
{
    auto file = SettingsFile::read();
    const QStringList key = keyPath(sKey);
    if (!file || !keyExists(file.value(), key))
        return false;
    const QString stored = encode(RegValueType, Value);
    if (stored.isEmpty() && RegValueType != REG_SZ)
        return true; // a kind this store does not write: nothing to do
    QString name = storedName(file.value(), key, sField);
    if (name.isEmpty())
        name = sField;
    file.value().setValue(key, name, stored);
    // A key with a value of its own needs no marker to exist.
    file.value().removeValue(key, kKeyMarker);
    return file.value().write();
}

bool clsRegistry::DeleteKey(const QString &sKey, bool bDeleteSubKeys)
{
    if (sKey.isEmpty() || !ExistKey(sKey))
        return false;
    if (bDeleteSubKeys)
        return DeleteKeyTree(sKey);
    QStringList subKeys;
    ListSubKeys(sKey, subKeys);
    if (!subKeys.isEmpty())
        return false;
    auto file = SettingsFile::read();
    if (!file)
        return false;
    file.value().removeKey(keyPath(sKey));
    return file.value().write();
}

bool clsRegistry::DeleteKeyTree(const QString &sKey)
{
    QStringList subKeys;
    ListSubKeys(sKey, subKeys);
    for (const QString &sub : subKeys)
        DeleteKeyTree(QString(sKey + QLatin1Char('\\') + sub)
                          .replace(QLatin1String("\\\\"), QLatin1String("\\")));
    auto file = SettingsFile::read();
    if (!file)
        return false;
    file.value().removeKey(keyPath(sKey));
    return file.value().write();
}

bool clsRegistry::DeleteValue(const QString &sKey, const QString &sField)
{
    auto file = SettingsFile::read();
    if (!file)
        return false;
    const QStringList key = keyPath(sKey);
    const QString name = storedName(file.value(), key, sField);
    if (name.isEmpty() || name == kKeyMarker)
        return false;
    file.value().removeValue(key, name);
    // Removing the last value must not remove the key itself.
    if (!keyExists(file.value(), key))
        file.value().setValue(key, kKeyMarker, QString());
    return file.value().write();
}

QString clsRegistry::GetValueDirect(const QString &sKey, const QString &sField) const
{
    QString value;
    return GetValue(sKey, sField, value) ? value : QString();
}

bool clsRegistry::ListSubKeys(const QString &sKey, QStringList &cSubKeys) const
{
    const auto file = SettingsFile::read();
    const QStringList key = keyPath(sKey);
    if (!file || !keyExists(file.value(), key))
        return false;
    cSubKeys = file.value().subKeys(key);
    return true;
}

bool clsRegistry::ListValues(const QString &sKey, QStringList &cValues) const
{
    const auto file = SettingsFile::read();
    const QStringList key = keyPath(sKey);
    if (!file || !keyExists(file.value(), key))
        return false;
    cValues = file.value().valueNames(key);
    cValues.removeAll(kKeyMarker);
    return true;
}

namespace {

// A damaged settings file is reported once per run, not at every read.
void reportUnusableFile(const QString &procedure)
{
    static bool reported = false;
    QString why;
    if (reported || clsRegistry::fileIsUsable(&why))
        return;
    reported = true;
    int number = 75;
    HandleError(QStringLiteral("General Function"), procedure, number, why);
}

QString readValue(const char *key, const QString &name, bool trim, const QString &procedure)
{
    reportUnusableFile(procedure);
    clsRegistry registry;
    registry.RootKey(clsRegistry::HKEY_LOCAL_MACHINE);
    QString value;
    if (!registry.GetValue(QLatin1String(key), trim ? name.trimmed() : name, value))
        return {};
    return trim ? value.trimmed() : value;
}

} // namespace

QString GetVersionNo()
{
    return readValue(kProgramKey, QStringLiteral("VERSION"), false, QStringLiteral("GetVersionNo"));
}

QString GetRegistryValue(const QString &name)
{
    return readValue(kProgramKey, name, true, QStringLiteral("GetRegistryValue"));
}

QString GetMakerRegistryValue(const QString &name)
{
    return readValue(kMakerKey, name, true, QStringLiteral("GetMakerRegistryValue"));
}

// The name is trimmed as GetRegistryValue trims it, so that the two name the same value.
void SetRegistryValue(const QString &name, const QString &value)
{
    reportUnusableFile(QStringLiteral("SetRegistryValue"));
    clsRegistry registry;
    registry.RootKey(clsRegistry::HKEY_LOCAL_MACHINE);
    registry.SetValue(QLatin1String(kProgramKey), name.trimmed(), value, clsRegistry::REG_SZ);
}
