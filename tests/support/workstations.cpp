#include "support/workstations.h"

#include "core/database.h"
#include "core/errorhandler.h"
#include "support/scriptedprompter.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QElapsedTimer>
#include <QFile>
#include <QIODevice>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <iterator>
#include <sqlite3.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// What the workstations of one moment share, in memory mapped into each of their processes: which
// of them still work, and which wait for a lock of a SQLite file.
struct Moment
{
    static constexpr int kMost = 8;
    int workstations = 0;
    std::atomic<bool> working[kMost];
    std::atomic<bool> waiting[kMost];
};
static_assert(std::atomic<bool>::is_always_lock_free, "shared between processes");

// In a workstation's process: the moment it works in, and its number there.
Moment *g_moment = nullptr;
int g_self = -1;

// How long a wait for another workstation's event may take before the test fails as stuck.
constexpr qint64 kStuckMs = 60000;

// A SQLite connection of a workstation waits for a lock as the program's does, with SQLite's own
// busy handler (the one busy_timeout installs): its table of delays, then the last delay again
// and again, until their sum would pass the connection's busy timeout, whose remainder is the
// last wait. It marks the workstation waiting meanwhile: from its first call for a statement
// until that statement ends (SQLite's trace of its end) or the wait gives up.
struct BusyWait
{
    int timeoutMs = 0;
};

constexpr int kBusyDelaysMs[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};

// The delay of the busy handler's call `calls` (from 0) of one wait, as SQLite's busy handler
// takes it; 0 when the wait gives up.
int busyDelayMs(int calls, int timeoutMs)
{
    constexpr int kDelays = int(std::size(kBusyDelaysMs));
    int prior = 0;
    for (int n = 0; n < std::min(calls, kDelays); ++n)
        prior += kBusyDelaysMs[n];
    const int delay = kBusyDelaysMs[std::min(calls, kDelays - 1)];
    if (calls > kDelays)
        prior += delay * (calls - kDelays);
    return std::max(0, std::min(delay, timeoutMs - prior));
}

void markWaiting(bool waiting)
{
    g_moment->waiting[g_self].store(waiting);
}

int waitMarked(void *state, int calls)
{
    const int delay = busyDelayMs(calls, static_cast<BusyWait *>(state)->timeoutMs);
    if (delay == 0) {
        markWaiting(false);
        return 0;
    }
    if (calls == 0)
        markWaiting(true);
    sqlite3_sleep(delay);
    return 1;
}

int statementEnded(unsigned, void *, void *, void *)
{
    if (g_moment->waiting[g_self].load())
        markWaiting(false);
    return 0;
}

void markWaitsOf(const QSqlDatabase &db)
{
    sqlite3 *handle = Sql::nativeHandle(db);
    if (!handle)
        return;
    const Result<QVariant> timeout = Sql::selectValue(db, QStringLiteral("PRAGMA busy_timeout"));
    auto *wait = new BusyWait{timeout.valueOr(0).toInt()}; // lives as long as the process
    sqlite3_busy_handler(handle, waitMarked, wait);
    sqlite3_trace_v2(handle, SQLITE_TRACE_PROFILE, statementEnded, nullptr);
}

// Whether another workstation of the moment is marked in `marks` (a mark for each workstation).
bool anotherMarked(const std::atomic<bool> (&marks)[Moment::kMost])
{
    for (int n = 0; g_moment && n < g_moment->workstations; ++n) {
        if (n != g_self && marks[n].load())
            return true;
    }
    return false;
}

bool othersEnded()
{
    return g_moment && !anotherMarked(g_moment->working);
}

bool anotherSession(const QString &condition)
{
    // Other tests' databases on the same server have sessions of their own.
    const QString sql = QStringLiteral("SELECT count(*) FROM pg_stat_activity "
                                       "WHERE datname = current_database() AND (") +
                        condition + QLatin1Char(')');
    return Sql::selectValue(gcnIndicator.db(), sql).valueOr(0).toInt() > 0;
}

bool anotherWaits()
{
    if (Sql::isServer(gcnMain.db()))
        return anotherSession(QStringLiteral("wait_event_type = 'Lock'"));
    return g_moment && anotherMarked(g_moment->waiting);
}

// Waits until `seen` or every other workstation has ended; fails the test after kStuckMs.
void waitUntil(const std::function<bool()> &seen, const QString &what)
{
    QElapsedTimer waited;
    waited.start();
    while (!seen() && !othersEnded()) {
        if (waited.elapsed() > kStuckMs) {
            ADD_FAILURE() << "a workstation waited a minute for " << what.toStdString();
            return;
        }
        QThread::msleep(5);
    }
}

// Ends the threads of the process's thread pools (Qt's painting spreads its work over the pool of
// the application, a child of it): a workstation forked while one is alive finds the pool holding
// a thread that its process does not have, and its first painting waits for that thread forever.
// The pools start new threads when they are needed again.
void endPoolThreads()
{
    QThreadPool::globalInstance()->waitForDone();
    if (QCoreApplication *app = QCoreApplication::instance()) {
        for (QThreadPool *pool : app->findChildren<QThreadPool *>())
            pool->waitForDone();
    }
}

struct Child
{
    pid_t pid = -1;
    int go = -1;   // the parent's word to begin
    int from = -1; // what came of the work
};

bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

QByteArray readToEnd(int fd)
{
    QByteArray bytes;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, n);
    return bytes;
}

