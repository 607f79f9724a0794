// Posting, generation and receiving on a PostgreSQL server reached through a relay that holds back
// every message the program sends by a fixed time: 0.5 ms (a workstation on the office's network)
// and 5 ms (one at a second site, through a VPN) added to each round trip, and none (the program's
// and the server's own work, through the relay). Beside the time, the relay counts what reached the
// server: round trips (each ends with a simple query or a Sync) and statements (each simple query
// or Execute). Every run is undone outside the measured time.
//
// The server and its database are those of bench_server (serverfleet.h); without PGHOST the
// program measures nothing and ends with 77 (a skipped test).

#include "benchmain.h"
#include "serverfleet.h"
#include "workorderfixture.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/prompter.h"
#include "core/transaction.h"
#include "equipment/servicehistory.h"
#include "parts/partselection.h"
#include "parts/receiving.h"
#include "records/clsequipmentmanager.h"
#include "records/clsservicesmanager.h"
#include "reportfilters/rollforward.h"
#include "schedules/servicehelpers.h"
#include "services/duereadings.h"
#include "workorders/crewfilter.h"
#include "workorders/generation.h"
#include "workorders/posting.h"
#include "workorders/recording.h"
#include "workorders/worklines.h"
#include "workorders/workorderlists.h"

#include <QDateTime>
#include <QtEndian>
#include <arpa/inet.h>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/timerfd.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kSkipped = 77;
const QDateTime kNow(QDate(2026, 12, 1), QTime(12, 0));
const QDate kFrom(2026, 11, 1);
const QDate kTo(2026, 12, 1);
constexpr int kWorkOrders = 10;
constexpr int kLinesEach = 10;
constexpr int kUnits = 10;
int g_parts = 1;

using Clocked = std::chrono::steady_clock;

// What the program sent the server through the relay, and how late the relay passed on what it
// held (after the latency it was held for).
struct Sent
{
    qint64 roundTrips = 0;
    qint64 statements = 0;
    qint64 held = 0;
    double lateMicroseconds = 0;
    void add(const Sent &more)
    {
        roundTrips += more.roundTrips;
        statements += more.statements;
        held += more.held;
        lateMicroseconds += more.lateMicroseconds;
    }
};

// Reads the messages of the protocol from the program's side of one connection: the start-up
// packets without a type byte, then typed messages (a type byte and a length that counts
// itself).
class MessageCounter
{
public:
    void feed(const char *data, size_t size, Sent &sent)
    {
        m_buffer.append(data, qsizetype(size));
        while (true) {
            const qsizetype header = m_started ? 5 : 4;
            if (m_buffer.size() < header)
                return;
            const auto *p = reinterpret_cast<const uchar *>(m_buffer.constData()) + header - 4;
            const qsizetype length = qsizetype(p[0]) << 24 | qsizetype(p[1]) << 16 |
                                     qsizetype(p[2]) << 8 | qsizetype(p[3]);
            const qsizetype whole = header - 4 + length;
            if (m_buffer.size() < whole)
                return;
            if (!m_started) {
                constexpr int kProtocol3 = 196608; // a start-up packet, not a TLS or GSS request
                m_started =
                    length >= 8 && qFromBigEndian<qint32>(m_buffer.constData() + 4) == kProtocol3;
            } else {
                const char type = m_buffer.at(0);
                sent.roundTrips += type == 'Q' || type == 'S';
                sent.statements += type == 'Q' || type == 'E';
            }
            m_buffer.remove(0, whole);
        }
    }

private:
    QByteArray m_buffer;
    bool m_started = false;
};

