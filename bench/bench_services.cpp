// Meter readings over the fleet: the due list against its bare statement (and whether its plan
// reads the readings through their index), and a batch of 1,000 readings with their
// rescheduling against the bare statements of the same work in one transaction.

#include "benchmain.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/errorhandler.h"
#include "core/paths.h"
#include "core/prompter.h"
#include "core/transaction.h"
#include "services/duereadings.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Counts every question put to the prompter during the runs.
int g_messages = 0;

// Stands in for the prompter so that any question the services ask is answered at once with Ok
// instead of waiting on a user.
class CountingPrompter final : public Prompter
{
public:
    Answer ask(const QString &, Icon, Buttons, const QString &, Answer) override
    {
        ++g_messages;
        return Answer::Ok;
    }
};

// No delay (the option left empty): every unit and meter read before now is due.
constexpr int kDelayDays = 0;

// Times the due list as the service builds it, including its result rows, with the row count of
// the last round as a counter.
void BM_DueReadings(benchmark::State &state)
{
    openBenchConnections();
    qint64 rows = 0;
    for (auto _ : state)
        rows = dueMeterReadings(kDelayDays).value().count();
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_DueReadings)->Unit(benchmark::kMillisecond);

void BM_DueReadings_Bare(benchmark::State &state)
{
    // Both the statement and its binds are built once, against the present moment, so each round
    // times only the prepared statement's run.
    const DueReadingsStatement q = dueReadingsQuery(kDelayDays, Clock::now());
    const QByteArray sql = q.sql.toUtf8();
    BareStatement s(sql.constData());
    // Only the first bind is passed on, converted to UTF-8 text.
    const QList<QByteArray> binds{q.binds.first().toString().toUtf8()};
    for (auto _ : state)
        benchmark::DoNotOptimize(s.run(binds));
}
BENCHMARK(BM_DueReadings_Bare)->Unit(benchmark::kMillisecond);

// 1 when the due list's plan searches the readings by the index on unit, meter and date.
void BM_DueReadings_UsesIndex(benchmark::State &state)
{
    // The plan is read through the program's own connection, so the connections must be open
    // first.
    openBenchConnections();
    const DueReadingsStatement q = dueReadingsQuery(kDelayDays, Clock::now());
    bool indexed = false;
    for (auto _ : state) {
        const RowSet plan =
            Sql::select(gcnMain.db(), QStringLiteral("EXPLAIN QUERY PLAN ") + q.sql, q.binds)
                .value();
        // Reset on each round so the counter reflects the last plan read, not an earlier one.
        indexed = false;
        // The last column of an EXPLAIN QUERY PLAN row holds its detail text, and a single row
        // naming the index is enough.
        for (const QVariantList &row : plan.rows())
            indexed = indexed || row.last().toString().contains(QLatin1String(
                                     "idx_tblEquipmentCount_EquipmentID_CountType_ChangeDate"));
    }
    state.counters["indexed"] = indexed ? 1 : 0;
}
BENCHMARK(BM_DueReadings_UsesIndex)->Iterations(1);

// A batch: the first 1,000 unit and meter pairs, each a little past its latest value.
QList<BatchReading> batch()
{
    // Filled on the first call only, so both batch benchmarks store the same list; later calls
    // return the cached list.
    static QList<BatchReading> readings;
    if (readings.isEmpty()) {
        const RowSet rows =
            Sql::select(gcnMain.db(),
                        QStringLiteral(
                            "SELECT EquipmentID, CountType, MAX(CountValue) FROM tblEquipmentCount "
                            "GROUP BY EquipmentID, CountType ORDER BY EquipmentID LIMIT 1000"))
                .value();
        // Each pair's new value is its highest stored value plus 10, e.g. a maximum of 4500 gives
        // 4510.
        for (const QVariantList &row : rows.rows())
            readings.append({row.at(0).toInt(), row.at(1).toString(), row.at(2).toInt() + 10});
    }
    return readings;
}

