#include "admin/maintenance.h"
#include "admin/userrights.h"
#include "app/programwiring.h"
#include "core/clock.h"
#include "core/dbfiles.h"
#include "core/options.h"
#include "core/paths.h"
#include "core/schema/objectsnamingmain.h"
#include "masterdata/frmcrew.h"
#include "masterdata/screentestsupport.h"
#include "parts/frmpart.h"
#include "services/frmequipmentreading.h"
#include "shell/frmmainscreen.h"
#include "startup/filemarks.h"
#include "startup/startup.h"
#include "startup/startupcopy.h"
#include "support/filereads.h"
#include "support/testdataroot.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <sqlite3.h>

// The program's windows once a check has found the live main file damaged while the program
// runs: each of the office's actions gives at most one plain message, which says how to get the
// data back, and never an error report.

namespace {

void exec(const QString &sql, const QVariantList &binds = {})
{
    const auto r = Sql::execute(gcnMain.db(), sql, binds);
    ASSERT_TRUE(r.ok()) << sql.toStdString() << ": " << r.error().description.toStdString();
}

// What the user was told and reported since the last look.
struct Told
{
    QStringList messages;
    qsizetype reports = 0;
};

} // namespace

// Texts as they read, in a failure's message.
void PrintTo(const QStringList &texts, std::ostream *out)
{
    *out << '"' << texts.join(QStringLiteral("\", \"")).toStdString() << '"';
}

