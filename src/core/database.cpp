#include "core/database.h"

#include "core/paths.h"
#include "core/schema.h"

#include <QDate>
#include <QFileInfo>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUrl>
#include <sqlite3.h>

Connection gcnMain(QStringLiteral("gcnMain"), DbFile::Main);
Connection gcnIndicator(QStringLiteral("gcnIndicator"), DbFile::Indicator);

namespace {

SqlError errorOf(const QSqlError &e, const QString &sql)
{
    bool ok = false;
    int number = e.nativeErrorCode().toInt(&ok);
    if (!ok)
        number = -1;
    QString text = e.databaseText().isEmpty() ? e.text() : e.databaseText();
    return SqlError{number, text, sql};
}

Result<QSqlQuery> run(const QSqlDatabase &db, const QString &sql, const QVariantList &binds)
{
    if (!db.isOpen())
        return SqlError{3704, QStringLiteral("The database connection is closed."), sql};
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        return errorOf(query.lastError(), sql);
    for (const QVariant &v : binds)
        query.addBindValue(Sql::toSqlValue(v));
    if (!query.exec())
        return errorOf(query.lastError(), sql);
    return query;
}

// Names found in the schema, per connection; a name once found stays valid until the
// connection closes.
QSet<QString> &knownNames()
{
    static QSet<QString> names;
    return names;
}

QString nameKey(const QSqlDatabase &db, const QString &table, const QString &column = {})
{
    return db.connectionName() + QLatin1Char('\n') + table.toLower() + QLatin1Char('\n')
           + column.toLower();
}

void forgetNames(const QString &connectionName)
{
    const QString prefix = connectionName + QLatin1Char('\n');
    knownNames().removeIf([&](const QString &k) { return k.startsWith(prefix); });
}

} // namespace

Connection::Connection(QString connectionName, DbFile file)
    : m_name(std::move(connectionName))
    , m_file(file)
{}

QSqlDatabase Connection::db() const
{
    return QSqlDatabase::database(m_name, false);
}

bool Connection::isOpen() const
{
    return QSqlDatabase::contains(m_name) && db().isOpen();
}

Status Connection::open(const QString &path, const QString &attachPath)
{
    m_path = path;
    m_attachPath = attachPath;
    return reopen();
}

Status Connection::reopen()
{
    close();
    const QFileInfo info(m_path);
    if (!info.exists())
        return SqlError{14, QStringLiteral("The database file \"%1\" does not exist.").arg(m_path)};
    if (!info.isWritable())
        return SqlError{8, QStringLiteral("The database file \"%1\" is read-only.").arg(m_path)};

    if (Status s = openDriver(); !s.ok()) {
        close();
        return s;
    }
    Status s = probe();
    if (s.ok())
        s = attach();
    if (!s.ok())
        close();
    return s;
}

Status Connection::openDriver()
{
    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    database.setDatabaseName(Sql::fileUri(m_path, "rw"));
    database.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=5000"));
    if (!database.open())
        return errorOf(database.lastError(), {});
    return success();
}

Status Connection::probe()
{
    auto count = Sql::selectValue(db(), QStringLiteral("SELECT count(*) FROM sqlite_master"));
    if (!count)
        return count.error();
    auto id = Sql::selectValue(db(), QStringLiteral("PRAGMA application_id"));
    if (!id)
        return id.error();
    if (id.value().toInt() != Schema::applicationId(m_file))
        return SqlError{26,
                        QStringLiteral("The file \"%1\" is not a Harvenlode database.").arg(m_path)};
    auto wal = Sql::selectValue(db(), QStringLiteral("PRAGMA journal_mode=WAL"));
    if (!wal)
        return wal.error();
    return success();
}