// A relay on the loopback address to the server's socket. What the program sends waits the
// latency before it goes on; what the server answers goes back at once. Each message is held by
// its deadline on a timer of the kernel's (a timerfd, armed to the nanosecond for the earliest
// message held), which wakes the relay a little before the message is due; the relay then waits
// out the rest without sleeping and passes it on. A sleep of whole milliseconds in poll() instead
// ended late on a busy machine and added its lateness to every round trip. The relay counts how
// late it passed each message on (late_us), so that what a benchmark measures beyond its round
// trips times the latency is seen to be the program's and the server's.
class LatencyRelay
{
public:
    LatencyRelay()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (::bind(m_listener, reinterpret_cast<sockaddr *>(&address), size) != 0 ||
            ::listen(m_listener, 16) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &size) != 0)
            stopBench(QStringLiteral("the relay could not listen"));
        m_port = ntohs(address.sin_port);
        m_timer = ::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
        if (m_timer < 0)
            stopBench(QStringLiteral("the relay could not make its timer"));
        m_thread = std::thread([this] { run(); });
    }
    ~LatencyRelay()
    {
        m_stop = true;
        m_thread.join();
        for (Link &link : m_links)
            close(link);
        ::close(m_timer);
        ::close(m_listener);
    }
    LatencyRelay(const LatencyRelay &) = delete;
    LatencyRelay &operator=(const LatencyRelay &) = delete;

    int port() const { return m_port; }
    void setLatency(std::chrono::microseconds latency) { m_latency = latency; }
    Sent takeSent()
    {
        const std::lock_guard lock(m_sentLock);
        return std::exchange(m_sent, {});
    }

