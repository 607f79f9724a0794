/*
 * Reads and writes the engine choice and PostgreSQL connection values under kDatabaseKey in the
 * HKEY_LOCAL_MACHINE registry root. readDatabaseSettings returns the defaults (SQLite) when Engine
 * is empty or SQLite. Otherwise it reads each value trimmed and checks the port, the database and
 * the SSL mode, failing with a message that names the key, the value and the settings file.
 * writeDatabaseSettings stops writing at the first failed value, and currentEngine turns a read
 * failure into SQLite.
 */
#include "core/dbsettings.h"

#include "core/paths.h"
#include "core/registry.h"

namespace {

// A value that is missing and one that is blank both come back empty, so callers cannot tell them
// apart.
QString readSetting(const clsRegistry &registry, const char *name)
{
    QString value;
    if (!registry.GetValue(QLatin1String(kDatabaseKey), QLatin1String(name), value))
        return {};
    return value.trimmed();
}

// The error number is -1, and the text reads "The setting <key>\Port in "<settings file>" is "0";
// it must be …".
SqlError badSetting(const char *name, const QString &value, const QString &expected)
{
    return SqlError{-1,
                    QStringLiteral("The setting %1\\%2 in \"%3\" is \"%4\"; %5")
                        .arg(QLatin1String(kDatabaseKey),
                             QLatin1String(name),
                             DataRoot::settingsPath(),
                             value,
                             expected)};
}

} // namespace

QString DatabaseSettings::describe() const
{
    return QStringLiteral("%1@%2:%3/%4").arg(user, host).arg(port).arg(database);
}

Result<DatabaseSettings> readDatabaseSettings()
{
    clsRegistry registry;
    registry.RootKey(clsRegistry::HKEY_LOCAL_MACHINE);
    DatabaseSettings s;
    const QString engine = readSetting(registry, "Engine");
    // Returns a default-constructed struct, so port stays 5432 and the other fields stay empty.
    if (engine.isEmpty() || engine.compare(QLatin1String("SQLite"), Qt::CaseInsensitive) == 0)
        return s;
    if (engine.compare(QLatin1String("PostgreSQL"), Qt::CaseInsensitive) != 0)
        return badSetting("Engine", engine, QStringLiteral("it must be SQLite or PostgreSQL."));
    s.engine = Engine::PostgreSQL;
    s.host = readSetting(registry, "Host");
    s.database = readSetting(registry, "Database");
    s.user = readSetting(registry, "User");
    s.sslMode = readSetting(registry, "SSLMode");
    // The password is read directly, untrimmed, so its spaces are kept.
    registry.GetValue(QLatin1String(kDatabaseKey), QStringLiteral("Password"), s.password);
    const QString port = readSetting(registry, "Port");
    // An empty port keeps 5432; "70000" fails the range check and "abc" fails toInt.
    if (!port.isEmpty()) {
        bool ok = false;
        s.port = port.toInt(&ok);
        if (!ok || s.port < 1 || s.port > 65535)
            return badSetting(
                "Port", port, QStringLiteral("it must be a port number from 1 to 65535."));
    }
    if (s.database.isEmpty())
        return badSetting(
            "Database",
            s.database,
            QStringLiteral("it must name the PostgreSQL database the administrator made."));
    static const QStringList sslModes = {QStringLiteral("disable"),
                                         QStringLiteral("allow"),
                                         QStringLiteral("prefer"),
                                         QStringLiteral("require"),
                                         QStringLiteral("verify-ca"),
                                         QStringLiteral("verify-full")};
    // An empty mode leaves libpq's default; the comparison is case-sensitive, so "Require" fails.
    if (!s.sslMode.isEmpty() && !sslModes.contains(s.sslMode))
        return badSetting(
            "SSLMode",
            s.sslMode,
            QStringLiteral("it must be one of %1.").arg(sslModes.join(QLatin1String(", "))));
    return s;
}

bool writeDatabaseSettings(const DatabaseSettings &s)
{
    clsRegistry registry;
    registry.RootKey(clsRegistry::HKEY_LOCAL_MACHINE);
    const QString key = QLatin1String(kDatabaseKey);
    registry.CreateKey(key);
    bool ok =
        registry.SetValue(key,
                          QStringLiteral("Engine"),
                          s.isServer() ? QStringLiteral("PostgreSQL") : QStringLiteral("SQLite"));
    // && short-circuits: after one failed write, no later value is written.
    ok = ok && registry.SetValue(key, QStringLiteral("Host"), s.host);
    ok = ok && registry.SetValue(key, QStringLiteral("Port"), QString::number(s.port));
    ok = ok && registry.SetValue(key, QStringLiteral("Database"), s.database);
    ok = ok && registry.SetValue(key, QStringLiteral("User"), s.user);
    ok = ok && registry.SetValue(key, QStringLiteral("SSLMode"), s.sslMode);
    // An empty password is not written, so one already stored stays.
    if (!s.password.isEmpty())
        ok = ok && registry.SetValue(key, QStringLiteral("Password"), s.password);
    return ok;
}

Engine currentEngine()
{
    // A setting that is present but invalid also yields SQLite here, not an error.
    const auto s = readDatabaseSettings();
    return s ? s.value().engine : Engine::SQLite;
}
