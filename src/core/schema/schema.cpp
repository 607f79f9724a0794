#include "core/schema/schema.h"

#include "core/dbfiles.h"
#include "core/paths.h"
#include "core/privateconnection.h"
#include "core/schema/programschema.h"
#include "core/schema/remaketable.h"
#include "core/schema/rowsaside.h"
#include "core/schema/schemanotices.h"
#include "core/schema/serverstep.h"
#include "core/schema/stepkeys.h"
#include "core/schema/stepstatements.h"
#include "core/schema/storedtexts.h"
#include "core/transaction.h"

#include <QHash>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <functional>
#include <sqlite3.h>

namespace Schema {
namespace {

const std::array<DbFile, 2> kFiles{DbFile::Main, DbFile::Indicator};

QString readResource(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

QString folderOf(DbFile file)
{
    return file == DbFile::Main ? QStringLiteral(":/schema/main")
                                : QStringLiteral(":/schema/indicator");
}

QList<Step> stepsIn(const QString &folder)
{
    static const QRegularExpression numbered(QStringLiteral("^(\\d+)_.*\\.sql$"));
    QList<Step> result;
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files, QDir::Name)) {
        const auto match = numbered.match(name);
        if (match.hasMatch())
            result.append({match.captured(1).toInt(),
                           name,
                           foldedLineEnds(readResource(dir.filePath(name)))});
    }
    return result;
}

const QString kServerKeyHint = QStringLiteral("Set Database under %1 in \"%2\" to the database "
                                              "that harvenlode-setup prepared for Harvenlode.");

QString serverKeyHint()
{
    return kServerKeyHint.arg(QLatin1String(kDatabaseKey), DataRoot::settingsPath());
}

// Our application id and schema version, or nothing when the database does not carry them.
std::optional<std::pair<qint64, int>> serverMarks(const QSqlDatabase &db)
{
    if (!Sql::isTable(db, QStringLiteral("tblSchemaInfo")))
        return std::nullopt;
    auto rows =
        Sql::select(db, QStringLiteral("SELECT ApplicationId, SchemaVersion FROM tblSchemaInfo"));
    if (!rows || rows.value().count() != 1)
        return std::nullopt;
    return std::make_pair(rows.value().value(0).toLongLong(), rows.value().value(1).toInt());
}

// A table a step makes where it is missing, with the columns the step gives it.
struct MadeWhereMissing
{
    QString table;
    QStringList columns;
    bool operator==(const MadeWhereMissing &) const = default;
};

// The tables the step's statements `made` make, each with its columns (a line of a table's
// constraints, a key of several columns say, names none).
QList<MadeWhereMissing> tablesMade(const QString &stepSql, const QRegularExpression &made)
{
    static const QRegularExpression column(
        QStringLiteral("^\\s*(?!(?:PRIMARY|UNIQUE|CHECK|FOREIGN|CONSTRAINT)\\b)(\\w+)\\s"),
        QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption);
    QList<MadeWhereMissing> tables;
    for (auto it = made.globalMatch(stepSql); it.hasNext();) {
        const auto m = it.next();
        MadeWhereMissing table{m.captured(1), {}};
        for (auto c = column.globalMatch(m.captured(2)); c.hasNext();)
            table.columns << c.next().captured(1).toLower();
        tables << table;
    }
    return tables;
}

QList<MadeWhereMissing> madeWhereMissing(const QString &stepSql)
{
    static const QRegularExpression made(
        QStringLiteral("CREATE TABLE IF NOT EXISTS (\\w+) \\((.*?)\\n\\);"),
        QRegularExpression::DotMatchesEverythingOption);
    return tablesMade(stepSql, made);
}

// The tables a step makes with a plain CREATE TABLE, which fails where the table stands.
QList<MadeWhereMissing> madeAnew(const QString &stepSql)
{
    static const QRegularExpression made(QStringLiteral("CREATE TABLE (\\w+) \\((.*?)\\n\\);"),
                                         QRegularExpression::DotMatchesEverythingOption);
    return tablesMade(stepSql, made);
}

// The columns the step that makes `table` where it is missing gives it; empty when none does.
QStringList declaredColumns(const QString &table)
{
    for (DbFile file : {DbFile::Main, DbFile::Indicator}) {
        for (const Step &step : steps(file)) {
            for (const MadeWhereMissing &made : madeWhereMissing(step.sql)) {
                if (made.table.compare(table, Qt::CaseInsensitive) == 0)
                    return made.columns;
            }
        }
    }
    return {};
}

// Whether a table that stands with `found` columns (none: it is missing) is of another shape than
// `declared`: it lacks one of them (the names compare in any case). Columns beyond them are the
// office's own, added to the program's table, which stays the program's.
bool otherShape(const QStringList &found, const QStringList &declared)
{
    if (found.isEmpty())
        return false;
    return std::any_of(declared.cbegin(), declared.cend(), [&found](const QString &column) {
        return !found.contains(column, Qt::CaseInsensitive);
    });
}

// How a database answers what setting aside asks: the columns of a table (none when it is
// missing; those it computes too), what stands under a name (table, view, index, trigger or the
// server's other kinds; empty when nothing does), which of several names are taken (in one read on
// the server), and the columns of a table with their types (those that hold values: a column the
// table computes from the others is left to them). Its names compare as its engine compares them
// (`dialect`).
struct Catalogue
{
    std::function<Result<QStringList>(const QString &table)> columns;
    std::function<Result<QString>(const QString &name)> standing;
    std::function<Result<QStringList>(const QStringList &names)> takenAmong;
    ColumnsOf typed;
    SqlTokens::Dialect dialect;
};

Result<std::optional<QList<TableColumn>>>
fileColumns(sqlite3 *handle, const QString &schema, const QString &table)
{
    const auto create = Sql::textRows(handle,
                                      QStringLiteral("SELECT sql FROM %1.sqlite_master WHERE type "
                                                     "= 'table' AND name = ? COLLATE NOCASE")
                                          .arg(Sql::quotedIdentifier(schema)),
                                      {table});
    if (!create)
        return create.error();
    if (create.value().isEmpty())
        return std::optional<QList<TableColumn>>();
    const auto rows = Sql::textRows(
        handle,
        QStringLiteral("SELECT name, type FROM pragma_table_xinfo(?, ?) WHERE hidden = 0 ORDER "
                       "BY cid"),
        {table, schema});
    if (!rows)
        return rows.error();
    QList<TableColumn> columns;
    for (const QStringList &row : rows.value())
        columns << TableColumn{
            row[0],
            SqlTokens::declaredType(row[1]) +
                SqlTokens::columnCollation(create.value().first().first(), row[0])};
    return std::optional(columns);
}

Catalogue fileCatalogue(sqlite3 *handle, const QString &schema = QStringLiteral("main"))
{
    const auto standing = [handle, schema](const QString &name) -> Result<QString> {
        const auto found = Sql::firstColumn(
            handle,
            QStringLiteral("SELECT type FROM %1.sqlite_master WHERE name = ? COLLATE NOCASE")
                .arg(Sql::quotedIdentifier(schema)),
            {name});
        if (!found)
            return found.error();
        return found.value().value(0);
    };
    return {[handle, schema](const QString &table) {
                return Sql::firstColumn(
                    handle,
                    QStringLiteral("SELECT name FROM pragma_table_xinfo(?, ?) WHERE hidden <> 1"),
                    {table, schema});
            },
            standing,
            // One name at a time: the file answers in the process, with no round trip.
            [standing](const QStringList &names) -> Result<QStringList> {
                QStringList among;
                for (const QString &name : names) {
                    const auto found = standing(name);
                    if (!found)
                        return found.error();
                    if (!found.value().isEmpty())
                        among << name;
                }
                return among;
            },
            [handle, schema](const QString &table) { return fileColumns(handle, schema, table); },
            SqlTokens::Dialect::SQLite};
}

Catalogue serverCatalogue(const QSqlDatabase &db)
{
    return {
        [db](const QString &table) {
            return Sql::firstColumn(db,
                                    QStringLiteral("SELECT attname FROM pg_attribute WHERE "
                                                   "attrelid = to_regclass(?) AND attnum > 0 "
                                                   "AND NOT attisdropped ORDER BY attnum"),
                                    {table});
        },
        [db](const QString &name) -> Result<QString> {
            const auto found = Sql::firstColumn(
                db,
                QStringLiteral("SELECT CASE relkind WHEN 'r' THEN 'table' WHEN 'p' THEN 'table' "
                               "WHEN 'v' THEN 'view' WHEN 'm' THEN 'view' WHEN 'i' THEN 'index' "
                               "ELSE 'relation' END FROM pg_class WHERE oid = to_regclass(?)"),
                {name});
            if (!found)
                return found.error();
            return found.value().value(0);
        },
        [db](const QStringList &names) -> Result<QStringList> {
            if (names.isEmpty())
                return QStringList();
            // The program's own names, which hold no ';'.
            return Sql::firstColumn(db,
                                    QStringLiteral("SELECT n FROM unnest(string_to_array(?, ';')) "
                                                   "WITH ORDINALITY AS t (n, i) WHERE "
                                                   "to_regclass(n) IS NOT NULL ORDER BY i"),
                                    {names.join(QLatin1Char(';'))});
        },
        [db](const QString &table) -> Result<std::optional<QList<TableColumn>>> {
            const auto rows = Sql::select(db,
                                          QStringLiteral("SELECT attname, format_type(atttypid, "
                                                         "atttypmod) FROM pg_attribute WHERE "
                                                         "attrelid = to_regclass(?) AND attnum > "
                                                         "0 AND NOT attisdropped AND "
                                                         "attgenerated = '' ORDER BY attnum"),
                                          {table});
            if (!rows)
                return rows.error();
            if (rows.value().rows().isEmpty())
                return std::optional<QList<TableColumn>>();
            QList<TableColumn> columns;
            for (const QVariantList &row : rows.value().rows())
                columns << TableColumn{row[0].toString(), row[1].toString()};
            return std::optional(columns);
        },
        SqlTokens::Dialect::Server};
}

// The tables the step runner makes where they are missing when a step first writes to one (what
// the office is told, what of the office's SQLite refused), as their shipped texts make them.
QString runnersTables(const Catalogue &catalogue)
{
    if (catalogue.dialect == SqlTokens::Dialect::Server)
        return QLatin1Char('\n') + shippedSql(QStringLiteral("postgresql/tblschemanotice.sql"));
    return QLatin1Char('\n') + shippedSql(QStringLiteral("tblschemanotice.sql")) +
           QLatin1Char('\n') + shippedSql(QStringLiteral("tblschemaobjectkept.sql"));
}

// What runs around a step in its transaction: before it, the tables and objects in its way
// renamed (each from its name to the other) and the office's columns under the names of columns
// it adds; after it, the rows of the tables kept moved into the tables it made.
struct AroundStep
{
    QList<std::pair<QString, QString>> renamed;
    QList<NameTaken> columns;
    QString after;

