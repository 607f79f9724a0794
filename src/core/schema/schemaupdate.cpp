#include "core/schema/schemaupdate.h"

#include "core/afterwrite.h"
#include "core/changeguard.h"
#include "core/clock.h"
#include "core/database.h"
#include "core/dbfiles.h"
#include "core/errorhandler.h"
#include "core/options.h"
#include "core/paths.h"
#include "core/privateconnection.h"
#include "core/prompter.h"
#include "core/registry.h"
#include "core/schema/objectsnamingmain.h"
#include "core/schema/schema.h"
#include "core/schema/schemanotices.h"
#include "core/transaction.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlError>
#include <cmath>

namespace {

const QString kScriptConnection = QStringLiteral("changeScript");

// A failed step of the update: written to the error log, and told when `show`.
void reportFailedStep(const QString &step, const SqlError &reason, bool show)
{
    writeErrorLog({QStringLiteral("Update Database"), step, reason.number, reason.description, 0});
    if (!show)
        return;
    prompter().inform(
        QStringLiteral("Failed to update the database.\nStep: %1\nReason: %2\n\n"
                       "Please choose File > Update Database to update the Harvenlode "
                       "database.")
            .arg(step, reason.description),
        Prompter::Icon::Information);
}

bool isInsertRow(const RowSet &row)
{
    return row.value(QStringLiteral("QType")).toString().toUpper() == QLatin1String("INSERT");
}

// The statement's target is already in place (a release run twice, or a row applied by hand):
// a table, index or column that exists, or for an insert row a row with its key.
bool alreadyThere(const SqlError &e, bool insertRow)
{
    // PostgreSQL words a key conflict "Key (...) already exists" too: only an insert row takes
    // a key conflict for its target being there.
    if (e.isPrimaryKeyConflict() || e.isUniqueConflict())
        return insertRow;
    return e.description.contains(QLatin1String("already exists")) ||
           e.description.contains(QLatin1String("duplicate column name"));
}

struct Statement
{
    QString sql;
    QVariantList binds;
};

// What one change row runs on `db`: nothing when its guard finds the target already there.
std::optional<Statement> statementFor(const RowSet &row, const QSqlDatabase &db)
{
    const QString query = row.value(QStringLiteral("DbQuery")).toString();
    if (!isInsertRow(row))
        return Statement{query, {}};
    const QString table = row.value(QStringLiteral("TableName")).toString();
    const QString value = row.value(QStringLiteral("Value")).toString();
    const QString parent = row.value(QStringLiteral("ParentId")).toString();
    if (table == QLatin1String("tblSysOption")) {
        if (ChangeTargetExists(table, QStringLiteral("SysOption"), value, {}))
            return std::nullopt;
        // The row's text ends where its two values go; they are bound, never spliced in.
        const QString end = row.value(QStringLiteral("EndString")).toString();
        return Statement{query + Sql::Dialect::parameter(db, 1) + QStringLiteral(", ") +
                             Sql::Dialect::parameter(db, 2) + end,
                         {parent, value}};
    }
    if (table == QLatin1String("tblTableFields")) {
        if (ChangeTargetExists(table, QStringLiteral("FieldName"), value, parent))
            return std::nullopt;
        return Statement{query, {}};
    }
    // Other inserts run; a row that is already there is recognised by its key conflict.
    return Statement{query, {}};
}

struct ScriptRun
{
    bool showMessages;
    double installedVersion;
    bool failed = false; // some row stays pending
    bool result = false; // the update as a whole failed

