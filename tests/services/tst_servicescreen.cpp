#include "admin/userrights.h"
#include "core/options.h"
#include "core/transaction.h"
#include "kit/keyevents.h"
#include "kit/optionaldateedit.h"
#include "kit/whatsthishelp.h"
#include "masterdata/screentestsupport.h"
#include "records/clsservicesmanager.h"
#include "records/managersupport.h"
#include "services/frmservices.h"
#include "services/meterreading.h"
#include "support/testdataroot.h"
#include "support/typing.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextCursor>
#include <QTimer>

#include <algorithm>

using namespace ScreenTest;

namespace {

const QDateTime kNow(QDate(2026, 3, 10), QTime(15, 5, 6));
constexpr qint32 kUnit = 7;

// Every column the screen shows and saves, in a fixed order for comparing rows.
const QString kRuleColumns = QStringLiteral(
    "Name, JobNo, CrewID, CostCenterID, SeparateWo, LaborEstimate, CostEstimate, EInterval, "
    "Period, "
    "RenewalOn, Mon, Tue, Wed, Thu, Fri, Sat, Sun, FirstW, SecondW, ThirdW, ForthW, LastW, DOM, "
    "DOM1, DOM2, DOM3, DOM4, DOM5, Jan, Feb, Mar, Apr, May, Jun, Jul, Aug, Sep, Oct, Nov, Dece, "
    "Note");
const QString kCopyColumns =
    kRuleColumns + QStringLiteral(", EquipmentID, ServiceID, NextScheduledDate, "
                                  "NextScheduledCount, Inactive, LastDateScheduled, "
                                  "LastDatePerformed");

class ServiceScreen : public DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        prompts().failMessagesWhileWriting();
        Clock::set([] { return kNow; });
        gUserRights.setAll(true);
        exec(gcnIndicator,
             "INSERT INTO tblCrew (CrewID, CrewNumber, Description) VALUES (3, 30, 'Yard')");
        exec(gcnIndicator,
             "INSERT INTO tblCostCenter (CostCenterID, Description) VALUES (4, 'Fleet')");
    }
    void TearDown() override
    {
        gUserRights.setAll(true);
        Clock::set({});
        DatabaseTest::TearDown();
    }

    // A rule: its period and the 24 flags as a pattern ("1" ticks the box in column order
    // Mon .. Sun, FirstW .. LastW, Jan .. Dece), DOM and its days.
    static QVariantList rule(const char *period,
                             const char *flags,
                             const char *dom,
                             QVariantList days,
                             qint32 jobNo = 12)
    {
        QVariantList v{QStringLiteral("Oil change"),
                       jobNo,
                       3,
                       4,
                       QStringLiteral("1"),
                       1.5,
                       30.25,
                       2,
                       QLatin1String(period),
                       QStringLiteral("S")};
        const QString f = QLatin1String(flags);
        for (int i = 0; i < 12; ++i) // Mon .. LastW
            v << QString(f.at(i));
        v << QLatin1String(dom);
        v << days;
        for (int i = 12; i < 24; ++i)
            v << QString(f.at(i));
        v << QStringLiteral("first line\nsecond");
        return v;
    }
    static void library(qint32 id, const QVariantList &values)
    {
        exec(gcnMain,
             "INSERT INTO tblServices (ServiceID, " + kRuleColumns + ") VALUES (?" +
                 QString(", ?").repeated(values.size()) + ")",
             QVariantList{id} + values);
    }
    static qint32 copy(const QVariantList &values, const QVariant &nextDate, qint32 nextCount)
    {
        auto id =
            Sql::insert(gcnMain.db(),
                        "INSERT INTO tblServiceUsed (" + kRuleColumns +
                            ", EquipmentID, ServiceID, NextScheduledDate, NextScheduledCount, "
                            "Inactive, LastDateScheduled, LastDatePerformed) VALUES (?" +
                            QString(", ?").repeated(values.size() + 6) + ")",
                        values + QVariantList{kUnit,
                                              900,
                                              nextDate,
                                              nextCount,
                                              0,
                                              QStringLiteral("2026-01-05"),
                                              QStringLiteral("2026-01-04")});
        EXPECT_TRUE(id.ok());
        return qint32(id.valueOr(0));
    }
    static QStringList stored(const char *table, const QString &columns)
    {
        return rows(gcnMain,
                    QStringLiteral("SELECT %1 FROM %2").arg(columns, QLatin1String(table)));
    }
    static std::string text(const QStringList &rows) { return rows.join('\n').toStdString(); }
    static std::unique_ptr<frmServices> open(bool unitsCopy, const QString &mode, qint32 id)
    {
        auto screen = std::make_unique<frmServices>(unitsCopy);
        screen->LoadService(mode, id);
        screen->show();
        return screen;
    }
    static QComboBox *combo(QWidget *screen, const char *name)
    {
        return child<QComboBox>(screen, name);
    }
    static QCheckBox *check(QWidget *screen, const char *name)
    {
        return child<QCheckBox>(screen, name);
    }
    static QStringList items(QComboBox *box)
    {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    }
    static void choose(QComboBox *box, const QString &text)
    {
        const int index = box->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        box->setCurrentIndex(index);
        emit box->activated(index);
    }
    // Changes the notes and puts them back, so that the screen is in modify with nothing changed.
    static void touch(QWidget *screen)
    {
        auto *notes = child<QPlainTextEdit>(screen, "txtNotes");
        const QString text = notes->toPlainText();
        notes->setPlainText(text + "x");
        notes->setPlainText(text);
    }
};

const char *const kWeekly = "101010101010101010101010";
const char *const kNone = "000000000000000000000000";

// Showing a service and saving it leaves every column as it was: calendar and meter rules, the
// library and a unit's copy, with and without a next date.
TEST_F(ServiceScreen, DisplayThenSaveLeavesEveryColumnUnchanged)
{
    library(101, rule("W", kWeekly, "0", {0, 0, 0, 0, 0}));
    library(102, rule("M", kNone, "1", {5, 12, 28, 0, 0}, 14));
    // The unit has a reading below the next count: the meter service is not due yet.
    exec(gcnMain,
         "INSERT INTO tblEquipmentCount (EquipmentID, ChangeDate, CountType, CountValue) "
         "VALUES (?, '2026-03-01', 'Hours', 100)",
         {kUnit});
    const qint32 meter = copy(rule("H", kNone, "0", {0, 0, 0, 0, 0}), {}, 250);
    const qint32 dated =
        copy(rule("Y", kWeekly, "0", {0, 0, 0, 0, 0}), QStringLiteral("2026-06-01"), 0);
    const QStringList libraryBefore = stored("tblServices", kRuleColumns);
    const QStringList copiesBefore = stored("tblServiceUsed", kCopyColumns);

    for (const auto &[unitsCopy, id] : {std::pair{false, 101},
                                        std::pair{false, 102},
                                        std::pair{true, meter},
                                        std::pair{true, dated}}) {
        auto screen = open(unitsCopy, "B", id);
        EXPECT_EQ(screen->machine().mode(), RecordMode::Browse);
        touch(screen.get());
        ASSERT_EQ(screen->machine().mode(), RecordMode::Modify) << id;
        press(screen.get(), "cmdUpdate");
        EXPECT_EQ(screen->machine().mode(), RecordMode::Browse) << id;
        if (id == meter)
            screenshot(screen.get(), "frmServices-meter-copy");
        if (id == 101)
            screenshot(screen.get(), "frmServices-library");
    }
    EXPECT_EQ(prompts().texts(), QStringList());
    EXPECT_EQ(text(stored("tblServices", kRuleColumns)), text(libraryBefore));
    EXPECT_EQ(text(stored("tblServiceUsed", kCopyColumns)), text(copiesBefore));
}

// A day cleared before a second save in one window is stored as none.
TEST_F(ServiceScreen, ADayClearedBeforeASecondSaveIsStoredAsNone)
{
    library(102, rule("M", kNone, "1", {5, 12, 0, 0, 0}));
    auto screen = open(false, "B", 102);
    choose(combo(screen.get(), "cboDOM2"), "20");
    press(screen.get(), "cmdUpdate");
    EXPECT_EQ(stored("tblServices", "DOM1, DOM2"), QStringList{"5|20"});
    choose(combo(screen.get(), "cboDOM2"), "");
    press(screen.get(), "cmdUpdate");
    EXPECT_EQ(stored("tblServices", "DOM1, DOM2"), QStringList{"5|0"});
}

