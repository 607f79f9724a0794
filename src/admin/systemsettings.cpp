/*
 * Holds the global options edited by the Options dialog. The list of settings is built once, on
 * the first call. The form keeps the values by key and a set of marked keys: load fills both from
 * the stored options, edit changes a value and marks it, and save writes only the marked keys, in
 * list order, then clears the marks. The security switch can be edited and saved only by a user
 * with administrator rights.
 */
#include "admin/systemsettings.h"

#include "admin/login.h"
#include "core/options.h"
#include "core/phonenumber.h"

const QList<SystemSetting> &systemSettings()
{
    using Kind = SystemSetting::Kind;
    static const QList<SystemSetting> settings = [] {
        QList<SystemSetting> s;
        // Ten user-defined field labels, each up to 100 characters.
        for (int n = 1; n <= 10; ++n)
            s.append({OptionKey::userDefinedField(n), Kind::Text, 100});
        s.append({QLatin1String(OptionKey::CompanyName), Kind::Text, 100});
        s.append({QLatin1String(OptionKey::CompanyAddress1), Kind::Text, 190});
        s.append({QLatin1String(OptionKey::CompanyAddress2), Kind::Text, 190});
        s.append({QLatin1String(OptionKey::CompanyPhone), Kind::Phone, 22});
        s.append({QLatin1String(OptionKey::CompanyEmail), Kind::Text, 100});
        s.append({QLatin1String(OptionKey::CompanyWebsite), Kind::Text, 100});
        s.append({QLatin1String(OptionKey::CountReadingDelay), Kind::Days, 2});
        s.append({QLatin1String(OptionKey::ServiceLateYellow), Kind::Days, 2});
        s.append({QLatin1String(OptionKey::ServiceLateRed), Kind::Days, 2});
        s.append({QLatin1String(OptionKey::SecurityOnOff), Kind::Security, 1});
        return s;
    }();
    return settings;
}

QString SystemSettingsForm::securityKey()
{
    return QLatin1String(OptionKey::SecurityOnOff);
}

bool SystemSettingsForm::fillEmptyLabel(const QString &key)
{
    // Only a blank value is filled. For example, field 3 holding "  " becomes "User Field3" and is
    // marked, so the next save writes it.
    if (!value(key).trimmed().isEmpty())
        return false;
    for (int n = 1; n <= 10; ++n) {
        if (key == OptionKey::userDefinedField(n)) {
            edit(key, QStringLiteral("User Field%1").arg(n));
            return true;
        }
    }
    return false;
}

bool SystemSettingsForm::maySwitchSecurity()
{
    return hasAdministratorRights();
}

void SystemSettingsForm::load()
{
    m_values.clear();
    for (const SystemSetting &s : systemSettings()) {
        QString stored = GetOption(s.key, false);
        // An empty stored phone number is shown as `emptyPhoneNumber()`.
        if (s.kind == SystemSetting::Kind::Phone && stored.isEmpty())
            stored = emptyPhoneNumber();
        // The switch is read as a number: 1 ticks the box, anything else leaves it clear.
        if (s.kind == SystemSetting::Kind::Security)
            stored = stored.trimmed().toInt() == 1 ? QStringLiteral("1") : QStringLiteral("0");
        m_values.insert(s.key, stored);
    }
    m_marked.clear();
    m_geometryRequested = false;
}

void SystemSettingsForm::edit(const QString &key, const QString &value)
{
    // Without administrator rights, a change to the security switch is dropped silently and
    // nothing is marked.
    if (key == securityKey() && !maySwitchSecurity())
        return;
    m_values.insert(key, value);
    m_marked.insert(key);
}

void SystemSettingsForm::requestDefaultGeometry()
{
    m_geometryRequested = true;
}

SystemSettingsForm::Saved SystemSettingsForm::save()
{
    Saved saved;
    for (const SystemSetting &s : systemSettings()) {
        if (!m_marked.contains(s.key))
            continue;
        if (s.kind == SystemSetting::Kind::Security) {
            // Checked again at save, so a mark made earlier is skipped if the user lacks rights
            // now.
            if (!maySwitchSecurity())
                continue;
            saved.security = true;
        }
        SetOption(s.key, m_values.value(s.key), false);
        saved.keys << s.key;
    }
    if (m_geometryRequested) {
        storeDefaultWindowGeometries();
        saved.geometry = true;
    }
    // Clearing marks and the request afterwards makes a second save write nothing.
    m_marked.clear();
    m_geometryRequested = false;
    return saved;
}
