#include "core/options.h"
#include "core/startup.h"
#include "core/userrights.h"
#include "shell/frmmainscreen.h"
#include "shell/frmoverduework.h"
#include "support/testdataroot.h"

#include <QAction>
#include <QDir>
#include <QMenu>

using MainScreenTest = DatabaseTest;

TEST_F(MainScreenTest, MenuStateFollowsTheLoggedInUser)
{
    struct Case { const char *user; bool passwords; bool management; };
    const Case cases[] = {{"", false, false}, {"CLERK", true, false}, {"ADMIN", true, true}};
    for (const Case &c : cases) {
        gstrUserName = QLatin1String(c.user);
        frmMainScreen window;
        EXPECT_EQ(window.munPasswords()->menuAction()->isVisible(), c.passwords) << c.user;
        EXPECT_EQ(window.mnuusrmanagement()->isVisible(), c.management) << c.user;
    }
}

TEST_F(MainScreenTest, CaptionAndUpdateDatabaseCommand)
{
    for (bool failed : {false, true}) {
        gblnDBUpdateFailed = failed;
        frmMainScreen window;
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Harvenlode ") + kInstalledVersion);
        EXPECT_EQ(window.mnuUpdateDatabase()->isEnabled(), failed);
        if (failed) {
            window.mnuUpdateDatabase()->trigger();
            EXPECT_FALSE(window.mnuUpdateDatabase()->isEnabled()) << "the command is offered once";
            EXPECT_TRUE(prompts().messages().isEmpty()) << "the update succeeds on a current database";
        }
    }
}

TEST_F(MainScreenTest, ClosingStoresTheSizeForThisMachine)
{
    {
        frmMainScreen window;
        window.resize(800, 600);
        window.show();
        window.close();
    }
    EXPECT_GT(GetOption("frmMainScreenWIDTH", true).toInt(), 0);
    frmMainScreen again;
    EXPECT_EQ(again.size(), QSize(800, 600));
    EXPECT_GT(again.sideBarWidthTwips(), 0);
    EXPECT_GE(again.dashboard()->logoBarHeightTwips(), 0);

    const QString shots = qEnvironmentVariable("HARVENLODE_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        again.show();
        QDir().mkpath(shots);
        again.grab().save(shots + "/main-window.png");
    }
}
