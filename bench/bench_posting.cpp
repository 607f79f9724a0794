// Posting over the fleet: 200 work orders of five completed lines (calendar and meter services
// alternately, two used parts each), against the same statements replayed through SQLite itself
// in one transaction. Every run is undone, so the fleet stays as generated.

#include "benchmain.h"
#include "workorderfixture.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/paths.h"
#include "core/prompter.h"
#include "core/statementfault.h"
#include "core/transaction.h"
#include "workorders/posting.h"

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <memory>

namespace {

// Posting stamps this day as the complete date, so the count at 447 finds only the lines this run
// posted.
const QDateTime kNow(QDate(2026, 12, 1), QTime(12, 0));
// 200 work orders of 5 lines each: 1,000 lines posted per iteration.
constexpr int kWorkOrders = 200;
constexpr int kLinesEach = 5;
// Set from the fleet's part count in main before any benchmark runs, and handed to the fixture
// that picks the used parts.
int g_parts = 0;

// The messages of a posting are answered OK.
class OkPrompter final : public Prompter
{
public:
    // Answering every message at once keeps posting from waiting on a dialog.
    Answer ask(const QString &, Icon, Buttons, const QString &, Answer) override
    {
        return Answer::Ok;
    }
};

// The work orders to post, made inside the caller's transaction; their numbers.
QList<qint64> makeWorkOrders()
{
    // Must be called inside an open transaction, so that the scope around it can undo the work
    // orders it creates.
    return makeCompletedWorkOrders(kWorkOrders, kLinesEach, g_parts, kNow);
}

void BM_PostWorkOrders(benchmark::State &state)
{
    openBenchConnections();
    Clock::set([] { return kNow; });
    auto previous = installPrompter(std::make_unique<OkPrompter>());
    int lines = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Making the work orders and opening the scope are untimed, so only PostWorkOrder is
        // measured.
        auto undo = std::make_unique<TransactionScope>();
        QList<qint64> workOrders = makeWorkOrders();
        state.ResumeTiming();
        if (!WorkOrderPosting::PostWorkOrder(workOrders))
            state.SkipWithError("posting failed");
        state.PauseTiming();
        // The count is read inside the open scope, before the undo, so it sees the posted lines.
        lines = int(Sql::selectValue(gcnMain.db(),
                                     QStringLiteral("SELECT count(*) FROM tblWOServiceUsedHistory "
                                                    "WHERE CompleteDate = ?"),
                                     {kNow.date()})
                        .valueOr(0)
                        .toInt());
        // Dropping the scope before timing resumes undoes the fixture and the posting, so the next
        // iteration starts from the same rows.
        undo.reset();
        state.ResumeTiming();
    }
    state.counters["lines"] = lines;
    // Restores the prompter and clock this benchmark replaced, so later benchmarks see their own.
    installPrompter(std::move(previous));
    Clock::set({});
}
BENCHMARK(BM_PostWorkOrders)->Unit(benchmark::kMillisecond);

// One statement with its values, as the program ran it.
struct Recorded
{
    QString sql;
    QVariantList binds;
};