Status Connection::attach()
{
    if (m_attachPath.isEmpty())
        return success();
    if (!QFileInfo::exists(m_attachPath))
        return SqlError{14,
                        QStringLiteral("The database file \"%1\" does not exist.").arg(m_attachPath)};
    const bool readOnly = m_file == DbFile::Main;
    const QString alias = m_file == DbFile::Main ? QStringLiteral("indicator")
                                                 : QStringLiteral("maindata");
    auto r = Sql::execute(db(),
                          QStringLiteral("ATTACH DATABASE ? AS ") + alias,
                          {Sql::fileUri(m_attachPath, readOnly ? "ro" : "rw")});
    if (!r)
        return r.error();
    return success();
}

void Connection::close()
{
    forgetNames(m_name);
    if (!QSqlDatabase::contains(m_name))
        return;
    {
        QSqlDatabase database = QSqlDatabase::database(m_name, false);
        database.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

namespace Sql {

QString fileUri(const QString &path, const char *mode)
{
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded)
           + QStringLiteral("?mode=") + QLatin1String(mode);
}

QVariant toSqlValue(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QDate: {
        const QDate d = value.toDate();
        return d.isValid() ? QVariant(d.toString(Qt::ISODate)) : QVariant(QMetaType(QMetaType::QString));
    }
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        return dt.isValid() ? QVariant(dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                            : QVariant(QMetaType(QMetaType::QString));
    }
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    default:
        return value;
    }
}

Result<RowSet> select(const QSqlDatabase &db, const QString &sql, const QVariantList &binds)
{
    auto q = run(db, sql, binds);
    if (!q)
        return q.error();
    QSqlQuery &query = q.value();
    const QSqlRecord record = query.record();
    QStringList columns;
    for (int i = 0; i < record.count(); ++i)
        columns << record.fieldName(i);
    QList<QVariantList> rows;
    while (query.next()) {
        QVariantList row;
        row.reserve(columns.size());
        for (int i = 0; i < columns.size(); ++i)
            row << query.value(i);
        rows << row;
    }
    if (query.lastError().isValid())
        return errorOf(query.lastError(), sql);
    return RowSet(columns, rows);
}

Result<QVariant> selectValue(const QSqlDatabase &db, const QString &sql, const QVariantList &binds)
{
    auto q = run(db, sql, binds);
    if (!q)
        return q.error();
    QSqlQuery &query = q.value();
    if (query.next())
        return query.value(0);
    if (query.lastError().isValid())
        return errorOf(query.lastError(), sql);
    return QVariant();
}

Result<int> execute(const QSqlDatabase &db, const QString &sql, const QVariantList &binds)
{
    auto q = run(db, sql, binds);
    if (!q)
        return q.error();
    return q.value().numRowsAffected();
}

Result<qint64> insert(const QSqlDatabase &db, const QString &sql, const QVariantList &binds)
{
    auto q = run(db, sql, binds);
    if (!q)
        return q.error();
    return q.value().lastInsertId().toLongLong();
}

bool isTable(const QSqlDatabase &db, const QString &table)
{
    const QString key = nameKey(db, table);
    if (knownNames().contains(key))
        return true;
    // Every attached file is searched, as unqualified names in statements are.
    auto r = selectValue(db,
                         QStringLiteral("SELECT count(*) FROM pragma_table_list "
                                        "WHERE name = ? COLLATE NOCASE AND type IN ('table','view')"),
                         {table});
    const bool found = r.ok() && r.value().toInt() > 0;
    if (found)
        knownNames().insert(key);
    return found;
}

bool isColumn(const QSqlDatabase &db, const QString &table, const QString &column)
{
    const QString key = nameKey(db, table, column);
    if (knownNames().contains(key))
        return true;
    if (!isTable(db, table))
        return false;
    auto r = selectValue(db,
                         QStringLiteral("SELECT count(*) FROM pragma_table_xinfo(?) "
                                        "WHERE name = ? COLLATE NOCASE"),
                         {table, column});
    const bool found = r.ok() && r.value().toInt() > 0;
    if (found)
        knownNames().insert(key);
    return found;
}

sqlite3 *nativeHandle(const QSqlDatabase &db)
{
    const QVariant v = db.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(v.data());
}

} // namespace Sql