// Stored inside a transaction that is rolled back after each round, so every round does the
// same work.
void BM_BatchSave1000(benchmark::State &state)
{
    openBenchConnections();
    const QList<BatchReading> readings = batch();
    const QDate today = Clock::today();
    for (auto _ : state) {
        // The batch's inserts and reschedulings all happen inside this scope.
        TransactionScope round;
        if (!storeBatchReadings(readings, today).ok())
            state.SkipWithError("batch failed");
        // Undoing the round keeps each pair's latest value at its maximum plus 10, so the next
        // round finds the same due services.
        round.rollback();
    }
    // Items are rounds times readings, e.g. 20 rounds of 1,000 readings give 20,000, so the
    // reported rate is per reading.
    state.SetItemsProcessed(state.iterations() * readings.size());
}
BENCHMARK(BM_BatchSave1000)->Unit(benchmark::kMillisecond);

// Owns one statement prepared on the given connection and finalizes it when destroyed; the
// statement must not outlive that connection.
class Bare
{
public:
    explicit Bare(sqlite3 *db, const char *sql)
        : m_stmt(barePrepare(db, QString::fromUtf8(sql)))
    {
    }
    ~Bare() { sqlite3_finalize(m_stmt); }
    sqlite3_stmt *operator->() const { return m_stmt; }
    sqlite3_stmt *get() const { return m_stmt; }
    // Rewinds the statement and sets every parameter back to NULL, so no value carries over to the
    // next reading.
    void reset() const
    {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }

private:
    sqlite3_stmt *m_stmt = nullptr;
};