private:
    struct Held
    {
        Clocked::time_point due;
        QByteArray bytes;
    };
    // A connection's messages are held in the order sent, each due no earlier than the one
    // before it (a latency changed meanwhile never lets a message overtake).
    struct Link
    {
        int program = -1;
        int server = -1;
        MessageCounter counter;
        std::deque<Held> held;
    };

    // The server's socket in PGHOST (a folder), or its address and PGPORT.
    static int connectToServer()
    {
        const DatabaseSettings s = benchServer();
        if (s.host.startsWith(u'/')) {
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const QByteArray path =
                QStringLiteral("%1/.s.PGSQL.%2").arg(s.host).arg(s.port).toUtf8();
            qstrncpy(address.sun_path, path.constData(), sizeof address.sun_path);
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
                stopBench(QStringLiteral("the relay could not reach %1").arg(s.host));
            return fd;
        }
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(quint16(s.port));
        if (::inet_pton(AF_INET, s.host.toLatin1().constData(), &address.sin_addr) != 1)
            stopBench(QStringLiteral("PGHOST must be a socket folder or an IPv4 address"));
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
            stopBench(QStringLiteral("the relay could not reach %1").arg(s.host));
        return fd;
    }

    static void sendAll(int fd, const char *data, qsizetype size)
    {
        while (size > 0) {
            const ssize_t n = ::send(fd, data, size_t(size), MSG_NOSIGNAL);
            if (n <= 0)
                return;
            data += n;
            size -= n;
        }
    }

    void accept()
    {
        Link link;
        link.program = ::accept(m_listener, nullptr, nullptr);
        const int on = 1;
        ::setsockopt(link.program, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        link.server = connectToServer();
        m_links.push_back(std::move(link));
    }

    // Passes on what is due; the deadline of the earliest message still held. The timer is armed
    // to wake the relay a little before it (disarmed when nothing is held), as a woken thread
    // may take that long to run.
    std::optional<Clocked::time_point> passDue()
    {
        const Clocked::time_point now = Clocked::now();
        std::optional<Clocked::time_point> next;
        for (Link &link : m_links) {
            while (!link.held.empty() && link.held.front().due <= now) {
                const Held &due = link.held.front();
                sendAll(link.server, due.bytes.constData(), due.bytes.size());
                {
                    const std::lock_guard lock(m_sentLock);
                    ++m_sent.held;
                    m_sent.lateMicroseconds +=
                        std::chrono::duration<double, std::micro>(now - due.due).count();
                }
                link.held.pop_front();
            }
            if (!link.held.empty() && (!next || link.held.front().due < *next))
                next = link.held.front().due;
        }
        itimerspec at{};
        if (next) {
            const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   (*next - kWakeEarly).time_since_epoch())
                                   .count();
            at.it_value.tv_sec = time_t(since / 1000000000);
            at.it_value.tv_nsec = long(since % 1000000000);
        }
        ::timerfd_settime(m_timer, TFD_TIMER_ABSTIME, &at, nullptr);
        return next;
    }

    void hold(Link &link, const char *data, ssize_t size)
    {
        Clocked::time_point due = Clocked::now() + m_latency.load();
        if (!link.held.empty())
            due = std::max(due, link.held.back().due);
        link.held.push_back({due, QByteArray(data, size)});
    }

    void run()
    {
        // The kernel may let a timer fire up to its slack late (50 us by default): none here. And
        // on a busy machine a woken thread waits for a processor behind the others' work: where
        // the system allows it (as root), the relay's thread runs first, as a real-time one. It
        // only ever sleeps until a message arrives or is due, so it keeps no processor from them.
        ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
        const sched_param first{.sched_priority = 1};
        ::pthread_setschedparam(::pthread_self(), SCHED_FIFO, &first);
        char buffer[65536];
        while (!m_stop) {
            const std::optional<Clocked::time_point> next = passDue();
            // Woken a little early, the relay waits out the rest without sleeping.
            const bool soon = next && *next - Clocked::now() <= kWakeEarly;
            std::vector<pollfd> fds{{m_listener, POLLIN, 0}, {m_timer, POLLIN, 0}};
            for (const Link &link : m_links) {
                fds.push_back({link.program, POLLIN, 0});
                fds.push_back({link.server, POLLIN, 0});
            }
            // The timer wakes the relay for a message due; the bound only lets it see m_stop.
            if (::poll(fds.data(), fds.size(), soon ? 0 : 20) <= 0)
                continue;
            if (fds[0].revents & POLLIN)
                accept();
            if (fds[1].revents & POLLIN) {
                quint64 expired = 0;
                [[maybe_unused]] const ssize_t n = ::read(m_timer, &expired, sizeof expired);
            }
            for (size_t i = 2; i + 1 < fds.size(); i += 2) {
                Link &link = m_links[(i - 2) / 2];
                if (link.program < 0)
                    continue;
                if (fds[i].revents & (POLLIN | POLLHUP)) {
                    const ssize_t n = ::recv(link.program, buffer, sizeof buffer, 0);
                    if (n > 0) {
                        {
                            const std::lock_guard lock(m_sentLock);
                            link.counter.feed(buffer, size_t(n), m_sent);
                        }
                        hold(link, buffer, n);
                    } else {
                        close(link);
                        continue;
                    }
                }
                if (fds[i + 1].revents & (POLLIN | POLLHUP)) {
                    const ssize_t n = ::recv(link.server, buffer, sizeof buffer, 0);
                    if (n > 0)
                        sendAll(link.program, buffer, n);
                    else
                        close(link);
                }
            }
            std::erase_if(m_links, [](const Link &link) { return link.program < 0; });
        }
    }

    // A connection the program (or the server) ended: what it sent last goes on first.
    static void close(Link &link)
    {
        for (const Held &h : link.held)
            sendAll(link.server, h.bytes.constData(), h.bytes.size());
        ::close(link.program);
        ::close(link.server);
        link.program = link.server = -1;
        link.held.clear();
    }

    static constexpr std::chrono::microseconds kWakeEarly{300};
    int m_listener = -1;
    int m_timer = -1;
    int m_port = 0;
    std::atomic<bool> m_stop = false;
    std::atomic<std::chrono::microseconds> m_latency{std::chrono::microseconds(0)};
    std::mutex m_sentLock;
    Sent m_sent;
    std::vector<Link> m_links;
    std::thread m_thread;
};

std::unique_ptr<LatencyRelay> g_relay;

// The messages of a posting are answered OK.
class OkPrompter final : public Prompter
{
public:
    Answer ask(const QString &, Icon, Buttons, const QString &, Answer) override
    {
        return Answer::Ok;
    }
};

// Opens both connections to the server through the relay.
void connectThroughRelay()
{
    DatabaseSettings relayed = benchServer();
    relayed.host = QStringLiteral("127.0.0.1");
    relayed.port = g_relay->port();
    relayed.sslMode = QStringLiteral("disable");
    if (const Status opened = openConnections(relayed); !opened.ok())
        stopBench(opened.error().description);
}

