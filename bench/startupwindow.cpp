/*
 * Drives the program's start-up through Main() with hooks that skip the update check and log-in
 * and that make and show the main window. The window lives in one function-local holder that
 * start, window and end share, so only one is open at a time. The two measuring functions first
 * start and end once untimed, then loop under the benchmark state, pausing its timer around the
 * work that is not measured. installRelease and setWriteTime ready the files a start reads.
 */
#include "startupwindow.h"

#include "admin/setup.h"
#include "core/dbfiles.h"
#include "shell/frmmainscreen.h"
#include "startup/startup.h"
#include "startup/startupcopy.h"

#include <QApplication>
#include <QFile>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>

namespace StartupWindow {
namespace {

std::unique_ptr<frmMainScreen> &mainWindow()
{
    // Lives until the program exits; end() empties it, and start() fills it only through the
    // showMainWindow hook.
    static std::unique_ptr<frmMainScreen> window;
    return window;
}

} // namespace

bool start(MainCommandTable commands)
{
    StartupHooks hooks;
    hooks.checkForUpdate = [] {
        return false;
    };
    hooks.acquireSingleInstance = acquireSingleInstanceLock;
    hooks.showLoginForm = [] {
        return true;
    };
    // The hook holds `commands` by reference, so it must run inside Main(hooks) before start
    // returns; the table is moved into the window.
    hooks.showMainWindow = [&commands] {
        mainWindow() = std::make_unique<frmMainScreen>(std::move(commands));
        mainWindow()->show();
    };
    // False both when Main ends with another outcome and when it reports Running without having
    // shown the window.
    if (Main(hooks) != StartupOutcome::Running || !mainWindow())
        return false;
    QApplication::processEvents();
    return true;
}

frmMainScreen *window()
{
    return mainWindow().get();
}

void end()
{
    mainWindow().reset();
    closeDatabase();
}

void measureStarts(benchmark::State &state, const std::function<void()> &change, bool untilCopied)
{
    // After SkipWithError, the state's loop below runs no iterations.
    if (!start())
        state.SkipWithError("start-up ended before the main window");
    // This untimed start and its finished copy leave the start-up copies and their mark as an
    // earlier start would.
    StartupCopy::finish();
    end();
    for (auto _ : state) {
        if (change) {
            state.PauseTiming();
            change();
            state.ResumeTiming();
        }
        if (!start())
            state.SkipWithError("start-up ended before the main window");
        if (untilCopied)
            StartupCopy::finish();
        // Only the start, and with `untilCopied` the copy's end, is timed; ending the program is
        // not.
        state.PauseTiming();
        end();
        state.ResumeTiming();
    }
}

void measureClosesWhileCopying(benchmark::State &state, const std::function<void()> &change)
{
    if (!start())
        state.SkipWithError("start-up ended before the main window");
    StartupCopy::finish();
    end();
    for (auto _ : state) {
        // No StartupCopy::finish here: the copy is still running when the timed end() breaks it
        // off.
        state.PauseTiming();
        change();
        if (!start())
            state.SkipWithError("start-up ended before the main window");
        state.ResumeTiming();
        end();
    }
}

void installRelease()
{
    QString failed = setUpInstallation(QStringLiteral(HARVENLODE_VERSION));
    if (failed.isEmpty())
        failed = installChangeScript();
    if (!failed.isEmpty())
        qFatal("set-up: %s", qPrintable(failed));
    // A fresh install has neither start-up copy nor the main copy's mark, so the next start must
    // make them.
    for (const DbFile file : {DbFile::Main, DbFile::Indicator})
        QFile::remove(DbFiles::startupCopyPath(file));
    QFile::remove(DbFiles::startupCopyPath(DbFile::Main) + QStringLiteral(".mark"));
}

void setWriteTime(const QString &path, std::time_t when)
{
    // UTIME_OMIT leaves the access time as it is; the write time becomes `when` with zero
    // nanoseconds. The call's result is not checked.
    const timespec times[2] = {{0, UTIME_OMIT}, {when, 0}};
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
}

} // namespace StartupWindow