// The same work as plain statements on a connection of its own: per reading the in-work test,
// the insert, the unit's undated meter services and, for each, its row and its meter's latest
// reading, and the update where the count is reached.
void BM_BatchSave1000_Bare(benchmark::State &state)
{
    openBenchConnections();
    const QList<BatchReading> readings = batch();
    sqlite3 *db = nullptr;
    // A connection of its own, opened read-write on the existing main file without creating it.
    sqlite3_open_v2(
        DataRoot::mainDbPath().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    // Waits up to five seconds on another connection's lock instead of failing at once with a busy
    // error.
    sqlite3_busy_timeout(db, 5000);
    {
        // Parallel arrays: the letter at each index is the period code of the meter word at the
        // same index.
        const char *letters[] = {"C", "H", "K", "I"};
        const char *words[] = {"Counts", "Hours", "Kilometers", "Miles"};
        Bare inWork(db,
                    "SELECT 1 FROM tblWoServiceUsed WHERE Period = ? AND EquipmentID = ? LIMIT 1");
        Bare insert(db,
                    "INSERT INTO tblEquipmentCount (EquipmentID, ChangeDate, CountType, "
                    "CountValue) VALUES (?, ?, ?, ?)");
        Bare undated(db,
                     "SELECT ServiceUsedID FROM tblServiceUsed WHERE EquipmentID = ? "
                     "AND Period IN ('C', 'H', 'K', 'I') AND NextScheduledDate IS NULL");
        Bare row(db, "SELECT * FROM tblServiceUsed WHERE ServiceUsedID = ?");
        Bare latest(db,
                    "SELECT CountValue, ChangeDate FROM tblEquipmentCount WHERE EquipmentID = ? "
                    "AND CountType = ? "
                    "ORDER BY ChangeDate DESC, CountValue DESC LIMIT 1");
        Bare update(db, "UPDATE tblServiceUsed SET NextScheduledDate = ? WHERE ServiceUsedID = ?");
        int periodColumn = -1, countColumn = -1;
        // The columns of a prepared SELECT * are known before any step, so the two column
        // positions are looked up once.
        for (int c = 0; c < sqlite3_column_count(row.get()); ++c) {
            const QByteArray name = sqlite3_column_name(row.get(), c);
            if (name.compare("Period", Qt::CaseInsensitive) == 0)
                periodColumn = c;
            if (name.compare("NextScheduledCount", Qt::CaseInsensitive) == 0)
                countColumn = c;
        }
        const QByteArray today = Clock::today().toString(Qt::ISODate).toUtf8();
        for (auto _ : state) {
            // IMMEDIATE takes the write lock at the start, so the first insert cannot fail for
            // lack of it partway through the round.
            sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            for (const BatchReading &r : readings) {
                const QByteArray word = r.countType.toUtf8();
                int w = 0;
                // "Hours" stops at 1 and gives "H". A word that matches none of the first three
                // ends at 3 and is treated as "Miles" with "I".
                while (w < 3 && word != words[w])
                    ++w;
                sqlite3_bind_text(inWork.get(), 1, letters[w], -1, SQLITE_STATIC);
                sqlite3_bind_int(inWork.get(), 2, r.equipmentId);
                // A row means the unit already has a work-order line of that period, so the
                // reading is neither stored nor acted on.
                const bool busy = sqlite3_step(inWork.get()) == SQLITE_ROW;
                inWork.reset();
                if (busy)
                    continue;
                sqlite3_bind_int(insert.get(), 1, r.equipmentId);
                sqlite3_bind_text(insert.get(), 2, today.constData(), -1, SQLITE_STATIC);
                // SQLite copies the word, whereas today and the letters outlive the step, so
                // SQLITE_STATIC is enough for those.
                sqlite3_bind_text(insert.get(), 3, word.constData(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_int(insert.get(), 4, r.value);
                sqlite3_step(insert.get());
                insert.reset();
                sqlite3_bind_int(undated.get(), 1, r.equipmentId);
                // The undated rows are stepped while other statements run on the same connection,
                // and the statement is reset only after its last row.
                while (sqlite3_step(undated.get()) == SQLITE_ROW) {
                    const int id = sqlite3_column_int(undated.get(), 0);
                    sqlite3_bind_int(row.get(), 1, id);
                    sqlite3_step(row.get());
                    const QByteArray period = reinterpret_cast<const char *>(
                        sqlite3_column_text(row.get(), periodColumn));
                    // A NULL next count reads as 0, so any stored reading of 0 or more counts as
                    // reached.
                    const int next = sqlite3_column_int(row.get(), countColumn);
                    row.reset();
                    int m = 0;
                    // Maps the service's period letter back to its meter word, the reverse of the
                    // lookup above.
                    while (m < 3 && period != letters[m])
                        ++m;
                    sqlite3_bind_int(latest.get(), 1, r.equipmentId);
                    sqlite3_bind_text(latest.get(), 2, words[m], -1, SQLITE_STATIC);
                    // Reached when the meter's latest reading is at or above the service's next
                    // count, e.g. a latest 4510 against a next count of 4500 dates the service
                    // today.
                    const bool reached = sqlite3_step(latest.get()) == SQLITE_ROW &&
                                         sqlite3_column_int(latest.get(), 0) >= next;
                    latest.reset();
                    if (reached) {
                        sqlite3_bind_text(update.get(), 1, today.constData(), -1, SQLITE_STATIC);
                        sqlite3_bind_int(update.get(), 2, id);
                        sqlite3_step(update.get());
                        update.reset();
                    }
                }
                undated.reset();
            }
            // Undoes the round so each round starts from the same rows.
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
    }
    // The inner block has already finalized every statement, which SQLite requires before it will
    // close the connection.
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * readings.size());
}
BENCHMARK(BM_BatchSave1000_Bare)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The callback installs the quiet prompter and an error-report handler that ignores every
    // report before the benchmarks run.
    return runBenchmarks(argc, argv, [](const FleetSize &) {
        installPrompter(std::make_unique<CountingPrompter>());
        setErrorReportWindow([](const ErrorReport &) {});
    });
}
