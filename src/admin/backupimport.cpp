#include "admin/backupimport.h"

#include "core/database.h"
#include "core/dbfiles.h"
#include "core/schema/objectsnamingmain.h"
#include "core/schema/programschema.h"
#include "core/schema/remaketable.h"
#include "core/schema/schema.h"
#include "core/schema/storedtexts.h"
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

// Whether a failed read is the machine's doing (the file in use, memory, the disk, a journal left
// beside the file that SQLite may not roll back into a file it reads read-only) rather than the
// file's: only a file whose contents SQLite cannot make sense of is no backup; any other failure
// is the import's, told as what it is.
bool isMachineFailure(const SqlError &e)
{
    switch (e.number & 0xFF) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
    case SQLITE_FORMAT:
    case SQLITE_ERROR:
    case SQLITE_SCHEMA:
    case SQLITE_TOOBIG:
    case SQLITE_CONSTRAINT:
    case SQLITE_MISMATCH:
    case SQLITE_RANGE:
    case SQLITE_EMPTY:
        return false;
    default:
        return true;
    }
}

// The machine's failure to read the file at `path`, naming it.
SqlError unreadable(const QString &path, SqlError e)
{
    e.description = QStringLiteral("the file \"%1\" could not be read: %2")
                        .arg(QDir::toNativeSeparators(path), e.description);
    return e;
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

// A table's text in the file `schema` of the handle; empty when it has none.
Result<QString> tableText(sqlite3 *h, const QString &schema, const QString &table)
{
    const auto sql = Sql::firstValue(h,
                                     QStringLiteral("SELECT sql FROM %1.sqlite_master WHERE type "
                                                    "= 'table' AND name = ? COLLATE NOCASE")
                                         .arg(Sql::quotedIdentifier(schema)),
                                     {table});
    if (!sql)
        return sql.error();
    return sql.value().toString();
}

// Whether the file `schema` of the handle has `table` as a real table (not a view, not a
// virtual table, whose reading would run code the file chooses).
Result<bool> isPlainTable(sqlite3 *h, const QString &schema, const QString &table)
{
    const auto sql = tableText(h, schema, table);
    if (!sql)
        return sql.error();
    return !sql.value().isEmpty() &&
           !sql.value().trimmed().startsWith(QLatin1String("CREATE VIRTUAL"), Qt::CaseInsensitive);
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
        return isMachineFailure(opened.error()) ? Result<Verdict>(unreadable(path, opened.error()))
                                                : Verdict::NotABackup;
    const auto verdict = readFile(h.handle(), kind, pages, version, image);
    if (!verdict)
        return isMachineFailure(verdict.error())
                   ? Result<Verdict>(unreadable(path, verdict.error()))
                   : Verdict::NotABackup;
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

Status exec(sqlite3 *h, const QString &sql, const QVariantList &binds = {})
{
    return Sql::runOne(h, sql, binds);
}

Result<QStringList> ordinaryColumns(sqlite3 *h, const QString &schema, const QString &table)
{
    return Sql::firstColumn(
        h,
        QStringLiteral("SELECT name FROM pragma_table_xinfo(?, ?) WHERE hidden = 0"),
        {table, schema});
}

// Whether the table of the program's, as its text and its columns (the computed ones too) give
// it in the file `schema` of the handle, holds a column or table constraint of the office's: one
// that `program`, the program's schema at the file's own version, does not make. The update
// judges a live file by the same rule: a column a later step gives the program is still the
// office's at this version, and that step keeps it under another name.
Result<bool> hasOfficePart(sqlite3 *h,
                           const QString &schema,
                           const QString &table,
                           const Schema::ProgramSchema &program)
{
    const auto create = tableText(h, schema, table);
    if (!create)
        return create.error();
    const auto columns = Sql::firstColumn(
        h, QStringLiteral("SELECT name FROM pragma_table_xinfo(?, ?)"), {table, schema});
    if (!columns)
        return columns.error();
    return program.hasOfficePart(table, create.value(), columns.value());
}

// A table of the program's that a later step makes where it is missing, found in the copy in
// another shape, goes under another name with its rows, as that step would set it aside: the
// new file's table of that name stays empty, as the update would have made it, and the office's
// comes back beside it.
Status setAsideOtherShape(sqlite3 *h, const QString &table, Schema::KeptAside &kept)
{
    const auto name = Schema::freeName(h, table, QStringLiteral("SetAside"));
    if (!name)
        return name.error();
    if (const Status s = Schema::renameTable(h, table, name.value(), kept.objects); !s)
        return s;
    kept.tables << Schema::SetAside{table, name.value(), false};
    return success();
}

// Makes a table of the program's anew in the copy with the program's own definition of it
// (`schema`, the program's schema at the backup's version), the office's columns and table
// constraints carried as the update carries them: what SQLite refuses is kept and told.
Status remakeAsTheProgramsOwn(sqlite3 *h,
                              sqlite3 *schema,
                              const QString &table,
                              const Schema::ProgramSchema &program,
                              Schema::KeptAside &kept)
{
    const auto create = tableText(schema, QStringLiteral("main"), table);
    if (!create)
        return create.error();
    const auto working = Schema::freeName(h, table, QStringLiteral("Restored"));
    if (!working)
        return working.error();
    const std::optional<Schema::Remake> remake =
        Schema::remakeAs(table, create.value(), working.value());
    if (!remake)
        return SqlError{1, QStringLiteral("the program's text of %1 is no table's").arg(table)};
    return Schema::remakeTable(h, *remake, program, kept);
}

// Readies the private copy of a backup's file so that the new file can take the office's part
// from its texts as they stand (the copy is the program's to change, never the chosen file): a
// table a later step makes where it is missing that stands in another shape is set aside under
// another name; each table of the program's that carries a column or table constraint of the
// office's is made anew with the program's definition and the office's part, as the update makes
// a table anew (core/schema/remaketable.h). Nothing of the copy runs meanwhile: it is open with
// SQLite's trusted schema off and no trigger fires on a table made anew.
Status prepareCopy(const QString &copy, DbFile kind, int version, Schema::KeptAside &kept)
{
    Sql::File file;
    if (const Status opened = openGuarded(file, Sql::fileUri(copy, "rw"), SQLITE_OPEN_READWRITE);
        !opened)
        return opened;
    sqlite3 *h = file.handle();
    const StoredTexts::Guard guard(h);
    const auto tables = ownTables(h);
    if (!tables)
        return tables.error();
    const Schema::ProgramSchema &program = Schema::ProgramSchema::of(kind, version);
    const QStringList mayLack = Schema::tablesMadeWhereMissing(kind, version);
    Sql::File schema;
    FileTransaction transaction(h);
    Status s = transaction.started();
    for (const QString &table : tables.value()) {
        if (!s || !program.hasTable(table))
            continue;
        if (mayLack.contains(table, Qt::CaseInsensitive) && Schema::inAnotherShape(h, table)) {
            s = setAsideOtherShape(h, table, kept);
            continue;
        }
        const auto office = hasOfficePart(h, QStringLiteral("main"), table, program);
        if (!office || !office.value()) {
            s = office ? success() : Status(office.error());
            continue;
        }
        if (!schema.handle()) {
            s = createInMemory(schema);
            if (s)
                s = buildSchema(schema.handle(), kind, version);
        }
        if (s)
            s = remakeAsTheProgramsOwn(h, schema.handle(), table, program, kept);
        WorkTick::tick();
    }
    if (s)
        s = transaction.commit();
    return s;
}

// The name that reaches a row's rowid in the table of both files: rowid, _rowid_ or oid, the
// first no column of either takes for itself; empty where either table has no rowid.
Result<QString>
rowidName(sqlite3 *h, const QString &table, const QStringList &theirs, const QStringList &ours)
{
    const auto rowidTables = Sql::firstValue(
        h,
        QStringLiteral("SELECT count(*) FROM pragma_table_list WHERE schema IN ('main', 'src') "
                       "AND name = ? COLLATE NOCASE AND wr = 0"),
        {table});
    if (!rowidTables)
        return rowidTables.error();
    if (rowidTables.value().toInt() != 2)
        return QString();
    for (const char *name : {"rowid", "_rowid_", "oid"}) {
        if (!theirs.contains(QLatin1String(name), Qt::CaseInsensitive) &&
            !ours.contains(QLatin1String(name), Qt::CaseInsensitive))
            return QString::fromLatin1(name);
    }
    return QString();
}

// The copy of one table's rows into the new file, in the columns both files have (those the table
// computes are made), in their order and with their rowids; empty when they share no column.
Result<QString> rowCopy(sqlite3 *h, const QString &table)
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
    if (columns.isEmpty())
        return QString();
    const auto rowid = rowidName(h, table, theirs.value(), ours.value());
    if (!rowid)
        return rowid.error();
    if (!rowid.value().isEmpty())
        columns.prepend(rowid.value());
    return QStringLiteral("INSERT INTO main.%1 (%2) SELECT %2 FROM src.%1%3")
        .arg(Sql::quotedIdentifier(table),
             columns.join(QLatin1Char(',')),
             rowid.value().isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + rowid.value());
}

// The rows of one of the program's tables, in place of its seed rows.
Status copyRows(sqlite3 *h, const QString &table)
{
    if (Status s = exec(h, QStringLiteral("DELETE FROM main.%1").arg(Sql::quotedIdentifier(table)));
        !s)
        return s;
    WorkTick::tick();
    const auto copy = rowCopy(h, table);
    if (!copy)
        return copy.error();
    return copy.value().isEmpty() ? success() : exec(h, copy.value());
}

// Moves one AutoNumber counter of the backup into the new file, never back.
Status copyCounter(sqlite3 *h, const QString &table, const QVariant &seq)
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
        if (Status s = copyCounter(h, table, read.value().value(1)); !s)
            return s;
    }
}

