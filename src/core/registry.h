#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

// The installation's settings file (an INI file in the data root) in the shape of a registry:
// keys are backslash paths below a root key, values are named and typed, and value names are
// matched without regard to case. Values are stored as text and read back exactly (a comma, a
// backslash or a quote in a hand-typed value is part of it); a prefix keeps the type of the
// non-text kinds ("dword:ffffffff", "hex:0a0b", "expand:...", "multi:...").
class clsRegistry
{
public:
    static constexpr qint32 HKEY_CURRENT_USER = qint32(0x80000001);
    static constexpr qint32 HKEY_LOCAL_MACHINE = qint32(0x80000002);

    enum ValueType : qint32 {
        REG_NONE = 0,
        REG_SZ = 1,
        REG_EXPAND_SZ = 2,
        REG_BINARY = 3,
        REG_DWORD = 4,
        REG_DWORD_BIG_ENDIAN = 5,
        REG_MULTI_SZ = 7
    };

    clsRegistry();

    bool ExistKey(const QString &sKey) const;
    qint32 GetValueType(const QString &sKey, const QString &sField) const;
    bool GetValue(const QString &sKey, const QString &sField, QString &sValue) const;
    bool CreateKey(const QString &sKey);
    bool SetValue(const QString &sKey,
                  const QString &sField,
                  const QVariant &Value,
                  qint32 RegValueType = REG_SZ);
    bool DeleteKey(const QString &sKey, bool bDeleteSubKeys = false);
    bool DeleteValue(const QString &sKey, const QString &sField);
    QString GetValueDirect(const QString &sKey, const QString &sField) const;
    bool ListSubKeys(const QString &sKey, QStringList &cSubKeys) const;
    bool ListValues(const QString &sKey, QStringList &cValues) const;
    qint32 RootKey() const { return m_rootKey; }
    void RootKey(qint32 key) { m_rootKey = key; }

    // Whether the settings file can be read and written safely: a regular file (not a link, a
    // device or a pipe) of at most 1 MiB holding INI text. Any other file is never read on and
    // never rewritten; `why` says what is wrong with it.
    static bool fileIsUsable(QString *why = nullptr);

private:
    bool DeleteKeyTree(const QString &sKey);
    // The root's name, then the names of the key ("\" separates them; any other character,
    // "/" included, is part of a name).
    QStringList keyPath(const QString &sKey) const;

    qint32 m_rootKey = HKEY_CURRENT_USER;
};

// The program's key and the maker's key below the machine root.
inline constexpr const char *kProgramKey = "Software\\Harvenlode";
inline constexpr const char *kMakerKey = "Software\\Corvantis\\Harvenlode";

QString GetVersionNo();
QString GetRegistryValue(const QString &name);
void SetRegistryValue(const QString &name, const QString &value);
QString GetMakerRegistryValue(const QString &name);