// In the workstation's process: connects, says so, waits for the word to begin, works, and sends
// what came of it. SQLite's and the server's state of the test's process stay untouched: its
// connections were closed before the fork, and the process ends without running destructors.
[[noreturn]] void runWorkstation(int n, const std::function<QString(int)> &work, int go, int out)
{
    g_self = n;
    const auto end = [n](int status) {
        g_moment->working[n].store(false);
        _exit(status);
    };
    QStringList reported;
    setErrorReportWindow([&reported](const ErrorReport &r) { reported << r.description; });
    auto own = std::make_unique<ScriptedPrompter>();
    own->failMessagesWhileWriting();
    ScriptedPrompter *prompts = own.get();
    (void)installPrompter(std::move(own)).release(); // the test's prompter is not this one's
    const bool failedBefore = ::testing::Test::HasFailure();
    const bool connected = openConnections().ok();
    if (connected) {
        markWaitsOf(gcnMain.db());
        markWaitsOf(gcnIndicator.db());
    }
    const char ready = connected ? 'r' : 'x';
    char word = 0;
    if (::write(out, &ready, 1) != 1 || !connected || ::read(go, &word, 1) != 1)
        end(1);
    const QString outcome = work(n);
    g_moment->working[n].store(false);
    const bool failed = !failedBefore && ::testing::Test::HasFailure();
    gcnMain.close();
    gcnIndicator.close();
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << outcome << prompts->texts() << reported << failed;
    _exit(writeAll(out, bytes) ? 0 : 1);
}

Workstation resultOf(const Child &child)
{
    Workstation w;
    const QByteArray bytes = readToEnd(child.from);
    QDataStream stream(bytes);
    stream >> w.outcome >> w.told >> w.reported >> w.failed;
    if (stream.status() != QDataStream::Ok) {
        w.failed = true;
        w.outcome = QStringLiteral("(the workstation sent nothing)");
    }
    return w;
}

} // namespace

QList<Workstation> atOneMoment(int workstations, const std::function<QString(int)> &work)
{
    void *shared =
        mmap(nullptr, sizeof(Moment), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED || workstations > Moment::kMost) {
        ADD_FAILURE() << "no moment for " << workstations << " workstations";
        return {};
    }
    g_moment = new (shared) Moment;
    g_moment->workstations = workstations;
    gcnMain.close();
    gcnIndicator.close();
    endPoolThreads();
    QList<Child> children;
    for (int n = 0; n < workstations; ++n) {
        int toChild[2], toParent[2];
        if (pipe(toChild) != 0 || pipe(toParent) != 0)
            break;
        g_moment->working[n].store(true);
        const pid_t pid = fork();
        if (pid == 0) {
            for (const Child &earlier : std::as_const(children)) {
                ::close(earlier.go);
                ::close(earlier.from);
            }
            ::close(toChild[1]);
            ::close(toParent[0]);
            runWorkstation(n, work, toChild[0], toParent[1]);
        }
        ::close(toChild[0]);
        ::close(toParent[1]);
        children.append({pid, toChild[1], toParent[0]});
    }
    bool allReady = children.size() == workstations;
    for (const Child &child : std::as_const(children)) {
        char ready = 0;
        allReady = ::read(child.from, &ready, 1) == 1 && ready == 'r' && allReady;
    }
    EXPECT_TRUE(allReady) << "every workstation connects";
    for (const Child &child : std::as_const(children))
        (void)writeAll(child.go, QByteArrayLiteral("g"));
    QList<Workstation> outcomes;
    for (const Child &child : std::as_const(children)) {
        ::close(child.go);
        outcomes.append(resultOf(child));
        ::close(child.from);
        waitpid(child.pid, nullptr, 0);
    }
    g_moment->~Moment();
    munmap(shared, sizeof(Moment));
    g_moment = nullptr;
    const Status reopened = openConnections();
    EXPECT_TRUE(reopened.ok()) << reopened.error().description.toStdString();
    return outcomes;
}

QList<Workstation> whileTheClerkWorks(const std::function<QString()> &elsewhere,
                                      const std::function<void()> &ready,
                                      const std::function<QString()> &then)
{
    QTemporaryDir marks;
    const QString readyMark = marks.filePath("ready");
    const QString done = marks.filePath("done");
    return atOneMoment(2, [&](int n) {
        if (n == 1) {
            waitFor(readyMark);
            const QString outcome = elsewhere();
            touch(done);
            return outcome;
        }
        ready();
        touch(readyMark);
        waitFor(done);
        return then();
    });
}

void expectNothingToldOrReported(const QList<Workstation> &outcomes)
{
    for (const Workstation &w : outcomes) {
        EXPECT_FALSE(w.failed);
        EXPECT_TRUE(w.told.isEmpty()) << w.told.join('\n').toStdString();
        EXPECT_TRUE(w.reported.isEmpty()) << w.reported.join('\n').toStdString();
    }
}

void touch(const QString &file)
{
    QFile mark(file);
    (void)mark.open(QIODevice::WriteOnly);
}

void waitFor(const QString &file)
{
    waitUntil([&] { return QFile::exists(file); }, file);
}

void waitUntilAnotherWaits()
{
    waitUntil(anotherWaits, QStringLiteral("another workstation to wait for a lock"));
}

void waitForWordOrWaiter(const QString &file)
{
    waitUntil([&] { return QFile::exists(file) || anotherWaits(); },
              file + QStringLiteral(" or another workstation to wait for a lock"));
}

void waitForAnotherSession(const QString &condition)
{
    waitUntil([&] { return anotherSession(condition); }, condition);
}