// Makes an object the new file must have from its stored text (a table of the program's as the
// copy made it anew, the program's own indexes of it): not made, it fails the restore.
Status makeFromText(sqlite3 *h, const StoredTexts::Object &object, const QString &sql)
{
    const auto refused = StoredTexts::make(h, object, sql);
    if (!refused)
        return refused.error();
    if (refused.value())
        return SqlError{SQLITE_ERROR,
                        QStringLiteral("the %1 %2 could not be made: %3")
                            .arg(object.kind, object.name, *refused.value()),
                        sql};
    return success();
}

// Each table of the program's that the copy carries the office's columns or constraints on
// (prepareCopy) takes the copy's text, which is the program's definition with the office's part,
// and the program's indexes again.
Status
takeOfficeColumns(sqlite3 *h, const QStringList &tables, const Schema::ProgramSchema &program)
{
    for (const QString &table : tables) {
        const auto office = hasOfficePart(h, QStringLiteral("src"), table, program);
        if (!office)
            return office.error();
        if (!office.value())
            continue;
        const auto create = tableText(h, QStringLiteral("src"), table);
        if (!create)
            return create.error();
        const auto indexes =
            Sql::textRows(h,
                          QStringLiteral("SELECT name, sql FROM main.sqlite_master "
                                         "WHERE type = 'index' AND tbl_name = ? "
                                         "COLLATE NOCASE AND sql IS NOT NULL "
                                         "ORDER BY rowid"),
                          {table});
        if (!indexes)
            return indexes.error();
        Status s = exec(h, QStringLiteral("DROP TABLE main.%1").arg(Sql::quotedIdentifier(table)));
        if (s)
            s = makeFromText(h, {QStringLiteral("table"), table}, create.value());
        for (const QStringList &index : indexes.value()) {
            if (s)
                s = makeFromText(h, {QStringLiteral("index"), index[0]}, index[1]);
        }
        if (!s)
            return s;
    }
    return success();
}

