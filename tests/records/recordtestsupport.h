#pragma once

#include "core/clock.h"
#include "core/database.h"
#include "core/paths.h"
#include "core/privateconnection.h"
#include "core/schema/schema.h"
#include "core/tableaccess.h"
#include "records/clsservicesmanager.h"
#include "support/testdataroot.h"

#include <QSqlDatabase>
#include <QUuid>

// Small helpers for the manager tests: run fixture statements, read single values, hold a
// database file's write lock from a connection of its own, as another program would, and set up
// the tests of services and meter readings.
namespace RecordTest {

inline void exec(const Connection &c, const QString &sql, const QVariantList &binds = {})
{
    auto r = Sql::execute(c.db(), sql, binds);
    ASSERT_TRUE(r.ok()) << r.error().description.toStdString() << " in " << sql.toStdString();
}

inline QVariant value(const Connection &c, const QString &sql, const QVariantList &binds = {})
{
    auto r = Sql::selectValue(c.db(), sql, binds);
    EXPECT_TRUE(r.ok()) << r.error().description.toStdString() << " in " << sql.toStdString();
    return r.valueOr({});
}

inline qint64 count(const Connection &c,
                    const QString &table,
                    const QString &where = QStringLiteral("1 = 1"),
                    const QVariantList &binds = {})
{
    return value(c, QStringLiteral("SELECT count(*) FROM %1 WHERE %2").arg(table, where), binds)
        .toLongLong();
}

// A failed write must come back at once instead of waiting for the lock.
using TestSql::failBusyAtOnce;

// Holds the write lock of a database file from a connection of its own, as another program
// would; on PostgreSQL it locks the tables SQLite keeps in that file against writes.
class FileLock
{
public:
    explicit FileLock(const QString &path)
        : m_connection(testsOnServer() ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE"),
                       QUuid::createUuid().toString())
    {
        QSqlDatabase db = m_connection.db();
        if (testsOnServer()) {
            EXPECT_TRUE(Sql::openServer(db, readDatabaseSettings().value()).ok());
            const bool indicator = path == DataRoot::indicatorDbPath();
            QStringList tables;
            const RowSet all = Sql::select(db, Sql::Dialect::tablesQuery(db)).value();
            for (const QVariantList &t : all.rows()) {
                if (Schema::isIndicatorTable(t.at(0).toString()) == indicator)
                    tables << t.at(0).toString();
            }
            EXPECT_TRUE(Sql::execute(db, QStringLiteral("BEGIN")).ok());
            EXPECT_TRUE(Sql::execute(db,
                                     QStringLiteral("LOCK TABLE %1 IN EXCLUSIVE MODE")
                                         .arg(tables.join(QStringLiteral(", "))))
                            .ok());
            return;
        }
        db.setDatabaseName(path);
        EXPECT_TRUE(db.open());
        EXPECT_TRUE(Sql::execute(db, QStringLiteral("BEGIN IMMEDIATE")).ok());
    }
    ~FileLock() { EXPECT_TRUE(Sql::execute(m_connection.db(), QStringLiteral("ROLLBACK")).ok()); }
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

private:
    PrivateConnection m_connection;
};

// A fresh installation at a fixed moment. A first-reading dialog that a test installs in the
// services manager is taken away again after it.
class ServicesTest : public DatabaseTest
{
protected:
    explicit ServicesTest(const QDateTime &now)
        : m_now(now)
    {
    }
    void SetUp() override
    {
        DatabaseTest::SetUp();
        Clock::set([now = m_now] { return now; });
    }
    void TearDown() override
    {
        setFirstReadingPrompt({});
        DatabaseTest::TearDown();
    }

private:
    QDateTime m_now;
};

} // namespace RecordTest