class DamagedFileTest : public DatabaseTest
{
protected:
    // A unit whose hours were read 45 days ago, so that Record Count offers its count, and the
    // program started over it (its start-up copy made) with its main window.
    void openTheProgramOnAUnitDueForACount()
    {
        SetOption(QLatin1String(OptionKey::CountReadingDelay), "30", false);
        ASSERT_NO_FATAL_FAILURE(exec("INSERT INTO tblEquipment (EquipmentID, UnitNo, "
                                     "EquipmentName, Inactive) VALUES (3, 'A-3', 'Loader', '0')"));
        ASSERT_NO_FATAL_FAILURE(exec("INSERT INTO tblServiceUsed (EquipmentID, Name, Period, "
                                     "EInterval, NextScheduledCount) VALUES (3, 'Greasing', 'H', "
                                     "50, 1000000)"));
        ASSERT_NO_FATAL_FAILURE(exec("INSERT INTO tblEquipmentCount (EquipmentID, ChangeDate, "
                                     "CountType, CountValue) VALUES (3, ?, 'Hours', 120)",
                                     {Clock::today().addDays(-45)}));
        gcnMain.close();
        gcnIndicator.close();
        ASSERT_EQ(ConnectToDB(quietHooks()), StartupOutcome::Running);
        StartupCopy::finish();
        gUserRights.setAll(true);
        installProgramScreens();
        m_window = std::make_unique<frmMainScreen>(programCommands());
        m_window->show();
        QApplication::setActiveWindow(m_window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    }

    // Damages the root pages of the parts and the suppliers in the main file, as a failing disk
    // would, once every change is in the file itself.
    static void damageThePartsAndSuppliers()
    {
        ASSERT_NO_FATAL_FAILURE(damageTables("'tblPart', 'tblSupplier'", 2));
    }

    // Damages the root pages of the main file's tables named (`tables`, quoted, with their
    // indexes: `pages` of them at least).
    static void damageTables(const char *tables, int pages)
    {
        const QString main = DataRoot::mainDbPath();
        ASSERT_FALSE(DbFiles::checkpoint(main).has_value());
        const QStringList roots =
            fileColumn(main,
                       QStringLiteral("SELECT rootpage FROM sqlite_master WHERE tbl_name IN (%1) "
                                      "AND rootpage > 0")
                           .arg(QLatin1String(tables)));
        ASSERT_GE(roots.size(), pages);
        for (const QString &page : roots)
            ASSERT_NO_FATAL_FAILURE(damagePage(main, page.toInt()));
    }

    // Record Count (Ctrl+Y) with the unit's count typed and Update clicked: what that told.
    Told recordACount()
    {
        QApplication::setActiveWindow(m_window.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
        Told saving;
        ScreenTest::whenShown<frmEquipmentReading>([&](frmEquipmentReading *screen) {
            sinceLastLook();
            QWidget *editor = screen->findChild<QWidget *>("txtGrid");
            EXPECT_TRUE(editor && editor->isVisible()) << "the count of the unit due";
            if (editor) {
                QTest::keyClicks(editor, "500");
                QTest::mouseClick(screen->findChild<QWidget *>("cmdUpdate"), Qt::LeftButton);
            }
            saving = sinceLastLook();
            screen->done(QDialog::Rejected);
        });
        QTest::keyClick(m_window.get(), Qt::Key_Y, Qt::ControlModifier);
        return saving;
    }

    // What the user met since the last call.
    Told sinceLastLook()
    {
        Told told{prompts().texts(), errors().size() - m_reportsSeen};
        prompts().clear();
        m_reportsSeen = errors().size();
        return told;
    }

    std::unique_ptr<frmMainScreen> m_window;

private:
    qsizetype m_reportsSeen = 0;
};

// The pages of the parts and suppliers are damaged while the program runs; a backup's check finds
// it. Then Add > Part (whose reads meet the damage), closing the part screen (which stores its
// place) and a Record Count save (which the damaged file refuses) each give one plain message with
// the way back at most, and no error report.
TEST_F(DamagedFileTest, EachActionGivesAtMostOnePlainMessageOnceTheDamageIsKnown)
{
    SKIP_ON_SERVER("damages a SQLite file");
    ASSERT_NO_FATAL_FAILURE(openTheProgramOnAUnitDueForACount());
    ASSERT_NO_FATAL_FAILURE(damageThePartsAndSuppliers());
    const QString main = DataRoot::mainDbPath();
    ASSERT_EQ(Maintenance::backupDatabase(root() + "/backup").outcome,
              Maintenance::Outcome::Damaged);
    ASSERT_TRUE(DbFiles::foundDamaged(main));
    sinceLastLook();
    const QStringList wayBack{DbFiles::damagedMessage(main)};

    Told adding;
    ScreenTest::whenShown<frmPart>([&](frmPart *screen) {
        adding = sinceLastLook();
        QTest::keyClick(screen, Qt::Key_Escape);
    });
    QTest::keyClick(m_window.get(), Qt::Key_A, Qt::AltModifier);
    ASSERT_TRUE(QApplication::activePopupWidget());
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_P);
    const Told closing = sinceLastLook();
    EXPECT_EQ(adding.messages, wayBack) << "Add > Part";
    EXPECT_EQ(adding.reports, 0) << "Add > Part";
    EXPECT_EQ(closing.messages, QStringList()) << "closing the part screen";
    EXPECT_EQ(closing.reports, 0) << "closing the part screen";

    const Told saving = recordACount();
    EXPECT_EQ(saving.messages, wayBack) << "a Record Count save";
    EXPECT_EQ(saving.reports, 0) << "a Record Count save";
    EXPECT_EQ(fileValue(main, "SELECT count(*) FROM tblEquipmentCount").toInt(), 1)
        << "nothing more is written";
}

namespace {

// The lines of Log/errors.log.
QStringList errorLogLines()
{
    QFile log(DataRoot::path(DataRoot::kLogFolder) + QStringLiteral("/errors.log"));
    if (!log.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

// The pages of the parts and suppliers are damaged under the running program, and no check has
// read them: the first read that meets the damage (View > Parts) makes it known as a check's
// finding does. Each action then gives one plain message with the way back and a line in the
// error log, never an error report: the part screen's reads, a new part's save and a meter
// reading's save, both refused; File > Exit leaves no clean-close mark, and the next start
// refuses the file with the way back.
TEST_F(DamagedFileTest, ADamageFirstMetByAReadIsKnownAsACheckWouldFindIt)
{
    SKIP_ON_SERVER("damages a SQLite file");
    ASSERT_NO_FATAL_FAILURE(openTheProgramOnAUnitDueForACount());
    ASSERT_NO_FATAL_FAILURE(damageThePartsAndSuppliers());
    const QString main = DataRoot::mainDbPath();
    ASSERT_FALSE(DbFiles::foundDamaged(main));
    sinceLastLook();
    const qsizetype loggedBefore = errorLogLines().size();

    Told viewing;
    Told adding;
    Told leaving;
    Told saving;
    ScreenTest::whenShown<frmPart>([&](frmPart *screen) {
        viewing = sinceLastLook();
        ScreenTest::press(screen, "cmdAdd");
        adding = sinceLastLook();
        QTest::keyClicks(ScreenTest::field(screen, "txtPartID"), "n-1");
        QTest::keyClick(ScreenTest::field(screen, "txtPartID"), Qt::Key_Tab);
        leaving = sinceLastLook();
        QTest::keyClicks(ScreenTest::field(screen, "txtDescription"), "Filter");
        ScreenTest::press(screen, "cmdUpdate");
        saving = sinceLastLook();
        ScreenTest::press(screen, "cmdCancel");
        QTest::keyClick(screen, Qt::Key_Escape);
    });
    QTest::keyClick(m_window.get(), Qt::Key_I, Qt::ControlModifier);
    sinceLastLook();
    const QStringList wayBack{DbFiles::damagedMessage(main)};
    EXPECT_TRUE(DbFiles::foundDamaged(main)) << "the read made the damage known";
    EXPECT_EQ(viewing.messages, wayBack) << "View > Parts";
    EXPECT_EQ(saving.messages, wayBack) << "the new part's save";
    // Whatever else reads the parts tells at most the same message, once.
    for (const Told &told : {viewing, adding, leaving, saving}) {
        EXPECT_LE(told.messages.size(), 1) << told.messages.join('|').toStdString();
        EXPECT_EQ(told.reports, 0) << told.messages.join('|').toStdString();
    }
    const Told counting = recordACount();
    EXPECT_EQ(counting.messages, wayBack) << "a Record Count save";
    EXPECT_EQ(counting.reports, 0) << "a Record Count save";
    EXPECT_EQ(errorLogLines().size() - loggedBefore,
              3 + adding.messages.size() + leaving.messages.size())
        << "a line for each action told: " << errorLogLines().join('\n').toStdString();

    // File > Exit, and the program's end as main() makes it.
    QTest::keyClick(m_window.get(), Qt::Key_X, Qt::ControlModifier);
    m_window.reset();
    closeDatabase();
    EXPECT_FALSE(QFileInfo::exists(FileMarks::cleanClosePath())) << "no clean-close mark";
    EXPECT_EQ(fileValue(main, "SELECT count(*) FROM tblEquipmentCount").toInt(), 1)
        << "nothing more is written";
    sinceLastLook();
    EXPECT_EQ(Main(quietHooks()), StartupOutcome::Ended);
    EXPECT_EQ(sinceLastLook().messages,
              QStringList{DbFiles::damagedMessage(main, DbFiles::DamageTold::AtStart)})
        << "the next start refuses the file with the way back";
}

// A crew's deletion whose use test meets a damaged page of the library services: the damage is
// told once, as any read tells it, and no place is named, since the crew is not known to be used
// anywhere; the crew stays.
TEST_F(DamagedFileTest, ADeletionWhoseUseTestMeetsTheDamageNamesNoPlace)
{
    SKIP_ON_SERVER("damages a SQLite file");
    const auto crew = Sql::insert(
        gcnIndicator.db(), "INSERT INTO tblCrew (CrewNumber, Description) VALUES (7, 'Day')");
    ASSERT_TRUE(crew.ok());
    ASSERT_NO_FATAL_FAILURE(damageTables("'tblServices'", 1));
    frmCrew form;
    form.Load(QString(), 0);
    form.show();
    prompts().queueAnswer(Prompter::Answer::Yes);
    ScreenTest::press(&form, "cmdDelete");
    const QString main = DataRoot::mainDbPath();
    EXPECT_TRUE(DbFiles::foundDamaged(main));
    const QStringList told = prompts().texts().mid(1); // after the question
    EXPECT_EQ(told, QStringList{DbFiles::damagedMessage(main)});
    EXPECT_TRUE(errors().isEmpty()) << errors().size();
    EXPECT_EQ(Sql::selectValue(gcnIndicator.db(), "SELECT count(*) FROM tblCrew").value().toInt(),
              1);
}

namespace {

struct DamagedPage
{
    const char *table;
    bool inTheMainFile;
    const char *readThroughTheOtherConnection;
};

} // namespace

class DamagedPageTest : public DamagedFileTest, public ::testing::WithParamInterface<DamagedPage>
{
};

// The page of a table damaged in one file and met by a read of the other file's connection,
// through its attachment: the file the page lies in is the one named, with the way back.
TEST_P(DamagedPageTest, TheFileThePageLiesInIsNamedWhicheverConnectionMeetsIt)
{
    SKIP_ON_SERVER("damages a SQLite file");
    const DamagedPage &c = GetParam();
    const Connection &owner = c.inTheMainFile ? gcnMain : gcnIndicator;
    const Connection &reader = c.inTheMainFile ? gcnIndicator : gcnMain;
    const QString damaged = owner.path();
    ASSERT_NO_FATAL_FAILURE(TestSql::rowTexts(owner, "SELECT 1"));
    ASSERT_TRUE(
        Sql::execute(owner.db(), QString("INSERT INTO %1 DEFAULT VALUES").arg(c.table)).ok());
    gcnMain.close();
    gcnIndicator.close();
    const int root =
        fileValue(damaged,
                  QString("SELECT rootpage FROM sqlite_master WHERE name = '%1'").arg(c.table))
            .toInt();
    ASSERT_NO_FATAL_FAILURE(damagePage(damaged, root));
    reopenConnections();

    const auto read = Sql::select(reader.db(), c.readThroughTheOtherConnection);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().description, DbFiles::damagedMessage(damaged));
    EXPECT_EQ(DbFiles::liveFileFoundDamaged(), std::optional(damaged));
}

INSTANTIATE_TEST_SUITE_P(
    BothFiles,
    DamagedPageTest,
    ::testing::Values(DamagedPage{"tblSupplier", true, "SELECT * FROM maindata.tblSupplier"},
                      DamagedPage{"tblSite", false, "SELECT * FROM indicator.tblSite"}));

// A view of the office's own that names its own file "main", made by the office's tool while the
// program runs: SQLite reads it in the main file, but not where the indicator connection attaches
// that file. A read there (as the service screen's save makes) is told in plain words naming the
// view and its file, once in the action, never as damage: a Record Count save still commits, a
// backup is made (the files opened again after it have the view made again without "main"), the
// program's end leaves its clean-close mark, and the next start tells it. The backup, which holds
// the view as it was, restores.
TEST_F(DamagedFileTest, AnObjectOnlyTheOtherConnectionCannotReadIsToldPlainlyAndIsNoDamage)
{
    SKIP_ON_SERVER("the two SQLite files attach each other");
    ASSERT_NO_FATAL_FAILURE(openTheProgramOnAUnitDueForACount());
    const QString main = DataRoot::mainDbPath();
    {
        Sql::File tool;
        ASSERT_TRUE(tool.open(main, SQLITE_OPEN_READWRITE).ok());
        ASSERT_TRUE(
            Sql::runScript(tool.handle(), "CREATE VIEW vOfficeP AS SELECT PartID FROM main.tblPart")
                .ok());
    }
    sinceLastLook();

    auto read = Sql::selectValue(gcnIndicator.db(),
                                 "SELECT RowVersion FROM tblServiceUsed WHERE EquipmentID = 3");
    ASSERT_FALSE(read.ok());
    const SqlError told = read.error();
    EXPECT_EQ(told.number, ObjectsNamingMain::kNumber) << told.description.toStdString();
    EXPECT_TRUE(told.description.contains("view vOfficeP"));
    EXPECT_TRUE(told.description.contains(QDir::toNativeSeparators(main)));
    EXPECT_FALSE(DbFiles::liveFileFoundDamaged().has_value());
    int number = told.number;
    HandleError("frmServices", "SaveRecord", number, told.description);
    HandleError("frmServices", "SaveRecord", number, told.description);
    const Told shown = sinceLastLook();
    EXPECT_EQ(shown.messages, QStringList{told.description});
    EXPECT_EQ(shown.reports, 0);

    const Told counting = recordACount();
    EXPECT_EQ(counting.reports, 0) << counting.messages.join('|').toStdString();
    EXPECT_EQ(fileValue(main, "SELECT count(*) FROM tblEquipmentCount").toInt(), 2)
        << "the save committed: " << counting.messages.join('|').toStdString();

    const QString backup = root() + "/with-the-view";
    const Maintenance::Report made = Maintenance::backupDatabase(backup);
    EXPECT_EQ(made.outcome, Maintenance::Outcome::Done) << made.failure.description.toStdString();

    QTest::keyClick(m_window.get(), Qt::Key_X, Qt::ControlModifier);
    m_window.reset();
    closeDatabase();
    EXPECT_TRUE(QFileInfo::exists(FileMarks::cleanClosePath())) << "a clean close";
    sinceLastLook();
    ASSERT_EQ(Main(quietHooks()), StartupOutcome::Running);
    const QStringList atTheNextStart = sinceLastLook().messages;
    ASSERT_EQ(atTheNextStart.size(), 1) << atTheNextStart.join('|').toStdString();
    EXPECT_TRUE(atTheNextStart[0].contains("view vOfficeP")) << atTheNextStart[0].toStdString();
    EXPECT_EQ(fileColumn(main, "SELECT PartID FROM vOfficeP"),
              fileColumn(main, "SELECT PartID FROM tblPart"));

    const Maintenance::Report restored = Maintenance::restoreDatabase(backup);
    EXPECT_EQ(restored.outcome, Maintenance::Outcome::Done)
        << "a backup that holds the view: " << restored.failure.description.toStdString();
    EXPECT_EQ(fileValue(main, "SELECT count(*) FROM tblEquipmentCount").toInt(), 2);
}
