#pragma once

#include "core/result.h"
#include "core/rowset.h"

#include <QSqlDatabase>
#include <QVariant>

struct sqlite3;

// Which of the two database files a connection opens first.
enum class DbFile { Main, Indicator };

// One of the program's two long-lived connections. It keeps its paths, so compaction, backup
// and restore can close it and open it again later.
class Connection
{
public:
    Connection(QString connectionName, DbFile file);

    // Opens `path` for reading and writing (never creating it), checks that it is a database
    // of this program, switches it to WAL and attaches `attachPath`: read-only for the main
    // connection, so that a stray write to the indicator file fails loudly.
    Status open(const QString &path, const QString &attachPath);
    Status reopen();
    void close();
    bool isOpen() const;

    QSqlDatabase db() const;
    QString path() const { return m_path; }
    DbFile file() const { return m_file; }

private:
    Status openDriver();
    Status probe();
    Status attach();

    QString m_name;
    DbFile m_file;
    QString m_path;
    QString m_attachPath;
};

// The data connection (every transaction) and the second connection (options, grid layouts,
// lookup lists, small master data; never in the data transaction).
extern Connection gcnMain;
extern Connection gcnIndicator;

namespace Sql {

// A file: URI for SQLite with the given open mode ("ro", "rw").
QString fileUri(const QString &path, const char *mode);

// Converts a value for binding: dates as ISO text, an invalid date as NULL, Booleans as 0/1,
// a null QString as an empty text (QVariant() stays NULL).
QVariant toSqlValue(const QVariant &value);

// Runs a statement with bound values and materialises its rows.
Result<RowSet> select(const QSqlDatabase &db, const QString &sql, const QVariantList &binds = {});
// The first column of the first row; a null value when there is no row.
Result<QVariant> selectValue(const QSqlDatabase &db,
                             const QString &sql,
                             const QVariantList &binds = {});
// Runs a statement that changes rows; returns the number of rows it changed. A value that would
// be stored as something else is refused before anything runs: a date outside the years 1 to
// 9999, a NaN, a text with a lone UTF-16 surrogate. So is it by insert().
Result<int> execute(const QSqlDatabase &db, const QString &sql, const QVariantList &binds = {});
// Runs an insert and returns the new row's key.
Result<qint64> insert(const QSqlDatabase &db, const QString &sql, const QVariantList &binds = {});

// Whether a name is a table (or a column of that table) of the database; identifiers that reach
// SQL text are checked this way, values are always bound.
bool isTable(const QSqlDatabase &db, const QString &table);
bool isColumn(const QSqlDatabase &db, const QString &table, const QString &column);

// Forgets the names found in the schema, on every connection. Sql::execute calls it after a
// CREATE, ALTER or DROP statement, the schema steps after they ran; any other change of the
// schema must call it too. (Prepared reads follow a changed schema by themselves.)
void schemaChanged();

// Finalizes the reads prepared on a connection; required before a connection other than the
// two global ones is closed.
void release(const QSqlDatabase &db);

// The sqlite3 handle under a connection, for the few things QtSql does not offer.
sqlite3 *nativeHandle(const QSqlDatabase &db);

} // namespace Sql