    void rowFailed(const QString &step, const SqlError &reason)
    {
        failed = true;
        result = true;
        reportFailedStep(step, reason, showMessages);
    }
};

bool openScript(QSqlDatabase &script)
{
    script.setDatabaseName(Sql::fileUri(DataRoot::changeScriptPath(), "rw"));
    script.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=5000"));
    return script.open();
}

Result<RowSet> pendingRows(const QSqlDatabase &script)
{
    const QString applied = GetOption(QLatin1String(OptionKey::DbVersion), false).trimmed();
    return Sql::select(script,
                       QStringLiteral("SELECT * FROM tblChanges WHERE DBversion > ? AND Status = 0 "
                                      "ORDER BY DBversion, squence"),
                       {applied.isEmpty() ? 0.0 : applied.toDouble()});
}

// A row runs in the file that holds its table: the indicator file's tables through
// gcnIndicator, everything else (and rows that name no table) through gcnMain.
const Connection &connectionFor(const RowSet &row)
{
    return Schema::isIndicatorTable(row.value(QStringLiteral("TableName")).toString())
               ? gcnIndicator
               : gcnMain;
}

// The installed version as one number ("1.6.0.9" is 1609); blank when none is recorded.
QString installedVersionNumber()
{
    return GetRegistryValue(QStringLiteral("VERSION")).remove(QLatin1Char('.')).trimmed();
}

// A version this release can have written: a finite number no greater than its own.
bool isKnownVersion(const QVariant &version, double installed)
{
    bool ok = false;
    const double v = version.toDouble(&ok);
    return ok && std::isfinite(v) && v <= installed;
}

// The rows this database has received; they never run again.
Result<QSet<qint64>> appliedRows()
{
    auto rows = Sql::select(gcnMain.db(), QStringLiteral("SELECT Id FROM tblAppliedChange"));
    if (!rows)
        return rows.error();
    QSet<qint64> ids;
    for (int i = 0; i < rows.value().count(); ++i)
        ids.insert(rows.value().valueAt(i, QStringLiteral("Id")).toLongLong());
    return ids;
}

// Records the row in the same transaction as its statement (the indicator connection reaches
// the main file through its attachment).
Status recordApplied(const Connection &c, const RowSet &row)
{
    // On PostgreSQL both connections reach the one database.
    const QString table = Sql::isServer(c.db()) ? QStringLiteral("tblAppliedChange")
                          : &c == &gcnMain      ? QStringLiteral("main.tblAppliedChange")
                                                : QStringLiteral("maindata.tblAppliedChange");
    const auto r = Sql::execute(
        c.db(),
        QStringLiteral("INSERT INTO %1 (Id, DBversion, AppliedOn) VALUES (?, ?, ?)").arg(table),
        {row.value(QStringLiteral("Id")),
         row.value(QStringLiteral("DBversion")).toDouble(),
         Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))});
    if (!r)
        return r.error();
    return success();
}

// Runs the row's statement under the guard; a target already there counts as applied.
Status runStatement(const Connection &c, const Statement &statement, bool insertRow)
{
    const auto work = [&]() -> Status {
        const auto r = Sql::executeOne(c.db(), statement.sql, statement.binds);
        if (!r && !alreadyThere(r.error(), insertRow))
            return r.error();
        return success();
    };
    if (Sql::isServer(c.db()))
        return ChangeGuard::runOnServer(c.db(), statement.sql, work);
    // A view or trigger the row made that names its own file "main" is made again without it
    // in the row's transaction, under the guard: the other connection never meets it.
    return ChangeGuard::run(c.db(), statement.sql, [&]() -> Status {
        const Status ran = work();
        if (!ran)
            return ran;
        const auto mended = ObjectsNamingMain::mend(Sql::nativeHandle(c.db()));
        return mended ? ran : Status(mended.error());
    });
}

// The row's statement and its record in tblAppliedChange, both or neither.
Status applyRowToDatabase(const RowSet &row)
{
    const Connection &c = connectionFor(row);
    TransactionScope scope(c);
    if (!scope.started())
        return scope.started();
    if (const auto statement = statementFor(row, c.db())) {
        const Status s = runStatement(c, *statement, isInsertRow(row));
        if (!s)
            return s;
    }
    const Status recorded = recordApplied(c, row);
    if (!recorded)
        return recorded;
    return scope.commit();
}

