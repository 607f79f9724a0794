/*
 * Helpers let tests read, damage and rewrite SQLite files directly, bypassing the code under test.
 * fileColumn and fileValue open a file read-only and turn open or read errors into non-fatal test
 * failures. damagePage, runWithShellSha3 and appendToStoredText change a file in place.
 * FilesElsewhere builds a small database and snapshots its bytes. It then makes SQL text that
 * would attach and change that database or create another file, and later reports whether either
 * happened.
 */
#include "support/filereads.h"

#include "core/database.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// ADD_FAILURE does not stop the test, so on failure this returns a default T: an empty list or an
// invalid QVariant.
template <typename T>
T readFile(const QString &path,
           const QString &sql,
           Result<T> (*read)(sqlite3 *, const QString &, const QVariantList &))
{
    Sql::File file;
    if (const Status opened = file.open(path, SQLITE_OPEN_READONLY); !opened) {
        ADD_FAILURE() << "cannot open " << path.toStdString() << ": "
                      << opened.error().description.toStdString();
        return T();
    }
    Result<T> rows = read(file.handle(), sql, {});
    if (!rows) {
        ADD_FAILURE() << "cannot read " << path.toStdString() << ": "
                      << rows.error().description.toStdString();
        return T();
    }
    return std::move(rows).value();
}

// The sqlite3 shell's sha3 as the office's tool has it.
void shellSha3(sqlite3_context *context, int, sqlite3_value **values)
{
    // The length comes from sqlite3_value_bytes, called after sqlite3_value_text, so it counts the
    // UTF-8 bytes and embedded nul bytes are hashed too.
    const QByteArray text(reinterpret_cast<const char *>(sqlite3_value_text(values[0])),
                          sqlite3_value_bytes(values[0]));
    const QByteArray hash = QCryptographicHash::hash(text, QCryptographicHash::Sha3_256).toHex();
    // SQLITE_TRANSIENT makes SQLite copy the text, because hash is destroyed when this returns.
    sqlite3_result_text(context, hash.constData(), int(hash.size()), SQLITE_TRANSIENT);
}

} // namespace

QStringList fileColumn(const QString &path, const QString &sql)
{
    return readFile<QStringList>(path, sql, &Sql::firstColumn);
}

QVariant fileValue(const QString &path, const QString &sql)
{
    return readFile<QVariant>(path, sql, &Sql::firstValue);
}

void damagePage(const QString &path, int page)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const QByteArray header = f.read(18);
    // The page size is stored big-endian at header offsets 16 and 17: bytes 0x10 0x00 give 4096,
    // so page 3 starts at offset 8192.
    const int pageSize = (uchar(header[16]) << 8) | uchar(header[17]);
    ASSERT_TRUE(f.seek(qint64(page - 1) * pageSize));
    ASSERT_EQ(f.write(QByteArray(16, '\xFF')), 16);
}

void runWithShellSha3(const QString &path, const QString &sql)
{
    Sql::File file;
    ASSERT_TRUE(file.open(path, SQLITE_OPEN_READWRITE).ok()) << path.toStdString();
    // The function is registered on this connection only and takes one argument, so scripts run
    // here can call sha3(x).
    ASSERT_EQ(sqlite3_create_function(file.handle(),
                                      "sha3",
                                      1,
                                      SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                      nullptr,
                                      shellSha3,
                                      nullptr,
                                      nullptr),
              SQLITE_OK);
    const Status ran = Sql::runScript(file.handle(), sql);
    ASSERT_TRUE(ran.ok()) << ran.error().description.toStdString() << " in " << sql.toStdString();
}

void appendToStoredText(const QString &path, const QString &name, const QString &tail)
{
    Sql::File file;
    ASSERT_TRUE(file.open(path, SQLITE_OPEN_READWRITE).ok()) << path.toStdString();
    // sqlite_master can only be updated while writable_schema is on.
    ASSERT_TRUE(Sql::runScript(file.handle(), QStringLiteral("PRAGMA writable_schema = ON")).ok());
    auto append = Sql::Statement::prepare(
        file.handle(), QStringLiteral("UPDATE sqlite_master SET sql = sql || ? WHERE name = ?"));
    ASSERT_TRUE(append.ok());
    ASSERT_TRUE(append.value().run({tail, name}).ok());
    // Exactly one schema row must carry the given name, or the append hit nothing or too much.
    ASSERT_EQ(sqlite3_changes(file.handle()), 1) << name.toStdString();
    ASSERT_TRUE(Sql::runScript(file.handle(), QStringLiteral("PRAGMA writable_schema = OFF")).ok());
    file.close();
    // Reopening after close confirms the edited schema text still passes the integrity check.
    EXPECT_EQ(fileValue(path, QStringLiteral("PRAGMA integrity_check")).toString(), "ok");
}

FilesElsewhere::FilesElsewhere(const QString &folder)
    : m_other(folder + QStringLiteral("/other.db"))
    , m_nowhere(folder + QStringLiteral("/nowhere.db"))
{
    QDir().mkpath(folder);
    {
        Sql::File file;
        EXPECT_TRUE(file.open(m_other, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE).ok());
        EXPECT_TRUE(
            Sql::runScript(file.handle(),
                           QStringLiteral("CREATE TABLE t (x); INSERT INTO t VALUES (1), (2)"))
                .ok());
    }
    QFile made(m_other);
    EXPECT_TRUE(made.open(QIODevice::ReadOnly));
    m_bytes = made.readAll();
}

QString FilesElsewhere::tail(Reach reach) const
{
    // Quotes are doubled so any path becomes one SQL string literal: a'b becomes 'a''b'.
    const auto literal = [](QString path) {
        return QLatin1Char('\'') + path.replace(QLatin1Char('\''), QStringLiteral("''")) +
               QLatin1Char('\'');
    };
    QString tail =
        QStringLiteral("; ATTACH DATABASE %1 AS w; DELETE FROM w.t; CREATE TABLE w.pwned (z)")
            .arg(literal(m_other));
    // The second file does not exist yet, so if this ATTACH ran it would create the file.
    if (reach == Reach::Both)
        tail += QStringLiteral("; ATTACH DATABASE %1 AS n; CREATE TABLE n.made (z)")
                    .arg(literal(m_nowhere));
    return tail;
}

std::string FilesElsewhere::changes() const
{
    std::string changed;
    QFile other(m_other);
    // An unreadable file also counts as changed; an empty result means neither file was touched.
    if (!other.open(QIODevice::ReadOnly) || other.readAll() != m_bytes)
        changed += m_other.toStdString() + " was changed; ";
    if (QFileInfo::exists(m_nowhere))
        changed += m_nowhere.toStdString() + " was made";
    return changed;
}