    // The renames as statements, as the server runs them (its views and triggers follow a renamed
    // table or column by themselves; a SQLite file's go through Schema::renameTable and
    // Schema::renameColumn).
    QString renames() const
    {
        QString sql;
        for (const auto &[from, to] : renamed)
            sql += QStringLiteral("ALTER TABLE %1 RENAME TO %2;\n").arg(from, to);
        for (const NameTaken &column : columns)
            sql += QStringLiteral("ALTER TABLE %1 RENAME COLUMN %2 TO %3;\n")
                       .arg(column.table.toLower(),
                            Sql::quotedIdentifier(column.name),
                            Sql::quotedIdentifier(column.keptAs));
        return sql;
    }
};

// The columns a step gives tables of the program's that stand before it, as (table, column) in
// lower case, and whether a name is a column of the program's on a table (where an office's
// column kept under another name may not go).
struct ColumnsAdded
{
    QList<std::pair<QString, QString>> added;
    std::function<bool(const QString &table, const QString &column)> programs;
};

ColumnsAdded fileColumnsAdded(DbFile file, int version)
{
    const ProgramSchema &latest = ProgramSchema::of(file, latestVersion(file));
    return {
        ProgramSchema::of(file, version).columnsAddedSince(ProgramSchema::of(file, version - 1)),
        [&latest](const QString &table, const QString &column) {
            return latest.hasColumn(table, column);
        }};
}

// The server's step brings the columns its twins among the files' steps add.
ColumnsAdded serverColumnsAdded(int version)
{
    ColumnsAdded columns{
        {}, [](const QString &table, const QString &column) {
            return std::any_of(kFiles.cbegin(), kFiles.cend(), [&](DbFile file) {
                return ProgramSchema::of(file, latestVersion(file)).hasColumn(table, column);
            });
        }};
    for (DbFile file : kFiles) {
        for (const Step &step : steps(file)) {
            if (serverTwin(file, step.version) == version)
                columns.added << ProgramSchema::of(file, step.version)
                                     .columnsAddedSince(ProgramSchema::of(file, step.version - 1));
        }
    }
    return columns;
}

// The office's columns under the names of columns the step adds (on the server only a name as the
// server spells the program's, in lower case, is the same name), each with the name it is kept
// under.
Result<QList<NameTaken>> columnsInTheWay(const Catalogue &catalogue, const ColumnsAdded &columns)
{
    const Qt::CaseSensitivity names =
        catalogue.dialect == SqlTokens::Dialect::Server ? Qt::CaseSensitive : Qt::CaseInsensitive;
    QList<NameTaken> inTheWay;
    QHash<QString, QStringList> standing; // each table's columns, read once
    for (const auto &[table, column] : columns.added) {
        if (!standing.contains(table)) {
            const auto read = catalogue.columns(table);
            if (!read)
                return read.error();
            standing.insert(table, read.value());
        }
        const QStringList found = standing.value(table);
        const auto there = std::find_if(found.cbegin(), found.cend(), [&](const QString &c) {
            return c.compare(column, names) == 0;
        });
        if (there == found.cend())
            continue;
        const QString keptAs =
            officeColumnName(*there, catalogue.dialect, [&](const QString &name) {
                return found.contains(name, Qt::CaseInsensitive) || columns.programs(table, name);
            });
        inTheWay << NameTaken{QStringLiteral("column"), *there, spelling(table), keptAs};
    }
    return inTheWay;
}

// A table the step makes (where it is missing, or with a plain CREATE TABLE that the table's
// being there would fail; the step runner's own tables too) that the database already holds. In
// another shape it is set aside: renamed with its rows, and added to `ofStep`'s tables. In the
// step's shape it is the program's own and kept: a plain CREATE TABLE meets it under a name of the
// moment, and its rows then move into the table the step made. A table standing under the working
// name of a table the step makes anew (remakesIn) is not the step's: it is set aside too, never
// taken for its own. What stands under a name the step gives something else of the program's is
// the office's too: a column under the name of a column the step adds to a table (`added`), an
// index, view or trigger (or anything else) under the name of one the step makes (objectsMadeIn,
// but the indexes a table made anew repeats). It is kept as it is under another name, and added
// to `ofStep`'s names taken. A step is one transaction: stopped anywhere, it runs again over none
// of its own work.
Result<AroundStep> settingAside(const Catalogue &catalogue,
                                const Step &step,
                                const ColumnsAdded &added,
                                KeptAside &ofStep)
{
    AroundStep around;
    const auto setAsideAs = [&](const QString &table,
                                bool workingName,
                                const QString &kind = QStringLiteral("table")) -> Status {
        const auto name = freeName(table, QStringLiteral("SetAside"), catalogue.standing);
        if (!name)
            return name.error();
        around.renamed << std::pair(table, name.value());
        ofStep.tables << SetAside{table, name.value(), workingName, kind};
        return success();
    };
    const QList<StepRemake> remakes = remakesIn(step.sql);
    QList<MadeWhereMissing> plain = madeAnew(step.sql);
    plain.removeIf([&remakes](const MadeWhereMissing &made) {
        return std::any_of(remakes.cbegin(), remakes.cend(), [&made](const StepRemake &r) {
            return r.remake.working.compare(made.table, Qt::CaseInsensitive) == 0;
        });
    });
    for (const MadeWhereMissing &made :
         madeWhereMissing(step.sql + runnersTables(catalogue)) + plain) {
        const auto found = catalogue.columns(made.table);
        if (!found)
            return found.error();
        const bool kept = !found.value().isEmpty() && !otherShape(found.value(), made.columns);
        if (found.value().isEmpty() || (kept && !plain.contains(made)))
            continue;
        if (!kept) {
            if (const Status s = setAsideAs(made.table, false); !s)
                return s.error();
            continue;
        }
        const auto name = freeName(made.table, QStringLiteral("Kept"), catalogue.standing);
        if (!name)
            return name.error();
        const auto typed = catalogue.typed(made.table);
        if (!typed)
            return typed.error();
        around.renamed << std::pair(made.table, name.value());
        QStringList columns;
        for (const TableColumn &column : typed.value().value_or(QList<TableColumn>())) {
            const QString quoted = Sql::quotedIdentifier(column.name);
            if (!made.columns.contains(column.name, Qt::CaseInsensitive))
                around.after += QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3;\n")
                                    .arg(made.table, quoted, column.type);
            columns << quoted;
        }
        around.after += QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3;\nDROP TABLE %3;\n")
                            .arg(made.table, columns.join(QStringLiteral(", ")), name.value());
    }
    for (const StepRemake &remake : remakes) {
        const QString &working = remake.remake.working;
        const auto found = catalogue.standing(working);
        if (!found)
            return found.error();
        if (found.value().isEmpty())
            continue;
        if (const Status s = setAsideAs(working, true, found.value()); !s)
            return s.error();
    }
    const auto inTheWay = columnsInTheWay(catalogue, added);
    if (!inTheWay)
        return inTheWay.error();
    around.columns = inTheWay.value();
    ofStep.namesTaken << inTheWay.value();
    QList<ObjectMade> made = objectsMadeIn(step.sql, catalogue.dialect);
    made.removeIf([&remakes](const ObjectMade &object) {
        return std::any_of(remakes.cbegin(), remakes.cend(), [&object](const StepRemake &r) {
            return object.at >= r.begin && object.at < r.end;
        });
    });
    QStringList names;
    for (const ObjectMade &object : std::as_const(made))
        names << object.name;
    const auto taken = catalogue.takenAmong(names);
    if (!taken)
        return taken.error();
    for (const ObjectMade &object : std::as_const(made)) {
        if (!taken.value().contains(object.name))
            continue;
        const auto name = freeName(object.name, QStringLiteral("Office"), catalogue.standing);
        if (!name)
            return name.error();
        around.renamed << std::pair(object.name, name.value());
        ofStep.namesTaken << NameTaken{object.type, object.name, {}, name.value()};
    }
    return around;
}

// The failure of a step as it is reported.
SqlError stepFailed(const Step &step, SqlError e)
{
    e.description = QStringLiteral("Schema step %1 failed: %2").arg(step.name, e.description);
    return e;
}

Status migrateServer(const QSqlDatabase &db, int current, KeptAside *kept = nullptr)
{
    const ProgramSchema &program = ProgramSchema::of(DbFile::Main, latestVersion(DbFile::Main));
    for (const Step &step : serverSteps()) {
        if (step.version <= current)
            continue;
        KeptAside ofStep;
        const auto around =
            settingAside(serverCatalogue(db), step, serverColumnsAdded(step.version), ofStep);
        if (!around)
            return stepFailed(step, around.error());
        const auto sql = withRowsSetAsideWhole(
            step.sql, SqlTokens::Dialect::Server, serverCatalogue(db).typed, program);
        if (!sql)
            return stepFailed(step, sql.error());
        ofStep.columns = sql.value().renamed;
        if (const Status s = runServerStep(db,
                                           step,
                                           sql.value().sql,
                                           around.value().renames(),
                                           around.value().after,
                                           program,
                                           ofStep);
            !s)
            return stepFailed(step, s.error());
        if (kept)
            kept->add(ofStep);
    }
    Sql::release(db);
    return success();
}

// The keys between the tables of a SQLite file are off while its steps run, as SQLite's way of
// making a table anew asks (a step that adds a key makes its table anew, and dropping the old
// table would otherwise be refused or take rows with it); foreign_keys cannot change inside a
// transaction, so it is set around them, and set back as it was when they end.
class KeysOffForSteps
{
public:
    explicit KeysOffForSteps(sqlite3 *handle)
        : m_handle(handle)
    {
        const auto on = Sql::firstValue(handle, QStringLiteral("PRAGMA foreign_keys"));
        m_wereOn = on && on.value().toInt() != 0;
        if (m_wereOn)
            (void)Sql::runScript(handle, QStringLiteral("PRAGMA foreign_keys = OFF"));
    }
    ~KeysOffForSteps()
    {
        if (m_wereOn)
            (void)Sql::runScript(m_handle, QStringLiteral("PRAGMA foreign_keys = ON"));
    }
    KeysOffForSteps(const KeysOffForSteps &) = delete;
    KeysOffForSteps &operator=(const KeysOffForSteps &) = delete;

private:
    sqlite3 *m_handle;
    bool m_wereOn = false;
};

// Runs the step in the file's transaction, its keys checked: those of the tables it writes, and
// of those whose keys name them, before it and after it (core/schema/stepkeys.h). What it kept
// aside or found goes into `ofStep`; where the step brings the program's keys, the office's keys it
// enforces from then on are named.
Status runCheckedStep(sqlite3 *handle, DbFile file, const Step &step, KeptAside &ofStep)
{
    const auto keys = StepKeys::before(handle, tablesWritten(step.sql));
    if (!keys)
        return keys.error();
    if (const Status s = runStep(handle, file, step, ofStep); !s)
        return s;
    const ProgramSchema &program = ProgramSchema::of(file, step.version);
    const auto told = keys.value().after(handle, program);
    if (!told)
        return told.error();
    ofStep.keys = told.value();
    if (!program.hasKeys() || ProgramSchema::of(file, step.version - 1).hasKeys())
        return success();
    const auto enforced = officeKeys(handle, program);
    if (!enforced)
        return enforced.error();
    ofStep.enforcedKeys = enforced.value();
    return success();
}

// Runs one statement of a step. An index or trigger of the office's on the table it writes that
// the program's SQLite cannot evaluate (it uses a function of another tool's, as the sqlite3
// shell's sha3) would fail the statement at every start: it is kept aside with its text and
// SQLite's words, and the statement runs again.
Status runStatement(sqlite3 *handle, const QString &statement, QList<ObjectKept> &kept)
{
    for (;;) {
        const Status ran = Sql::runScript(handle, statement);
        const QString function =
            ran ? QString() : DbFiles::unknownFunction(ran.error()).value_or(QString());
        const QString table = tableWritten(statement);
        if (function.isEmpty() || table.isEmpty())
            return ran;
        const auto objects = Sql::textRows(
            handle,
            QStringLiteral("SELECT type, name, sql FROM main.sqlite_master WHERE type IN "
                           "('index', 'trigger') AND tbl_name = ? COLLATE NOCASE AND sql IS NOT "
                           "NULL ORDER BY rowid"),
            {table});
        if (!objects)
            return objects.error();
        int keptNow = 0;
        for (const QStringList &object : objects.value()) {
            if (!SqlTokens::callsFunction(object[2], function))
                continue;
            if (const Status s =
                    Sql::runScript(handle,
                                   QStringLiteral("DROP %1 main.%2")
                                       .arg(object[0].toUpper(), Sql::quotedIdentifier(object[1])));
                !s)
                return s;
            if (const Status s = keepObject(handle,
                                            {object[0], object[1], table, ran.error().description},
                                            object[2],
                                            kept);
                !s)
                return s;
            ++keptNow;
        }
        if (keptNow == 0)
            return ran;
    }
}

// The schema version of the file; SQLite's failure to read it is the error.
Result<int> userVersion(sqlite3 *handle)
{
    const auto version = Sql::firstValue(handle, QStringLiteral("PRAGMA user_version"));
    if (!version)
        return version.error();
    return version.value().toInt();
}

} // namespace

