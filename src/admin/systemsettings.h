#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// The installation-wide settings that the Options dialog edits, without widgets: every value is
// a global option. The dialog shows the values, reports the user's changes (each marks its
// setting) and saves or cancels; only marked settings are written.

struct SystemSetting
{
    enum class Kind { Text, Phone, Days, Security };
    QString key;
    Kind kind;
    int maxLength; // the longest text the box takes
};

// The settings in the order they are read and written: UserDefinedField1 to 10, the company's
// name, two address lines, phone, e-mail address and web site, COUNT_READING_DELAY,
// SERVICE_LATE_YELLOW, SERVICE_LATE_RED, and last the security switch SECURITYONOFF.
const QList<SystemSetting> &systemSettings();

class SystemSettingsForm
{
public:
    // Reads every stored value; nothing is marked afterwards.
    void load();

    QString value(const QString &key) const { return m_values.value(key); }
    bool securityOn() const { return m_values.value(securityKey()) == QLatin1String("1"); }

    // A change the user made: the setting gets the value and is marked.
    void edit(const QString &key, const QString &value);
    void setSecurityOn(bool on)
    {
        edit(securityKey(), on ? QStringLiteral("1") : QStringLiteral("0"));
    }
    // "Set to default": the default window geometry is written with the next save.
    void requestDefaultGeometry();

    bool isChanged() const { return !m_marked.isEmpty() || m_geometryRequested; }
    bool isMarked(const QString &key) const { return m_marked.contains(key); }
    bool geometryRequested() const { return m_geometryRequested; }

    // Whether this user may change the security switch (hasAdministratorRights).
    static bool maySwitchSecurity();

    struct Saved
    {
        QStringList keys; // the options written, in order
        bool security =
            false; // SECURITYONOFF was written: the change takes effect at the next start
        bool geometry = false; // the default window geometry was written
    };
    // Writes every marked setting in the order of systemSettings() (the security switch only for a
    // user who may switch it), then the default geometry when requested; nothing is marked after.
    Saved save();

    // Drops every change: the stored values again, nothing marked.
    void cancel() { load(); }

    // A label of the equipment screen's own fields left empty (blanks only included) takes "User
    // Field" and its number, as a change of the user's, so that the field never stands there
    // without a name; true when it did. Other settings are left as they are.
    bool fillEmptyLabel(const QString &key);

    static QString securityKey();

private:
    QHash<QString, QString> m_values;
    QSet<QString> m_marked;
    bool m_geometryRequested = false;
};