// "change 12 of version 3 (tblSupplier)": how the log and the message name a change row.
QString changeStep(const RowSet &row)
{
    QString step = QStringLiteral("change %1 of version %2")
                       .arg(row.value(QStringLiteral("Id")).toString(),
                            row.value(QStringLiteral("DBversion")).toString());
    const QString table = row.value(QStringLiteral("TableName")).toString().trimmed();
    return table.isEmpty() ? step : step + QStringLiteral(" (%1)").arg(table);
}

void applyRow(const QSqlDatabase &script, RowSet &rows, const QSet<qint64> &applied, ScriptRun &run)
{
    if (!applied.contains(rows.value(QStringLiteral("Id")).toLongLong())) {
        if (!isKnownVersion(rows.value(QStringLiteral("DBversion")), run.installedVersion)) {
            run.rowFailed(
                changeStep(rows),
                SqlError{-1, QStringLiteral("the row is of a version newer than this program")});
            return;
        }
        if (const Status s = applyRowToDatabase(rows); !s) {
            run.rowFailed(changeStep(rows), s.error());
            return;
        }
    }
    const auto marked =
        Sql::execute(script,
                     QStringLiteral("UPDATE tblChanges SET Status = 1 WHERE Id = ?"),
                     {rows.value(QStringLiteral("Id"))});
    if (!marked)
        run.rowFailed(QStringLiteral("marking ") + changeStep(rows) + QStringLiteral(" as done"),
                      marked.error());
}

// Runs the change script's pending rows; the file goes once every row has gone through.
bool applyChangeScript(bool showMessages)
{
    if (!QFileInfo::exists(DataRoot::changeScriptPath()))
        return false;
    const QString installed = installedVersionNumber();
    if (installed.isEmpty()) {
        prompter().inform(QStringLiteral("Failed to update Harvenlode."), Prompter::Icon::Critical);
        return false;
    }
    ScriptRun run{showMessages, installed.toDouble()};
    {
        const PrivateConnection connection(QStringLiteral("QSQLITE"), kScriptConnection);
        QSqlDatabase script = connection.db();
        auto rows = openScript(script) ? pendingRows(script)
                                       : Result<RowSet>(SqlError{-1, script.lastError().text()});
        const auto applied = appliedRows();
        if (!rows || !applied) {
            run.rowFailed(
                QStringLiteral("reading the change script %1").arg(DataRoot::changeScriptPath()),
                !rows ? rows.error() : applied.error());
        } else {
            RowSet &pending = rows.value();
            for (pending.moveFirst(); !pending.eof(); pending.moveNext())
                applyRow(script, pending, applied.value(), run);
            if (!run.failed && !pending.isEmpty())
                SetOption(
                    QLatin1String(OptionKey::DbVersion),
                    pending.valueAt(pending.count() - 1, QStringLiteral("DBversion")).toString(),
                    false);
        }
    }
    if (!run.failed) {
        QFile script(DataRoot::changeScriptPath());
        script.setPermissions(script.permissions() | QFile::WriteOwner);
        script.remove();
        DbFiles::removeCompanions(DataRoot::changeScriptPath());
    }
    return run.result;
}

} // namespace

bool ChangeTargetExists(const QString &table,
                        const QString &field,
                        const QVariant &value,
                        const QString &parent)
{
    const QSqlDatabase db = gcnMain.db();
    if (!Sql::isColumn(db, table, field))
        return false;
    QString sql = QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?").arg(table, field);
    QVariantList binds{value.toString()};
    if (table == QLatin1String("tblTableFields")) {
        sql += QStringLiteral(" AND TableName = ?");
        binds << parent;
    } else if (table == QLatin1String("tblSysOption") && !parent.trimmed().isEmpty()) {
        sql += QStringLiteral(" AND ParentId = ?");
        binds << parent;
    }
    const auto r = Sql::selectValue(db, sql + QStringLiteral(" LIMIT 1"), binds);
    return r.ok() && !r.value().isNull();
}