int applicationId(DbFile file)
{
    // "HLM1" and "HLI1": marks a file as this program's main or indicator database.
    return file == DbFile::Main ? 0x484C4D31 : 0x484C4931;
}

bool isIndicatorTable(const QString &table)
{
    static const QStringList tables = {QStringLiteral("tblIndicator"),
                                       QStringLiteral("tblSite"),
                                       QStringLiteral("tblLocation"),
                                       QStringLiteral("tblCostCenter"),
                                       QStringLiteral("tblCrew"),
                                       QStringLiteral("tblSysOption"),
                                       QStringLiteral("tblGridSetting"),
                                       QStringLiteral("tblErrorList")};
    return tables.contains(table, Qt::CaseInsensitive);
}

QList<Step> steps(DbFile file)
{
    return stepsIn(folderOf(file));
}

QList<Step> serverSteps()
{
    return stepsIn(QStringLiteral(":/schema/postgresql"));
}

QStringList tablesMadeWhereMissing(DbFile file, int version)
{
    static const QRegularExpression madeWhereMissing(
        QStringLiteral("CREATE TABLE IF NOT EXISTS (\\w+)"));
    QStringList tables;
    for (const Step &step : steps(file)) {
        if (step.version <= version)
            continue;
        for (auto it = madeWhereMissing.globalMatch(step.sql); it.hasNext();)
            tables << it.next().captured(1);
    }
    return tables;
}