// The run's latency, from the benchmark's argument in microseconds.
std::chrono::microseconds latencyOf(const benchmark::State &state)
{
    return std::chrono::microseconds(state.range(0));
}

void report(benchmark::State &state, const Sent &sent, qint64 runs, int per, const char *unit)
{
    const double n = double(std::max<qint64>(runs, 1)) * per;
    state.counters[std::string("statements/") + unit] = double(sent.statements) / n;
    state.counters[std::string("roundtrips/") + unit] = double(sent.roundTrips) / n;
    state.counters["late_us"] = sent.lateMicroseconds / double(std::max<qint64>(sent.held, 1));
}

// One read at a time, prepared before: what a round trip costs beside the latency the relay holds
// it back by (the relay's own delay and the server's answer), which the figures of the other
// benchmarks leave out when they count round trips times the latency.
void BM_RoundTrip(benchmark::State &state)
{
    g_relay->setLatency({});
    const QString sql = QStringLiteral("SELECT 1");
    if (!Sql::selectValue(gcnMain.db(), sql))
        state.SkipWithError("the read failed");
    g_relay->takeSent();
    g_relay->setLatency(latencyOf(state));
    const Clocked::time_point start = Clocked::now();
    for (auto _ : state) {
        if (!Sql::selectValue(gcnMain.db(), sql))
            state.SkipWithError("the read failed");
    }
    const std::chrono::duration<double, std::micro> each =
        (Clocked::now() - start) / std::max<qint64>(state.iterations(), 1);
    g_relay->setLatency({});
    const Sent sent = g_relay->takeSent();
    state.counters["beyond_latency_us"] = each.count() - double(state.range(0));
    state.counters["late_us"] = sent.lateMicroseconds / double(std::max<qint64>(sent.held, 1));
}
BENCHMARK(BM_RoundTrip)
    ->Arg(0)
    ->Arg(500)
    ->Arg(5000)
    ->ArgName("latency_us")
    ->Iterations(200)
    ->Unit(benchmark::kMillisecond);

// Posts 10 work orders of 10 lines (two part lines each) in one posting, which undoes it: the
// work orders are made in a transaction of the benchmark's own around the posting.
void BM_PostTenWorkOrders(benchmark::State &state)
{
    Clock::set([] { return kNow; });
    auto previous = installPrompter(std::make_unique<OkPrompter>());
    Sent posted;
    qint64 runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        g_relay->setLatency({});
        auto undo = std::make_unique<TransactionScope>();
        QList<qint64> workOrders = makeCompletedWorkOrders(kWorkOrders, kLinesEach, g_parts, kNow);
        g_relay->takeSent();
        g_relay->setLatency(latencyOf(state));
        state.ResumeTiming();
        if (!WorkOrderPosting::PostWorkOrder(workOrders))
            state.SkipWithError("posting failed");
        state.PauseTiming();
        g_relay->setLatency({});
        posted.add(g_relay->takeSent());
        ++runs;
        undo.reset();
        state.ResumeTiming();
    }
    report(state, posted, runs, kWorkOrders, "workorder");
    installPrompter(std::move(previous));
    Clock::set({});
}
BENCHMARK(BM_PostTenWorkOrders)
    ->Arg(0)
    ->Arg(500)
    ->Arg(5000)
    ->ArgName("latency_us")
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// Generates the work orders of 10 units with services due in the month, committed as the
// program does; they are taken away again after each run.
void BM_GenerateTenUnits(benchmark::State &state)
{
    g_relay->setLatency({});
    const QList<qint64> units = dueUnitsOnNoWorkOrder(kFrom, kTo, kUnits);
    QString field;
    const FilterExpression filter = BuildFilterExpression({{}, {}, kFrom, kTo}, field, false);
    const qint64 before = lastWorkOrder();
    Sent generated;
    qint64 runs = 0;
    for (auto _ : state) {
        g_relay->takeSent();
        g_relay->setLatency(latencyOf(state));
        const auto r = WorkOrderGeneration::generateWorkorders(units, filter);
        state.PauseTiming();
        g_relay->setLatency({});
        generated.add(g_relay->takeSent());
        ++runs;
        if (!r)
            state.SkipWithError(r.error().description.toUtf8().constData());
        removeWorkOrdersAfter(before);
        state.ResumeTiming();
    }
    report(state, generated, runs, int(units.size()), "unit");
}
BENCHMARK(BM_GenerateTenUnits)
    ->Arg(0)
    ->Arg(500)
    ->Arg(5000)
    ->ArgName("latency_us")
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// The part numbers of the first `count` parts.
QStringList firstParts(qint64 count)
{
    const RowSet parts = Sql::select(gcnMain.db(),
                                     QStringLiteral("SELECT PartID FROM tblPart ORDER BY PartID "
                                                    "LIMIT ?"),
                                     {count})
                             .valueOr({});
    QStringList ids;
    for (const QVariantList &part : parts.rows())
        ids << part.at(0).toString();
    return ids;
}

