#include "admin/maintenance.h"
#include "core/passwords.h"
#include "support/testinstallation.h"

#include <QApplication>
#include <gtest/gtest.h>
#include <sodium.h>

// Every test binary runs with a QApplication on the offscreen platform, so logic and screens
// can be tested alike without a display.
int main(int argc, char **argv)
{
    // A test may choose the offscreen platform's options (its screen) before main runs.
    if (!qgetenv("QT_QPA_PLATFORM").startsWith("offscreen"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Passwords are hashed at the lowest cost the library allows: the tests make hundreds of
    // hashes, and what they check does not depend on the cost (tst_admin_login checks the
    // program's own cost).
    Passwords::setCost({crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN});
    QApplication app(argc, argv);
    // A damaged file's message names the copies the program would name.
    Maintenance::checkWaysBackAsRestoreDoes();
    ::testing::InitGoogleTest(&argc, argv);
    const int failed = RUN_ALL_TESTS();
    TestInstallation::removeOwn();
    return failed;
}
