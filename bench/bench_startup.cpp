// Start-up to the main window on the fleet: Main() as the program runs it, to the main window
// shown with its dashboard. A start after no change keeps the start-up copies; a start after a
// change, and the first start of a release, copy and check the whole database once the main
// window shows, in the background (measured up to its end too); a start after the program ended
// without closing checks both whole files first. Then the main window's Reports >
// Service Reports > Service History $ as a user runs it, to the report's first page on the screen,
// against the report's statement bare.

#include "benchmain.h"
#include "startupwindow.h"

#include "app/programwiring.h"
#include "core/clock.h"
#include "core/database.h"
#include "core/paths.h"
#include "reportfilters/frmfilterdialogs.h"
#include "reports/frmreportpreview.h"
#include "reports/reportprocedure.h"
#include "reports/reportviewer.h"
#include "shell/frmmainscreen.h"
#include "startup/filemarks.h"
#include "startup/startupcopy.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <ctime>
#include <optional>
#include <time.h>

namespace {

// The files of a fleet just copied look like a later day's, so the start-up copy keeps the mark
// of the database it copied (a file written in the last seconds gives none).
void liveFilesWrittenAnHourAgo()
{
    for (const QString &path : {DataRoot::mainDbPath(), DataRoot::indicatorDbPath()})
        StartupWindow::setWriteTime(path, std::time(nullptr) - 3600);
}

// A change as the office makes it: a session of the program in which a write moves the main
// file's time of last write (one second more each time, so it never matches an earlier copy's
// mark), ended by a clean close.
void changeInASession()
{
    static std::time_t when = std::time(nullptr) - 7200;
    if (!StartupWindow::start())
        qFatal("start-up ended before the main window");
    StartupWindow::setWriteTime(DataRoot::mainDbPath(), ++when);
    StartupWindow::end();
}

// The program ended otherwise than by closing it (a crash, a kill): no mark of a clean close.
void endedUncleanly()
{
    QFile::remove(FileMarks::cleanClosePath());
}

void startToMainWindow(benchmark::State &state,
                       const std::function<void()> &change,
                       bool untilCopied = false)
{
    gcnMain.close();
    gcnIndicator.close();
    liveFilesWrittenAnHourAgo();
    StartupWindow::measureStarts(state, change, untilCopied);
}

void BM_StartToMainWindow_Unchanged(benchmark::State &state)
{
    startToMainWindow(state, {});
}
BENCHMARK(BM_StartToMainWindow_Unchanged)->Unit(benchmark::kMillisecond);

void BM_StartToMainWindow_Changed(benchmark::State &state)
{
    startToMainWindow(state, changeInASession);
}
BENCHMARK(BM_StartToMainWindow_Changed)->Unit(benchmark::kMillisecond);

// The start after a session that ended without closing the program, which checks every page of
// both files before the main window.
void BM_StartToMainWindow_AfterUncleanEnd(benchmark::State &state)
{
    startToMainWindow(state, endedUncleanly);
}
BENCHMARK(BM_StartToMainWindow_AfterUncleanEnd)->Unit(benchmark::kMillisecond);

// The same start, timed on until the copy it makes in the background has ended.
void BM_StartToMainWindow_ChangedUntilCopied(benchmark::State &state)
{
    startToMainWindow(state, changeInASession, true);
}
BENCHMARK(BM_StartToMainWindow_ChangedUntilCopied)->Unit(benchmark::kMillisecond);

// The first start of a release after its set-up: no start-up copy of this version there, no
// schema step waiting, the change script set-up places (whose rows change nothing here).
void BM_StartToMainWindow_FirstOfRelease(benchmark::State &state)
{
    startToMainWindow(state, StartupWindow::installRelease);
}
BENCHMARK(BM_StartToMainWindow_FirstOfRelease)->Unit(benchmark::kMillisecond);

// The same start, timed on until the copy has ended.
void BM_StartToMainWindow_FirstOfReleaseUntilCopied(benchmark::State &state)
{
    startToMainWindow(state, StartupWindow::installRelease, true);
}
BENCHMARK(BM_StartToMainWindow_FirstOfReleaseUntilCopied)->Unit(benchmark::kMillisecond);

// Closing the program right after such a start, while its copy runs (and is broken off).
void BM_CloseWhileCopying(benchmark::State &state)
{
    gcnMain.close();
    gcnIndicator.close();
    liveFilesWrittenAnHourAgo();
    StartupWindow::measureClosesWhileCopying(state, changeInASession);
}
BENCHMARK(BM_CloseWhileCopying)->Unit(benchmark::kMillisecond);

// --- Reports > Service Reports > Service History $ ---------------------------------------------

// One run of the menu command, as the user meets it: the times from the command, and what the
// dialog asked for.
struct MenuRun
{
    Stopwatch clock;
    double viewMs = -1;      // "View List" pressed
    double firstPageMs = -1; // the first page painted in the preview
    double firstPageCpuMs = 0;
    double residentDialog = 0; // the filter dialog filled in
    double residentOpen = 0;
    int pagesKnown = 0;
    std::optional<ServiceHistoryValues> values;
};

// Clicks at the start of a date field's text and types the keys, as the user does.
void typeDate(QWidget *dialog, const char *name, const QString &keys)
{
    auto *date = dialog->findChild<QWidget *>(QLatin1String(name));
    QWidget *box = date ? date->focusProxy() : nullptr;
    if (!box)
        return;
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(3, box->height() / 2));
    QTest::keyClicks(box, keys);
}

