// The equipment screen's lists of the busy unit (the fleet's last: its share plus 300 attached
// services and 20,000 readings): the services and readings lists read anew, a reading deleted and
// 50 library services attached, each against its bare statements through SQLite itself on the
// same file. Writes are rolled back after each run.

#include "benchmain.h"

#include "admin/userrights.h"
#include "core/clock.h"
#include "core/database.h"
#include "core/errorhandler.h"
#include "core/paths.h"
#include "core/prompter.h"
#include "core/transaction.h"
#include "equipment/equipmentfilepages.h"
#include "equipment/equipmentlistpages.h"
#include "equipment/equipmentlists.h"
#include "equipment/equipmentservices.h"

#include <QApplication>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

// The fixed moment that main installs as the clock, so any date the code under test derives from
// "now" is the same in every run.
const QDateTime kNow(QDate(2026, 12, 1), QTime(12, 0));
// Zero until main's fleet callback sets it to the fleet's unit count. Every benchmark and
// BenchHost read it as the key of the unit they work on.
qint32 g_busyUnit = 0;
// Set in main's fleet callback. fiftyLibraryServices takes a remainder by it, so it must be set
// and above zero before that runs.
int g_libraryServices = 0;

// Answers Ok to every question at once. Main installs it so that no prompt from the code under
// test waits for a user.
class SilentPrompter final : public Prompter
{
public:
    Answer ask(const QString &, Icon, Buttons, const QString &, Answer) override
    {
        return Answer::Ok;
    }
};

// The screen as a list page sees it: a unit shown and being modified.
class BenchHost : public EquipmentScreenHost
{
public:
    QString mode() const override { return QStringLiteral("M"); }
    bool enterModify() override { return true; }
    RecordOutcome save() override { return {}; }
    RecordOutcome revert() override { return {}; }
    // Every page refresh and every write made through this host go to the busy unit.
    qint32 shownEquipmentID() const override { return g_busyUnit; }
    // This range covers every date HistoryRows writes (June 1 to 30), so all 2,000 of its lines
    // fall inside the History tab's range.
    EquipmentLists::Range historyRange() const override
    {
        return {QDate(2026, 6, 1), QDate(2026, 6, 30)};
    }
    void refreshList(EquipmentLists::Kind) override {}
    QString controlText(const QString &) const override { return {}; }
    void focusControl(const QString &) override {}
    bool mayChange() const override { return true; }
};

// Shared body of the list benchmarks. It builds the page of the given kind against BenchHost once
// and times only the page's refresh. The row counter comes from the last refresh, after the loop.
void refreshList(benchmark::State &state, EquipmentLists::Kind kind)
{
    openBenchConnections();
    BenchHost host;
    QWidget parent;
    auto page = createEquipmentListPage(kind, host, &parent);
    for (auto _ : state)
        page->refresh(g_busyUnit);
    state.counters["rows"] = double(page->rowCount());
}

void BM_RefreshServiceGrid(benchmark::State &state)
{
    refreshList(state, EquipmentLists::Kind::Services);
}
BENCHMARK(BM_RefreshServiceGrid)->Unit(benchmark::kMillisecond);

// The bare counterpart runs the statement text the list itself uses, taken from
// EquipmentLists::statement. It is prepared once and bound with the busy unit's key, so the gap to
// the page benchmark is the page's own work.
void BM_RefreshServiceGrid_Bare(benchmark::State &state)
{
    // The text is held in a named local, so the pointer handed to BareStatement points into
    // storage that lives for the whole function.
    const QByteArray sql = EquipmentLists::statement(EquipmentLists::Kind::Services).toUtf8();
    BareStatement s(sql.constData());
    for (auto _ : state)
        benchmark::DoNotOptimize(s.run(g_busyUnit));
}
BENCHMARK(BM_RefreshServiceGrid_Bare)->Unit(benchmark::kMillisecond);