TEST_F(ServiceScreen, TheDayListsCascade)
{
    library(102, rule("M", kNone, "1", {0, 0, 0, 0, 0}));
    auto screen = open(false, "B", 102);
    EXPECT_TRUE(shown(screen.get(), "cboDOM1") && shown(screen.get(), "cmdClearAll"));
    choose(combo(screen.get(), "cboDOM1"), "10");
    QStringList after10{""};
    for (int d = 11; d <= 31; ++d)
        after10 << QString::number(d);
    EXPECT_EQ(items(combo(screen.get(), "cboDOM2")), after10);
    choose(combo(screen.get(), "cboDOM2"), "31");
    EXPECT_EQ(items(combo(screen.get(), "cboDOM3")), QStringList{""});
    press(screen.get(), "cmdClearAll");
    EXPECT_EQ(combo(screen.get(), "cboDOM1")->currentText(), "");
    EXPECT_EQ(screen->machine().value("cboDOM2"), "0");
    // Every list offers every day again.
    QStringList everyDay{""};
    for (int d = 1; d <= 31; ++d)
        everyDay << QString::number(d);
    for (const char *list : {"cboDOM1", "cboDOM2", "cboDOM3", "cboDOM4", "cboDOM5"})
        EXPECT_EQ(items(combo(screen.get(), list)), everyDay) << list;
}

