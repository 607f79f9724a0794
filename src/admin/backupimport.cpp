#include "admin/backupimport.h"

#include "core/database.h"
#include "core/dbfiles.h"
#include "core/schema/objectsnamingmain.h"
#include "core/schema/schema.h"
#include "core/transaction.h"
#include "core/worktick.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QVariant>
#include <sqlite3.h>

#include <optional>

namespace BackupImport {
namespace {

// Opens with SQLite's own guards on: nothing in the file's schema is trusted to run functions
// with side effects, and the schema itself cannot be written.
Status openGuarded(Sql::File &file, const QString &name, int flags)
{
    Status opened = file.open(name, flags | SQLITE_OPEN_URI);
    if (opened) {
        sqlite3_db_config(file.handle(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        sqlite3_db_config(file.handle(), SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        sqlite3_busy_timeout(file.handle(), 2000);
        WorkTick::watch(file.handle());
    }
    return opened;
}

Status openReadOnly(Sql::File &file, const QString &path)
{
    return openGuarded(file, Sql::fileUri(path, "ro"), SQLITE_OPEN_READONLY);
}

Status create(Sql::File &file, const QString &path)
{
    return openGuarded(file, Sql::fileUri(path, "rwc"), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
}

Status createInMemory(Sql::File &file)
{
    return openGuarded(
        file, QStringLiteral(":memory:"), SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY);
}

Result<QString> firstText(sqlite3 *h, const QString &sql)
{
    const auto value = Sql::firstValue(h, sql);
    if (!value)
        return value.error();
    return value.value().toString();
}

DbFiles::Failure failureOf(const SqlError &e)
{
    return {75, QStringLiteral("Path/File access error (%1)").arg(e.description)};
}

// Whether a failed read is the machine's doing (the file in use, memory, the disk) rather than
// the file's: a file SQLite cannot make sense of is no backup, the machine's failure is the
// import's.
bool isMachineFailure(const SqlError &e)
{
    switch (e.number & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_NOMEM:
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_INTERRUPT:
        return true;
    default:
        return false;
    }
}

// SQLite's integrity check, or with tables `leftOut`: every page (SQLite's quick check), and every
// other table against its indexes.
Result<bool> checkPages(sqlite3 *h, const QSet<QString> &leftOut)
{
    QStringList checks{leftOut.isEmpty() ? QStringLiteral("PRAGMA integrity_check")
                                         : QStringLiteral("PRAGMA quick_check")};
    if (!leftOut.isEmpty()) {
        const auto tables = Sql::firstColumn(
            h, QStringLiteral("SELECT name FROM sqlite_schema WHERE type = 'table'"));
        if (!tables)
            return tables.error();
        for (const QString &table : tables.value()) {
            if (!leftOut.contains(table))
                checks << QStringLiteral("PRAGMA integrity_check(%1)")
                              .arg(Sql::quotedIdentifier(table));
        }
    }
    for (const QString &check : std::as_const(checks)) {
        const auto found = firstText(h, check);
        if (!found)
            return found.error();
        if (found.value() != QLatin1String("ok"))
            return false;
    }
    return true;
}

// SQLite's integrity check: every page, and every table against its indexes. A table with an
// index that calls a function this SQLite lacks (an office's index on the sqlite3 shell's sha3)
// cannot be read against that index here: its pages are checked, and every other table whole.
// The backup's indexes are never taken over; its rows are.
Result<bool> integrityHolds(sqlite3 *h)
{
    QSet<QString> leftOut;
    for (;;) {
        const auto holds = checkPages(h, leftOut);
        const auto function = holds ? std::nullopt : DbFiles::unknownFunction(holds.error());
        if (!function)
            return holds;
        const auto callers = DbFiles::callersOf(h, *function);
        if (!callers)
            return callers.error();
        const qsizetype before = leftOut.size();
        leftOut += callers.value().tables;
        // A table's own checks call it: its pages cannot be read here either.
        if (leftOut.size() == before)
            return holds;
    }
}

// The schema version of a sound file of ours; -1 when it is damaged or not ours.
Result<int> soundVersion(sqlite3 *h, DbFile kind, Pages pages)
{
    if (pages == Pages::Checked) {
        const auto holds = integrityHolds(h);
        if (!holds)
            return holds.error();
        if (!holds.value())
            return -1;
    }
    const auto id = firstText(h, QStringLiteral("PRAGMA application_id"));
    if (!id)
        return id.error();
    if (id.value().toInt() != Schema::applicationId(kind))
        return -1;
    const auto stored = firstText(h, QStringLiteral("PRAGMA user_version"));
    if (!stored)
        return stored.error();
    bool ok = false;
    const int version = stored.value().toInt(&ok);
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
Result<bool> isPlainTable(sqlite3 *h, const QString &schema, const QString &table)
{
    const auto sql = Sql::firstColumn(h,
                                      QStringLiteral("SELECT sql FROM %1.sqlite_master WHERE type "
                                                     "= 'table' AND name = ? COLLATE NOCASE")
                                          .arg(Sql::quotedIdentifier(schema)),
                                      {table});
    if (!sql)
        return sql.error();
    const QStringList &found = sql.value();
    return found.size() == 1 &&
           !found[0].trimmed().startsWith(QLatin1String("CREATE VIRTUAL"), Qt::CaseInsensitive);
}

// The program's own schema at `version` in the empty database of the handle.
Status buildSchema(sqlite3 *h, DbFile kind, int version)
{
    const Status id = Sql::runScript(
        h, QStringLiteral("PRAGMA application_id = %1").arg(Schema::applicationId(kind)));
    if (!id)
        return SqlError{75, id.error().description};
    return Schema::migrate(h, kind, version);
}

Result<QStringList> ownTables(sqlite3 *h)
{
    return Sql::firstColumn(h,
                            QStringLiteral("SELECT name FROM main.sqlite_master WHERE type = "
                                           "'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
                                           "ORDER BY name"));
}

// Whether the file has every table that the program's schema has at that version, but those a
// later step makes where they are missing (such a backup's table stays empty when restored).
Result<bool> hasEveryTable(sqlite3 *file, DbFile kind, int version)
{
    Sql::File schema;
    if (const Status made = createInMemory(schema); !made)
        return made.error();
    if (!buildSchema(schema.handle(), kind, version))
        return false;
    const auto tables = ownTables(schema.handle());
    if (!tables)
        return tables.error();
    const QStringList mayLack = Schema::tablesMadeWhereMissing(kind, version);
    for (const QString &table : tables.value()) {
        if (mayLack.contains(table, Qt::CaseInsensitive))
            continue;
        const auto plain = isPlainTable(file, QStringLiteral("main"), table);
        if (!plain || !plain.value())
            return plain;
    }
    return true;
}

// The indicator file a backup carries: the one row of its image table; empty when there is
// none, more than one, or the table is not a real table.
Result<QByteArray> carriedIndicator(sqlite3 *h)
{
    const auto plain = isPlainTable(h, QStringLiteral("main"), QLatin1String(kIndicatorImageTable));
    if (!plain)
        return plain.error();
    if (!plain.value())
        return QByteArray();
    auto read = Sql::Statement::prepare(
        h,
        QStringLiteral("SELECT image FROM %1 LIMIT 2")
            .arg(Sql::quotedIdentifier(QLatin1String(kIndicatorImageTable))));
    if (!read)
        return read.error();
    QByteArray image;
    int rows = 0;
    for (;;) {
        const Result<bool> row = read.value().step();
        if (!row)
            return row.error();
        if (!row.value())
            break;
        ++rows;
        image = read.value().value(0).toByteArray();
    }
    return rows == 1 ? image : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

Result<Verdict> readFile(sqlite3 *h, DbFile kind, Pages pages, int &version, QByteArray *image)
{
    const auto sound = soundVersion(h, kind, pages);
    if (!sound)
        return sound.error();
    version = sound.value();
    const Verdict v = versionVerdict(version, kind);
    if (v != Verdict::Imported)
        return v;
    const auto complete = hasEveryTable(h, kind, version);
    if (!complete)
        return complete.error();
    if (!complete.value())
        return Verdict::NotABackup;
    if (image) {
        auto carried = carriedIndicator(h);
        if (!carried)
            return carried.error();
        *image = std::move(carried).value();
        if (image->isEmpty())
            return Verdict::NotABackup;
    }
    return Verdict::Imported;
}

// The checks of one file of the backup; `version` receives its schema version. A read the
// machine failed is the error.
Result<Verdict>
checkFile(const QString &path, DbFile kind, Pages pages, int &version, QByteArray *image = nullptr)
{
    Sql::File h;
    if (const Status opened = openReadOnly(h, path); !opened)
        return isMachineFailure(opened.error()) ? Result<Verdict>(opened.error())
                                                : Verdict::NotABackup;
    const auto verdict = readFile(h.handle(), kind, pages, version, image);
    if (!verdict && !isMachineFailure(verdict.error()))
        return Verdict::NotABackup;
    return verdict;
}

quint32 bigEndian(const QByteArray &bytes, int at, int size)
{
    quint32 value = 0;
    for (int i = 0; i < size; ++i)
        value = value << 8 | quint8(bytes[at + i]);
    return value;
}

// The length SQLite takes a database file to have: the page size times the page count in its
// header where SQLite trusts that count (nonzero, and written with the file's present change
// counter); otherwise, as SQLite then does, the file's own length (a file written by another
// tool, or by an SQLite that did not keep the count). None when the file is no database.
std::optional<qint64> lengthByHeader(const QByteArray &header, qint64 fileLength)
{
    static constexpr char kMagic[] = "SQLite format 3";
    if (header.size() < 100 || !header.startsWith(QByteArray(kMagic, sizeof kMagic)))
        return std::nullopt;
    const quint32 stored = bigEndian(header, 16, 2);
    const qint64 pageSize = stored == 1 ? 65536 : stored;
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0)
        return std::nullopt;
    const qint64 pages = bigEndian(header, 28, 4);
    const bool countValid = pages != 0 && bigEndian(header, 24, 4) == bigEndian(header, 92, 4);
    return countValid ? pageSize * pages : fileLength;
}

Result<Verdict> checkBackup(const QString &backup,
                            const QString &scratchIndicator,
                            Versions &versions,
                            Pages pages = Pages::Checked)
{
    if (!fitsItsHeader(backup))
        return Verdict::NotABackup;
    QByteArray image;
    const auto v = checkFile(backup, DbFile::Main, pages, versions.main, &image);
    if (!v || v.value() != Verdict::Imported)
        return v;
    if (!writeFile(scratchIndicator, image))
        return SqlError{SQLITE_CANTOPEN,
                        QStringLiteral("the file \"%1\" could not be written")
                            .arg(QDir::toNativeSeparators(scratchIndicator))};
    return checkFile(scratchIndicator, DbFile::Indicator, pages, versions.indicator);
}

Status exec(sqlite3 *h, const QString &sql, const QStringList &binds = {})
{
    auto stmt = Sql::Statement::prepare(h, sql);
    if (!stmt)
        return stmt.error();
    return stmt.value().run(QVariantList(binds.begin(), binds.end()));
}

Result<QStringList> ordinaryColumns(sqlite3 *h, const QString &schema, const QString &table)
{
    return Sql::firstColumn(
        h,
        QStringLiteral("SELECT name FROM pragma_table_xinfo(?, ?) WHERE hidden = 0"),
        {table, schema});
}

// The rows of one of the program's tables, in the columns both files have.
Status copyRows(sqlite3 *h, const QString &table)
{
    const auto theirs = ordinaryColumns(h, QStringLiteral("src"), table);
    if (!theirs)
        return theirs.error();
    const auto ours = ordinaryColumns(h, QStringLiteral("main"), table);
    if (!ours)
        return ours.error();
    QStringList columns;
    for (const QString &c : ours.value()) {
        if (theirs.value().contains(c, Qt::CaseInsensitive))
            columns << Sql::quotedIdentifier(c);
    }
    const QString t = Sql::quotedIdentifier(table);
    if (Status s = exec(h, QStringLiteral("DELETE FROM main.%1").arg(t)); !s)
        return s;
    WorkTick::tick();
    if (columns.isEmpty())
        return success();
    return exec(h,
                QStringLiteral("INSERT INTO main.%1 (%2) SELECT %2 FROM src.%1")
                    .arg(t, columns.join(QLatin1Char(','))));
}

// Moves one AutoNumber counter of the backup into the new file, never back.
Status copyCounter(sqlite3 *h, const QString &table, const QString &seq)
{
    Status s = exec(h,
                    QStringLiteral("DELETE FROM main.sqlite_sequence WHERE name = ? COLLATE "
                                   "NOCASE AND seq <= ?"),
                    {table, seq});
    if (s)
        s = exec(h,
                 QStringLiteral("INSERT INTO main.sqlite_sequence (name, seq) SELECT ?, ? WHERE "
                                "NOT EXISTS (SELECT 1 FROM main.sqlite_sequence WHERE name = ? "
                                "COLLATE NOCASE)"),
                 {table, seq, table});
    return s;
}

// The backup's AutoNumber counters, so that no number it handed out is handed out again.
Status copyCounters(sqlite3 *h, const QStringList &tables)
{
    const auto plain = isPlainTable(h, QStringLiteral("src"), QStringLiteral("sqlite_sequence"));
    if (!plain || !plain.value())
        return plain ? success() : Status(plain.error());
    auto read = Sql::Statement::prepare(
        h, QStringLiteral("SELECT name, CAST(seq AS INTEGER) FROM src.sqlite_sequence"));
    if (!read)
        return read.error();
    for (;;) {
        const Result<bool> row = read.value().step();
        if (!row)
            return row.error();
        if (!row.value())
            return success();
        const QString table = read.value().text(0);
        if (!tables.contains(table, Qt::CaseInsensitive))
            continue;
        if (Status s = copyCounter(h, table, read.value().text(1)); !s)
            return s;
    }
}

// The program's tables whose rows the backup gives: not one that a later step makes where it is
// missing when the backup holds it in another shape (the step sets that one aside); it stays
// empty, as the update would have made it.
QStringList tablesToCopy(sqlite3 *h, DbFile kind, int version, const QStringList &tables)
{
    const QStringList mayLack = Schema::tablesMadeWhereMissing(kind, version);
    QStringList copied;
    for (const QString &table : tables) {
        if (!mayLack.contains(table, Qt::CaseInsensitive) ||
            !Schema::inAnotherShape(h, table, QStringLiteral("src")))
            copied << table;
    }
    return copied;
}

Status copyAll(sqlite3 *h, const QStringList &tables)
{
    FileTransaction transaction(h);
    Status s = transaction.started();
    for (const QString &table : tables) {
        if (s)
            s = copyRows(h, table);
    }
    if (s)
        s = copyCounters(h, tables);
    if (s)
        s = transaction.commit();
    return s;
}

// A new database at `target`: the program's schema at `version`, the rows of `source`, then the
// program's later steps up to `upTo`.
std::optional<DbFiles::Failure>
buildFile(const QString &source, DbFile kind, int version, int upTo, const QString &target)
{
    DbFiles::removeWithCompanions(target);
    Sql::File h;
    if (!create(h, target))
        return DbFiles::Failure{75, QStringLiteral("Path/File access error")};
    if (const Status s = buildSchema(h.handle(), kind, version); !s)
        return DbFiles::Failure{75, s.error().description};
    if (const Status s = exec(
            h.handle(), QStringLiteral("ATTACH DATABASE ? AS src"), {Sql::fileUri(source, "ro")});
        !s)
        return failureOf(s.error());
    const auto tables = ownTables(h.handle());
    if (!tables)
        return failureOf(tables.error());
    if (const Status s =
            copyAll(h.handle(), tablesToCopy(h.handle(), kind, version, tables.value()));
        !s)
        return failureOf(s.error());
    if (const Status s = exec(h.handle(), QStringLiteral("DETACH DATABASE src")); !s)
        return failureOf(s.error());
    if (const Status s = Schema::migrate(h.handle(), kind, upTo); !s)
        return DbFiles::Failure{75, s.error().description};
    return std::nullopt;
}

} // namespace

bool fitsItsHeader(const QString &path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    const std::optional<qint64> length = lengthByHeader(file.read(100), file.size());
    return length && *length == file.size();
}

Outcome check(const QString &backup, const QString &scratchIndicator, Pages pages)
{
    Versions versions;
    const auto v = checkBackup(backup, scratchIndicator, versions, pages);
    if (!v)
        return {Verdict::Failed, failureOf(v.error())};
    return {v.value(), {0, {}}};
}

Outcome checkDatabaseFile(const QString &path, DbFile kind)
{
    int version = 0;
    const auto v = checkFile(path, kind, Pages::Checked, version);
    if (!v)
        return {Verdict::Failed, failureOf(v.error())};
    return {v.value(), {0, {}}};
}

Outcome import(const QString &backup,
               const QString &scratchIndicator,
               const QString &newMain,
               const QString &newIndicator,
               std::optional<Versions> upTo)
{
    Versions versions;
    const auto v = checkBackup(backup, scratchIndicator, versions);
    if (!v)
        return {Verdict::Failed, failureOf(v.error())};
    if (v.value() != Verdict::Imported)
        return {v.value(), {0, {}}};
    // The new files read the copies' rows through an attachment, which a view or trigger of the
    // office's own that names its file "main" would stop; nothing of either is taken over, and
    // the copies are private: such an object is made again there, as at a start.
    for (const QString &copy : {backup, scratchIndicator}) {
        if (const auto mended = ObjectsNamingMain::mendFile(copy); !mended)
            return {Verdict::Failed, failureOf(mended.error())};
    }
    const Versions target = upTo.value_or(versions);
    auto failure = buildFile(backup, DbFile::Main, versions.main, target.main, newMain);
    if (!failure)
        failure = buildFile(scratchIndicator,
                            DbFile::Indicator,
                            versions.indicator,
                            target.indicator,
                            newIndicator);
    if (!failure)
        return {};
    DbFiles::removeWithCompanions(newMain);
    DbFiles::removeWithCompanions(newIndicator);
    return {Verdict::Failed, *failure};
}

} // namespace BackupImport
