// The next due date of attached services: the whole computation over every attached service of
// the fleet against the bare read of its row, and the calendar arithmetic alone.

#include "benchmain.h"

#include "core/database.h"
#include "core/errorhandler.h"
#include "core/prompter.h"
#include "core/transaction.h"
#include "schedules/nextscheduleddate.h"
#include "schedules/schedulerule.h"

#include <benchmark/benchmark.h>
#include <optional>
#include <random>
#include <vector>

namespace {

int g_services = 1;
int g_messages = 0;
int g_failures = 0;

// Messages and error reports are counted, never shown.
class CountingPrompter final : public Prompter
{
public:
    Answer ask(const QString &, Icon, Buttons, const QString &, Answer) override
    {
        ++g_messages;
        return Answer::Ok;
    }
};

// Callers compute the dates of a batch (a unit's services, a posting's lines) inside one
// transaction; Arg is the number of calls read in one read transaction (1: each call on its own).
// Iterations are calls, so the times compare with the bare read's.
void BM_GetNextScheduledDate(benchmark::State &state)
{
    openBenchConnections();
    const qint64 batch = state.range(0);
    g_messages = g_failures = 0;
    qint64 i = 0, due = 0;
    std::optional<ReadScope> reads;
    for (auto _ : state) {
        if (batch > 1 && i % batch == 0) {
            reads.reset();
            reads.emplace();
        }
        const auto next = GetNextScheduledDate(qint32(i++ % g_services + 1));
        due += next.ok() && next.value().isValid();
    }
    reads.reset();
    state.counters["due"] = benchmark::Counter(double(due) / double(i));
    state.counters["messages"] = g_messages;
    state.counters["failures"] = g_failures;
}
BENCHMARK(BM_GetNextScheduledDate)
    ->ArgName("batch")
    ->Arg(1)
    ->Arg(100)
    ->Unit(benchmark::kMicrosecond);

// A bare statement run for every attached service in turn, prepared once on a connection of its
// own, bound, stepped, every column read; batches read in one read transaction as above.
void runForEveryService(benchmark::State &state, const char *sql)
{
    BareStatement s(sql);
    const qint64 batch = state.range(0);
    qint64 i = 0;
    for (auto _ : state) {
        if (batch > 1 && i % batch == 0)
            s.exec(i ? "COMMIT; BEGIN" : "BEGIN");
        benchmark::DoNotOptimize(s.run(i++ % g_services + 1));
    }
    if (batch > 1)
        s.exec("COMMIT");
}

// The row's read alone.
void BM_ServiceRow_Bare(benchmark::State &state)
{
    runForEveryService(state, "SELECT * FROM tblServiceUsed WHERE ServiceUsedID = ?");
}
BENCHMARK(BM_ServiceRow_Bare)->ArgName("batch")->Arg(1)->Arg(100)->Unit(benchmark::kMicrosecond);

// The work the computation cannot do without: the row with its meter's latest reading, as the
// program's one statement reads them.
void BM_ServiceRowAndReading_Bare(benchmark::State &state)
{
    runForEveryService(
        state,
        "SELECT ServiceUsedID, EquipmentID, Period, NextScheduledCount, "
        "(SELECT c.CountValue FROM tblEquipmentCount c WHERE c.EquipmentID = "
        "tblServiceUsed.EquipmentID AND c.CountType = CASE tblServiceUsed.Period WHEN 'C' THEN "
        "'Counts' WHEN 'H' THEN 'Hours' WHEN 'K' THEN 'Kilometers' WHEN 'I' THEN 'Miles' END "
        "ORDER BY c.ChangeDate DESC, c.CountValue DESC LIMIT 1) AS LatestCount, "
        "(SELECT c.ChangeDate FROM tblEquipmentCount c WHERE c.EquipmentID = "
        "tblServiceUsed.EquipmentID AND c.CountType = CASE tblServiceUsed.Period WHEN 'C' THEN "
        "'Counts' WHEN 'H' THEN 'Hours' WHEN 'K' THEN 'Kilometers' WHEN 'I' THEN 'Miles' END "
        "ORDER BY c.ChangeDate DESC, c.CountValue DESC LIMIT 1) AS LatestDate, "
        "RenewalOn, EInterval, Sun, Mon, Tue, Wed, Thu, Fri, Sat, "
        "FirstW, SecondW, ThirdW, ForthW, LastW, "
        "Jan, Feb, Mar, Apr, May, Jun, Jul, Aug, Sep, Oct, Nov, Dece, "
        "DOM, DOM1, DOM2, DOM3, DOM4, DOM5, LastDatePerformed, LastDateScheduled "
        "FROM tblServiceUsed WHERE ServiceUsedID = ?");
}
BENCHMARK(BM_ServiceRowAndReading_Bare)
    ->ArgName("batch")
    ->Arg(1)
    ->Arg(100)
    ->Unit(benchmark::kMicrosecond);

// Calendar rules as an office writes them (most pattern slots on, some days of the month), each
// with its base date, kept only when the rule matches within a year of its candidate date.
struct TimedRule
{
    ScheduleRule rule;
    QDate base;
};

std::vector<TimedRule> rulesMatchingWithinAYear()
{
    std::mt19937 random(20261213);
    const auto chance = [&](double p) {
        return std::uniform_real_distribution<>(0, 1)(random) < p;
    };
    const auto between = [&](int low, int high) {
        return std::uniform_int_distribution<>(low, high)(random);
    };
    const char *periods[] = {"D", "W", "M", "Y"};
    std::vector<TimedRule> rules;
    while (rules.size() < 10000) {
        TimedRule t;
        t.rule.period = QLatin1String(periods[between(0, 3)]);
        t.rule.interval = between(1, 12);
        t.rule.renewalOn = QStringLiteral("W");
        t.rule.dayOfMonth = chance(0.15);
        if (t.rule.dayOfMonth) {
            t.rule.days[1] = between(1, 31);
            t.rule.days[2] = chance(0.3) ? between(1, 31) : 0;
        }
        for (size_t s = 1; s < t.rule.weekdays.size(); ++s)
            t.rule.weekdays[s] = chance(0.7);
        for (size_t s = 1; s < t.rule.weeks.size(); ++s)
            t.rule.weeks[s] = chance(0.6);
        for (size_t s = 1; s < t.rule.months.size(); ++s)
            t.rule.months[s] = chance(0.8);
        t.base = QDate(2021, 1, 1).addDays(between(0, 5 * 365));
        const CalendarOutcome o = nextCalendarDate(t.rule, t.base, t.base);
        const QDate candidate = Addday(t.rule.period, t.rule.interval, t.base);
        if (const auto *due = std::get_if<QDate>(&o); due && candidate.daysTo(*due) <= 366)
            rules.push_back(t);
    }
    return rules;
}

void BM_NextCalendarDate(benchmark::State &state)
{
    static const std::vector<TimedRule> rules = rulesMatchingWithinAYear();
    size_t i = 0;
    for (auto _ : state) {
        const TimedRule &t = rules[i++ % rules.size()];
        benchmark::DoNotOptimize(nextCalendarDate(t.rule, t.base, t.base));
    }
    state.SetItemsProcessed(qint64(i));
}
BENCHMARK(BM_NextCalendarDate);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv, [](const FleetSize &fleet) {
        g_services = fleet.attachedServices;
        installPrompter(std::make_unique<CountingPrompter>());
        setErrorReportWindow([](const ErrorReport &) { ++g_failures; });
    });
}
