/*
 * Exercises the start-up update check: numeric version comparison, the choice of the update folder
 * from registry values, and CheckForUpdate, which reads Client/update.txt under the PATH value
 * and, when the listed version is newer than VERSION, hands the installer path to the injected
 * ProgramStarter. Before each case the fixture creates the program's registry key and an update
 * folder under the data root. publish writes the list and, optionally, an empty installer file.
 * Outcomes are read from the recorded program list and from the base fixture's prompt and error
 * logs, so only the RunAndWait case runs a real process.
 */
#include "admin/updatecheck.h"
#include "core/paths.h"
#include "core/registry.h"
#include "support/testdataroot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

class UpdateCheckTest : public DataRootTest
{
protected:
    void SetUp() override
    {
        DataRootTest::SetUp();
        // Creates the program key under HKEY_LOCAL_MACHINE so the values set below have a key to
        // go into; the assertion stops SetUp if it cannot be created.
        clsRegistry reg;
        reg.RootKey(clsRegistry::HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(reg.CreateKey(kProgramKey));
        // The trailing slash is part of the value stored in PATH, and paths below are built by
        // appending "Client/..." directly to it.
        updates = root() + "/share/";
        QDir().mkpath(updates + "Client");
        SetRegistryValue("VERSION", "1.6.0.9");
        SetRegistryValue("PATH", updates);
    }

    // An empty installer file is enough, because the recorder never runs it; withInstaller false
    // leaves the file out so the missing-installer path can be reached.
    void publish(const QByteArray &list, bool withInstaller = true)
    {
        QFile f(updates + "Client/update.txt");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(list);
        if (withInstaller) {
            QFile installer(updates + "Client/" + installerFileName());
            ASSERT_TRUE(installer.open(QIODevice::WriteOnly));
        }
    }

    // Stands in for starting a program: each program path is appended to started, the argument
    // string is ignored, and success is always reported.
    ProgramStarter recorder()
    {
        return [this](const QString &program, const QString &) {
            started << program;
            return true;
        };
    }

    QString updates;
    QStringList started;
};

// Parts are compared as numbers, so 10 beats 9 although it sorts lower as text. Missing parts
// count as zero, surrounding blanks are ignored, and an empty string equals "0".
TEST(Versions, CompareNumberByNumber)
{
    struct Case
    {
        const char *a, *b;
        int sign;
    };
    const Case cases[] = {{"1.6.0.10", "1.6.0.9", 1},
                          {"1.10", "1.9", 1},
                          {"1.6", "1.6.0.0", 0},
                          {" 1.6.0.9 ", "1.6.0.9", 0},
                          {"1.1.0", "1.1.1", -1},
                          {"", "0", 0}};
    for (const Case &c : cases) {
        const int r = compareVersions(c.a, c.b);
        // Only the sign is checked, folded by (r > 0) - (r < 0); for example r = 7 gives 1 - 0 =
        // 1, and r = -3 gives 0 - 1 = -1.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    }
}

TEST_F(UpdateCheckTest, TheUpdateFolderFollowsTheInstalledVersion)
{
    SetRegistryValue("SRCPATH", "/old/updates");
    SetRegistryValue("CLIENTVERSION", "1.1.0");
    struct Case
    {
        const char *version;
        const char *srcPath;
        QString folder;
        QString installed;
    };
    // Each row sets Version and SRCPATH, then compares the chosen folder and the reported
    // installed version. CLIENTVERSION stays 1.1.0 throughout, which is why several rows report
    // 1.1.0 although Version differs.
    const Case cases[] = {{"1.6.0.9", "/old/updates", updates + "Client", "1.6.0.9"},
                          {"1.1.0", "/old/updates", "/old/updates", "1.1.0"},
                          {"1.1.1", "", "", "1.1.0"},
                          {"1.0.5", "/old/updates", "/old/updates", "1.1.0"},
                          {"1.0.5", "", updates + "Client", "1.0.5"}};
    for (const Case &c : cases) {
        SetRegistryValue("Version", c.version);
        SetRegistryValue("SRCPATH", c.srcPath);
        const UpdateSource s = chooseUpdateSource();
        EXPECT_EQ(s.folder, c.folder) << c.version;
        // "Version" and "VERSION" name one value: names match without regard to case.
        EXPECT_EQ(s.installedVersion, c.installed) << c.version;
    }
}

TEST_F(UpdateCheckTest, ANewerReleaseStartsItsInstaller)
{
    publish(" 1.6.0.10 \nrelease notes\n");
    EXPECT_TRUE(CheckForUpdate(recorder()));
    // The installer path is recorded exactly once, and a single information prompt precedes it.
    EXPECT_EQ(started, QStringList{updates + "Client/" + installerFileName()});
    EXPECT_EQ(
        prompts().texts(),
        QStringList{
            "System found an update for Harvenlode. It will start automatically in a moment."});
}

TEST_F(UpdateCheckTest, TheSameOrAnOlderReleaseStartsNothing)
{
    // Equal, older and shorter versions, with or without a trailing newline, each return false
    // with no program started, no prompt and no error.
    for (const char *list : {"1.6.0.9", "1.6.0.8\n", "1.5"}) {
        publish(list);
        EXPECT_FALSE(CheckForUpdate(recorder()));
    }
    EXPECT_TRUE(started.isEmpty());
    EXPECT_TRUE(prompts().messages().isEmpty());
    EXPECT_TRUE(errors().isEmpty());
}

// An update folder that cannot be reached (no network to the shared drive) or holds no complete
// release is told in a plain message naming the file; no error report, and start-up goes on.
TEST_F(UpdateCheckTest, FailuresAreToldPlainlyAndStartUpGoesOn)
{
    // Expected paths use native separators, because the messages name the files that way.
    const QString list = QDir::toNativeSeparators(updates + "Client/update.txt");
    const QString installer = QDir::toNativeSeparators(updates + "Client/" + installerFileName());
    // Each case prepares one failure and gives the text expected after the fixed lead-in. For the
    // unreachable folder only the part up to the opening parenthesis is fixed.
    const struct
    {
        const char *what;
        std::function<void()> prepare;
        QString why;
    } cases[] = {
        {"folder out of reach",
         [this] { SetRegistryValue("PATH", root() + "/unreachable/"); },
         "the update list \"" +
             QDir::toNativeSeparators(root() + "/unreachable/Client/update.txt") +
             "\" cannot be read ("},
        {"empty list", [this] { publish(""); }, "the update list \"" + list + "\" is empty."},
        {"installer missing",
         [this] {
             // Version 2.0 is newer, so the check goes on to the installer.
             publish("2.0", false);
             // The empty-list case before this one left an installer file behind, so it is removed
             // here. With the file absent nothing reaches the starter, as the empty started list
             // at the end shows.
             QFile::remove(updates + "Client/" + installerFileName());
         },
         "the installer \"" + installer + "\" could not be started."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // PATH and the prompt log are reset each round, because the first case points PATH
        // elsewhere and every case adds a message.
        SetRegistryValue("PATH", updates);
        prompts().clear();
        c.prepare();
        EXPECT_FALSE(CheckForUpdate(recorder()));
        ASSERT_FALSE(prompts().messages().isEmpty());
        // Only the last message is checked: its reason, its closing sentence saying start-up
        // continues, and its warning icon.
        const QString told = prompts().texts().last();
        EXPECT_TRUE(told.startsWith("Harvenlode could not take a newer release from its update "
                                    "folder: " +
                                    c.why))
            << told.toStdString();
        EXPECT_TRUE(told.contains("Harvenlode starts as it is.")) << told.toStdString();
        EXPECT_EQ(prompts().messages().last().icon, Prompter::Icon::Warning);
    }
    EXPECT_TRUE(errors().isEmpty());
    EXPECT_TRUE(started.isEmpty());
}

TEST_F(UpdateCheckTest, AnInstallationWithoutUpdateFolderSkipsTheCheck)
{
    // An empty PATH makes the check return false without reporting any error.
    SetRegistryValue("PATH", "");
    EXPECT_FALSE(CheckForUpdate(recorder()));
    EXPECT_TRUE(errors().isEmpty());
}

TEST_F(UpdateCheckTest, RunAndWaitReturnsWhenTheProgramHasEnded)
{
    const QString marker = root() + "/ran";
    // The shell sleeps 0.2 s before touching the marker, so the marker exists on the next line
    // only if RunAndWait waited for the program to end.
    RunAndWait(QStringLiteral("sh -c \"sleep 0.2; touch '%1'\"").arg(marker));
    EXPECT_TRUE(QFileInfo::exists(marker));
    // A program that cannot be found returns without showing any prompt.
    RunAndWait(root() + "/no-such-program --flag");
    EXPECT_TRUE(prompts().messages().isEmpty());
}
