#include "startup/startupcopy.h"

#include "admin/maintenance.h"
#include "admin/serverbackup.h"
#include "core/afterwrite.h"
#include "core/database.h"
#include "core/dbfiles.h"
#include "core/paths.h"
#include "core/prompter.h"
#include "core/worktick.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QSaveFile>
#include <atomic>
#include <ctime>
#include <sys/stat.h>
#include <thread>

namespace StartupCopy {
namespace {

// The file system's clock moves in steps: a write within the step after a stamp was read may
// leave the same stamp, so a file written in the last two seconds gives no mark. The file
// system's time is compared with the real time, never the program's clock.
bool writtenJustNow(const QString &path)
{
    struct stat st
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 &&
           st.st_mtim.tv_sec >= std::time(nullptr) - 2;
}

// The database as it is now: the stamps of both files and their WALs (SQLite), or the server's
// change mark. Nothing when no mark can be trusted (a file written just now, a server mark that
// cannot be read): then the copy is made.
std::optional<QString> databaseMark(Engine engine)
{
    if (engine == Engine::PostgreSQL) {
        const QString mark = ServerBackup::changeMark();
        return mark.isEmpty() ? std::nullopt : std::optional(mark);
    }
    QStringList stamps;
    for (const QString &db : {DataRoot::mainDbPath(), DataRoot::indicatorDbPath()}) {
        const QString wal = db + QStringLiteral("-wal");
        // An empty WAL holds nothing of the database; SQLite makes one anew as a file is opened.
        for (const QString &path :
             QFileInfo(wal).size() > 0 ? QStringList{db, wal} : QStringList{db}) {
            if (writtenJustNow(path))
                return std::nullopt;
            stamps << DbFiles::fileStamp(path);
        }
    }
    return stamps.join(QLatin1Char(' '));
}

// Beside the copies lies a mark of the database as it was when they were made, with the stamps
// of the two copies themselves; a start that finds the same mark and the same copies keeps them.
QString markPath(const Plan &plan)
{
    return plan.mainCopy + QStringLiteral(".mark");
}

QByteArray markText(const Plan &plan)
{
    return (*plan.mark + QLatin1Char('\n') + DbFiles::fileStamp(plan.mainCopy) + QLatin1Char(' ') +
            DbFiles::fileStamp(plan.indicatorCopy) + QLatin1Char('\n'))
        .toUtf8();
}

bool copiesAreCurrent(const Plan &plan)
{
    QFile file(markPath(plan));
    return plan.mark && file.open(QIODevice::ReadOnly) && file.readAll() == markText(plan);
}

// Written once both copies are in place; a crash before leaves no mark, and the next start
// copies again.
void keepMark(const Plan &plan)
{
    if (!plan.mark)
        return;
    QSaveFile file(markPath(plan));
    if (file.open(QIODevice::WriteOnly) && file.write(markText(plan)) >= 0)
        file.commit();
}

enum class Outcome { Made, Busy, Failed, Damaged, Stopped };

struct Result
{
    Outcome outcome = Outcome::Made;
    QString told; // a failure: what the user is told; damaged: the live file
};

// A failure of a copy that was asked to stop is the stop.
Result failed(const DbFiles::Failure &failure, const QString &told)
{
    if (WorkTick::stopRequested())
        return {Outcome::Stopped, {}};
    // Busy on another workstation: the earlier copy stays and the program goes on.
    if (failure.busy)
        return {Outcome::Busy, {}};
    return {Outcome::Failed,
            QStringLiteral("Main Functions (BackupDB) %1 %2\n")
                    .arg(failure.number)
                    .arg(failure.description) +
                told};
}

// A server database: its rows, in one snapshot, into files of the same form.
Result copyServerDatabase(const Plan &plan)
{
    const auto failure =
        Maintenance::writeServerStartupCopy(plan.server, plan.mainCopy, plan.indicatorCopy);
    if (!failure)
        return {};
    return failed(*failure,
                  QStringLiteral("Copying the server database to \"%1\"")
                      .arg(QDir::toNativeSeparators(plan.mainCopy)));
}

Result copyDatabaseFiles(const Plan &plan)
{
    const struct
    {
        QString source;
        QString copy;
        DbFile kind;
    } files[] = {{DataRoot::mainDbPath(), plan.mainCopy, DbFile::Main},
                 {DataRoot::indicatorDbPath(), plan.indicatorCopy, DbFile::Indicator}};
    Result result;
    for (const auto &f : files) {
        if (WorkTick::stopRequested())
            return {Outcome::Stopped, {}};
        // Only a sound file of ours is copied, and the copy replaces the earlier one only once
        // it is complete and checked.
        if (auto failure = DbFiles::copyDatabase(f.source, f.copy, f.kind)) {
            // Its check found the live file damaged: the office is told that, and the way out.
            if (DbFiles::foundDamaged(f.source))
                return {Outcome::Damaged, f.source};
            const Result r = failed(
                *failure,
                QStringLiteral("Copying \"%1\" to \"%2\"")
                    .arg(QDir::toNativeSeparators(f.source), QDir::toNativeSeparators(f.copy)));
            if (r.outcome != Outcome::Busy)
                return r;
            result = r;
        }
    }
    return result;
}

// The copy itself, on whichever thread runs it; nothing here talks to the user. The mark is
// kept only after a complete good copy of both.
Result copy(const Plan &plan)
{
    QFile::remove(markPath(plan));
    const Result result =
        plan.engine == Engine::PostgreSQL ? copyServerDatabase(plan) : copyDatabaseFiles(plan);
    if (result.outcome == Outcome::Made)
        keepMark(plan);
    return result;
}

// Tells a failure as a start always told it, a damaged live file as every check tells it (by
// the start that ends on it, or while the program stays open); false for either.
bool tell(const Result &result, DbFiles::DamageTold when)
{
    if (result.outcome == Outcome::Damaged) {
        prompter().inform(DbFiles::damagedMessage(result.told, when), Prompter::Icon::Critical);
        return false;
    }
    if (result.outcome != Outcome::Failed)
        return true;
    prompter().ask(result.told, Prompter::Icon::None, Prompter::Buttons::Ok, {});
    return false;
}

// The copy on a thread of its own. Its outcome comes back to the screens' thread through the
// event loop, or at once when finish() or stop() wait for it.
class Background
{
public:
    ~Background()
    {
        // Every way out of the program stops the copy first (closeDatabase); a process that ends
        // otherwise (a test program) still never ends with the thread running.
        m_stop = true;
        if (m_worker.joinable())
            m_worker.join();
    }