// One table of the office's made from its text with its rows; where SQLite refuses the table or
// its rows (a check calling a function it lacks), neither is made: the table is kept (its text in
// tblSchemaObjectKept) and told, its rows staying in the backup. Whether it was made.
Result<bool> makeOfficeTable(sqlite3 *h,
                             const QString &table,
                             const QString &create,
                             QList<Schema::ObjectKept> &kept)
{
    if (const Status s = exec(h, QStringLiteral("SAVEPOINT office_table")); !s)
        return s.error();
    auto refused = StoredTexts::make(h, {QStringLiteral("table"), table}, create);
    if (refused && !refused.value()) {
        const auto copy = rowCopy(h, table);
        if (!copy)
            return copy.error();
        const Status copied = copy.value().isEmpty() ? success() : exec(h, copy.value());
        if (!copied && !StoredTexts::isRefusal(copied.error()))
            return copied.error();
        if (!copied)
            refused = std::optional(copied.error().description);
    }
    if (!refused)
        return refused.error();
    const QString end = refused.value() ? QStringLiteral("ROLLBACK TO office_table; RELEASE "
                                                         "office_table")
                                        : QStringLiteral("RELEASE office_table");
    if (const Status s = Sql::runScript(h, end); !s)
        return s.error();
    if (!refused.value())
        return true;
    const Status s = Schema::keepObject(
        h, {QStringLiteral("table"), table, table, *refused.value()}, create, kept);
    if (!s)
        return s.error();
    return false;
}