// The month boxes run Jan .. Dec down their column, and the box a user ticks stores its own
// month: the fourth is April.
TEST_F(ServiceScreen, TheMonthBoxesRunInCalendarOrder)
{
    library(101, rule("W", kNone, "0", {0, 0, 0, 0, 0}));
    auto screen = open(false, "B", 101);
    QWidget *s = screen.get();
    QList<QCheckBox *> months;
    for (const char *name : {"chkJan",
                             "chkFeb",
                             "chkMar",
                             "chkApr",
                             "chkMay",
                             "chkJun",
                             "chkJul",
                             "chkAug",
                             "chkSep",
                             "chkOct",
                             "chkNov",
                             "chkDec"})
        months << check(s, name);
    std::sort(months.begin(), months.end(), [s](QCheckBox *a, QCheckBox *b) {
        return a->mapTo(s, QPoint()).y() < b->mapTo(s, QPoint()).y();
    });
    QStringList captions;
    for (QCheckBox *box : months)
        captions << box->text();
    EXPECT_EQ(
        captions,
        QStringList(
            {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"}));
    // A click on the box's tick mark.
    const auto tick = [](QCheckBox *box) {
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    };
    tick(check(s, "chkMon"));
    tick(check(s, "chkFirst"));
    tick(months.at(3));
    press(s, "cmdUpdate");
    EXPECT_EQ(stored("tblServices", "Mar, Apr, May"), QStringList{"0|1|0"});
}

// Ticking "Use Day of the Month" on a weekly rule forces 1, Days, Work Order Completion and
// leaves only the day lists and the basis live; a meter period leaves only the interval.
TEST_F(ServiceScreen, TheRuleDecidesWhichControlsAreLive)
{
    library(101, rule("W", kWeekly, "0", {0, 0, 0, 0, 0}));
    auto screen = open(false, "B", 101);
    QWidget *s = screen.get();
    EXPECT_TRUE(enabled(s, "chkSun") && enabled(s, "RRSpin1") && !shown(s, "cboDOM1"));
    check(s, "chkUseDayoftheMonth")->click();
    EXPECT_EQ(field(s, "RRSpin1")->text(), "1");
    EXPECT_EQ(combo(s, "cboRenewalPeriod")->currentText(), "Days");
    EXPECT_TRUE(child<QRadioButton>(s, "optWorkordercompletion")->isChecked());
    EXPECT_EQ(screen->machine().mode(), RecordMode::Modify);
    EXPECT_FALSE(enabled(s, "chkSun") || enabled(s, "cmdMOY") || enabled(s, "RRSpin1") ||
                 enabled(s, "cboRenewalPeriod"));
    EXPECT_TRUE(shown(s, "cboDOM5") && enabled(s, "cboDOM1") && enabled(s, "OptDSA"));

    check(s, "chkUseDayoftheMonth")->click();
    EXPECT_FALSE(shown(s, "cboDOM1"));
    choose(combo(s, "cboRenewalPeriod"), "Counts");
    EXPECT_FALSE(enabled(s, "chkSun") || enabled(s, "chkUseDayoftheMonth") ||
                 enabled(s, "cmdAllWeeks"));
    EXPECT_TRUE(enabled(s, "RRSpin1") && enabled(s, "cboRenewalPeriod"));
    child<QRadioButton>(s, "OptDSA")->click();
    EXPECT_FALSE(enabled(s, "RRSpin1") || enabled(s, "cboRenewalPeriod"));
    EXPECT_TRUE(enabled(s, "optSVS"));
}

TEST_F(ServiceScreen, APatternButtonTicksAndClearsItsGroup)
{
    library(101, rule("W", kNone, "0", {0, 0, 0, 0, 0}));
    auto screen = open(false, "B", 101);
    QWidget *s = screen.get();
    auto *days = child<QPushButton>(s, "cmdMarkAllDays");
    EXPECT_EQ(days->text(), "Select All");
    press(s, "cmdMarkAllDays");
    for (const char *box : {"chkSun", "chkMon", "chkTue", "chkWed", "chkThu", "chkFri", "chkSat"})
        EXPECT_TRUE(check(s, box)->isChecked()) << box;
    EXPECT_EQ(days->text(), "UnSelect All");
    press(s, "cmdMarkAllDays");
    EXPECT_FALSE(check(s, "chkWed")->isChecked());
    EXPECT_EQ(days->text(), "Select All");
    // Ticking the last box by hand has the same end.
    press(s, "cmdAllWeeks");
    check(s, "chkLast")->click();
    EXPECT_EQ(child<QPushButton>(s, "cmdAllWeeks")->text(), "Select All");
    check(s, "chkLast")->click();
    EXPECT_EQ(child<QPushButton>(s, "cmdAllWeeks")->text(), "UnSelect All");
}

// A unit's copy: a meter period proposes the unit's latest reading plus the interval, a
// calendar period today; a ticked Inactive on a service in a work order is refused.
TEST_F(ServiceScreen, AUnitsCopyFollowsItsPeriodAndStaysActiveOnAWorkOrder)
{
    exec(gcnMain,
         "INSERT INTO tblEquipmentCount (EquipmentID, ChangeDate, CountType, CountValue) "
         "VALUES (?, '2026-03-01', 'Hours', 400)",
         {kUnit});
    const qint32 id =
        copy(rule("W", kWeekly, "0", {0, 0, 0, 0, 0}), QStringLiteral("2026-06-01"), 0);
    exec(gcnMain, "INSERT INTO tblWorkorder (WorkorderNo) VALUES (1)");
    exec(gcnMain, "INSERT INTO tblWoServiceUsed (WorkorderNo, ServiceUsedID) VALUES (1, ?)", {id});
    auto screen = open(true, "B", id);
    QWidget *s = screen.get();
    EXPECT_FALSE(shown(s, "txtJobNo"));
    EXPECT_EQ(child<QLabel>(s, "lblJobNoData")->text(), "12");
    EXPECT_EQ(child<QLabel>(s, "lblLastdatePerformedvalue")->text(), "01/04/2026");
    choose(combo(s, "cboRenewalPeriod"), "Hours");
    EXPECT_TRUE(shown(s, "fraNextScheduledCount"));
    EXPECT_EQ(field(s, "txtCount")->text(), "402");
    EXPECT_EQ(screen->machine().value("datNextScheduledDate"), "");
    choose(combo(s, "cboRenewalPeriod"), "Days");
    EXPECT_FALSE(shown(s, "fraNextScheduledCount"));
    EXPECT_EQ(screen->machine().value("datNextScheduledDate"), "2026-03-10");

    check(s, "chkInactive")->click();
    EXPECT_EQ(prompts().texts(),
              QStringList{
                  "This service is already assigned to a work order. You can't set it inactive."});
    EXPECT_FALSE(check(s, "chkInactive")->isChecked());
    EXPECT_EQ(screen->machine().value("chkInactive"), "0");
}

// A unit's copy turned to a meter the unit has no reading of asks for the first reading before
// the save writes anything: no write holds the lock while the dialog waits for the user. The
// next count then counts from the reading given.
TEST_F(ServiceScreen, TheFirstReadingIsAskedBeforeTheSaveWrites)
{
    const qint32 id =
        copy(rule("W", kWeekly, "0", {0, 0, 0, 0, 0}), QStringLiteral("2026-06-01"), 0);
    QStringList asked;
    setFirstReadingPrompt([&](qint32 unit, qint32 service, const QString &name, QString &word) {
        asked << QStringLiteral("%1 %2 %3 %4 %5")
                     .arg(unit)
                     .arg(service)
                     .arg(name, word, writeUnderWay() ? "while writing" : "no write under way");
        exec(gcnMain,
             "INSERT INTO tblEquipmentCount (EquipmentID, ChangeDate, CountType, CountValue) "
             "VALUES (?, '2026-03-09', 'Hours', 700)",
             {unit});
        return true;
    });
    auto screen = open(true, "B", id);
    choose(combo(screen.get(), "cboRenewalPeriod"), "Hours");
    press(screen.get(), "cmdUpdate");
    setFirstReadingPrompt({});
    EXPECT_EQ(asked,
              QStringList{
                  QStringLiteral("%1 %2 Oil change Hours no write under way").arg(kUnit).arg(id)});
    EXPECT_EQ(screen->machine().mode(), RecordMode::Browse);
    EXPECT_EQ(rows(gcnMain,
                   "SELECT Period, NextScheduledCount FROM tblServiceUsed WHERE ServiceUsedID = " +
                       QString::number(id)),
              QStringList{"H|702"});
    EXPECT_TRUE(errors().isEmpty());
}

// The first reading's dialog may switch the service to another meter, which it stores with the
// reading: the save then counts from that reading and is no stale save of the service. A save of
// the service by another program while the dialog is open still refuses it.
TEST_F(ServiceScreen, AMeterSwitchedInTheFirstReadingDialogIsSavedWithTheService)
{
    for (const bool otherSaves : {false, true}) {
        SCOPED_TRACE(otherSaves ? "another program saves meanwhile" : "alone");
        prompts().clear();
        const qint32 id =
            copy(rule("W", kWeekly, "0", {0, 0, 0, 0, 0}), QStringLiteral("2026-06-01"), 0);
        setFirstReadingPrompt([&](qint32 unit, qint32 service, const QString &, QString &word) {
            if (otherSaves) {
                EXPECT_TRUE(TestSql::runAsAnotherProgram(
                                "UPDATE tblServiceUsed SET Note = 'elsewhere', RowVersion = "
                                "RowVersion + 1 WHERE ServiceUsedID = ?",
                                {service})
                                .ok());
            }
            word = QStringLiteral("Kilometers");
            const QDate day(2026, 3, otherSaves ? 10 : 9);
            return storeCountReading({unit, day, word, 700}, service).ok();
        });
        auto screen = open(true, "B", id);
        choose(combo(screen.get(), "cboRenewalPeriod"), "Hours");
        if (otherSaves) {
            prompts().queueAnswer(Prompter::Answer::Ok);
            prompts().queueAnswer(Prompter::Answer::No);
        }
        press(screen.get(), "cmdUpdate");
        setFirstReadingPrompt({});
        if (otherSaves) {
            EXPECT_EQ(prompts().texts(),
                      (QStringList{ManagerSupport::kRecordChangedMessage,
                                   ManagerSupport::kShowSavedRecordQuestion}));
            EXPECT_EQ(screen->machine().mode(), RecordMode::Modify);
            press(screen.get(), "cmdCancel");
            EXPECT_EQ(rows(gcnMain,
                           "SELECT Period, Note FROM tblServiceUsed WHERE ServiceUsedID = " +
                               QString::number(id)),
                      QStringList{"W|elsewhere"});
        } else {
            EXPECT_TRUE(prompts().texts().isEmpty()) << prompts().texts().join('|').toStdString();
            EXPECT_EQ(screen->machine().mode(), RecordMode::Browse);
            EXPECT_EQ(rows(gcnMain,
                           "SELECT Period, NextScheduledCount FROM tblServiceUsed WHERE "
                           "ServiceUsedID = " +
                               QString::number(id)),
                      QStringList{"K|702"});
        }
    }
    EXPECT_TRUE(errors().isEmpty()) << errorDescriptions().join('\n').toStdString();
}

// Another program saves while a unit's copy is typed, and while its save asks for the first
// reading: neither holds a lock, so those saves go through at once.
TEST_F(ServiceScreen, NeitherTypingNorTheFirstReadingQuestionStopsAnotherProgramsSave)
{
    const qint32 id =
        copy(rule("W", kWeekly, "0", {0, 0, 0, 0, 0}), QStringLiteral("2026-06-01"), 0);
    QStringList others;
    const auto anotherProgramSaves = [&others](int supplier) {
        const Status saved = TestSql::runAsAnotherProgram(
            "INSERT INTO tblSupplier (SupplierID, Name) VALUES (?, 'other')", {supplier});
        others << (saved ? "saved" : saved.error().description);
    };
    setFirstReadingPrompt([&](qint32 unit, qint32, const QString &, QString &) {
        anotherProgramSaves(2);
        exec(gcnMain,
             "INSERT INTO tblEquipmentCount (EquipmentID, ChangeDate, CountType, CountValue) "
             "VALUES (?, '2026-03-09', 'Hours', 700)",
             {unit});
        return true;
    });
    auto screen = open(true, "B", id);
    QLineEdit *name = field(screen.get(), "txtName");
    name->setFocus();
    QTest::keyClick(name, Qt::Key_End);
    QTest::keyClick(name, Qt::Key_S);
    ASSERT_EQ(screen->machine().mode(), RecordMode::Modify);
    anotherProgramSaves(1);
    choose(combo(screen.get(), "cboRenewalPeriod"), "Hours");
    press(screen.get(), "cmdUpdate");
    setFirstReadingPrompt({});
    EXPECT_EQ(others, (QStringList{"saved", "saved"}));
    EXPECT_EQ(screen->machine().mode(), RecordMode::Browse);
    EXPECT_EQ(rows(gcnMain,
                   "SELECT Name, Period, NextScheduledCount FROM tblServiceUsed WHERE "
                   "ServiceUsedID = " +
                       QString::number(id)),
              QStringList{"Oil changes|H|702"});
    EXPECT_EQ(rows(gcnMain, "SELECT count(*) FROM tblSupplier"), QStringList{"2"});
    EXPECT_TRUE(errors().isEmpty()) << errorDescriptions().join('\n').toStdString();
}

TEST_F(ServiceScreen, WithoutTheModifyRightAShownServiceIsReadOnly)
{
    library(101, rule("W", kWeekly, "0", {0, 0, 0, 0, 0}));
    gUserRights.SerMod = false;
    auto screen = open(false, "B", 101);
    QWidget *s = screen.get();
    EXPECT_TRUE(field(s, "txtName")->isReadOnly());
    EXPECT_FALSE(enabled(s, "chkSun") || enabled(s, "cboRenewalPeriod") || enabled(s, "OptDSA") ||
                 enabled(s, "cmdMarkAllDays"));
    EXPECT_TRUE(enabled(s, "cmdCrew"));
    EXPECT_EQ(screen->machine().mode(), RecordMode::Browse);
}

// A new library service gets the next job number; Save inserts it and shows it, and the close
// box is refused until then.
TEST_F(ServiceScreen, AddingALibraryService)
{
    library(101, rule("W", kWeekly, "0", {0, 0, 0, 0, 0}));
    auto screen = open(false, "A", 0);
    QWidget *s = screen.get();
    EXPECT_EQ(field(s, "txtJobNo")->text(), "13");
    EXPECT_EQ(combo(s, "cboRenewalPeriod")->currentText(), "Days");
    EXPECT_FALSE(screen->machine().closePermission());
    retype(s, "txtName", "Tyres");
    press(s, "cmdUpdate");
    EXPECT_EQ(prompts().texts(), QStringList{"Select one Cost Center"});
    EXPECT_EQ(s->focusWidget(), combo(s, "cboCostCenter"));
    choose(combo(s, "cboCostCenter"), "Fleet");
    choose(combo(s, "cboCrew"), "30   Yard");
    choose(combo(s, "cboRenewalPeriod"), "Hours");
    press(s, "cmdUpdate");
    EXPECT_EQ(screen->machine().mode(), RecordMode::Browse);
    EXPECT_EQ(rows(gcnMain,
                   "SELECT Name, JobNo, Period, EInterval, RenewalOn, CrewID, CostCenterID "
                   "FROM tblServices WHERE ServiceID = " +
                       QString::number(screen->shownKey())),
              QStringList{"Tyres|13|H|1|W|3|4"});
}

// A job number taken while the new service was typed is replaced by the next free one, and
// the user is told both.
TEST_F(ServiceScreen, ATakenJobNumberIsRenewedAndTold)
{
    auto screen = open(false, "A", 0);
    QWidget *s = screen.get();
    EXPECT_EQ(field(s, "txtJobNo")->text(), "1");
    library(101, rule("W", kWeekly, "0", {0, 0, 0, 0, 0}, 1));
    retype(s, "txtName", "Tyres");
    choose(combo(s, "cboCostCenter"), "Fleet");
    choose(combo(s, "cboCrew"), "30   Yard");
    choose(combo(s, "cboRenewalPeriod"), "Hours");
    press(s, "cmdUpdate");
    EXPECT_EQ(prompts().texts(),
              QStringList{"Service no 1 is already being used; the new service number is 2."});
    EXPECT_EQ(rows(gcnMain,
                   "SELECT Name, JobNo FROM tblServices WHERE ServiceID = " +
                       QString::number(screen->shownKey())),
              QStringList{"Tyres|2"});
    EXPECT_EQ(field(s, "txtJobNo")->text(), "2");
}

// Revert after a refused save rolls the edit back; nothing is written.
TEST_F(ServiceScreen, RevertDropsTheEdit)
{
    library(101, rule("W", kWeekly, "0", {0, 0, 0, 0, 0}));
    const QStringList before = stored("tblServices", kRuleColumns);
    auto screen = open(false, "B", 101);
    retype(screen.get(), "txtName", "Other");
    combo(screen.get(), "cboCrew")->setCurrentIndex(0);
    press(screen.get(), "cmdUpdate");
    EXPECT_EQ(prompts().texts(), QStringList{"Select one Crew"});
    EXPECT_TRUE(screen->machine().holdsEditTransaction());
    press(screen.get(), "cmdCancel");
    EXPECT_FALSE(screen->machine().holdsEditTransaction());
    EXPECT_EQ(field(screen.get(), "txtName")->text(), "Oil change");
    EXPECT_EQ(screen->machine().mode(), RecordMode::Browse);
    EXPECT_EQ(stored("tblServices", kRuleColumns), before);
}

// The interval steps by its arrow keys and its arrows, within 1 .. 99999; a sign is typed as any
// key and told beside the box as no part of an interval (a minus that stepped would make "-5"
// over 7 into 65), nothing modal that would take the keys typed on. A held arrow
// steps once at the press, not again within the clock's second of the press, then once per tick
// of its timer until the release; another button only moves the focus.
TEST_F(ServiceScreen, TheIntervalStepsByKeyArrowAndTimer)
{
    library(101, rule("W", kWeekly, "0", {0, 0, 0, 0, 0}));
    auto screen = open(false, "B", 101);
    QWidget *s = screen.get();
    QApplication::setActiveWindow(s);
    ASSERT_TRUE(QTest::qWaitForWindowActive(s));
    QLineEdit *interval = field(s, "RRSpin1");
    interval->setFocus();
    const struct
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char *after;
        bool told;
    } keys[] = {
        {Qt::Key_Up, {}, "3", false},
        {Qt::Key_Minus, {}, "3-", true},
        {Qt::Key_Backspace, {}, "3", false},
        {Qt::Key_Minus, Qt::KeypadModifier, "3-", true},
        {Qt::Key_Backspace, {}, "3", false},
        {Qt::Key_Down, {}, "2", false},
        {Qt::Key_Down, {}, "1", false},
        {Qt::Key_Down, {}, "1", false},
        {Qt::Key_Plus, Qt::KeypadModifier, "1+", true},
        {Qt::Key_Backspace, {}, "1", false},
        {Qt::Key_Up, {}, "2", false},
        {Qt::Key_Up, {}, "3", false},
    };
    const auto told = [interval] {
        return !noticeBeside(interval).isEmpty();
    };
    for (const auto &k : keys) {
        QTest::keyClick(interval, k.key, k.modifiers);
        EXPECT_EQ(interval->text(), k.after) << k.key;
        EXPECT_EQ(told(), k.told) << k.key;
        EXPECT_TRUE(prompts().messages().isEmpty()) << k.key;
    }
    EXPECT_EQ(screen->machine().mode(), RecordMode::Modify);

    QWidget *arrows = child(s, "UpDownRewnewal");
    auto *up = child<QTimer>(s, "Uptimer");
    auto *down = child<QTimer>(s, "DownTimer");
    const auto tick = [](QTimer *timer) {
        QMetaObject::invokeMethod(timer, "timeout");
    };
    const QPoint upper(arrows->width() / 2, 1);
    const QPoint lower(arrows->width() / 2, arrows->height() - 1);
    QTest::mousePress(arrows, Qt::LeftButton, {}, upper);
    EXPECT_EQ(interval->text(), "4");
    EXPECT_TRUE(up->isActive() && !down->isActive());
    EXPECT_EQ(up->interval(), 50);
    tick(up);
    EXPECT_EQ(interval->text(), "4"); // still the second of the press
    Clock::set([] { return kNow.addMSecs(1000); });
    tick(up);
    tick(up);
    EXPECT_EQ(interval->text(), "6");
    QTest::mouseRelease(arrows, Qt::LeftButton, {}, upper);
    EXPECT_FALSE(up->isActive());

    QTest::mousePress(arrows, Qt::LeftButton, {}, lower);
    QTest::mouseRelease(arrows, Qt::LeftButton, {}, lower);
    EXPECT_EQ(interval->text(), "5");
    EXPECT_FALSE(down->isActive());

    field(s, "txtName")->setFocus();
    QTest::mousePress(arrows, Qt::RightButton, {}, upper);
    EXPECT_TRUE(interval->hasFocus());
    EXPECT_EQ(interval->text(), "5");
    EXPECT_FALSE(up->isActive() || down->isActive());
    QTest::mouseRelease(arrows, Qt::RightButton, {}, upper);

    interval->setText("99999");
    QTest::keyClick(interval, Qt::Key_Up);
    QTest::mouseClick(arrows, Qt::LeftButton, {}, upper);
    EXPECT_EQ(interval->text(), "99999");
    // A blank interval and an interval of 0 are refused with what the box takes (they once
    // became 1 without a word).
    for (const QString typed : {"", "0"}) {
        prompts().clear();
        retype(s, "RRSpin1", typed);
        QTest::keyClick(interval, Qt::Key_Tab);
        QCoreApplication::processEvents();
        EXPECT_EQ(prompts().texts(),
                  QStringList{"This field takes a whole number from 1 to 99999."});
        EXPECT_EQ(interval->text(), typed);
        EXPECT_TRUE(interval->hasFocus());
    }
}

// Leaving the next count of a meter copy: blank is told and stays blank, 0 is told and becomes
// the unit's latest reading plus 1.
TEST_F(ServiceScreen, LeavingTheNextCountChecksIt)
{
    exec(gcnMain,
         "INSERT INTO tblEquipmentCount (EquipmentID, ChangeDate, CountType, CountValue) "
         "VALUES (?, '2026-03-01', 'Hours', 250)",
         {kUnit});
    const qint32 id = copy(rule("H", kNone, "0", {0, 0, 0, 0, 0}), {}, 400);
    auto screen = open(true, "B", id);
    QWidget *s = screen.get();
    QApplication::setActiveWindow(s);
    ASSERT_TRUE(QTest::qWaitForWindowActive(s));
    retype(s, "txtCount", "");
    QTest::keyClick(field(s, "txtCount"), Qt::Key_Tab);
    EXPECT_EQ(prompts().texts(), QStringList{"Please enter the next schedule count"});
    EXPECT_EQ(field(s, "txtCount")->text(), "");
    prompts().clear();
    retype(s, "txtCount", "0");
    QTest::keyClick(field(s, "txtCount"), Qt::Key_Tab);
    EXPECT_EQ(prompts().texts(), QStringList{"Count value shouldn't be less than or equal to 0"});
    EXPECT_EQ(field(s, "txtCount")->text(), "251");
    EXPECT_EQ(screen->machine().mode(), RecordMode::Modify);
}

// A library service's new job number goes to its units' copies and open work-order lines when
// the user agrees; posted work keeps its number either way.
TEST_F(ServiceScreen, ANewJobNumberIsCarriedOnlyWhenTheUserAgrees)
{
    const QString question =
        "Do you want to change Job No of \"Oil change\" to \"%1\" for all existing services?";
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes);
        exec(gcnMain, "DELETE FROM tblServices");
        exec(gcnMain, "DELETE FROM tblServiceUsed");
        exec(gcnMain, "DELETE FROM tblWoServiceUsed");
        exec(gcnMain, "DELETE FROM tblWorkorder");
        exec(gcnMain, "DELETE FROM tblWOServiceUsedHistory");
        library(900, rule("W", kWeekly, "0", {0, 0, 0, 0, 0}));
        copy(rule("W", kWeekly, "0", {0, 0, 0, 0, 0}), {}, 0);
        exec(gcnMain, "INSERT INTO tblWorkorder (WorkorderNo) VALUES (5)");
        exec(gcnMain,
             "INSERT INTO tblWoServiceUsed (WorkOrderNo, ServiceID, JobNo) VALUES (5, 900, 12)");
        exec(gcnMain,
             "INSERT INTO tblWOServiceUsedHistory (WorkorderNo, ServiceID, JobNo) VALUES (4, 900, "
             "12)");
        prompts().clear();
        prompts().queueAnswer(yes ? Prompter::Answer::Yes : Prompter::Answer::No);
        auto screen = open(false, "B", 900);
        retype(screen.get(), "txtJobNo", "77");
        press(screen.get(), "cmdUpdate");
        EXPECT_EQ(prompts().texts(), QStringList{question.arg(77)});
        EXPECT_EQ(screen->machine().mode(), RecordMode::Browse);
        const QString carried = yes ? "77" : "12";
        EXPECT_EQ(rows(gcnMain, "SELECT JobNo FROM tblServices"), QStringList{"77"});
        EXPECT_EQ(rows(gcnMain, "SELECT JobNo FROM tblServiceUsed"), QStringList{carried});
        EXPECT_EQ(rows(gcnMain, "SELECT JobNo FROM tblWoServiceUsed"), QStringList{carried});
        EXPECT_EQ(rows(gcnMain, "SELECT JobNo FROM tblWOServiceUsedHistory"), QStringList{"12"});
    }
}