QStringList serverTables()
{
    static const QStringList tables = [] {
        static const QRegularExpression made(
            QStringLiteral("^\\s*CREATE TABLE (?:IF NOT EXISTS )?(\\w+)\\s*\\("),
            QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption);
        QStringList texts;
        for (const Step &step : serverSteps())
            texts << step.sql;
        for (const char *shipped : {"postgresql/tblschemanotice.sql", "postgresql/tblwotemp.sql"})
            texts << shippedSql(QLatin1String(shipped));
        QStringList names;
        for (const QString &text : std::as_const(texts)) {
            for (auto it = made.globalMatch(text); it.hasNext();) {
                const QString name = it.next().captured(1).toLower();
                if (!names.contains(name))
                    names << name;
            }
        }
        return names;
    }();
    return tables;
}

int serverTwin(DbFile file, int step)
{
    static const QHash<int, int> mainTwins{{3, 5}, {4, 3}, {5, 4}, {6, 3}, {19, 20}};
    static const QHash<int, int> indicatorTwins{{4, 3}, {5, 6}};
    return (file == DbFile::Main ? mainTwins : indicatorTwins).value(step, step);
}

int fileVersionOf(DbFile file, int serverVersion)
{
    int version = 0;
    for (const Step &step : steps(file)) {
        if (serverTwin(file, step.version) > serverVersion)
            break;
        version = step.version;
    }
    return version;
}