// The office's own tables of the copy (those the new file does not have, but the carried
// indicator file's table and SQLite's), made from their texts with their rows; the names of those
// made. A virtual table is not made again: reading it would run the code of the module it names.
// It is kept (its text in tblSchemaObjectKept) and told, as a table SQLite refuses is.
Result<QStringList> makeOfficeTables(sqlite3 *h, QList<Schema::ObjectKept> &kept)
{
    const auto found = Sql::textRows(
        h,
        QStringLiteral(
            "SELECT l.name, l.type, m.sql FROM pragma_table_list AS l JOIN src.sqlite_master AS "
            "m ON m.type = 'table' AND m.name = l.name WHERE l.schema = 'src' AND l.type IN "
            "('table', 'virtual') AND l.name NOT LIKE 'sqlite\\_%' ESCAPE '\\' AND l.name <> ? "
            "COLLATE NOCASE AND NOT EXISTS (SELECT 1 FROM main.sqlite_master AS o WHERE o.name = "
            "l.name COLLATE NOCASE) ORDER BY m.rowid"),
        {QLatin1String(kIndicatorImageTable)});
    if (!found)
        return found.error();
    QStringList made;
    for (const QStringList &table : found.value()) {
        if (table[1] == QLatin1String("virtual")) {
            if (const Status s = Schema::keepObject(
                    h,
                    {QStringLiteral("virtual table"),
                     table[0],
                     table[0],
                     QStringLiteral("a restore does not make a virtual table again, since reading "
                                    "it runs the code of its module; its rows stay in the backup")},
                    table[2],
                    kept);
                !s)
                return s.error();
            continue;
        }
        const auto madeNow = makeOfficeTable(h, table[0], table[2], kept);
        if (!madeNow)
            return madeNow.error();
        if (madeNow.value())
            made << table[0];
        WorkTick::tick();
    }
    return made;
}

// The office's indexes, triggers and views, made in the new file from the copy's texts once the
// rows are in (a trigger made before would fire on them), in the order they were made; one SQLite
// refuses there (an index on a function the program's SQLite lacks) is kept and told. What stands
// in the copy under the name of one of the program's indexes at the backup's version (`program`)
// but is not that index (the office's index in place of the program's, or a view) is the office's
// too: it is made under another name, and told, beside the program's.
Status makeOfficeObjects(sqlite3 *h, const Schema::ProgramSchema &program, Schema::KeptAside &kept)
{
    const auto objects = Sql::textRows(
        h,
        QStringLiteral("SELECT type, name, tbl_name, sql, EXISTS (SELECT 1 FROM "
                       "main.sqlite_master AS m WHERE m.name = o.name COLLATE NOCASE) FROM "
                       "src.sqlite_master AS o WHERE type IN ('index', 'trigger', 'view') AND sql "
                       "IS NOT NULL ORDER BY rowid"));
    if (!objects)
        return objects.error();
    for (const QStringList &o : objects.value()) {
        const Schema::ObjectKept object{o[0], o[1], o[2], {}};
        Status s = success();
        if (o[4] == QLatin1String("0")) {
            s = Schema::makeOrKeep(h, object, o[3], kept.objects);
        } else if (o[0] != QLatin1String("index") || !program.isOwnIndex(o[1], o[3])) {
            const auto keptAs = Schema::freeName(h, o[1], QStringLiteral("Office"));
            if (!keptAs)
                return keptAs.error();
            s = Schema::makeOrKeepUnder(h, object, o[3], keptAs.value(), kept.objects);
            kept.namesTaken << Schema::NameTaken{QStringLiteral("index"), o[1], {}, keptAs.value()};
        }
        if (!s)
            return s;
        WorkTick::tick();
    }
    return success();
}

// The planner's statistics of the copy (ANALYZE's sqlite_stat1) for the tables and indexes the new
// file has, which SQLite reads as it opens the file: the plans after a restore are those before
// it, with no ANALYZE over every row.
Status copyStatistics(sqlite3 *h)
{
    const auto plain = isPlainTable(h, QStringLiteral("src"), QStringLiteral("sqlite_stat1"));
    if (!plain || !plain.value())
        return plain ? success() : Status(plain.error());
    // ANALYZE of the schema's own table gathers nothing: it makes sqlite_stat1 where it is missing.
    Status s = exec(h, QStringLiteral("ANALYZE main.sqlite_schema"));
    if (s)
        s = exec(h, QStringLiteral("DELETE FROM main.sqlite_stat1"));
    if (s)
        s = exec(h,
                 QStringLiteral("INSERT INTO main.sqlite_stat1 (tbl, idx, stat) SELECT s.tbl, "
                                "s.idx, s.stat FROM src.sqlite_stat1 AS s WHERE EXISTS (SELECT 1 "
                                "FROM main.sqlite_schema AS t WHERE t.type = 'table' AND t.name = "
                                "s.tbl COLLATE NOCASE) AND (s.idx IS NULL OR EXISTS (SELECT 1 FROM "
                                "main.sqlite_schema AS i WHERE i.type = 'index' AND i.name = s.idx "
                                "COLLATE NOCASE AND i.tbl_name = s.tbl COLLATE NOCASE))"));
    return s;
}