namespace {

const QString kHistoryDuplicateTable = QStringLiteral("tblServiceHistoryDuplicate");

// What the office is told of the copies: the lines by work order, a work order to a line.
QString movedHistoryCopiesMessage(const RowSet &copies)
{
    QStringList workOrders;
    QStringList lines;
    for (int i = 0; i < copies.count(); ++i) {
        const QVariantList &row = copies.rows().at(i);
        lines << QStringLiteral("line %1 (posted %2 times)")
                     .arg(row.value(1).toString())
                     .arg(row.value(2).toLongLong() + 1);
        if (i + 1 == copies.count() || copies.rows().at(i + 1).value(0) != row.value(0)) {
            workOrders << QStringLiteral("Work order %1: %2")
                              .arg(row.value(0).toString(), lines.join(QStringLiteral(", ")));
            lines.clear();
        }
    }
    constexpr int kListed = 20;
    QString listed = workOrders.mid(0, kListed).join(QLatin1Char('\n'));
    if (workOrders.size() > kListed)
        listed += QStringLiteral("\n... and %1 more work orders.").arg(workOrders.size() - kListed);
    return QStringLiteral(
               "Updating the database found lines of work orders posted more than once in the "
               "service history:\n%1\n\nEach of these lines is now in the service history once, "
               "as first posted (the earliest completed date). Its other copies were moved to the "
               "table %2 of the database, where a report of your own (a stored query) can list "
               "them.\n\nEach time such a line was posted, its part lines were posted too: the "
               "part history holds them that many times, and the stock of the parts they used "
               "was lowered that many times. Please check the part history and the stock of these "
               "lines' parts and correct them.")
        .arg(listed, kHistoryDuplicateTable);
}

// The copies not yet told, by work order and line, with their number.
Result<RowSet> movedCopiesNotTold(const QSqlDatabase &db)
{
    return Sql::select(db,
                       QStringLiteral("SELECT WorkorderNo, ServiceUsedID, count(*) FROM %1 WHERE "
                                      "Told = 0 GROUP BY WorkorderNo, ServiceUsedID ORDER BY "
                                      "WorkorderNo, ServiceUsedID")
                           .arg(kHistoryDuplicateTable));
}

// Reads the copies not yet told into `copies` and marks them told, in one transaction; the
// number of rows this workstation marked. Another workstation's update that marked them first
// leaves none to this one.
Result<int> markMovedCopiesTold(RowSet &copies)
{
    TransactionScope scope(gcnMain);
    if (!scope.started())
        return scope.started().error();
    auto read = movedCopiesNotTold(gcnMain.db());
    if (!read)
        return read.error();
    copies = read.value();
    if (copies.isEmpty())
        return 0;
    const auto marked = Sql::execute(
        gcnMain.db(),
        QStringLiteral("UPDATE %1 SET Told = 1 WHERE Told = 0").arg(kHistoryDuplicateTable));
    if (!marked)
        return marked.error();
    if (const Status committed = scope.commit(); !committed)
        return committed.error();
    return marked.value();
}

// The copies of posted lines that the schema update moved out of the service history (step
// 0014), told once after the write has ended. A failure is logged; the next update tells them.
// A database that took the step's first form, which moved nothing, has no such table.
void tellMovedHistoryCopies()
{
    if (!Sql::isTable(gcnMain.db(), kHistoryDuplicateTable))
        return;
    RowSet copies;
    const auto marked = markMovedCopiesTold(copies);
    if (!marked) {
        writeErrorLog({QStringLiteral("Update Database"),
                       QStringLiteral("tellMovedHistoryCopies"),
                       marked.error().number,
                       marked.error().description,
                       0});
        return;
    }
    if (marked.value() > 0)
        showAfterWrite([text = movedHistoryCopiesMessage(copies)] {
            prompter().inform(text, Prompter::Icon::Warning);
        });
}

const QString kLinesAside = QStringLiteral("tblWoServiceUsedAside");
const QString kPartLinesAside = QStringLiteral("tblWoPartUsedAside");

// `one` for a single row, else `many` with the number.
QString counted(qint64 n, const QString &one, const QString &many)
{
    return n == 1 ? one : many.arg(n);
}

// What the office is told of the open work the schema update set aside (steps 0017, 0018): the
// work orders its lines named, where the rows are, and that their services are due again.
QString openWorkAsideMessage(const QStringList &workOrders, qint64 lines, qint64 partLines)
{
    constexpr int kListed = 20;
    QString named = workOrders.mid(0, kListed).join(QStringLiteral(", "));
    if (workOrders.size() > kListed)
        named += QStringLiteral(" and %1 more").arg(workOrders.size() - kListed);
    QStringList found;
    if (lines > 0)
        found << counted(lines,
                         QStringLiteral("1 line of a work order that no longer exists"),
                         QStringLiteral("%1 lines of work orders that no longer exist")) +
                     (workOrders.isEmpty()
                          ? QString()
                          : (workOrders.size() == 1 ? QStringLiteral(" (work order %1)")
                                                    : QStringLiteral(" (work orders %1)"))
                                .arg(named));
    if (partLines > 0)
        found << counted(partLines,
                         QStringLiteral("1 part line of a line that no longer exists"),
                         QStringLiteral("%1 part lines of lines that no longer exist"));
    return QStringLiteral(
               "Updating the database found work that no screen showed: %1. A service or a part "
               "added on one workstation while another posted or deleted its work order or line "
               "was left there and never posted.\n\nThese rows were moved to the tables %2 and %3 "
               "of the database, where a report of your own (a stored query) can list them. The "
               "services of those lines are due again, and the next generation of work orders "
               "takes them; please check whether the work and the parts these rows record were "
               "done.")
        .arg(found.join(QStringLiteral(" and ")), kLinesAside, kPartLinesAside);
}

// The work orders and counts of the rows set aside not yet told.
struct OpenWorkAside
{
    QStringList workOrders;
    qint64 lines = 0;
    qint64 partLines = 0;
};

Result<OpenWorkAside> openWorkAsideNotTold(const QSqlDatabase &db)
{
    OpenWorkAside aside;
    const auto workOrders = Sql::select(
        db,
        QStringLiteral("SELECT WorkOrderNo, count(*) FROM %1 WHERE Told = 0 GROUP BY WorkOrderNo "
                       "ORDER BY WorkOrderNo")
            .arg(kLinesAside));
    if (!workOrders)
        return workOrders.error();
    for (const QVariantList &row : workOrders.value().rows()) {
        if (!row.at(0).isNull())
            aside.workOrders << row.at(0).toString();
        aside.lines += row.at(1).toLongLong();
    }
    const auto partLines = Sql::selectValue(
        db, QStringLiteral("SELECT count(*) FROM %1 WHERE Told = 0").arg(kPartLinesAside));
    if (!partLines)
        return partLines.error();
    aside.partLines = partLines.value().toLongLong();
    return aside;
}

// The rows set aside not yet told, read and marked told in one transaction; another
// workstation's update that marked them first leaves none to this one.
Result<OpenWorkAside> markOpenWorkAsideTold()
{
    TransactionScope scope(gcnMain);
    if (!scope.started())
        return scope.started().error();
    const auto aside = openWorkAsideNotTold(gcnMain.db());
    if (!aside)
        return aside.error();
    for (const QString &table : {kLinesAside, kPartLinesAside}) {
        const auto marked = Sql::execute(
            gcnMain.db(), QStringLiteral("UPDATE %1 SET Told = 1 WHERE Told = 0").arg(table));
        if (!marked)
            return marked.error();
    }
    if (const Status committed = scope.commit(); !committed)
        return committed.error();
    return aside;
}

// The open work that the schema update set aside (steps 0017, 0018), told once after the write
// has ended. A failure is logged; the next update tells it.
void tellOpenWorkAside()
{
    if (!Sql::isTable(gcnMain.db(), kLinesAside))
        return;
    const auto aside = markOpenWorkAsideTold();
    if (!aside) {
        writeErrorLog({QStringLiteral("Update Database"),
                       QStringLiteral("tellOpenWorkAside"),
                       aside.error().number,
                       aside.error().description,
                       0});
        return;
    }
    if (aside.value().lines + aside.value().partLines > 0)
        showAfterWrite([text = openWorkAsideMessage(aside.value().workOrders,
                                                    aside.value().lines,
                                                    aside.value().partLines)] {
            prompter().inform(text, Prompter::Icon::Warning);
        });
}

// How the failure message names the schema a step failed on: a file, or the server database.
QString schemaName(const Connection &c)
{
    if (c.engine() == Engine::PostgreSQL)
        return QStringLiteral("schema of the server database %1").arg(c.server().describe());
    return QStringLiteral("schema of %1").arg(c.path());
}

} // namespace