bool isServerColumn(int serverVersion, const QString &table, const QString &column)
{
    return std::any_of(kFiles.cbegin(), kFiles.cend(), [&](DbFile file) {
        int before = 0;
        for (const Step &step : steps(file)) {
            if (serverTwin(file, step.version) <= serverVersion &&
                ProgramSchema::of(file, step.version).hasColumn(table, column) &&
                !ProgramSchema::of(file, before).hasColumn(table, column))
                return true;
            before = step.version;
        }
        return false;
    });
}

int latestServerVersion()
{
    const QList<Step> all = serverSteps();
    return all.isEmpty() ? 0 : all.last().version;
}

QString spelling(const QString &name)
{
    static const QHash<QString, QString> names = [] {
        static const QRegularExpression declared(
            QStringLiteral("(?:CREATE TABLE (?:IF NOT EXISTS )?(\\w+))|"
                           "(?:^\\s+(\\w+)\\s+(?:TEXT|INTEGER|REAL|BLOB)\\b)"),
            QRegularExpression::MultilineOption);
        QHash<QString, QString> result;
        for (DbFile file : {DbFile::Main, DbFile::Indicator}) {
            for (const Step &step : steps(file)) {
                for (auto it = declared.globalMatch(step.sql); it.hasNext();) {
                    const auto m = it.next();
                    const QString found = m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
                    result.insert(found.toLower(), found);
                }
            }
        }
        return result;
    }();
    return names.value(name.toLower(), name);
}