// Runs `change` once a run inside a transaction of the benchmark's own, which undoes it outside
// the measured time, and reports what reached the server for each run.
void runUndone(benchmark::State &state, const char *unit, const std::function<Status()> &change)
{
    Sent sent;
    qint64 runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        g_relay->setLatency({});
        auto undo = std::make_unique<TransactionScope>();
        g_relay->takeSent();
        g_relay->setLatency(latencyOf(state));
        state.ResumeTiming();
        if (const Status s = change(); !s) {
            // A run that failed ends the benchmark: the library allows no timing call after it.
            state.SkipWithError(s.error().description.toUtf8().constData());
            break;
        }
        state.PauseTiming();
        g_relay->setLatency({});
        sent.add(g_relay->takeSent());
        ++runs;
        undo.reset();
        state.ResumeTiming();
    }
    report(state, sent, runs, 1, unit);
}

// Add Part on an open work order's line: the first parts (2 or 10 of them) picked at once.
void BM_AddParts(benchmark::State &state)
{
    g_relay->setLatency({});
    const qint64 line = Sql::selectValue(gcnMain.db(),
                                         QStringLiteral("SELECT MIN(NServiceUsedID) FROM "
                                                        "tblWoServiceUsed"))
                            .valueOr({})
                            .toLongLong();
    QList<PartPick> picks;
    for (const QString &part : firstParts(state.range(1)))
        picks.append({part, 1, 2.5, 0});
    runUndone(state, "addition", [&] { return WorkOrderLines::AddPartRecord(picks, line); });
    state.counters["parts"] = double(picks.size());
}
BENCHMARK(BM_AddParts)
    ->Args({0, 2})
    ->Args({0, 10})
    ->Args({5000, 2})
    ->Args({5000, 10})
    ->ArgNames({"latency_us", "parts"})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// The first open line with part lines under it: its work order and its number.
QVariantList lineWithParts()
{
    const RowSet rows =
        Sql::select(
            gcnMain.db(),
            QStringLiteral("SELECT l.WorkOrderNo, l.NServiceUsedID FROM tblWoServiceUsed AS "
                           "l WHERE EXISTS (SELECT 1 FROM tblWoPartUsed AS p WHERE "
                           "p.ServiceUsedID = l.NServiceUsedID) ORDER BY l.NServiceUsedID "
                           "LIMIT 1"))
            .valueOr({});
    return rows.isEmpty() ? QVariantList{0, 0} : rows.rows().first();
}