Result<RowsAside> rowsAsideNotTold(const QSqlDatabase &db)
{
    RowsAside aside;
    if (Sql::isTable(db, kHistoryDuplicateTable)) {
        const auto copies = movedCopiesNotTold(db);
        if (!copies)
            return copies.error();
        for (const QVariantList &row : copies.value().rows())
            aside.rows += row.at(2).toLongLong();
        if (!copies.value().isEmpty())
            aside.told << movedHistoryCopiesMessage(copies.value());
    }
    if (Sql::isTable(db, kLinesAside)) {
        const auto work = openWorkAsideNotTold(db);
        if (!work)
            return work.error();
        const OpenWorkAside &w = work.value();
        aside.rows += w.lines + w.partLines;
        if (w.lines + w.partLines > 0)
            aside.told << openWorkAsideMessage(w.workOrders, w.lines, w.partLines);
    }
    return aside;
}

bool gblnDBUpdateFailed = false;

bool UpdateDatabase(bool showMessages)
{
    for (const Connection *c : {&gcnMain, &gcnIndicator}) {
        const Status s = Schema::migrate(*c);
        if (!s.ok()) {
            Schema::tellNotices();
            reportFailedStep(schemaName(*c), s.error(), showMessages);
            return gblnDBUpdateFailed = true;
        }
    }
    Schema::tellNotices();
    tellMovedHistoryCopies();
    tellOpenWorkAside();
    return gblnDBUpdateFailed = applyChangeScript(showMessages);
}