// Into the new file of the handle, the copy attached as "src": the program's tables that carry the
// office's part as the copy has them, the office's tables, every row with the AutoNumber
// counters, then the office's indexes, triggers and views, and the planner's statistics.
Status copyAll(sqlite3 *h, const Schema::ProgramSchema &program, Schema::KeptAside &kept)
{
    FileTransaction transaction(h);
    Status s = transaction.started();
    const auto programs = ownTables(h);
    if (s && !programs)
        s = programs.error();
    if (s)
        s = takeOfficeColumns(h, programs.value(), program);
    QStringList tables = programs.valueOr({});
    for (const QString &table : std::as_const(tables)) {
        if (s)
            s = copyRows(h, table);
    }
    if (s) {
        const auto office = makeOfficeTables(h, kept.objects);
        if (office)
            tables << office.value();
        else
            s = office.error();
    }
    if (s)
        s = copyCounters(h, tables);
    if (s)
        s = makeOfficeObjects(h, program, kept);
    if (s)
        s = copyStatistics(h);
    if (s)
        s = transaction.commit();
    return s;
}

// A new database at `target`: the program's schema at `version` with the office's part and the
// rows of `source` (a copy prepareCopy readied), then the program's later steps up to `upTo`,
// what they keep or find added to `updated`.
std::optional<DbFiles::Failure> buildFile(const QString &source,
                                          DbFile kind,
                                          int version,
                                          int upTo,
                                          const QString &target,
                                          Schema::KeptAside &kept,
                                          Schema::KeptAside &updated)
{
    DbFiles::removeWithCompanions(target);
    Sql::File h;
    if (!create(h, target))
        return DbFiles::Failure{75, QStringLiteral("Path/File access error")};
    const StoredTexts::Guard guard(h.handle());
    if (const Status s = buildSchema(h.handle(), kind, version); !s)
        return DbFiles::Failure{75, s.error().description};
    if (const Status s = guard.attach(Sql::fileUri(source, "ro"), QStringLiteral("src")); !s)
        return failureOf(s.error());
    if (const Status s = copyAll(h.handle(), Schema::ProgramSchema::of(kind, version), kept); !s)
        return failureOf(s.error());
    if (const Status s = guard.detach(QStringLiteral("src")); !s)
        return failureOf(s.error());
    if (const Status s = Schema::migrate(h.handle(), kind, upTo, &updated); !s)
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
    // office's own that names its file "main" would stop; the copies are private: such an object
    // is made again there, as at a start, and so are the tables the office's part is carried on.
    Schema::KeptAside kept;
    const std::pair<QString, DbFile> copies[] = {{backup, DbFile::Main},
                                                 {scratchIndicator, DbFile::Indicator}};
    QList<ObjectsNamingMain::Mended> mended;
    for (const auto &[copy, kind] : copies) {
        auto mendedNow = ObjectsNamingMain::mendFile(copy, ObjectsNamingMain::Told::Already);
        if (!mendedNow)
            return {Verdict::Failed, failureOf(mendedNow.error())};
        mended << mendedNow.value();
        const int version = kind == DbFile::Main ? versions.main : versions.indicator;
        if (const Status prepared = prepareCopy(copy, kind, version, kept); !prepared)
            return {Verdict::Failed, failureOf(prepared.error())};
    }
    const Versions target = upTo.value_or(versions);
    Schema::KeptAside updated;
    auto failure =
        buildFile(backup, DbFile::Main, versions.main, target.main, newMain, kept, updated);
    if (!failure)
        failure = buildFile(scratchIndicator,
                            DbFile::Indicator,
                            versions.indicator,
                            target.indicator,
                            newIndicator,
                            kept,
                            updated);
    if (!failure) {
        Outcome done;
        done.kept = kept;
        done.updated = updated;
        done.mended = mended;
        return done;
    }
    DbFiles::removeWithCompanions(newMain);
    DbFiles::removeWithCompanions(newIndicator);
    return {Verdict::Failed, *failure};
}

} // namespace BackupImport