// Delete on the print tab: a work order with its lines and their part lines.
void BM_DeleteWorkOrder(benchmark::State &state)
{
    g_relay->setLatency({});
    const qint64 workOrder = lineWithParts().at(0).toLongLong();
    runUndone(state, "deletion", [&] { return WorkOrderLists::deleteWorkOrder(workOrder); });
}
BENCHMARK(BM_DeleteWorkOrder)
    ->Arg(0)
    ->Arg(5000)
    ->ArgName("latency_us")
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// Remove Service on the record tab: a line with its part lines.
void BM_RemoveService(benchmark::State &state)
{
    g_relay->setLatency({});
    const qint64 line = lineWithParts().at(1).toLongLong();
    runUndone(state, "removal", [&] { return WorkOrderLines::DeleteServiceRecord(line); });
}
BENCHMARK(BM_RemoveService)
    ->Arg(0)
    ->Arg(5000)
    ->ArgName("latency_us")
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// Date Roll-Forward saving new inspection dates of the first 10 units.
void BM_RollForwardTenUnits(benchmark::State &state)
{
    g_relay->setLatency({});
    const RowSet units = Sql::select(gcnMain.db(),
                                     QStringLiteral("SELECT EquipmentID, RowVersion FROM "
                                                    "tblEquipment ORDER BY EquipmentID LIMIT 10"))
                             .valueOr({});
    QList<NewDate> dates;
    for (const QVariantList &unit : units.rows())
        dates.append({unit.at(0).toLongLong(), QDate(2027, 6, 1), unit.at(1).toLongLong()});
    const RollForwardKind &kind = rollForwardKind(RollDate::Inspection);
    runUndone(state, "save", [&] {
        const Result<QList<qint64>> saved = saveRollForward(kind, dates);
        return saved ? success() : Status(saved.error());
    });
}
BENCHMARK(BM_RollForwardTenUnits)
    ->Arg(0)
    ->Arg(5000)
    ->ArgName("latency_us")
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// The values of a column of the fleet's open lines that the most lines hold, the most first.
QList<qint64> mostUsed(const char *column, qint64 count)
{
    const RowSet rows =
        Sql::select(gcnMain.db(),
                    QStringLiteral("SELECT %1 FROM tblWoServiceUsed GROUP BY %1 ORDER BY "
                                   "count(*) DESC, %1 LIMIT ?")
                        .arg(QLatin1String(column)),
                    {count})
            .valueOr({});
    QList<qint64> values;
    for (const QVariantList &row : rows.rows())
        values << row.at(0).toLongLong();
    return values;
}

qint64 mostUsed(const char *column)
{
    return mostUsed(column, 1).value(0);
}

// The job-number carry of the service screen's save: every open line and unit's copy of the
// library service on the most open lines.
void BM_CarryJobNumber(benchmark::State &state)
{
    g_relay->setLatency({});
    const auto service = qint32(mostUsed("ServiceID"));
    runUndone(state, "carry", [&] {
        return clsServicesManager().UpdateJobNoForAllService(service, 99999)
                   ? success()
                   : Status(SqlError{0, QStringLiteral("the carry failed")});
    });
    state.counters["lines"] =
        double(Sql::selectValue(
                   gcnMain.db(),
                   QStringLiteral("SELECT count(*) FROM tblWoServiceUsed WHERE ServiceID = ?"),
                   {service})
                   .valueOr(0)
                   .toInt());
}
BENCHMARK(BM_CarryJobNumber)
    ->Arg(0)
    ->Arg(500)
    ->Arg(5000)
    ->ArgName("latency_us")
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// Labour repricing of an employee's save: every open line and attached service of the crew on the
// most open lines, or of the 20 crews on the most (as one change of several crews reprices them).
void BM_RepriceCrew(benchmark::State &state)
{
    g_relay->setLatency({});
    QList<qint32> crews;
    for (const qint64 crew : mostUsed("CrewID", state.range(1)))
        crews << qint32(crew);
    runUndone(state, "repricing", [&] {
        return ChangeServiceLabourEstimate(crews)
                   ? success()
                   : Status(SqlError{0, QStringLiteral("the repricing failed")});
    });
    state.counters["crews"] = double(crews.size());
}
BENCHMARK(BM_RepriceCrew)
    ->ArgsProduct({{0, 500, 5000}, {1, 20}})
    ->ArgNames({"latency_us", "crews"})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// Receives one of each of the first parts (2 or 50 of them) in one booking.