// The report window's first page painted: the time and the memory then, and Esc pressed in the
// window once the paint has reached the screen.
class PreviewWatch : public QObject
{
public:
    explicit PreviewWatch(MenuRun &run)
        : m_run(run)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *window = qobject_cast<frmReportPreview *>(watched);
        if (window && event->type() == QEvent::Show)
            connect(
                window->viewer()->preview(),
                &ReportPageView::pagePainted,
                this,
                [this, window] { firstPage(window); },
                Qt::SingleShotConnection);
        return false;
    }

private:
    void firstPage(frmReportPreview *window)
    {
        m_run.firstPageMs = m_run.clock.wallMs();
        m_run.firstPageCpuMs = m_run.clock.cpuMs();
        m_run.residentOpen = residentMegabytes();
        m_run.pagesKnown = window->viewer()->document()->knownPages();
        QTimer::singleShot(0, window, [window] {
            QWidget *focus = window->focusWidget();
            QTest::keyClick(focus ? focus : window, Qt::Key_Escape);
        });
    }

    MenuRun &m_run;
};

// The filter dialog as the user fills it: every posted line (from before the first to the
// fleet's day), no unit, then Enter for "View List".
void viewEveryPostedLine(MenuRun &run)
{
    auto *dialog = qobject_cast<frmServiceHistory *>(QApplication::activeModalWidget());
    if (!dialog)
        return;
    QApplication::setActiveWindow(dialog);
    (void)QTest::qWaitForWindowActive(dialog);
    typeDate(dialog, "datComDateFrom", QStringLiteral("01/01/2020"));
    typeDate(dialog, "datComDateTo", QStringLiteral("12/01/2026"));
    run.values = dialog->values();
    run.residentDialog = residentMegabytes();
    run.viewMs = run.clock.wallMs();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // No report shown: the dialog is still open and would keep the run waiting.
    if (run.firstPageMs < 0)
        dialog->reject();
}

// The main window's commands as the program gives them, over the program's own wiring: the
// report commands open the navigator's entries, the service history's through its filter dialog;
// reports show in the preview window.
MainCommandTable reportCommands()
{
    installProgramScreens();
    return programCommands();
}

// Reports > Service Reports > Service History $ from the started main window, the dialog filled
// for every posted line and accepted, to the first page painted in the preview; the preview then
// closed with Esc. The report's statement with the dialog's values, bare, in the same run; the
// resident memory before, with the dialog filled in, while the preview is open and after it
// closed.
void BM_ServiceHistoryFromMenu(benchmark::State &state)
{
    gcnMain.close();
    gcnIndicator.close();
    liveFilesWrittenAnHourAgo();
    if (!StartupWindow::start(reportCommands())) {
        state.SkipWithError("start-up ended before the main window");
        return;
    }
    // A start after the last repetition's changes copies the database on a thread of its own
    // once the window shows; the report is measured after that copy, not beside it.
    StartupCopy::finish();
    auto *command =
        StartupWindow::window()->findChild<QAction *>(QStringLiteral("mnuServiceHistory"));
    const double before = residentMegabytes();
    double after = 0, bareMs = 0, bareCpuMs = 0;
    int rows = 0;
    MenuRun run;
    std::unique_ptr<BareStatement> bare;
    QList<QByteArray> binds;
    for (auto _ : state) {
        run = {};
        PreviewWatch watch(run);
        qApp->installEventFilter(&watch);
        QTimer::singleShot(0, [&run] { viewEveryPostedLine(run); });
        run.clock.start();
        command->trigger();
        qApp->removeEventFilter(&watch);
        after = residentMegabytes();
        if (run.firstPageMs < 0 || !run.values) {
            state.SkipWithError("the menu command showed no report");
            break;
        }
        state.SetIterationTime(run.firstPageMs / 1e3);

        // The statement the dialog's values make, prepared once, every row stepped.
        if (!bare) {
            const ReportRequest request =
                captureReportRequest([&run] { viewServiceHistory(*run.values); });
            bare =
                std::make_unique<BareStatement>(request.statement.value().sql.toUtf8().constData());
            binds = bareBinds(request.statement.value().binds);
        }
        Stopwatch bareClock;
        bareClock.start();
        rows = bare->run(binds);
        bareMs = bareClock.wallMs();
        bareCpuMs = bareClock.cpuMs();
    }
    StartupWindow::end();
    state.counters["rows"] = rows;
    state.counters["bareQueryMs"] = bareMs;
    state.counters["bareQueryCpuMs"] = bareCpuMs;
    state.counters["firstPageCpuMs"] = run.firstPageCpuMs;
    state.counters["firstPageToBare"] = run.firstPageMs / bareMs;
    state.counters["firstPageToBareCpu"] = run.firstPageCpuMs / bareCpuMs;
    state.counters["viewToFirstPageMs"] = run.firstPageMs - run.viewMs;
    state.counters["pagesKnown"] = run.pagesKnown;
    state.counters["residentBeforeMB"] = before;
    state.counters["residentDialogMB"] = run.residentDialog;
    state.counters["residentOpenMB"] = run.residentOpen;
    state.counters["residentAfterMB"] = after;
}
BENCHMARK(BM_ServiceHistoryFromMenu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The dashboard as on the fleet's day.
    Clock::set([] { return QDateTime(QDate(2026, 12, 1), QTime(12, 0)); });
    return runBenchmarks(argc, argv, [](const FleetSize &) {
        // The report layouts in the data root, as set-up puts them there.
        if (const QString failed = installReportLayouts(); !failed.isEmpty())
            qFatal("%s", qPrintable(failed));
    });
}