Status checkServerDatabase(const QSqlDatabase &db, const DatabaseSettings &settings)
{
    const auto marks = serverMarks(db);
    if (!marks || marks->first != applicationId(DbFile::Main))
        return SqlError{
            26,
            QStringLiteral("The PostgreSQL database %1 is not a Harvenlode database. %2")
                .arg(settings.describe(), serverKeyHint())};
    if (marks->second > latestServerVersion())
        return SqlError{26,
                        QStringLiteral("The PostgreSQL database %1 was made by a newer version of "
                                       "Harvenlode (schema %2, this program knows up to %3). "
                                       "Install the newer version on this workstation.")
                            .arg(settings.describe())
                            .arg(marks->second)
                            .arg(latestServerVersion())};
    return success();
}

Status createServerSchema(const DatabaseSettings &settings, KeptAside *kept)
{
    const PrivateConnection connection(QStringLiteral("QPSQL"), QStringLiteral("schemaSetup"));
    Status s = Sql::openServer(connection.db(), settings);
    if (s.ok()) {
        const QSqlDatabase db = connection.db();
        const auto marks = serverMarks(db);
        if (marks) {
            s = checkServerDatabase(db, settings);
            if (s.ok())
                s = migrateServer(db, marks->second, kept);
        } else {
            auto tables = Sql::select(db, Sql::Dialect::tablesQuery(db));
            if (!tables)
                s = tables.error();
            else if (!tables.value().isEmpty())
                s = SqlError{
                    58,
                    QStringLiteral("The PostgreSQL database %1 already holds tables of another "
                                   "program; nothing was changed. %2")
                        .arg(settings.describe(), serverKeyHint())};
            else
                s = migrateServer(db, 0, kept);
        }
    }
    return s;
}