void BM_ReceiveParts(benchmark::State &state)
{
    g_relay->setLatency({});
    QList<Receipt> receipts;
    for (const QString &part : firstParts(state.range(1)))
        receipts.append({part, 1});
    runUndone(state, "booking", [&] { return saveReceipts(receipts); });
    state.counters["rows"] = double(receipts.size());
}
BENCHMARK(BM_ReceiveParts)
    ->Args({0, 2})
    ->Args({0, 50})
    ->Args({500, 2})
    ->Args({500, 50})
    ->Args({5000, 2})
    ->Args({5000, 50})
    ->ArgNames({"latency_us", "rows"})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// The writers of several rows of open work or services, each over rows of the fleet's open work:
// what each sends for its claims and its changes, inside a transaction of the benchmark's own
// that undoes it.
struct Writer
{
    const char *name;
    std::function<Status()> change;
};

qint64 firstValue(const QString &sql)
{
    return Sql::selectValue(gcnMain.db(), sql).valueOr({}).toLongLong();
}

// The first row a read gives, or none.
QVariantList firstValues(const QString &sql, const QVariantList &binds)
{
    const RowSet rows = Sql::select(gcnMain.db(), sql, binds).valueOr({});
    return rows.isEmpty() ? QVariantList() : rows.rows().first();
}

Status succeeded(bool ok, const char *what)
{
    return ok ? success() : Status(SqlError{-1, QLatin1String(what), {}});
}

