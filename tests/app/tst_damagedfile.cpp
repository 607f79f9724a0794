#include "admin/maintenance.h"
#include "admin/userrights.h"
#include "app/programwiring.h"
#include "core/clock.h"
#include "core/dbfiles.h"
#include "core/options.h"
#include "core/paths.h"
#include "masterdata/screentestsupport.h"
#include "parts/frmpart.h"
#include "services/frmequipmentreading.h"
#include "shell/frmmainscreen.h"
#include "support/filereads.h"
#include "support/testdataroot.h"

#include <QApplication>
#include <QFile>
#include <QTest>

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
    // What the user met since the last call.
    Told sinceLastLook()
    {
        Told told{prompts().texts(), errors().size() - m_reportsSeen};
        prompts().clear();
        m_reportsSeen = errors().size();
        return told;
    }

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
    SetOption(QLatin1String(OptionKey::CountReadingDelay), "30", false);
    ASSERT_NO_FATAL_FAILURE(exec("INSERT INTO tblEquipment (EquipmentID, UnitNo, EquipmentName, "
                                 "Inactive) VALUES (3, 'A-3', 'Loader', '0')"));
    ASSERT_NO_FATAL_FAILURE(exec("INSERT INTO tblServiceUsed (EquipmentID, Name, Period, "
                                 "EInterval, NextScheduledCount) VALUES (3, 'Greasing', 'H', 50, "
                                 "1000000)"));
    // Read 45 days ago: due again.
    ASSERT_NO_FATAL_FAILURE(exec("INSERT INTO tblEquipmentCount (EquipmentID, ChangeDate, "
                                 "CountType, CountValue) VALUES (3, ?, 'Hours', 120)",
                                 {Clock::today().addDays(-45)}));
    gUserRights.setAll(true);
    installProgramScreens();
    frmMainScreen window(programCommands());
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    const QString main = DataRoot::mainDbPath();
    ASSERT_FALSE(DbFiles::checkpoint(main).has_value());
    const QStringList roots = fileColumn(main,
                                         "SELECT rootpage FROM sqlite_master WHERE tbl_name IN "
                                         "('tblPart', 'tblSupplier') AND rootpage > 0");
    ASSERT_GE(roots.size(), 2);
    for (const QString &page : roots)
        ASSERT_NO_FATAL_FAILURE(damagePage(main, page.toInt()));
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
    QTest::keyClick(&window, Qt::Key_A, Qt::AltModifier);
    ASSERT_TRUE(QApplication::activePopupWidget());
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_P);
    const Told closing = sinceLastLook();
    EXPECT_EQ(adding.messages, wayBack) << "Add > Part";
    EXPECT_EQ(adding.reports, 0) << "Add > Part";
    EXPECT_EQ(closing.messages, QStringList()) << "closing the part screen";
    EXPECT_EQ(closing.reports, 0) << "closing the part screen";

    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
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
    QTest::keyClick(&window, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(saving.messages, wayBack) << "a Record Count save";
    EXPECT_EQ(saving.reports, 0) << "a Record Count save";
    EXPECT_EQ(fileValue(main, "SELECT count(*) FROM tblEquipmentCount").toInt(), 1)
        << "nothing more is written";
}