int latestVersion(DbFile file)
{
    const QList<Step> all = steps(file);
    return all.isEmpty() ? 0 : all.last().version;
}

Status migrate(sqlite3 *handle, DbFile file, int upToVersion, KeptAside *kept)
{
    const auto version = userVersion(handle);
    if (!version)
        return version.error();
    const int current = version.value();
    // The steps make the office's objects again from the texts the file keeps.
    const StoredTexts::Guard guard(handle);
    const KeysOffForSteps keysOff(handle);
    for (const Step &step : steps(file)) {
        if (step.version <= current)
            continue;
        if (step.version > upToVersion)
            break;
        KeptAside ofStep;
        const auto around =
            settingAside(fileCatalogue(handle), step, fileColumnsAdded(file, step.version), ofStep);
        if (!around)
            return stepFailed(step, around.error());
        FileTransaction transaction(handle);
        Status s = transaction.started();
        for (const auto &[from, to] : around.value().renamed) {
            if (s)
                s = renameTable(handle, from, to, ofStep.objects);
        }
        for (const NameTaken &column : around.value().columns) {
            if (s)
                s = renameColumn(handle, column.table, column.name, column.keptAs);
        }
        if (s)
            s = runCheckedStep(handle, file, step, ofStep);
        if (s)
            s = recordNotices(handle, noticesOf(ofStep));
        if (s)
            s = Sql::runScript(handle,
                               QStringLiteral("%1PRAGMA user_version = %2;")
                                   .arg(around.value().after)
                                   .arg(step.version));
        if (s)
            s = transaction.commit();
        Sql::schemaChanged();
        // The step's own failure is what is reported; the transaction is undone as it goes.
        if (!s.ok())
            return stepFailed(step, s.error());
        if (kept)
            kept->add(ofStep);
    }
    return success();
}

Status runStep(sqlite3 *handle, DbFile file, const Step &step, KeptAside &kept)
{
    const auto sql = withRowsSetAsideWhole(foldedLineEnds(step.sql),
                                           SqlTokens::Dialect::SQLite,
                                           fileCatalogue(handle).typed,
                                           ProgramSchema::of(file, step.version));
    if (!sql)
        return sql.error();
    kept.columns << sql.value().renamed;
    const QString &text = sql.value().sql;
    const QList<StepRemake> remakes = remakesIn(text);
    qsizetype next = 0;
    for (const SqlTokens::Statement &statement : SqlTokens::statements(text)) {
        if (next < remakes.size() && statement.begin >= remakes[next].begin) {
            if (statement.begin == remakes[next].begin) {
                const ProgramSchema &before = ProgramSchema::of(file, step.version - 1);
                if (const Status s = remakeTable(handle, remakes[next].remake, before, kept); !s)
                    return s;
            }
            if (statement.end >= remakes[next].end)
                ++next;
            continue;
        }
        if (const Status s = runStatement(handle, statement.text(text), kept.objects); !s)
            return s;
    }
    return success();
}