// The writers, in the order of the benchmark's argument.
QList<Writer> writers()
{
    const QVariantList line = lineWithParts();
    const qint64 workOrder = line.at(0).toLongLong();
    const qint64 lineId = line.at(1).toLongLong();
    const RowSet units = Sql::select(gcnMain.db(),
                                     QStringLiteral("SELECT EquipmentID FROM tblEquipment WHERE "
                                                    "EquipmentID IN (SELECT EquipmentID FROM "
                                                    "tblServiceUsed WHERE Period = 'H') ORDER BY "
                                                    "EquipmentID DESC LIMIT 10"))
                             .valueOr({});
    QList<BatchReading> readings;
    for (const QVariantList &unit : units.rows())
        readings.append({qint32(unit.at(0).toLongLong()), QStringLiteral("Hours"), 999999});
    const qint64 idleUnit = firstValue(
        QStringLiteral("SELECT MIN(EquipmentID) FROM tblEquipment AS e WHERE NOT EXISTS (SELECT 1 "
                       "FROM tblWorkorder AS w WHERE w.EquipmentID = e.EquipmentID)"));
    const RowSet open = Sql::select(gcnMain.db(),
                                    QStringLiteral("SELECT WorkorderNo FROM tblWorkorder ORDER BY "
                                                   "WorkorderNo DESC LIMIT 100"))
                            .valueOr({});
    QList<qint64> printed;
    for (const QVariantList &w : open.rows())
        printed << w.at(0).toLongLong();
    const QVariantList partLine = firstValues(
        QStringLiteral("SELECT WoPartUsedID, PartID, RowVersion FROM tblWoPartUsed WHERE "
                       "ServiceUsedID = ? ORDER BY WoPartUsedID LIMIT 1"),
        {lineId});
    const qint64 named = partLine.value(0).toLongLong();
    const qint64 version = partLine.value(2).toLongLong();
    const qint64 lineUnit =
        firstValues(QStringLiteral("SELECT EquipmentID FROM tblWorkorder WHERE WorkorderNo = ?"),
                    {workOrder})
            .value(0)
            .toLongLong();
    QList<qint64> libraryServices;
    for (const QVariantList &service :
         Sql::select(gcnMain.db(),
                     QStringLiteral("SELECT ServiceID FROM tblServices WHERE ServiceID NOT IN "
                                    "(SELECT ServiceID FROM tblWoServiceUsed WHERE WorkOrderNo = "
                                    "?) ORDER BY ServiceID LIMIT 2"),
                     {workOrder})
             .valueOr({})
             .rows())
        libraryServices << service.at(0).toLongLong();
    const QVariantList posted = firstValues(
        QStringLiteral("SELECT h.WorkorderNo, h.ServiceUsedID, p.WoPartHistoryID FROM "
                       "tblWOServiceUsedHistory AS h JOIN tblWoPartHistory AS p ON "
                       "p.ServiceusedID = h.ServiceUsedID ORDER BY p.WoPartHistoryID LIMIT 1"),
        {});
    const ServiceHistory::Entry entry{qint32(posted.value(0).toLongLong()),
                                      qint32(posted.value(1).toLongLong())};
    const qint64 postedPart = posted.value(2).toLongLong();
    const auto written = [](ServiceHistory::Written w) {
        return succeeded(w == ServiceHistory::Written::Stored, "the correction was not stored");
    };
    const QDate today = kNow.date();
    return {
        {"complete a work order",
         [=] {
             return WorkOrderRecording::UpdateWorkorder(workOrder, today);
         }},
        {"tick a line",
         [=] {
             return WorkOrderRecording::setLineCompleted(lineId, true, {});
         }},
        {"skip all lines",
         [=] {
             return WorkOrderRecording::skipAllLines(workOrder, "Rain");
         }},
        {"store 10 units' readings",
         [=] {
             const Result<QList<int>> stored = storeBatchReadings(readings, today);
             return stored ? success() : Status(stored.error());
         }},
        {"delete a unit",
         [=] {
             clsEquipment_Manager manager;
             return succeeded(manager.DeleteRecord(qint32(idleUnit)), "the deletion failed");
         }},
        {"mark 10 work orders printed",
         [=] {
             return WorkOrderLines::UpdatePrintColInWorkOrder(printed.mid(0, 10));
         }},
        {"mark 100 work orders printed",
         [=] {
             return WorkOrderLines::UpdatePrintColInWorkOrder(printed);
         }},
        {"type a part line's Qty Used",
         [=] {
             return WorkOrderRecording::UpdateWorkorderPart(
                 lineId, named, WorkOrderRecording::PartColumn::QuantityUsed, 2, version);
         }},
        {"price a part line",
         [=] {
             return WorkOrderLines::updateWorkorderPartPrice(lineId, named, 3.5, version);
         }},
        {"remove a part line",
         [=] {
             return WorkOrderLines::DeletePartRecord(lineId, named);
         }},
        {"add 2 library services to a work order",
         [=] {
             const Result<QList<qint64>> gone = WorkOrderLines::AddServiceRecord(
                 libraryServices, workOrder, lineUnit, WorkOrderLines::ServiceOrigin::Library);
             return gone ? succeeded(gone.value().isEmpty(), "a service was gone")
                         : Status(gone.error());
         }},
        {"correct a history entry's count",
         [=] {
             return written(ServiceHistory::UpdateEquipmentServiceHistory(
                 entry, ServiceHistory::Column::Count, 123));
         }},
        {"correct a history part line's price",
         [=] {
             return written(ServiceHistory::UpdateEquipmentPartHistory(
                 postedPart, ServiceHistory::PartColumn::Price, 3.5));
         }},
    };
}

void BM_Writer(benchmark::State &state)
{
    Clock::set([] { return kNow; });
    g_relay->setLatency({});
    const Writer writer = writers().at(state.range(1));
    state.SetLabel(writer.name);
    runUndone(state, "action", writer.change);
    Clock::set({});
}
BENCHMARK(BM_Writer)
    ->ArgsProduct({{0, 5000}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}})
    ->ArgNames({"latency_us", "writer"})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("PGHOST")) {
        std::fprintf(stderr, "bench_roundtrips: PGHOST is not set, no PostgreSQL server\n");
        return kSkipped;
    }
    return runBenchmarks(argc, argv, [](const FleetSize &fleet) {
        g_parts = fleet.parts;
        gcnMain.close();
        gcnIndicator.close();
        prepareServerDatabase();
        gcnMain.close();
        gcnIndicator.close();
        g_relay = std::make_unique<LatencyRelay>();
        connectThroughRelay();
    });
}