namespace {

// Whether the update would run one of the script's rows, judged as applyRow judges them: a row
// this database has not received, of a version this release may run, whose guard does not find
// its target already there. A row whose statement runs changes the database; the rows before it
// change nothing, so each is judged against the database as it is.
Result<bool> aRowWouldRun(const QSqlDatabase &script)
{
    auto rows = pendingRows(script);
    if (!rows)
        return rows.error();
    RowSet &pending = rows.value();
    const QString installed = installedVersionNumber();
    if (pending.isEmpty() || installed.isEmpty())
        return false;
    const auto applied = appliedRows();
    if (!applied)
        return applied.error();
    for (pending.moveFirst(); !pending.eof(); pending.moveNext()) {
        if (!applied.value().contains(pending.value(QStringLiteral("Id")).toLongLong()) &&
            isKnownVersion(pending.value(QStringLiteral("DBversion")), installed.toDouble()) &&
            statementFor(pending, connectionFor(pending).db()))
            return true;
    }
    return false;
}

// A script whose rows the database already holds (set-up writes the script anew at every run)
// changes nothing: only its file goes. A script that cannot be read counts as pending; the update
// tells why.
bool changeScriptPending()
{
    if (!QFileInfo::exists(DataRoot::changeScriptPath()))
        return false;
    const PrivateConnection connection(QStringLiteral("QSQLITE"), kScriptConnection);
    QSqlDatabase script = connection.db();
    return !openScript(script) || aRowWouldRun(script).valueOr(true);
}

} // namespace

bool databaseUpdatePending(Engine engine)
{
    const bool stepsPending =
        engine == Engine::PostgreSQL
            ? Schema::serverStepsPending(gcnMain.db())
            : Schema::stepsPending(DataRoot::mainDbPath(), DbFile::Main) ||
                  Schema::stepsPending(DataRoot::indicatorDbPath(), DbFile::Indicator);
    // A schema step pending comes first: the record of applied rows may not be there before it.
    return stepsPending || changeScriptPending();
}
