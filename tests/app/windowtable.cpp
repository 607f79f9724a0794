#include "app/windowtable.h"

#include "admin/frmbackup.h"
#include "admin/frmchangepassword.h"
#include "admin/frmlogin.h"
#include "admin/frmrestore.h"
#include "admin/frmusermanagement.h"
#include "admin/frmuserroles.h"
#include "errorreport/frmmessages.h"
#include "errorreport/frmsenddbupdate.h"
#include "errorreport/frmsendemail.h"
#include "kit/frmcalender.h"
#include "masterdata/frmcostcenter.h"
#include "masterdata/frmcrew.h"
#include "masterdata/frmemployee.h"
#include "services/frmcountreading.h"
#include "shell/frmabout.h"
#include "shell/frmmainscreen.h"

#include <QPushButton>

namespace {

template<typename Window, typename... Args>
ProgramWindow window(const char *name, Args... args)
{
    return {QLatin1String(name), [args...] { return std::unique_ptr<QWidget>(new Window(args...)); }};
}

// A record screen loaded as its entry procedure loads it.
template<typename Screen>
ProgramWindow recordScreen(const char *name, const char *mode)
{
    return {QLatin1String(name), [mode] {
                auto screen = std::make_unique<Screen>();
                screen->Load(QLatin1String(mode), QVariant());
                return std::unique_ptr<QWidget>(std::move(screen));
            }};
}

ProgramWindow errorReport()
{
    const ErrorReport report{QStringLiteral("frmEquipment"), QStringLiteral("cmdUpdate_Click"), 3021,
                             QStringLiteral("Either BOF or EOF is True, or the current record has "
                                            "been deleted. Requested operation requires a current "
                                            "record."),
                             120};
    return {QStringLiteral("frmSendEmail"), [report] { return std::unique_ptr<QWidget>(new frmSendEmail(report)); }};
}

ProgramWindow countReading()
{
    return {QStringLiteral("frmCountReading"), [] {
                auto dialog = std::make_unique<frmCountReading>();
                dialog->prepareForService(1, 1, QStringLiteral("Oil and filter change"), QStringLiteral("Hours"));
                return std::unique_ptr<QWidget>(std::move(dialog));
            }};
}

} // namespace

QList<ProgramWindow> programWindows()
{
    return {
        window<frmMainScreen>("frmMainScreen"),
        window<frmAbout>("frmAbout"),
        window<frmLogin>("frmLogin"),
        window<frmChangePassword>("frmChangePassword"),
        window<frmUserManageMent>("frmUserManageMent"),
        window<frmUserRoles>("frmUserRoles", QStringLiteral("ADMIN")),
        window<frmbackup>("frmbackup"),
        window<frmRestore>("frmRestore"),
        errorReport(),
        window<frmSendDBUpdate>("frmSendDBUpdate"),
        window<frmMessages>("frmMessages"),
        window<frmCalender>("frmCalender"),
        recordScreen<frmCostCenter>("frmCostCenter", "B"),
        recordScreen<frmCostCenter>("frmCostCenter-adding", "A"),
        recordScreen<frmCrew>("frmCrew", "B"),
        recordScreen<frmEmployee>("frmEmployee", "B"),
        countReading(),
    };
}
