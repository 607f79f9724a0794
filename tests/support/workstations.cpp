#include "support/workstations.h"

#include "core/database.h"
#include "core/errorhandler.h"
#include "support/scriptedprompter.h"

#include <QDataStream>
#include <QElapsedTimer>
#include <QFile>
#include <QIODevice>
#include <QThread>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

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
    QStringList reported;
    setErrorReportWindow([&reported](const ErrorReport &r) { reported << r.description; });
    auto own = std::make_unique<ScriptedPrompter>();
    own->failMessagesWhileWriting();
    ScriptedPrompter *prompts = own.get();
    (void)installPrompter(std::move(own)).release(); // the test's prompter is not this one's
    const bool failedBefore = ::testing::Test::HasFailure();
    const bool connected = openConnections().ok();
    const char ready = connected ? 'r' : 'x';
    char word = 0;
    if (::write(out, &ready, 1) != 1 || !connected || ::read(go, &word, 1) != 1)
        _exit(1);
    const QString outcome = work(n);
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
    gcnMain.close();
    gcnIndicator.close();
    QList<Child> children;
    for (int n = 0; n < workstations; ++n) {
        int toChild[2], toParent[2];
        if (pipe(toChild) != 0 || pipe(toParent) != 0)
            break;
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
    const Status reopened = openConnections();
    EXPECT_TRUE(reopened.ok()) << reopened.error().description.toStdString();
    return outcomes;
}

void expectNothingToldOrReported(const QList<Workstation> &outcomes)
{
    for (const Workstation &w : outcomes) {
        EXPECT_FALSE(w.failed);
        EXPECT_TRUE(w.told.isEmpty()) << w.told.join('\n').toStdString();
        EXPECT_TRUE(w.reported.isEmpty()) << w.reported.join('\n').toStdString();
    }
}

void waitForAnotherSession(const QString &condition)
{
    // Other tests' databases on the same server have sessions of their own.
    const QString sql = QStringLiteral("SELECT count(*) FROM pg_stat_activity "
                                       "WHERE datname = current_database() AND (") +
                        condition + QLatin1Char(')');
    QElapsedTimer waited;
    waited.start();
    while (Sql::selectValue(gcnIndicator.db(), sql).valueOr(0).toInt() == 0 &&
           waited.elapsed() < 5000)
        QThread::msleep(5);
}

void touch(const QString &file)
{
    QFile mark(file);
    (void)mark.open(QIODevice::WriteOnly);
}

void waitFor(const QString &file, int patienceMs)
{
    QElapsedTimer waited;
    waited.start();
    while (!QFile::exists(file) && waited.elapsed() < patienceMs)
        QThread::msleep(5);
}