// A unit's next date typed over the stored one as people type it is saved as typed, whether
// Enter, Tab or a click on Save ends it; a text that is no date is refused with the date message
// (once) and the stored date stays.
TEST_F(ServiceScreen, ANextDateTypedOverTheStoredOneIsSavedAsTypedOrRefused)
{
    const qint32 id =
        copy(rule("W", kWeekly, "0", {0, 0, 0, 0, 0}), QStringLiteral("2026-06-01"), 0);
    using Leave = DateLeave;
    const struct
    {
        const char *typed;
        Leave leave;
        const char *stored; // nullptr: refused
        QString says = {};  // what is wrong, told before the date message
    } cases[] = {
        {"7/14/2026", Leave::Enter, "2026-07-14"},
        {"1/5/2027", Leave::Tab, "2027-01-05"},
        {"12-1-2026", Leave::ClickOnSave, "2026-12-01"},
        {"<Del>", Leave::Enter, nullptr},
        {"02/30/2027",
         Leave::ClickOnSave,
         nullptr,
         "February 2027 has no 30th: this field takes a day from 1 to 28. "},
        {"3/9/26",
         Leave::Tab,
         nullptr,
         "You typed 2 digits of the year; this field takes a year of four digits. "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        exec(gcnMain, "UPDATE tblServiceUsed SET NextScheduledDate = '2026-06-01'");
        auto screen = open(true, "B", id);
        QApplication::setActiveWindow(screen.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
        prompts().clear();
        auto *notes = child<QPlainTextEdit>(screen.get(), "txtNotes");
        notes->setFocus();
        QTest::keyClicks(notes, "x"); // Save shows
        QWidget *box = child<OptionalDateEdit>(screen.get(), "datNextScheduledDate")->focusProxy();
        typeDateAndLeave(screen.get(), box, c.typed, c.leave);

        const bool refused = !c.stored;
        EXPECT_EQ(
            prompts().texts(),
            refused ? QStringList{c.says + "Please enter a date as MM/dd/yyyy, years 1900 to 2099."}
                    : QStringList{});
        EXPECT_EQ(rows(gcnMain, "SELECT substr(NextScheduledDate, 1, 10) FROM tblServiceUsed"),
                  QStringList{refused ? "2026-06-01" : c.stored});
        EXPECT_EQ(screen->machine().mode(), refused ? RecordMode::Modify : RecordMode::Browse);
        if (refused)
            press(screen.get(), "cmdCancel");
    }
}

// A unit's copy on a work order: a changed next date or count is asked about; No puts the stored
// one back and saves the rest, Yes keeps it.
TEST_F(ServiceScreen, ANextDateOrCountOnAWorkOrderChangesOnlyWhenTheUserAgrees)
{
    const QString dateQuestion = "This service is already assigned to a work order. Changing this "
                                 "date will not remove it from "
                                 "the work order. If you are using the \"Reschedule Based on "
                                 "Service Original Scheduled\" changing "
                                 "the date will change when the service on the work order will be "
                                 "rescheduled. Are you sure you want to do this?";
    const qint32 dated =
        copy(rule("W", kWeekly, "0", {0, 0, 0, 0, 0}), QStringLiteral("2026-06-01"), 0);
    const qint32 meter = copy(rule("H", kNone, "0", {0, 0, 0, 0, 0}), {}, 400);
    exec(gcnMain,
         "INSERT INTO tblEquipmentCount (EquipmentID, ChangeDate, CountType, CountValue) "
         "VALUES (?, '2026-03-01', 'Hours', 300)",
         {kUnit});
    exec(gcnMain, "INSERT INTO tblWorkorder (WorkorderNo) VALUES (1)");
    for (const qint32 id : {dated, meter})
        exec(gcnMain,
             "INSERT INTO tblWoServiceUsed (WorkOrderNo, ServiceUsedID) VALUES (1, ?)",
             {id});
    const auto nextOf = [](qint32 id) {
        return rows(gcnMain,
                    "SELECT Note, substr(NextScheduledDate, 1, 10), NextScheduledCount FROM "
                    "tblServiceUsed WHERE ServiceUsedID = " +
                        QString::number(id));
    };

    prompts().queueAnswer(Prompter::Answer::No);
    auto screen = open(true, "B", dated);
    child<QPlainTextEdit>(screen.get(), "txtNotes")->setPlainText("kept");
    child<OptionalDateEdit>(screen.get(), "datNextScheduledDate")
        ->setOptionalDate(QDate(2026, 7, 1));
    press(screen.get(), "cmdUpdate");
    EXPECT_EQ(prompts().texts(), QStringList{dateQuestion});
    EXPECT_EQ(nextOf(dated), QStringList{"kept|2026-06-01|0"});

    prompts().clear();
    prompts().queueAnswer(Prompter::Answer::Yes);
    child<OptionalDateEdit>(screen.get(), "datNextScheduledDate")
        ->setOptionalDate(QDate(2026, 7, 1));
    press(screen.get(), "cmdUpdate");
    EXPECT_EQ(prompts().texts(), QStringList{dateQuestion});
    EXPECT_EQ(nextOf(dated), QStringList{"kept|2026-07-01|0"});

    prompts().clear();
    prompts().queueAnswer(Prompter::Answer::No);
    screen = open(true, "B", meter);
    retype(screen.get(), "txtCount", "450");
    press(screen.get(), "cmdUpdate");
    QString countQuestion = dateQuestion;
    countQuestion.replace("date", "count");
    EXPECT_EQ(prompts().texts(), QStringList{countQuestion});
    EXPECT_EQ(screen->machine().mode(), RecordMode::Browse);
    EXPECT_EQ(field(screen.get(), "txtCount")->text(), "400");
    EXPECT_EQ(nextOf(meter), QStringList{"first line\nsecond||400"});
}

// Leaving a library service's job number blank or at another service's number is told, and
// the number last shown comes back with the focus kept, selected for retyping.
TEST_F(ServiceScreen, LeavingTheJobNumberChecksIt)
{
    library(101, rule("W", kWeekly, "0", {0, 0, 0, 0, 0}));
    library(102, rule("W", kWeekly, "0", {0, 0, 0, 0, 0}, 14));
    auto screen = open(false, "B", 101);
    QWidget *s = screen.get();
    QApplication::setActiveWindow(s);
    ASSERT_TRUE(QTest::qWaitForWindowActive(s));
    const struct
    {
        const char *typed;
        QString message;
        Prompter::Icon icon = Prompter::Icon::None; // none for a required field
    } cases[] = {
        {"", "Service Job No should not be blank."},
        {"14",
         "Job Number you specified already exists. Please enter a different Job Number.",
         Prompter::Icon::Information},
        {"12", {}},
        {"15", {}},
    };
    for (const auto &c : cases) {
        prompts().clear();
        retype(s, "txtJobNo", c.typed);
        QTest::keyClick(field(s, "txtJobNo"), Qt::Key_Tab);
        QCoreApplication::processEvents(); // the focus comes back after a refusal
        const QStringList expected = c.message.isEmpty() ? QStringList{} : QStringList{c.message};
        EXPECT_EQ(prompts().texts(), expected) << c.typed;
        if (!c.message.isEmpty()) {
            EXPECT_EQ(prompts().messages().first().icon, c.icon) << c.typed;
        }
        EXPECT_EQ(field(s, "txtJobNo")->text(), c.message.isEmpty() ? QString(c.typed) : "12")
            << c.typed;
        EXPECT_EQ(field(s, "txtJobNo")->hasFocus(), !c.message.isEmpty()) << c.typed;
        EXPECT_EQ(field(s, "txtJobNo")->selectedText(), c.message.isEmpty() ? "" : "12")
            << c.typed << ": what is typed next replaces a refused number";
    }
}

// Renaming a unit's copy is asked about; No, the default, puts the stored name back.
TEST_F(ServiceScreen, RenamingAUnitsCopyIsAskedAbout)
{
    const qint32 id = copy(rule("W", kWeekly, "0", {0, 0, 0, 0, 0}), {}, 0);
    auto screen = open(true, "B", id);
    QWidget *s = screen.get();
    QApplication::setActiveWindow(s);
    ASSERT_TRUE(QTest::qWaitForWindowActive(s));
    const QString question =
        "You should not change the name of a service. If you need a new service add it using the "
        "\"Services\" navigator on the left side. Then add it to this piece of equipment. Are you "
        "sure "
        "you want to do this?";
    const struct
    {
        const char *typed;
        std::optional<Prompter::Answer> answer; // none: not asked
        const char *after;
    } cases[] = {
        {"OIL CHANGE ", std::nullopt, "OIL CHANGE "},
        {"Grease", Prompter::Answer::No, "Oil change"},
        {"Grease", Prompter::Answer::Yes, "Grease"},
    };
    for (const auto &c : cases) {
        prompts().clear();
        if (c.answer)
            prompts().queueAnswer(*c.answer);
        retype(s, "txtName", c.typed);
        QTest::keyClick(field(s, "txtName"), Qt::Key_Tab);
        EXPECT_EQ(prompts().texts(), c.answer ? QStringList{question} : QStringList{}) << c.typed;
        if (c.answer) {
            EXPECT_EQ(prompts().messages().value(0).defaultAnswer, Prompter::Answer::No)
                << "Enter keeps the stored name";
        }
        EXPECT_EQ(field(s, "txtName")->text(), c.after) << c.typed;
    }
}

// Help mode: after the help button the next bound control opens its topic (a label its field's)
// and ends help mode, while the control still does its own work; text boxes answer a click
// only; an unbound control leaves help mode on.
TEST_F(ServiceScreen, HelpOpensTheTopicOfTheNextBoundControl)
{
    QList<int> opened;
    setHelpTopicOpener([&opened](int id) { opened << id; });
    library(101, rule("W", kWeekly, "0", {0, 0, 0, 0, 0}));
    auto screen = open(false, "B", 101);
    QWidget *s = screen.get();
    QApplication::setActiveWindow(s);
    ASSERT_TRUE(QTest::qWaitForWindowActive(s));
    const auto helpOn = [s] {
        return s->testAttribute(Qt::WA_SetCursor) && s->cursor().shape() == Qt::WhatsThisCursor;
    };
    // The topics opened since the last look.
    const auto topics = [&opened] {
        return std::exchange(opened, {});
    };

    const bool wednesday = check(s, "chkWed")->isChecked();
    press(s, "cmdHelp");
    EXPECT_TRUE(helpOn());
    QTest::mouseClick(check(s, "chkWed"), Qt::LeftButton);
    EXPECT_EQ(topics(), QList<int>{35});
    EXPECT_FALSE(helpOn());
    EXPECT_NE(check(s, "chkWed")->isChecked(), wednesday);

    press(s, "cmdHelp");
    QTest::mouseClick(child<QLabel>(s, "lblCostCenter"), Qt::LeftButton);
    EXPECT_EQ(topics(), QList<int>{21});

    press(s, "cmdHelp");
    field(s, "txtName")->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(topics(), QList<int>{});
    EXPECT_TRUE(helpOn());
    combo(s, "cboRenewalPeriod")->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(topics(), QList<int>{32});

    press(s, "cmdHelp");
    auto *dontScheduleAgain = child<QRadioButton>(s, "OptDSA");
    QTest::mouseClick(
        dontScheduleAgain, Qt::LeftButton, {}, QPoint(8, dontScheduleAgain->height() / 2));
    EXPECT_TRUE(child<QRadioButton>(s, "OptDSA")->isChecked());
    EXPECT_EQ(topics(), QList<int>{});
    EXPECT_TRUE(helpOn());
    QTest::mouseClick(field(s, "txtName"), Qt::LeftButton);
    EXPECT_EQ(topics(), QList<int>{19});

    // Outside help mode nothing opens.
    QTest::mouseClick(child<QLabel>(s, "lblName"), Qt::LeftButton);
    combo(s, "cboCrew")->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(topics(), QList<int>{});
    setHelpTopicOpener({});
}

// A crew the user picks prices the budgeted hours at its average labour rate; showing a service
// keeps its stored labour cost and shows the crew's current rate.
TEST_F(ServiceScreen, ACrewChosenPricesTheBudgetedHours)
{
    exec(gcnIndicator,
         "INSERT INTO tblCrew (CrewID, CrewNumber, Description) VALUES (5, 50, 'Shop')");
    for (const auto &[id, crew, cost] :
         {std::tuple{"E1", 5, 20.0}, std::tuple{"E2", 5, 30.0}, std::tuple{"E3", 3, 8.0}})
        exec(gcnMain,
             "INSERT INTO tblEmployee (EmployeeID, Crew, LaborCost, Inactive, IncludeWoList) "
             "VALUES (?, ?, ?, '0', '1')",
             {id, crew, cost});
    library(101, rule("W", kWeekly, "0", {0, 0, 0, 0, 0})); // 1.5 hours, 30.25, crew 3
    auto screen = open(false, "B", 101);
    QWidget *s = screen.get();
    EXPECT_EQ(field(s, "txtLaborCost")->text(), "$30.25");
    EXPECT_EQ(child<QLabel>(s, "txtLaborRate")->text(), "$8.00");
    choose(combo(s, "cboCrew"), "50   Shop");
    EXPECT_EQ(field(s, "txtLaborCost")->text(), "$37.50");
    EXPECT_EQ(child<QLabel>(s, "txtLaborRate")->text(), "$25.00");
    EXPECT_EQ(screen->machine().mode(), RecordMode::Modify);
}

// Hours typed with a crew chosen are priced at once at the crew's rate, and Save stores that
// labour cost, on a library service and on a unit's copy.
TEST_F(ServiceScreen, TypedHoursArePricedAtOnce)
{
    exec(gcnIndicator,
         "INSERT INTO tblCrew (CrewID, CrewNumber, Description) VALUES (5, 50, 'Shop')");
    exec(gcnMain,
         "INSERT INTO tblEmployee (EmployeeID, Crew, LaborCost, Inactive, IncludeWoList) "
         "VALUES ('E1', 5, 20.0, '0', '1')");
    library(101, rule("W", kWeekly, "0", {0, 0, 0, 0, 0})); // 1.5 hours, 30.25
    const qint32 id =
        copy(rule("W", kWeekly, "0", {0, 0, 0, 0, 0}), QStringLiteral("2026-06-01"), 0);
    exec(gcnMain, "UPDATE tblServices SET CrewID = 5");
    exec(gcnMain, "UPDATE tblServiceUsed SET CrewID = 5");
    for (const auto &[unitsCopy, key, table] :
         {std::tuple{false, 101, "tblServices"}, std::tuple{true, id, "tblServiceUsed"}}) {
        auto screen = open(unitsCopy, "B", key);
        QWidget *s = screen.get();
        EXPECT_EQ(field(s, "txtLaborCost")->text(), "$30.25");
        QTest::mouseClick(field(s, "txtBudgetedlabor"), Qt::LeftButton);
        field(s, "txtBudgetedlabor")->selectAll();
        QTest::keyClicks(field(s, "txtBudgetedlabor"), "2.5");
        EXPECT_EQ(field(s, "txtLaborCost")->text(), "$50.00") << table;
        EXPECT_EQ(child<QLabel>(s, "txtLaborRate")->text(), "$20.00");
        press(s, "cmdUpdate");
        EXPECT_EQ(stored(table, "LaborEstimate, CostEstimate"), QStringList{"2.5|50"}) << table;
    }
}

// The numbers of the screen are stored as they were meant, or refused at once with what their
// box takes and the text kept for correction; each box is left by Tab, Enter and a click on
// Save. The interval's minus key steps it down (tested above); it is no sign.
TEST_F(ServiceScreen, NumbersAreStoredAsMeantOrRefusedWithAWord)
{
    exec(gcnMain,
         "INSERT INTO tblEquipmentCount (EquipmentID, ChangeDate, CountType, CountValue) "
         "VALUES (?, '2026-03-01', 'Hours', 250)",
         {kUnit});
    const QString whole = "This field takes a whole number.";
    const struct
    {
        bool unitsCopy;
        const char *box;
        QString typed;
        QString stored; // LaborEstimate|EInterval, and the copy's NextScheduledCount
        QString says = {};
    } cases[] = {
        {false, "txtBudgetedlabor", "7.5", "7.5|2"},
        {false, "txtBudgetedlabor", "-5", {}, "This field takes no negative numbers."},
        {false, "txtBudgetedlabor", "1.234", {}, "This field takes up to 2 decimals."},
        {false, "RRSpin1", "1,000", "1.5|1000"},
        {false, "RRSpin1", "7.5", {}, whole},
        {false, "RRSpin1", "123456", {}, "This field takes up to 5 digits."},
        {false, "RRSpin1", "12,50", {}, "This field takes commas only between thousands."},
        {false, "RRSpin1", "0", {}, "This field takes a whole number from 1 to 99999."},
        {true, "txtCount", "1,234", "1.5|2|1234"},
        {true, "txtCount", "1234.5", {}, whole},
        {true, "txtCount", "-130", {}, "This field takes no negative numbers."},
        // The column holds no larger count: the box says so (Save once failed with an error
        // report).
        {true,
         "txtCount",
         "2147483648",
         {},
         "This field takes a whole number from 0 to 2147483647."},
    };
    const struct
    {
        const char *name;
        std::function<void(QWidget *, QLineEdit *)> leave;
    } leaves[] = {
        {"Tab and Save",
         [](QWidget *s, QLineEdit *box) {
             QTest::keyClick(box, Qt::Key_Tab);
             QCoreApplication::processEvents();
             if (!box->hasFocus())
                 QTest::mouseClick(child<QPushButton>(s, "cmdUpdate"), Qt::LeftButton);
         }},
        {"Enter",
         [](QWidget *, QLineEdit *box) {
             QTest::keyClick(box, Qt::Key_Return);
         }},
        {"a click on Save",
         [](QWidget *s, QLineEdit *) {
             QTest::mouseClick(child<QPushButton>(s, "cmdUpdate"), Qt::LeftButton);
         }},
    };
    library(101, rule("H", kNone, "0", {0, 0, 0, 0, 0}));
    const qint32 id = copy(rule("H", kNone, "0", {0, 0, 0, 0, 0}), {}, 400);
    for (const auto &c : cases) {
        for (const auto &l : leaves) {
            SCOPED_TRACE(std::string(c.box) + " " + c.typed.toStdString() + " left by " + l.name);
            exec(gcnMain, "UPDATE tblServices SET LaborEstimate = 1.5, EInterval = 2");
            exec(gcnMain,
                 "UPDATE tblServiceUsed SET LaborEstimate = 1.5, EInterval = 2, "
                 "NextScheduledCount = 400");
            auto screen = open(c.unitsCopy, "B", c.unitsCopy ? id : 101);
            QWidget *s = screen.get();
            QApplication::setActiveWindow(s);
            ASSERT_TRUE(QTest::qWaitForWindowActive(s));
            prompts().clear();
            retype(s, c.box, QString());
            QLineEdit *box = field(s, c.box);
            QTest::keyClicks(box, c.typed);
            EXPECT_TRUE(prompts().texts().isEmpty()) << "nothing modal while typing";
            l.leave(s, box);
            QCoreApplication::processEvents();
            const QStringList row =
                c.unitsCopy
                    ? stored("tblServiceUsed", "LaborEstimate, EInterval, NextScheduledCount")
                    : stored("tblServices", "LaborEstimate, EInterval");
            if (c.says.isEmpty()) {
                EXPECT_TRUE(prompts().texts().isEmpty());
                EXPECT_EQ(screen->machine().mode(), RecordMode::Browse);
                EXPECT_EQ(row, QStringList{c.stored});
                continue;
            }
            EXPECT_EQ(prompts().texts(), QStringList{c.says});
            EXPECT_EQ(screen->machine().mode(), RecordMode::Modify) << "nothing saved";
            EXPECT_TRUE(box->hasFocus());
            EXPECT_EQ(box->selectedText(), c.typed) << "kept as typed for correction";
        }
    }
}

// The budgeted labour cost is typed as a plain number or as money, shown as money once the box
// is left (Tab) and stored as typed, by Save or by Enter in the box, on a library service and
// on a unit's copy.
TEST_F(ServiceScreen, TheLaborCostIsTypedPlainOrAsMoneyAndShownAsMoney)
{
    library(101, rule("W", kWeekly, "0", {0, 0, 0, 0, 0})); // 30.25
    const qint32 id =
        copy(rule("W", kWeekly, "0", {0, 0, 0, 0, 0}), QStringLiteral("2026-06-01"), 0);
    const struct
    {
        QString typed;
        bool enter; // saved by Enter in the box, else Tab away and Save
        QString shown;
        QString stored;
    } cases[] = {
        {"80.00", false, "$80.00", "80"},
        {"$1,450.5", false, "$1,450.50", "1450.5"},
        {"1,450", true, "$1,450.00", "1450"},
    };
    for (const auto &[unitsCopy, key, table] :
         {std::tuple{false, 101, "tblServices"}, std::tuple{true, id, "tblServiceUsed"}}) {
        auto screen = open(unitsCopy, "B", key);
        QWidget *s = screen.get();
        QApplication::setActiveWindow(s);
        ASSERT_TRUE(QTest::qWaitForWindowActive(s));
        QLineEdit *cost = field(s, "txtLaborCost");
        EXPECT_EQ(cost->text(), "$30.25") << table;
        for (const auto &c : cases) {
            QTest::mouseClick(cost, Qt::LeftButton);
            QTest::keyClick(cost, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(cost, c.typed);
            EXPECT_EQ(cost->text(), c.typed) << "typed as it is";
            if (c.enter) {
                QTest::keyClick(cost, Qt::Key_Return);
            } else {
                QTest::keyClick(cost, Qt::Key_Tab);
                EXPECT_NE(QApplication::focusWidget(), cost) << "Tab moves on";
                EXPECT_EQ(cost->text(), c.shown) << table << " " << c.typed.toStdString();
                press(s, "cmdUpdate");
            }
            EXPECT_EQ(screen->machine().mode(), RecordMode::Browse) << c.typed.toStdString();
            EXPECT_EQ(stored(table, "CostEstimate"), QStringList{c.stored}) << table;
            if (QApplication::focusWidget() != cost) {
                EXPECT_EQ(cost->text(), c.shown) << "shown as stored";
            }
        }
    }
}

// A proposed next count that does not fit the count is reported with the support contact, and
// the count stays as it was.
TEST_F(ServiceScreen, AnOverflowingNextCountIsReported)
{
    SetOption(OptionKey::SupportContact, "help@example.org", false);
    exec(gcnMain,
         "INSERT INTO tblEquipmentCount (EquipmentID, ChangeDate, CountType, CountValue) "
         "VALUES (?, '2026-03-01', 'Miles', 2147483647)",
         {kUnit});
    const qint32 id = copy(rule("H", kNone, "0", {0, 0, 0, 0, 0}), {}, 400);
    auto screen = open(true, "B", id);
    choose(combo(screen.get(), "cboRenewalPeriod"), "Miles");
    ASSERT_EQ(errors().size(), 1);
    EXPECT_EQ(errors().first().number, 6);
    EXPECT_EQ(errors().first().description,
              "Next service count is bigger than field size. please contact help@example.org");
    EXPECT_EQ(field(screen.get(), "txtCount")->text(), "400");
}

// The close box does not end an add or a modification; after Revert it closes the window.
TEST_F(ServiceScreen, TheCloseBoxIsRefusedWhileAddingOrModifying)
{
    library(101, rule("W", kWeekly, "0", {0, 0, 0, 0, 0}));
    for (const char *mode : {"A", "B"}) {
        SCOPED_TRACE(mode);
        prompts().clear();
        auto screen = open(false, mode, 101);
        retype(screen.get(), "txtName", "Other");
        EXPECT_FALSE(screen->close());
        EXPECT_TRUE(screen->isVisible());
        EXPECT_EQ(prompts().texts(), QStringList{GuardedDialog::kStaysOpenMessage});
        press(screen.get(), "cmdCancel");
        EXPECT_TRUE(screen->close());
    }
    EXPECT_EQ(rows(gcnMain, "SELECT Name FROM tblServices"), QStringList{"Oil change"});
}

// A save while another program holds the data file is reported; the entries and the mode stay,
// nothing is written, and a later save goes through.
TEST_F(ServiceScreen, ASaveOnALockedFileKeepsTheEntries)
{
    library(101, rule("W", kWeekly, "0", {0, 0, 0, 0, 0}));
    RecordTest::failBusyAtOnce(gcnMain);
    auto screen = open(false, "B", 101);
    {
        RecordTest::FileLock lock(DataRoot::mainDbPath());
        retype(screen.get(), "txtName", "Grease");
        press(screen.get(), "cmdUpdate");
    }
    expectLockedOut();
    EXPECT_EQ(screen->machine().mode(), RecordMode::Modify);
    EXPECT_EQ(field(screen.get(), "txtName")->text(), "Grease");
    EXPECT_EQ(rows(gcnMain, "SELECT Name FROM tblServices"), QStringList{"Oil change"});
    press(screen.get(), "cmdUpdate");
    EXPECT_EQ(screen->machine().mode(), RecordMode::Browse);
    EXPECT_EQ(rows(gcnMain, "SELECT Name FROM tblServices"), QStringList{"Grease"});
}

// A commit the database refuses is reported and undoes the save; what was typed stays. The edit
// goes on in a transaction of its own: the next Save stores the service without another report,
// and so does a Save after a further change.
TEST_F(ServiceScreen, AfterARefusedCommitTheNextSaveStores)
{
    library(101, rule("W", kWeekly, "0", {0, 0, 0, 0, 0}));
    auto screen = open(false, "B", 101);
    retype(screen.get(), "txtName", "Grease");
    {
        const RefusedCommit refused;
        press(screen.get(), "cmdUpdate");
        ASSERT_TRUE(refused.refused());
    }
    ASSERT_EQ(errors().size(), 1);
    EXPECT_TRUE(errors().first().description.contains("The commit was refused."))
        << errorDescriptions().join('\n').toStdString();
    EXPECT_EQ(screen->machine().mode(), RecordMode::Modify);
    EXPECT_EQ(field(screen.get(), "txtName")->text(), "Grease");
    EXPECT_EQ(rows(gcnMain, "SELECT Name FROM tblServices"), QStringList{"Oil change"});

    press(screen.get(), "cmdUpdate");
    EXPECT_EQ(errors().size(), 1) << errorDescriptions().join('\n').toStdString();
    EXPECT_EQ(screen->machine().mode(), RecordMode::Browse);
    EXPECT_EQ(rows(gcnMain, "SELECT Name FROM tblServices"), QStringList{"Grease"});

    retype(screen.get(), "txtName", "Grease again");
    press(screen.get(), "cmdUpdate");
    EXPECT_EQ(errors().size(), 1) << errorDescriptions().join('\n').toStdString();
    EXPECT_TRUE(prompts().texts().isEmpty()) << prompts().texts().join('|').toStdString();
    EXPECT_EQ(screen->machine().mode(), RecordMode::Browse);
    EXPECT_EQ(rows(gcnMain, "SELECT Name FROM tblServices"), QStringList{"Grease again"});
}

// A crew and a cost centre deleted behind the screen's back are told (once per display, as on
// every record screen); the rest of the row is shown and the stored ids are saved back.
TEST_F(ServiceScreen, DeletedLookupItemsAreToldOnceEach)
{
    library(101, rule("W", kWeekly, "0", {0, 0, 0, 0, 0}));
    exec(gcnMain, "UPDATE tblServices SET CrewID = 99, CostCenterID = 98");
    auto screen = open(false, "B", 101);
    const QString deleted = "One of the lookup items has been deleted\nmanually from the database";
    EXPECT_EQ(prompts().texts(), QStringList{deleted});
    EXPECT_EQ(field(screen.get(), "txtName")->text(), "Oil change");
    touch(screen.get());
    press(screen.get(), "cmdUpdate");
    EXPECT_EQ(rows(gcnMain, "SELECT CrewID, CostCenterID FROM tblServices"), QStringList{"99|98"});
}

// Ctrl+D in the notes puts the time stamp in at the caret.
TEST_F(ServiceScreen, CtrlDStampsTheNotes)
{
    library(101, rule("W", kWeekly, "0", {0, 0, 0, 0, 0}));
    auto screen = open(false, "B", 101);
    auto *notes = child<QPlainTextEdit>(screen.get(), "txtNotes");
    QTextCursor caret = notes->textCursor();
    caret.setPosition(5); // after "first"
    notes->setTextCursor(caret);
    QTest::keyClick(notes, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(notes->toPlainText(), "first" + timeStampText(kNow) + " line\nsecond");
    EXPECT_EQ(screen->machine().mode(), RecordMode::Modify);
}

} // namespace
