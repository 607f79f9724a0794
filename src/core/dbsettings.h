#pragma once

#include "core/result.h"

#include <QString>

// Which engine holds the data. SQLite, the default, keeps the two database files in the data
// root (one machine); PostgreSQL is one server database that several workstations share.
enum class Engine { SQLite, PostgreSQL };

// The settings key that chooses the engine and, for PostgreSQL, reaches the server.
inline constexpr const char *kDatabaseKey = "Software\\Harvenlode\\Database";

struct DatabaseSettings
{
    Engine engine = Engine::SQLite;
    QString host; // a host name, or a folder holding the server's Unix socket
    int port = 5432;
    QString database;
    QString user;
    QString password; // empty: libpq looks in the user's ~/.pgpass
    QString sslMode;  // libpq's sslmode; empty: libpq's default

    bool isServer() const { return engine == Engine::PostgreSQL; }
    // "user@host:port/database", never the password.
    QString describe() const;
};

// Reads the key; a missing key or a missing Engine value means SQLite. A value that cannot be
// used fails with a message naming the setting to change.
Result<DatabaseSettings> readDatabaseSettings();
// Writes every value of the key (the password only when one is given).
bool writeDatabaseSettings(const DatabaseSettings &settings);

// The engine in use, as read by readDatabaseSettings; SQLite when the setting cannot be read.
Engine currentEngine();
