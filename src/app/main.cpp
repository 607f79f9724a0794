/*
 * Starts the desktop program. It sets the application's names and installs the message-box
 * prompter, today's date, the error-report window and every seam between screens. It then runs the
 * start-up sequence through hooks that build the main window only when asked. After the event loop
 * ends, the window is destroyed before the database is closed.
 */
#include "admin/frmlogin.h"
#include "admin/maintenance.h"
#include "admin/updatecheck.h"
#include "app/programwiring.h"
#include "core/allocator.h"
#include "core/errorhandler.h"
#include "core/prompter.h"
#include "errorreport/frmsendemail.h"
#include "kit/dateentry.h"
#include "shell/frmmainscreen.h"
#include "shell/messageboxprompter.h"
#include "startup/startup.h"

#include <QApplication>
#include <memory>

int main(int argc, char **argv)
{
    Allocator::applyPolicy();
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Corvantis"));
    QApplication::setApplicationName(QStringLiteral("Harvenlode"));
    QApplication::setApplicationVersion(QStringLiteral(HARVENLODE_VERSION));
    installPrompter(std::make_unique<MessageBoxPrompter>());
    takeTodayFromClock();
    setErrorReportWindow(
        [](const ErrorReport &report) { frmSendEmail::ShowErrorReportDetails(report); });
    installProgramScreens();
    Maintenance::checkWaysBackAsRestoreDoes();

    // Declared before the hooks, which capture it by reference; showStatus does nothing until
    // showMainWindow has built the window.
    std::unique_ptr<frmMainScreen> mainWindow;
    StartupHooks hooks;
    hooks.checkForUpdate = [] {
        return CheckForUpdate();
    };
    hooks.acquireSingleInstance = acquireSingleInstanceLock;
    hooks.showLoginForm = frmLogin::ShowLoginForm;
    hooks.showMainWindow = [&] {
        mainWindow = std::make_unique<frmMainScreen>(programCommands());
        QObject::connect(mainWindow.get(), &frmMainScreen::programEndRequested, &app, [] {
            QCoreApplication::exit(0);
        });
        mainWindow->show();
    };
    hooks.showStatus = [&](const QString &note) {
        if (mainWindow)
            mainWindow->showStatus(note);
    };
    // When start-up ends early, the program returns 1 without entering the event loop.
    if (Main(hooks) == StartupOutcome::Ended)
        return 1;
    const int code = app.exec();
    mainWindow.reset();
    closeDatabase();
    return code;
}
