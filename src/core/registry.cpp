#include "core/registry.h"

#include "core/errorhandler.h"
#include "core/paths.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>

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
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']')))
            continue;
        if (line.contains(QLatin1Char('=')))
            continue;
        return false;
    }
    return true;
}

std::unique_ptr<QSettings> openSettings()
{
    return std::make_unique<QSettings>(DataRoot::settingsPath(), QSettings::IniFormat);
}

// Writes the settings out. The file holds mail and database passwords, so only its owner may
// read it.
bool saveSettings(QSettings &settings)
{
    settings.sync();
    if (settings.status() != QSettings::NoError)
        return false;
    QFile::setPermissions(DataRoot::settingsPath(), QFile::ReadOwner | QFile::WriteOwner);
    return true;
}

} // namespace

clsRegistry::clsRegistry() = default;

bool clsRegistry::fileIsUsable(QString *why)
{
    const QString path = DataRoot::settingsPath();
    QFile f(path);
    if (!f.exists())
        return true;
    if (!f.open(QIODevice::ReadOnly)) {
        if (why)
            *why = QStringLiteral("The settings file \"%1\" cannot be read.").arg(path);
        return false;
    }
    if (!looksLikeIni(f.readAll())) {
        if (why)
            *why = QStringLiteral("The settings file \"%1\" is damaged; it is left unchanged.")
                       .arg(path);
        return false;
    }
    return true;
}

QString clsRegistry::groupOf(const QString &sKey) const
{
    const QString root = m_rootKey == HKEY_LOCAL_MACHINE ? QStringLiteral("HKEY_LOCAL_MACHINE")
                         : m_rootKey == HKEY_CURRENT_USER
                             ? QStringLiteral("HKEY_CURRENT_USER")
                             : QStringLiteral("HKEY_%1").arg(quint32(m_rootKey), 8, 16, QLatin1Char('0'));
    QStringList parts{root};
    for (const QString &p : QString(sKey).replace(QLatin1Char('/'), QLatin1Char('\\')).split(
             QLatin1Char('\\'), Qt::SkipEmptyParts))
        parts << p;
    return parts.join(QLatin1Char('/'));
}

QString clsRegistry::storedName(const QString &group, const QString &field) const
{
    auto s = openSettings();
    s->beginGroup(group);
    const QStringList names = s->childKeys();
    for (const QString &name : names) {
        if (name.compare(field, Qt::CaseInsensitive) == 0)
            return name;
    }
    return {};
}

bool clsRegistry::ExistKey(const QString &sKey) const
{
    if (!fileIsUsable())
        return false;
    auto s = openSettings();
    s->beginGroup(groupOf(sKey));
    return !s->childKeys().isEmpty() || !s->childGroups().isEmpty();
}

qint32 clsRegistry::GetValueType(const QString &sKey, const QString &sField) const
{
    if (!fileIsUsable())
        return REG_NONE;
    const QString group = groupOf(sKey);
    const QString name = storedName(group, sField);
    if (name.isEmpty() || name == kKeyMarker)
        return REG_NONE;
    auto s = openSettings();
    return decode(s->value(group + QLatin1Char('/') + name).toString()).type;
}

bool clsRegistry::GetValue(const QString &sKey, const QString &sField, QString &sValue) const
{
    if (!fileIsUsable())
        return false;
    const QString group = groupOf(sKey);
    const QString name = storedName(group, sField);
    if (name.isEmpty() || (name == kKeyMarker && !sField.isEmpty()))
        return false;
    auto s = openSettings();
    const TypedText v = decode(s->value(group + QLatin1Char('/') + name).toString());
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
    if (!fileIsUsable() || ExistKey(sKey))
        return false;
    auto s = openSettings();
    s->setValue(groupOf(sKey) + QLatin1Char('/') + kKeyMarker, QString());
    return saveSettings(*s);
}

bool clsRegistry::SetValue(const QString &sKey,
                           const QString &sField,
                           const QVariant &Value,
                           qint32 RegValueType)
{
    if (!fileIsUsable() || !ExistKey(sKey))
        return false;
    const QString stored = encode(RegValueType, Value);
    if (stored.isEmpty() && RegValueType != REG_SZ)
        return true; // a kind this store does not write: nothing to do
    const QString group = groupOf(sKey);
    QString name = storedName(group, sField);
    if (name.isEmpty())
        name = sField;
    auto s = openSettings();
    s->setValue(group + QLatin1Char('/') + name, stored);
    return saveSettings(*s);
}

bool clsRegistry::DeleteKey(const QString &sKey, bool bDeleteSubKeys)
{
    if (sKey.isEmpty() || !fileIsUsable() || !ExistKey(sKey))
        return false;
    if (bDeleteSubKeys)
        return DeleteKeyTree(sKey);
    QStringList subKeys;
    ListSubKeys(sKey, subKeys);
    if (!subKeys.isEmpty())
        return false;
    auto s = openSettings();
    s->remove(groupOf(sKey));
    return saveSettings(*s);
}

bool clsRegistry::DeleteKeyTree(const QString &sKey)
{
    QStringList subKeys;
    ListSubKeys(sKey, subKeys);
    for (const QString &sub : subKeys)
        DeleteKeyTree(QString(sKey + QLatin1Char('\\') + sub).replace(QLatin1String("\\\\"),
                                                                      QLatin1String("\\")));
    auto s = openSettings();
    s->remove(groupOf(sKey));
    return saveSettings(*s);
}

bool clsRegistry::DeleteValue(const QString &sKey, const QString &sField)
{
    if (!fileIsUsable())
        return false;
    const QString group = groupOf(sKey);
    const QString name = storedName(group, sField);
    if (name.isEmpty() || name == kKeyMarker)
        return false;
    auto s = openSettings();
    // Removing the last value must not remove the key itself.
    s->setValue(group + QLatin1Char('/') + kKeyMarker, QString());
    s->remove(group + QLatin1Char('/') + name);
    return saveSettings(*s);
}

QString clsRegistry::GetValueDirect(const QString &sKey, const QString &sField) const
{
    QString value;
    return GetValue(sKey, sField, value) ? value : QString();
}

bool clsRegistry::ListSubKeys(const QString &sKey, QStringList &cSubKeys) const
{
    if (!ExistKey(sKey))
        return false;
    auto s = openSettings();
    s->beginGroup(groupOf(sKey));
    cSubKeys = s->childGroups();
    return true;
}

bool clsRegistry::ListValues(const QString &sKey, QStringList &cValues) const
{
    if (!ExistKey(sKey))
        return false;
    auto s = openSettings();
    s->beginGroup(groupOf(sKey));
    cValues = s->childKeys();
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
    HandleError(QStringLiteral("GenralFunction"), procedure, number, why);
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

void SetRegistryValue(const QString &name, const QString &value)
{
    reportUnusableFile(QStringLiteral("SetRegistryValue"));
    clsRegistry registry;
    registry.RootKey(clsRegistry::HKEY_LOCAL_MACHINE);
    registry.SetValue(QLatin1String(kProgramKey), name, value, clsRegistry::REG_SZ);
}
