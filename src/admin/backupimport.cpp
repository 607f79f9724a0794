#include "admin/backupimport.h"

#include "core/database.h"
#include "core/schema.h"
#include "core/worktick.h"

#include <QFile>
#include <QFileInfo>
#include <QVariant>
#include <sqlite3.h>

#include <optional>

namespace BackupImport {
namespace {

// One SQLite handle, closed when it goes.
class Handle
{
public:
    Handle() = default;
    ~Handle() { sqlite3_close(m_handle); }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;

    // Opens with SQLite's own guards on: nothing in the file's schema is trusted to run
    // functions with side effects, and the schema itself cannot be written.
    bool open(const QByteArray &uri, int flags)
    {
        if (sqlite3_open_v2(uri.constData(), &m_handle, flags | SQLITE_OPEN_URI, nullptr) !=
            SQLITE_OK)
            return false;
        sqlite3_db_config(m_handle, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        sqlite3_db_config(m_handle, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        sqlite3_busy_timeout(m_handle, 2000);
        WorkTick::watch(m_handle);
        return true;
    }
    bool openReadOnly(const QString &path)
    {
        return open(Sql::fileUri(path, "ro").toUtf8(), SQLITE_OPEN_READONLY);
    }
    bool create(const QString &path)
    {
        return open(Sql::fileUri(path, "rwc").toUtf8(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    }
    bool createInMemory() { return open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY); }

    operator sqlite3 *() const { return m_handle; }

private:
    sqlite3 *m_handle = nullptr;
};

QString quoted(const QString &identifier)
{
    return QLatin1Char('"') +
           QString(identifier).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// Runs a statement with text values bound; hands each row's first column to `row` (as bytes).
bool query(sqlite3 *h,
           const QString &sql,
           const QStringList &binds,
           const std::function<void(sqlite3_stmt *)> &row = {})
{
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(h, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK)
        return false;
    for (int i = 0; i < binds.size(); ++i) {
        const QByteArray b = binds[i].toUtf8();
        sqlite3_bind_text(stmt, i + 1, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    }
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        if (row)
            row(stmt);
    }
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE;
}

QString text(sqlite3_stmt *stmt, int column)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, column)));
}

QStringList column(sqlite3 *h, const QString &sql, const QStringList &binds = {})
{
    QStringList values;
    query(h, sql, binds, [&](sqlite3_stmt *stmt) { values << text(stmt, 0); });
    return values;
}

QString firstText(sqlite3 *h, const QString &sql)
{
    return column(h, sql).value(0);
}

DbFiles::Failure failureOf(sqlite3 *h)
{
    return {
        75,
        QStringLiteral("Path/File access error (%1)").arg(QString::fromUtf8(sqlite3_errmsg(h)))};
}

// The schema version of a sound file of ours; -1 when it is damaged or not ours.
int soundVersion(sqlite3 *h, DbFile kind)
{
    if (firstText(h, QStringLiteral("PRAGMA integrity_check")) != QLatin1String("ok") ||
        firstText(h, QStringLiteral("PRAGMA application_id")).toInt() !=
            Schema::applicationId(kind))
        return -1;
    bool ok = false;
    const int version = firstText(h, QStringLiteral("PRAGMA user_version")).toInt(&ok);
    return ok ? version : -1;
}

Verdict versionVerdict(int version, DbFile kind)
{
    if (version < 1)
        return Verdict::NotABackup;
    return version > Schema::latestVersion(kind) ? Verdict::Newer : Verdict::Imported;
}

// Whether the file `schema` of the handle has `table` as a real table (not a view, not a
// virtual table, whose reading would run code the file chooses).
bool isPlainTable(sqlite3 *h, const QString &schema, const QString &table)
{
    const QStringList sql =
        column(h,
               QStringLiteral("SELECT sql FROM %1.sqlite_master WHERE type = 'table' "
                              "AND name = ? COLLATE NOCASE")
                   .arg(quoted(schema)),
               {table});
    return sql.size() == 1 &&
           !sql[0].trimmed().startsWith(QLatin1String("CREATE VIRTUAL"), Qt::CaseInsensitive);
}

// The program's own schema at `version` in the empty database of the handle.
Status buildSchema(sqlite3 *h, DbFile kind, int version)
{
    const QByteArray sql =
        QStringLiteral("PRAGMA application_id = %1").arg(Schema::applicationId(kind)).toUtf8();
    if (sqlite3_exec(h, sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        return SqlError{75, QString::fromUtf8(sqlite3_errmsg(h))};
    return Schema::migrate(h, kind, version);
}

QStringList ownTables(sqlite3 *h)
{
    return column(h,
                  QStringLiteral("SELECT name FROM main.sqlite_master WHERE type = 'table' "
                                 "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name"));
}

// Whether the file has every table that the program's schema has at that version.
bool hasEveryTable(sqlite3 *file, DbFile kind, int version)
{
    Handle schema;
    if (!schema.createInMemory() || !buildSchema(schema, kind, version))
        return false;
    for (const QString &table : ownTables(schema)) {
        if (!isPlainTable(file, QStringLiteral("main"), table))
            return false;
    }
    return true;
}

// The indicator file a backup carries: the one row of its image table; empty when there is
// none, more than one, or the table is not a real table.
QByteArray carriedIndicator(sqlite3 *h)
{
    QByteArray image;
    if (!isPlainTable(h, QStringLiteral("main"), QLatin1String(kIndicatorImageTable)))
        return image;
    int rows = 0;
    query(h,
          QStringLiteral("SELECT image FROM %1 LIMIT 2")
              .arg(quoted(QLatin1String(kIndicatorImageTable))),
          {},
          [&](sqlite3_stmt *stmt) {
              ++rows;
              image = QByteArray(static_cast<const char *>(sqlite3_column_blob(stmt, 0)),
                                 sqlite3_column_bytes(stmt, 0));
          });
    if (rows != 1)
        image.clear();
    return image;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// The checks of one file of the backup; `version` receives its schema version.
Verdict checkFile(const QString &path, DbFile kind, int &version, QByteArray *image = nullptr)
{
    Handle h;
    if (!h.openReadOnly(path))
        return Verdict::NotABackup;
    version = soundVersion(h, kind);
    const Verdict v = versionVerdict(version, kind);
    if (v != Verdict::Imported)
        return v;
    if (!hasEveryTable(h, kind, version))
        return Verdict::NotABackup;
    if (image) {
        *image = carriedIndicator(h);
        if (image->isEmpty())
            return Verdict::NotABackup;
    }
    return Verdict::Imported;
}

struct Versions
{
    int main = 0;
    int indicator = 0;
};

quint32 bigEndian(const QByteArray &bytes, int at, int size)
{
    quint32 value = 0;
    for (int i = 0; i < size; ++i)
        value = value << 8 | quint8(bytes[at + i]);
    return value;
}

// The length a database file has by its header; none when the header gives none (not a
// database, or a length SQLite itself would not trust: its change counter and the counter the
// length was written with differ).
std::optional<qint64> lengthByHeader(const QByteArray &header)
{
    static constexpr char kMagic[] = "SQLite format 3";
    if (header.size() < 100 || !header.startsWith(QByteArray(kMagic, sizeof kMagic)))
        return std::nullopt;
    const quint32 stored = bigEndian(header, 16, 2);
    const qint64 pageSize = stored == 1 ? 65536 : stored;
    const qint64 pages = bigEndian(header, 28, 4);
    const bool lengthValid = bigEndian(header, 24, 4) == bigEndian(header, 92, 4);
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0 || pages == 0 || !lengthValid)
        return std::nullopt;
    return pageSize * pages;
}

Verdict checkBackup(const QString &backup, const QString &scratchIndicator, Versions &versions)
{
    if (!fitsItsHeader(backup))
        return Verdict::NotABackup;
    QByteArray image;
    Verdict v = checkFile(backup, DbFile::Main, versions.main, &image);
    if (v != Verdict::Imported)
        return v;
    if (!writeFile(scratchIndicator, image))
        return Verdict::NotABackup;
    return checkFile(scratchIndicator, DbFile::Indicator, versions.indicator);
}

bool exec(sqlite3 *h, const QString &sql, const QStringList &binds = {})
{
    return query(h, sql, binds);
}

QStringList ordinaryColumns(sqlite3 *h, const QString &schema, const QString &table)
{
    return column(h,
                  QStringLiteral("SELECT name FROM pragma_table_xinfo(?, ?) WHERE hidden = 0"),
                  {table, schema});
}

// The rows of one of the program's tables, in the columns both files have.
bool copyRows(sqlite3 *h, const QString &table)
{
    const QStringList theirs = ordinaryColumns(h, QStringLiteral("src"), table);
    QStringList columns;
    for (const QString &c : ordinaryColumns(h, QStringLiteral("main"), table)) {
        if (theirs.contains(c, Qt::CaseInsensitive))
            columns << quoted(c);
    }
    const QString t = quoted(table);
    if (!exec(h, QStringLiteral("DELETE FROM main.%1").arg(t)))
        return false;
    WorkTick::tick();
    return columns.isEmpty() ||
           exec(h,
                QStringLiteral("INSERT INTO main.%1 (%2) SELECT %2 FROM src.%1")
                    .arg(t, columns.join(QLatin1Char(','))));
}

// The backup's AutoNumber counters, so that no number it handed out is handed out again.
bool copyCounters(sqlite3 *h, const QStringList &tables)
{
    if (!isPlainTable(h, QStringLiteral("src"), QStringLiteral("sqlite_sequence")))
        return true;
    bool ok = true;
    query(
        h,
        QStringLiteral("SELECT name, CAST(seq AS INTEGER) FROM src.sqlite_sequence"),
        {},
        [&](sqlite3_stmt *stmt) {
            const QString table = text(stmt, 0);
            if (!tables.contains(table, Qt::CaseInsensitive))
                return;
            const QString seq = text(stmt, 1);
            ok =
                ok &&
                exec(h,
                     QStringLiteral("DELETE FROM main.sqlite_sequence WHERE name = ? COLLATE "
                                    "NOCASE AND seq <= ?"),
                     {table, seq}) &&
                exec(
                    h,
                    QStringLiteral(
                        "INSERT INTO main.sqlite_sequence (name, seq) SELECT ?, ? WHERE NOT EXISTS "
                        "(SELECT 1 FROM main.sqlite_sequence WHERE name = ? COLLATE NOCASE)"),
                    {table, seq, table});
        });
    return ok;
}

// A new database at `target`: the program's schema at `version`, the rows of `source`, then the
// program's later steps.
std::optional<DbFiles::Failure>
buildFile(const QString &source, DbFile kind, int version, const QString &target)
{
    DbFiles::removeWithCompanions(target);
    Handle h;
    if (!h.create(target))
        return DbFiles::Failure{75, QStringLiteral("Path/File access error")};
    if (const Status s = buildSchema(h, kind, version); !s)
        return DbFiles::Failure{75, s.error().description};
    if (!exec(h, QStringLiteral("ATTACH DATABASE ? AS src"), {Sql::fileUri(source, "ro")}))
        return failureOf(h);
    const QStringList tables = ownTables(h);
    bool copied = exec(h, QStringLiteral("BEGIN"));
    for (const QString &table : tables)
        copied = copied && copyRows(h, table);
    copied = copied && copyCounters(h, tables) && exec(h, QStringLiteral("COMMIT"));
    if (!copied) {
        const DbFiles::Failure f = failureOf(h);
        exec(h, QStringLiteral("ROLLBACK"));
        return f;
    }
    if (!exec(h, QStringLiteral("DETACH DATABASE src")))
        return failureOf(h);
    if (const Status s = Schema::migrate(h, kind); !s)
        return DbFiles::Failure{75, s.error().description};
    return std::nullopt;
}

} // namespace

bool fitsItsHeader(const QString &path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    const std::optional<qint64> length = lengthByHeader(file.read(100));
    return length && *length == file.size();
}

Verdict check(const QString &backup, const QString &scratchIndicator)
{
    Versions versions;
    return checkBackup(backup, scratchIndicator, versions);
}

Outcome import(const QString &backup,
               const QString &scratchIndicator,
               const QString &newMain,
               const QString &newIndicator)
{
    Versions versions;
    const Verdict v = checkBackup(backup, scratchIndicator, versions);
    if (v != Verdict::Imported)
        return {v, {0, {}}};
    auto failure = buildFile(backup, DbFile::Main, versions.main, newMain);
    if (!failure)
        failure = buildFile(scratchIndicator, DbFile::Indicator, versions.indicator, newIndicator);
    if (!failure)
        return {};
    DbFiles::removeWithCompanions(newMain);
    DbFiles::removeWithCompanions(newIndicator);
    return {Verdict::Failed, *failure};
}

} // namespace BackupImport