bool stepsPending(const QString &path, DbFile file)
{
    Sql::File found;
    if (!found.open(Sql::fileUri(path, "ro"), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI))
        return true;
    const auto version = userVersion(found.handle());
    return !version || version.value() < latestVersion(file);
}

bool serverStepsPending(const QSqlDatabase &db)
{
    const auto marks = serverMarks(db);
    return !marks || marks->second < latestServerVersion();
}

Status migrate(const Connection &connection, KeptAside *kept)
{
    if (connection.engine() == Engine::PostgreSQL) {
        // One database: the main connection carries its steps.
        if (connection.file() != DbFile::Main)
            return success();
        const auto marks = serverMarks(connection.db());
        if (!marks)
            return checkServerDatabase(connection.db(), connection.server());
        return migrateServer(connection.db(), marks->second, kept);
    }
    sqlite3 *handle = Sql::nativeHandle(connection.db());
    if (!handle)
        return SqlError{3704, QStringLiteral("The database connection is closed.")};
    return migrate(handle, connection.file(), std::numeric_limits<int>::max(), kept);
}

bool inAnotherShape(sqlite3 *handle, const QString &table, const QString &schema)
{
    const auto found = fileCatalogue(handle, schema).columns(table);
    return found && otherShape(found.value(), declaredColumns(table));
}

bool inAnotherShape(const QSqlDatabase &db, const QString &table)
{
    const auto found = serverCatalogue(db).columns(table);
    return found && otherShape(found.value(), declaredColumns(table));
}

Status createDatabase(const QString &path, DbFile file, int upToVersion)
{
    if (QFileInfo::exists(path))
        return SqlError{58, QStringLiteral("The file \"%1\" already exists.").arg(path)};
    const QString temp = path + QStringLiteral(".new");
    DbFiles::removeWithCompanions(temp);
    Sql::File created;
    if (Status opened = created.open(temp, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE); !opened)
        return opened;
    Status s = Sql::runScript(
        created.handle(), QStringLiteral("PRAGMA application_id = %1;").arg(applicationId(file)));
    if (s.ok())
        s = migrate(created.handle(), file, upToVersion);
    if (s.ok())
        s = Sql::runScript(created.handle(), QStringLiteral("PRAGMA journal_mode = WAL;"));
    created.close();
    // The new file takes its final name only when it is complete.
    if (s.ok() && !QFile::rename(temp, path))
        s = SqlError{75, QStringLiteral("The file \"%1\" could not be written.").arg(path)};
    if (!s.ok())
        DbFiles::removeWithCompanions(temp);
    return s;
}

Status ensureWotempTable(const QSqlDatabase &db)
{
    if (Sql::isTable(db, QStringLiteral("tblWotemp")))
        return success();
    const QString file = Sql::isServer(db) ? QStringLiteral(":/schema/postgresql/tblwotemp.sql")
                                           : QStringLiteral(":/schema/tblwotemp.sql");
    QString sql = readResource(file);
    sql.remove(
        QRegularExpression(QStringLiteral("^--[^\\n]*\\n"), QRegularExpression::MultilineOption));
    auto r = Sql::execute(db, sql.trimmed());
    // Another workstation's import may have made it since it was looked for.
    if (!r && !Sql::isTable(db, QStringLiteral("tblWotemp")))
        return r.error();
    return success();
}

QString shippedSql(const QString &name)
{
    return readResource(QStringLiteral(":/schema/") + name);
}

Status insertIntoShippedTable(sqlite3 *handle,
                              const QString &name,
                              const QString &insert,
                              const QVariantList &values)
{
    if (const Status made = Sql::runScript(handle, shippedSql(name)); !made)
        return made;
    auto statement = Sql::Statement::prepare(handle, insert);
    if (!statement)
        return statement.error();
    return statement.value().run(values);
}

QString changesTableSql()
{
    return readResource(QStringLiteral(":/schema/changes.sql"));
}

QStringList remoteErrorTableSql(Engine engine)
{
    QString sql = readResource(engine == Engine::PostgreSQL
                                   ? QStringLiteral(":/schema/postgresql/remote_error.sql")
                                   : QStringLiteral(":/schema/remote_error.sql"));
    sql.remove(
        QRegularExpression(QStringLiteral("^--[^\\n]*\\n"), QRegularExpression::MultilineOption));
    QStringList statements;
    for (const QString &statement : sql.split(QRegularExpression(QStringLiteral(";\\s*\\n")))) {
        if (!statement.trimmed().isEmpty())
            statements << statement.trimmed();
    }
    return statements;
}

} // namespace Schema