void BM_RefreshCountGrid(benchmark::State &state)
{
    refreshList(state, EquipmentLists::Kind::Counts);
}
BENCHMARK(BM_RefreshCountGrid)->Unit(benchmark::kMillisecond);

void BM_RefreshCountGrid_Bare(benchmark::State &state)
{
    const QByteArray sql = EquipmentLists::statement(EquipmentLists::Kind::Counts).toUtf8();
    BareStatement s(sql.constData());
    for (auto _ : state)
        benchmark::DoNotOptimize(s.run(g_busyUnit));
}
BENCHMARK(BM_RefreshCountGrid_Bare)->Unit(benchmark::kMillisecond);

// A writable connection of its own to the fleet's main file.
struct BareWriter
{
    // Opens the main file read-write with a 5,000 ms busy timeout. A lock held by the
    // application's own connection is then waited for instead of failing the first BEGIN
    // IMMEDIATE.
    BareWriter()
    {
        sqlite3_open_v2(
            DataRoot::mainDbPath().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_busy_timeout(db, 5000);
    }
    // SQLite only closes a connection whose statements are all finalized, so callers finalize what
    // they prepared before this object goes out of scope.
    ~BareWriter() { sqlite3_close(db); }
    sqlite3_stmt *prepare(const char *sql) { return barePrepare(db, QString::fromUtf8(sql)); }
    void exec(const char *sql) { sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }
    sqlite3 *db = nullptr;
};

// The latest reading of the busy unit, deleted in a transaction that is then rolled back.
const char *const kDeleteReading =
    "DELETE FROM tblEquipmentCount WHERE EquipmentID = ? AND CountType = ? "
    "AND ChangeDate = ? AND CountValue = ?";

// The columns that pick one reading row out for the delete. With no reading found, it stays empty
// with a value of 0.
struct LatestReading
{
    QString type;
    QString date;
    qint64 value = 0;
};

// Reads through the application's connection. It takes the newest reading by ChangeDate and, on a
// tie, the one with the highest CountValue. On an empty result it returns the default record,
// whose delete then matches no row.
LatestReading latestReading()
{
    const RowSet r =
        Sql::select(
            gcnMain.db(),
            QStringLiteral("SELECT CountType, ChangeDate, CountValue FROM tblEquipmentCount "
                           "WHERE EquipmentID = ? ORDER BY ChangeDate DESC, CountValue DESC "
                           "LIMIT 1"),
            {g_busyUnit})
            .valueOr({});
    if (r.isEmpty())
        return {};
    return {r.rows()[0][0].toString(), r.rows()[0][1].toString(), r.rows()[0][2].toLongLong()};
}

// The reading is chosen once, before timing. Each iteration opens a transaction, removes the
// reading and rolls back, so the same row is there for the next iteration.
void BM_DeleteCountRecord(benchmark::State &state)
{
    openBenchConnections();
    const LatestReading latest = latestReading();
    for (auto _ : state) {
        TransactionScope edit;
        benchmark::DoNotOptimize(
            EquipmentReadings::remove(g_busyUnit, latest.type, latest.date, latest.value).ok());
        edit.rollback();
    }
}
BENCHMARK(BM_DeleteCountRecord)->Unit(benchmark::kMillisecond);

void BM_DeleteCountRecord_Bare(benchmark::State &state)
{
    openBenchConnections();
    const LatestReading latest = latestReading();
    const QByteArray type = latest.type.toUtf8();
    const QByteArray date = latest.date.toUtf8();
    BareWriter w;
    sqlite3_stmt *del = w.prepare(kDeleteReading);
    for (auto _ : state) {
        // IMMEDIATE takes the write lock at BEGIN, and the ROLLBACK below restores the deleted row
        // before the next pass.
        w.exec("BEGIN IMMEDIATE");
        sqlite3_bind_int(del, 1, g_busyUnit);
        // SQLITE_STATIC is enough here because type and date live until after the last step.
        sqlite3_bind_text(del, 2, type.constData(), int(type.size()), SQLITE_STATIC);
        sqlite3_bind_text(del, 3, date.constData(), int(date.size()), SQLITE_STATIC);
        sqlite3_bind_int64(del, 4, latest.value);
        sqlite3_step(del);
        sqlite3_reset(del);
        w.exec("ROLLBACK");
    }
    sqlite3_finalize(del);
}
BENCHMARK(BM_DeleteCountRecord_Bare)->Unit(benchmark::kMillisecond);

// The keys are counted from 101000001 and wrap after g_libraryServices. For example, with 20
// library services, i = 1 to 20 give 101000001 to 101000020 and i = 21 gives 101000001 again. With
// fewer than 50 services, some are attached twice.
QList<qint64> fiftyLibraryServices()
{
    QList<qint64> ids;
    for (int i = 1; i <= 50; ++i)
        ids << 101000000 + 1 + (i - 1) % g_libraryServices;
    return ids;
}

// 50 library services attached to the busy unit (parts copied, meters seeded), rolled back.
void BM_AttachFiftyServices(benchmark::State &state)
{
    openBenchConnections();
    const QList<qint64> ids = fiftyLibraryServices();
    for (auto _ : state) {
        TransactionScope edit;
        benchmark::DoNotOptimize(
            EquipmentServices::attach(g_busyUnit, EquipmentServices::Source::Library, ids).ok());
        edit.rollback();
    }
}
BENCHMARK(BM_AttachFiftyServices)->Unit(benchmark::kMillisecond);

// The same writes bare: each library service copied by one INSERT ... SELECT with its parts, and
// a meter service's next count set from the latest reading, in a transaction.
void BM_AttachFiftyServices_Bare(benchmark::State &state)
{
    openBenchConnections();
    const QList<qint64> ids = fiftyLibraryServices();
    BareWriter w;
    // Copies one library service into the unit's list in a single statement. The first parameter
    // is the busy unit's key. NextScheduledDate is written as the date of kNow.
    sqlite3_stmt *copy = w.prepare("INSERT INTO tblServiceUsed (EquipmentID, ServiceID, Name, "
                                   "CrewID, CostCenterID, Period, EInterval, "
                                   "RenewalOn, Mon, Tue, Wed, Thu, Fri, Sat, Sun, FirstW, SecondW, "
                                   "ThirdW, ForthW, LastW, DOM, DOM1, "
                                   "DOM2, DOM3, DOM4, DOM5, Jan, Feb, Mar, Apr, May, Jun, Jul, "
                                   "Aug, Sep, Oct, Nov, Dece, SeparateWo, "
                                   "LaborEstimate, CostEstimate, Note, JobNo, NextScheduledDate) "
                                   "SELECT ?, ServiceID, Name, CrewID, "
                                   "CostCenterID, Period, EInterval, RenewalOn, Mon, Tue, Wed, "
                                   "Thu, Fri, Sat, Sun, FirstW, SecondW, "
                                   "ThirdW, ForthW, LastW, DOM, DOM1, DOM2, DOM3, DOM4, DOM5, Jan, "
                                   "Feb, Mar, Apr, May, Jun, Jul, Aug, "
                                   "Sep, Oct, Nov, Dece, SeparateWo, LaborEstimate, CostEstimate, "
                                   "Note, JobNo, '2026-12-01' FROM "
                                   "tblServices WHERE ServiceID = ?");
    // The parts copy uses last_insert_rowid() from this same connection, so it must run right
    // after the service copy and before any other insert. PartID-less rows are skipped, and null
    // quantities, prices and suppliers become 0.
    sqlite3_stmt *parts =
        w.prepare("INSERT INTO tblServiceUsedPart (PartID, ServiceUsedID, QuantityRequired, Price, "
                  "SupplierID) SELECT "
                  "PartID, last_insert_rowid(), ifnull(QuantityRequired, 0), ifnull(Price, 0), "
                  "ifnull(SupplierID, 0) "
                  "FROM tblServicesPart WHERE PartID IS NOT NULL AND ServiceID = ?");
    // Only meter periods (C, H, K, I) are touched. The CASE maps C to Counts, H to Hours, K to
    // Kilometers and everything else to Miles. For example, an EInterval of 250 with a latest
    // Hours reading of 1200 gives a NextScheduledCount of 1450. With no reading, the subquery and
    // so the sum are NULL.
    sqlite3_stmt *seed = w.prepare("UPDATE tblServiceUsed SET NextScheduledDate = NULL, "
                                   "NextScheduledCount = EInterval + (SELECT "
                                   "CountValue FROM tblEquipmentCount WHERE EquipmentID = "
                                   "tblServiceUsed.EquipmentID AND CountType = "
                                   "CASE Period WHEN 'C' THEN 'Counts' WHEN 'H' THEN 'Hours' WHEN "
                                   "'K' THEN 'Kilometers' ELSE 'Miles' END "
                                   "ORDER BY ChangeDate DESC, CountValue DESC LIMIT 1) WHERE "
                                   "ServiceUsedID = ? AND Period IN ('C', 'H', "
                                   "'K', 'I')");
    for (auto _ : state) {
        w.exec("BEGIN IMMEDIATE");
        for (qint64 id : ids) {
            sqlite3_bind_int(copy, 1, g_busyUnit);
            sqlite3_bind_int64(copy, 2, id);
            sqlite3_step(copy);
            sqlite3_reset(copy);
            // The new line's key is taken before the parts insert runs, because the rows that
            // statement inserts change the connection's last insert rowid.
            const sqlite3_int64 key = sqlite3_last_insert_rowid(w.db);
            sqlite3_bind_int64(parts, 1, id);
            sqlite3_step(parts);
            sqlite3_reset(parts);
            sqlite3_bind_int64(seed, 1, key);
            sqlite3_step(seed);
            sqlite3_reset(seed);
        }
        // The ROLLBACK discards all 50 copies with their parts, so every iteration attaches onto
        // the same rows.
        w.exec("ROLLBACK");
    }
    sqlite3_finalize(copy);
    sqlite3_finalize(parts);
    sqlite3_finalize(seed);
}
BENCHMARK(BM_AttachFiftyServices_Bare)->Unit(benchmark::kMillisecond);

// 2,000 posted lines of the busy unit completed in June 2026, three part lines each, added for
// the history benchmarks (outside the measured time) and taken away after them.
class HistoryRows
{
public:
    // Runs outside the timed loop. The first key is one past the current largest line key, or 1 on
    // an empty table through COALESCE, so the rows can later be found by key range.
    HistoryRows()
    {
        openBenchConnections();
        m_first =
            Sql::selectValue(
                gcnMain.db(),
                QStringLiteral(
                    "SELECT COALESCE(max(ServiceUsedID), 0) + 1 FROM tblWOServiceUsedHistory"))
                .valueOr(1)
                .toLongLong();
        TransactionScope scope;
        // The day cycles through June. For example, n = 0 gives June 1, n = 29 gives June 30 and n
        // = 30 gives June 1 again. Each line gets parts P100001, P100002 and P100003.
        for (qint64 n = 0; n < 2000; ++n) {
            const qint64 line = m_first + n;
            mustRun(Sql::execute(
                gcnMain.db(),
                QStringLiteral(
                    "INSERT INTO tblWOServiceUsedHistory (WorkorderNo, ServiceUsedID, EquipmentID, "
                    "ServiceName, CompleteDate, CostEstimate) VALUES (?, ?, ?, 'Bench', ?, 10)"),
                {line, line, g_busyUnit, QDate(2026, 6, 1 + int(n % 30)).toString(Qt::ISODate)}));
            for (int p = 0; p < 3; ++p)
                mustRun(Sql::execute(
                    gcnMain.db(),
                    QStringLiteral(
                        "INSERT INTO tblWoPartHistory (ServiceusedID, PartID, QuantityUsed, Price) "
                        "VALUES (?, ?, 2, 5.25)"),
                    {line, QStringLiteral("P%1").arg(100001 + p)}));
        }
        mustRun(scope.commit());
    }
    // Deletes every history line and part line whose key is m_first or above, parts first, in one
    // committed transaction. Rows added above m_first by anything else go too.
    ~HistoryRows()
    {
        TransactionScope scope;
        mustRun(
            Sql::execute(gcnMain.db(),
                         QStringLiteral("DELETE FROM tblWoPartHistory WHERE ServiceusedID >= ?"),
                         {m_first}));
        mustRun(Sql::execute(
            gcnMain.db(),
            QStringLiteral("DELETE FROM tblWOServiceUsedHistory WHERE ServiceUsedID >= ?"),
            {m_first}));
        mustRun(scope.commit());
    }

private:
    qint64 m_first = 0;
};

// The History tab's list with each entry's part cost, against the list statement and the one
// grouped part-cost statement run bare.
void BM_RefreshServiceHistoryGrid(benchmark::State &state)
{
    // Built before the page and before timing. The added rows stay until the function returns and
    // the destructor removes them.
    HistoryRows rows;
    BenchHost host;
    QWidget parent;
    auto page = createEquipmentFilePage(EquipmentLists::Kind::ServiceHistory, host, &parent);
    for (auto _ : state)
        page->refresh(g_busyUnit);
    state.counters["rows"] = double(page->rowCount());
}
BENCHMARK(BM_RefreshServiceHistoryGrid)->Unit(benchmark::kMillisecond);

void BM_RefreshServiceHistoryGrid_Bare(benchmark::State &state)
{
    HistoryRows rows;
    // Comparing only the first 10 characters keeps a completion with a time of day inside the
    // range. For example, '2026-06-30 14:00' cuts to '2026-06-30', which is still at most
    // '2026-06-30'.
    const char *inRange =
        "EquipmentID = ? AND substr(CompleteDate, 1, 10) >= ? AND substr(CompleteDate, 1, 10) <= ?";
    const QByteArray list =
        QByteArray(
            "SELECT WorkorderNo, ServiceUsedID, CompleteDate, ServiceName, CrewID, CostCenterID, "
            "LaborEstimate, CostEstimate, StartTime, EndTime, Workhrs, Skip, CountValue, "
            "SupplierName FROM tblWOServiceUsedHistory WHERE ") +
        inRange + " ORDER BY CompleteDate DESC, WorkorderNo DESC";
    const QByteArray costs =
        QByteArray("SELECT ServiceusedID, sum(QuantityUsed * Price) FROM tblWoPartHistory WHERE "
                   "ServiceusedID IN (SELECT ServiceUsedID FROM tblWOServiceUsedHistory WHERE ") +
        inRange + ") GROUP BY ServiceusedID";
    BareStatement listStatement(list.constData());
    BareStatement costStatement(costs.constData());
    // All three values are bound as text. The unit key is written as its decimal digits.
    const QList<QByteArray> binds{QByteArray::number(g_busyUnit), "2026-06-01", "2026-06-30"};
    int read = 0;
    for (auto _ : state) {
        // Keeps the list row count of the last pass for the rows counter. The cost statement's
        // result is only kept from being optimized away.
        read = listStatement.run(binds);
        benchmark::DoNotOptimize(costStatement.run(binds));
    }
    state.counters["rows"] = read;
}
BENCHMARK(BM_RefreshServiceHistoryGrid_Bare)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Qt's offscreen platform is used unless the environment already names one, so widgets can be
    // built without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Clock::set([] { return kNow; });
    gUserRights.setAll(true);
    // The callback receives the fleet's size and sets the busy unit to the unit whose key is the
    // unit count. It also installs the silent prompter and an error report window that does
    // nothing, so no failure in a benchmark opens a window.
    return runBenchmarks(argc, argv, [](const FleetSize &size) {
        g_busyUnit = size.units;
        g_libraryServices = size.libraryServices;
        installPrompter(std::make_unique<SilentPrompter>());
        setErrorReportWindow([](const ErrorReport &) {});
    });
}
