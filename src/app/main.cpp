#include "core/errorhandler.h"
#include "core/prompter.h"
#include "core/startup.h"
#include "core/ui/frmsendemail.h"
#include "core/updatecheck.h"
#include "shell/frmmainscreen.h"
#include "shell/messageboxprompter.h"

#include <QApplication>
#include <memory>

namespace {

// Log-in arrives with the user screens; until then a database that asks for it cannot be
// opened, rather than opened without it.
bool ShowLoginForm()
{
    prompter().inform(QStringLiteral("This database requires users to log in, which this version "
                                     "of Harvenlode cannot do yet."),
                      Prompter::Icon::Critical);
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Corvantis"));
    QApplication::setApplicationName(QStringLiteral("Harvenlode"));
    QApplication::setApplicationVersion(QStringLiteral(HARVENLODE_VERSION));
    installPrompter(std::make_unique<MessageBoxPrompter>());
    setErrorReportWindow([](const ErrorReport &report) { frmSendEmail::ShowErrorReportDetails(report); });

    std::unique_ptr<frmMainScreen> mainWindow;
    StartupHooks hooks;
    hooks.checkForUpdate = [] { return CheckForUpdate(); };
    hooks.acquireSingleInstance = acquireSingleInstanceLock;
    hooks.showLoginForm = ShowLoginForm;
    hooks.showMainWindow = [&] {
        mainWindow = std::make_unique<frmMainScreen>();
        mainWindow->show();
    };
    if (Main(hooks) == StartupOutcome::Ended)
        return 1;
    return app.exec();
}