    void start(const Plan &plan, std::function<void(const QString &)> showStatus)
    {
        finish();
        m_stop = false;
        m_showStatus = std::move(showStatus);
        const int run = ++m_run;
        if (m_showStatus)
            m_showStatus(
                QStringLiteral("Copying the database into \"%1\"...")
                    .arg(QDir::toNativeSeparators(QFileInfo(plan.mainCopy).absolutePath())));
        m_worker = std::thread([this, plan, run] {
            {
                const WorkTick::Scope stoppable(m_stop);
                m_result = copy(plan);
            }
            QMetaObject::invokeMethod(
                &m_context,
                [this, run] {
                    if (run == m_run)
                        finish();
                },
                Qt::QueuedConnection);
        });
    }

    void finish()
    {
        if (!m_worker.joinable())
            return;
        m_worker.join();
        if (m_showStatus)
            m_showStatus(QString());
        if (m_result.outcome != Outcome::Failed && m_result.outcome != Outcome::Damaged)
            return;
        // A failure opens its messages only once the screens' other work is over: a busy
        // window's ticks and a write's wait for the user let this through in their midst.
        WorkTick::afterWork([result = m_result] {
            showAfterWrite([result] {
                tell(result, DbFiles::DamageTold::WhileOpen);
                if (result.outcome == Outcome::Failed)
                    prompter().inform(failedMessage());
            });
        });
    }

    void stop()
    {
        m_stop = true;
        finish();
    }

private:
    QObject m_context; // on the screens' thread
    std::thread m_worker;
    std::atomic_bool m_stop = false;
    int m_run = 0;
    Result m_result;
    std::function<void(const QString &)> m_showStatus;
};

Background &background()
{
    static Background runner;
    return runner;
}

} // namespace

Plan plan(Engine engine)
{
    finish();
    Plan p;
    p.engine = engine;
    if (engine == Engine::PostgreSQL)
        p.server = gcnMain.server();
    p.mainCopy = DbFiles::startupCopyPath(DbFile::Main);
    p.indicatorCopy = DbFiles::startupCopyPath(DbFile::Indicator);
    // Taken before the copy: a change made while it runs gives the next start another mark.
    p.mark = databaseMark(engine);
    p.needed = !copiesAreCurrent(p);
    return p;
}

bool makeNow(const Plan &plan)
{
    finish();
    // The start ends on a damaged file this copy finds.
    return !plan.needed || tell(copy(plan), DbFiles::DamageTold::AtStart);
}

void startInBackground(const Plan &plan, std::function<void(const QString &)> showStatus)
{
    if (!plan.needed)
        return;
    // Compaction and restore replace what the copy reads: they stop it first.
    Maintenance::setBackgroundReadStop(&stop);
    background().start(plan, std::move(showStatus));
}

void finish()
{
    background().finish();
}

void stop()
{
    background().stop();
}

QString failedMessage()
{
    return QStringLiteral("Problem in taking backup of Database.");
}

QString updateWaitsMessage(const Plan &plan)
{
    return QStringLiteral(
               "The database was not updated to this release: before an update Harvenlode keeps "
               "a copy of the database in \"%1\", the way back should the update go wrong, and "
               "that copy could not be made (the message before says why). Harvenlode works on "
               "with the database as it is.\n\nOnce what that message names is put right (room "
               "in that folder, or a folder that can be written, say), start Harvenlode again; or "
               "choose File > Update Database to update the database without the copy.")
        .arg(QDir::toNativeSeparators(QFileInfo(plan.mainCopy).absolutePath()));
}

} // namespace StartupCopy