// The statements the fixture and the posting run, transaction statements left out.
void record(QList<Recorded> &fixture, QList<Recorded> &posting)
{
    // Transaction statements are left out so that the replay's own BEGIN IMMEDIATE and ROLLBACK
    // frame each run.
    static const QRegularExpression control(
        QStringLiteral("^\\s*(BEGIN|SAVEPOINT|RELEASE|ROLLBACK|COMMIT)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    // Starts on the fixture list and moves to the posting list at 487, which splits one stream of
    // statements into the untimed and the timed part.
    QList<Recorded> *into = &fixture;
    // The hook only records: it returns no error, so every statement still runs as usual.
    Sql::setStatementFault(
        [&](const QString &sql, const QVariantList &binds) -> std::optional<SqlError> {
            if (!control.match(sql).hasMatch())
                into->append({sql, binds});
            return std::nullopt;
        });
    Clock::set([] { return kNow; });
    auto previous = installPrompter(std::make_unique<OkPrompter>());
    {
        TransactionScope undo;
        QList<qint64> workOrders = makeWorkOrders();
        into = &posting;
        WorkOrderPosting::PostWorkOrder(workOrders);
    }
    Sql::setStatementFault({});
    installPrompter(std::move(previous));
    Clock::set({});
}

// Replays statements on a connection of its own, each prepared once, values bound as the
// database layer binds them, every row stepped and every column read.
class Replay
{
public:
    Replay()
    {
        sqlite3_open_v2(
            DataRoot::mainDbPath().toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_busy_timeout(m_db, 5000);
        // Quotes in the path are doubled so the file name stays one SQL string literal.
        const QByteArray attach = "ATTACH DATABASE '" +
                                  DataRoot::indicatorDbPath().toUtf8().replace('\'', "''") +
                                  "' AS indicator";
        sqlite3_exec(m_db, attach.constData(), nullptr, nullptr, nullptr);
    }
    ~Replay()
    {
        for (sqlite3_stmt *s : std::as_const(m_statements))
            sqlite3_finalize(s);
        sqlite3_close(m_db);
    }
    void exec(const char *sql) { sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr); }
    void run(const QList<Recorded> &statements)
    {
        for (const Recorded &r : statements)
            run(r);
    }

private:
    void run(const Recorded &r)
    {
        // The reference is a new null entry the first time a text is seen, so each distinct
        // statement is prepared once and reused afterwards.
        sqlite3_stmt *&stmt = m_statements[r.sql];
        if (!stmt)
            stmt = barePrepare(m_db, r.sql);
        // SQLite numbers parameters from 1; each value is first converted as the database layer
        // converts it.
        for (int i = 0; i < r.binds.size(); ++i)
            bind(stmt, i + 1, Sql::toSqlValue(r.binds[i]));
        // Every row is stepped and every column read, so the replay does the same reading work as
        // the program.
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(stmt); ++c)
                benchmark::DoNotOptimize(sqlite3_column_value(stmt, c));
        }
        // Reset keeps the old bindings, but the next run of this statement binds every parameter
        // again.
        sqlite3_reset(stmt);
    }
    static void bind(sqlite3_stmt *stmt, int i, const QVariant &v)
    {
        if (v.isNull()) {
            sqlite3_bind_null(stmt, i);
        } else if (v.typeId() == QMetaType::Double) {
            sqlite3_bind_double(stmt, i, v.toDouble());
        } else if (v.typeId() == QMetaType::QString) {
            const QByteArray text = v.toString().toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the text, since `text` is destroyed when this
            // branch ends.
            sqlite3_bind_text(stmt, i, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        } else {
            // Every other type falls through to int64; for example, a work-order number of 42 is
            // bound as the integer 42.
            sqlite3_bind_int64(stmt, i, v.toLongLong());
        }
    }

    sqlite3 *m_db = nullptr;
    QHash<QString, sqlite3_stmt *> m_statements;
};

void BM_PostWorkOrders_Bare(benchmark::State &state)
{
    openBenchConnections();
    QList<Recorded> fixture;
    QList<Recorded> posting;
    record(fixture, posting);
    Replay replay;
    for (auto _ : state) {
        state.PauseTiming();
        // The fixture is replayed untimed inside the transaction, so only the posting statements
        // are measured, and the ROLLBACK removes both.
        replay.exec("BEGIN IMMEDIATE");
        replay.run(fixture);
        state.ResumeTiming();
        replay.run(posting);
        state.PauseTiming();
        replay.exec("ROLLBACK");
        state.ResumeTiming();
    }
    state.counters["statements"] = double(posting.size());
}
BENCHMARK(BM_PostWorkOrders_Bare)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // No clock is set here, since each posting benchmark sets and clears its own.
    return runBenchmarks(argc, argv, [](const FleetSize &size) { g_parts = size.parts; });
}
