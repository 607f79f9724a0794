/*
 * Tests the count-reading dialog (frmCountReading) by driving it with simulated keys and clicks
 * and then checking the database and the messages collected by prompts(). The fixture pins the
 * current time and uses equipment 5 by default. Its helpers insert service rows, read single
 * service columns back and list stored readings in insertion order. prepareForService opens the
 * dialog for one service and its meter: saving a reading may stamp dates on services or change a
 * service's meter. prepareForReading opens it for plain entry, where the count is checked against
 * the unit's latest reading and the date is kept between that reading's date and today. The
 * database is shared within a test, so looping tests clear prompts and readings between cases.
 */
#include "core/transaction.h"
#include "kit/optionaldateedit.h"
#include "kit/typedbox.h"
#include "records/recordtestsupport.h"
#include "services/frmcountreading.h"
#include "services/meterreading.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Current time handed to ServicesTest; every expected "2026-03-10" date and each dialog's default
// date come from it.
const QDateTime kNow(QDate(2026, 3, 10), QTime(9, 0));
// Equipment ID used by default, which is why every expected reading row starts with "5".
constexpr qint32 kUnit = 5;

class CountReadingTest : public RecordTest::ServicesTest
{
protected:
    CountReadingTest()
        : ServicesTest(kNow)
    {
    }

    // Inserts a 'Greasing' service with interval 50 for the given period code and returns its new
    // ID. It returns 0 after a failed insert, and the test has already been marked failed at that
    // point. With the default nextDate, NextScheduledDate is stored as null.
    qint32 attach(const char *period,
                  const QVariant &nextCount,
                  const QVariant &nextDate = {},
                  qint32 unit = kUnit)
    {
        auto id = Sql::insert(gcnMain.db(),
                              "INSERT INTO tblServiceUsed (EquipmentID, Name, Period, EInterval, "
                              "NextScheduledCount, NextScheduledDate) "
                              "VALUES (?, 'Greasing', ?, 50, ?, ?)",
                              {unit, period, nextCount, nextDate});
        EXPECT_TRUE(id.ok());
        return qint32(id.valueOr(0));
    }

    // The column name is spliced into the SQL text, since only values can be bound. A failed query
    // yields an invalid QVariant, which isNull() reports as null.
    QVariant column(qint32 id, const char *name)
    {
        const QString sql = QStringLiteral("SELECT %1 FROM tblServiceUsed WHERE ServiceUsedID = ?");
        return Sql::selectValue(gcnMain.db(), sql.arg(QLatin1String(name)), {id}).valueOr({});
    }

    // Flattens each stored count into "unit date type value" in the order it was inserted, so
    // expectations compare whole rows and their order.
    QStringList readings()
    {
        QStringList out;
        auto r = Sql::select(gcnMain.db(),
                             "SELECT EquipmentID, ChangeDate, CountType, CountValue "
                             "FROM tblEquipmentCount ORDER BY " +
                                 TestSql::insertionOrder());
        for (const QVariantList &row : r.value().rows()) {
            QStringList fields;
            for (const QVariant &v : row)
                fields << v.toString();
            out << fields.join(' ');
        }
        return out;
    }

    // Types a value and presses Save, as the user would.
    static void save(frmCountReading &dialog, const QString &value)
    {
        // The box is cleared first so that earlier text cannot prefix the new value.
        auto *edit = dialog.findChild<QLineEdit *>("txtCountValue");
        edit->clear();
        QTest::keyClicks(edit, value);
        QTest::mouseClick(dialog.findChild<QPushButton *>("cmdUpdate"), Qt::LeftButton);
    }

    // Picks a meter from the list with the keyboard, as the user would.
    static void pick(frmCountReading &dialog, const QString &word)
    {
        // Home selects the first entry, then Down steps until the wanted text shows. The loop is
        // bounded by the entry count, so a missing word ends it and the ASSERT fails the test.
        auto *box = dialog.findChild<QComboBox *>("cboCountType");
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Home);
        for (int i = 0; i < box->count() && box->currentText() != word; ++i)
            QTest::keyClick(box, Qt::Key_Down);
        ASSERT_EQ(box->currentText(), word);
    }
};

} // namespace

TEST_F(CountReadingTest, TheDialogNamesTheServiceAndItsMeter)
{
    frmCountReading dialog;
    // Arguments are unit, service ID, service name and the meter word preselected in the list.
    dialog.prepareForService(kUnit, 1, "Greasing", "Hours");
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Count Reading");
    EXPECT_EQ(dialog.findChild<QLabel *>("lblmsg")->text(),
              "Enter the last count that this service was performed.");
    EXPECT_EQ(dialog.findChild<QLabel *>("lblServiceNameData")->text(), "Greasing");
    EXPECT_EQ(dialog.findChild<QComboBox *>("cboCountType")->currentText(), "Hours");
    // With no date given, the date box starts on today, taken from kNow.
    EXPECT_EQ(dialog.findChild<OptionalDateEdit *>("datCountdate")->optionalDate(), kNow.date());

    // A whole number of at most nine digits: a text beyond it is kept as typed and judged so.
    auto *edit = dialog.findChild<QLineEdit *>("txtCountValue");
    // The letter is not filtered out: the text stays as typed, and typedTextRefusal reports the
    // message the box gives for it, with no modal prompt yet.
    QTest::keyClicks(edit, "12a");
    EXPECT_EQ(edit->text(), "12a");
    EXPECT_EQ(typedTextRefusal(edit), "This field takes a whole number.");
    EXPECT_TRUE(prompts().texts().isEmpty()) << "nothing modal while typing";
}

TEST_F(CountReadingTest, SavingIsRefusedWhileBlankOrWhileTheMeterIsInWork)
{
    // Work orders cover meters H and C on unit 5 and meter K on unit 6 only. Because of the K row,
    // unit 6's kilometres must not block unit 5.
    RecordTest::exec(gcnMain,
                     "INSERT INTO tblWoServiceUsed (EquipmentID, Period) "
                     "VALUES (?, 'H'), (?, 'C'), (6, 'K')",
                     {kUnit, kUnit});
    frmCountReading dialog;
    dialog.prepareForService(kUnit, attach("K", 0), "Greasing", "Hours");
    dialog.show();

    // Blank is refused before the work-order check, so the two messages arrive in this order and
    // the dialog stays open.
    save(dialog, "");
    save(dialog, "120"); // another service of the unit with the same meter is on a work order
    EXPECT_EQ(prompts().texts(),
              (QStringList{"New count value shouldn't be blank.",
                           "Service is in process for this equipment: counts can't be added till "
                           "the service is over."}));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(readings().isEmpty());

    // Work on another unit's kilometres does not hold this unit's back.
    pick(dialog, "Kilometers");
    // Kilometers on unit 5 has no work order, so this save succeeds: the dialog hides and one
    // reading is stored.
    save(dialog, "120");
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(dialog.saved());
    EXPECT_EQ(readings(), QStringList{"5 2026-03-10 Kilometers 120"});
}

// A count is stored as it was meant, or refused at once with what the box takes and its text
// kept for correction; the box is left by Tab (then Save), by Enter, by a click on Save and by
// Save's access key.
TEST_F(CountReadingTest, ATypedCountIsStoredAsMeantOrRefusedWithAWord)
{
    // An empty stored value marks a refused case, and says holds the single message expected for
    // it. "3,600" shows that commas between thousands are accepted and dropped.
    const QString whole = "This field takes a whole number.";
    const struct
    {
        QString typed;
        QString stored;
        QString says = {};
    } cases[] = {
        {"1234", "1234"},
        {"3,600", "3600"},
        {"1234.5", {}, whole},
        {"1.450,00", {}, whole},
        {"-130", {}, "This field takes no negative numbers."},
        {"1234567890", {}, "This field takes up to 9 digits."},
        {"12,50", {}, "This field takes commas only between thousands."},
        {"-", {}, "This field takes no negative numbers."},
    };
    // Each case is left by four routes, because the refusal must come whichever way focus leaves
    // the box.
    const struct
    {
        const char *name;
        std::function<void(QLineEdit *, QPushButton *)> leave;
    } leaves[] = {
        {"Tab and Save",
         [](QLineEdit *edit, QPushButton *save) {
             QTest::keyClick(edit, Qt::Key_Tab);
             // Lets the focus change, and any refusal it triggers, happen before the check. If a
             // refusal kept focus in the box, Save is not clicked, so only one message appears.
             QCoreApplication::processEvents();
             if (!edit->hasFocus())
                 QTest::mouseClick(save, Qt::LeftButton);
         }},
        {"Enter",
         [](QLineEdit *edit, QPushButton *) {
             QTest::keyClick(edit, Qt::Key_Return);
         }},
        {"a click on Save",
         [](QLineEdit *, QPushButton *save) {
             QTest::mouseClick(save, Qt::LeftButton);
         }},
        {"Save's access key",
         [](QLineEdit *edit, QPushButton *save) {
             QTest::keyClick(edit, Qt::Key_S, Qt::AltModifier);
             // The access key presses the button a moment later (its animated click).
             EXPECT_TRUE(QTest::qWaitFor([save] { return !save->isDown(); }));
         }},
    };
    for (const auto &c : cases) {
        for (const auto &l : leaves) {
            SCOPED_TRACE(c.typed.toStdString() + " left by " + l.name);
            // Every case-and-route pair starts from no messages and no readings, because the
            // database lives across the loop.
            prompts().clear();
            RecordTest::exec(gcnMain, "DELETE FROM tblEquipmentCount", {});
            frmCountReading dialog;
            dialog.prepareForService(kUnit, 0, "Greasing", "Hours");
            dialog.show();
            // The window must be active for keyboard focus and the access key to reach the dialog.
            QApplication::setActiveWindow(&dialog);
            ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
            auto *edit = dialog.findChild<QLineEdit *>("txtCountValue");
            edit->setFocus();
            QTest::keyClicks(edit, c.typed);
            EXPECT_TRUE(prompts().texts().isEmpty()) << "nothing modal while typing";
            l.leave(edit, dialog.findChild<QPushButton *>("cmdUpdate"));
            QCoreApplication::processEvents();
            // Accepted: no message and exactly one reading, holding the normalised number.
            if (c.says.isEmpty()) {
                EXPECT_TRUE(prompts().texts().isEmpty());
                EXPECT_EQ(readings(), QStringList{"5 2026-03-10 Hours " + c.stored});
                continue;
            }
            EXPECT_EQ(prompts().texts(), QStringList{c.says});
            EXPECT_TRUE(readings().isEmpty());
            // Refused: focus is back in the box with the whole typed text selected, so typing
            // again replaces it.
            EXPECT_TRUE(edit->hasFocus());
            EXPECT_EQ(edit->selectedText(), c.typed) << "kept as typed for correction";
        }
    }
}

TEST_F(CountReadingTest, AReadingDatesTheUnitsUndatedMeterServices)
{
    // Worked cases for a 300-hour reading. Next counts 0 and 300 are reached, 301 is not. The
    // dated service keeps its date. Meter C, calendar D and unit 6 are left alone.
    const qint32 asked = attach("H", 0);
    const qint32 reached = attach("H", 300);
    const qint32 notReached = attach("H", 301);
    const qint32 dated = attach("H", 0, "2026-01-01");
    const qint32 otherMeter = attach("C", 0);
    const qint32 calendar = attach("D", 0);
    const qint32 otherUnit = attach("H", 0, {}, 6);

    frmCountReading dialog;
    dialog.prepareForService(kUnit, asked, "Greasing", "Hours");
    dialog.show();
    // Set before saving, so the reading and the stamped dates carry 2 March rather than today.
    dialog.findChild<OptionalDateEdit *>("datCountdate")->setOptionalDate(QDate(2026, 3, 2));
    save(dialog, "300");

    ASSERT_TRUE(dialog.saved());
    EXPECT_EQ(dialog.countType(), "Hours");
    EXPECT_EQ(readings(), QStringList{"5 2026-03-02 Hours 300"});
    EXPECT_EQ(column(asked, "NextScheduledDate").toString(), "2026-03-02");
    EXPECT_EQ(column(reached, "NextScheduledDate").toString(), "2026-03-02");
    EXPECT_TRUE(column(notReached, "NextScheduledDate").isNull());
    EXPECT_EQ(column(dated, "NextScheduledDate").toString(), "2026-01-01");
    EXPECT_TRUE(column(otherMeter, "NextScheduledDate").isNull());
    EXPECT_TRUE(column(calendar, "NextScheduledDate").isNull());
    EXPECT_TRUE(column(otherUnit, "NextScheduledDate").isNull());
    // Stamping dates leaves the asked service on its own meter.
    EXPECT_EQ(column(asked, "Period").toString(), "H");
    EXPECT_TRUE(errors().isEmpty());
}

TEST_F(CountReadingTest, PickingAnotherMeterSwitchesTheService)
{
    const qint32 id = attach("C", 0);
    frmCountReading dialog;
    dialog.prepareForService(kUnit, id, "Greasing", "Counts");
    dialog.show();
    pick(dialog, "Miles");
    save(dialog, "41000");
    ASSERT_TRUE(dialog.saved());
    EXPECT_EQ(dialog.countType(), "Miles");
    // Picking Miles moves the service from C to I, and countType reports the picked word.
    EXPECT_EQ(column(id, "Period").toString(), "I");
    EXPECT_EQ(readings(), QStringList{"5 2026-03-10 Miles 41000"});

    // Leaving without saving hands the meter back unchanged.
    frmCountReading other;
    // Exit after picking Hours neither stores a reading nor changes Period, and countType still
    // gives the word the dialog opened with.
    other.prepareForService(kUnit, id, "Greasing", "Miles");
    other.show();
    pick(other, "Hours");
    QTest::mouseClick(other.findChild<QPushButton *>("cmdExit"), Qt::LeftButton);
    EXPECT_FALSE(other.isVisible());
    EXPECT_FALSE(other.saved());
    EXPECT_EQ(other.countType(), "Miles");
    EXPECT_EQ(column(id, "Period").toString(), "I");
}

TEST_F(CountReadingTest, TheServicesManagerAsksThroughTheDialogInsideTheEdit)
{
    RecordTest::exec(gcnMain,
                     "INSERT INTO tblServiceUsed (ServiceUsedID, EquipmentID, Period, EInterval) "
                     "VALUES (40, ?, 'H', 100)",
                     {kUnit});
    // The callback stands in for the user answering the first-reading request. It writes back the
    // chosen meter word and reports whether a reading was saved.
    setFirstReadingPrompt([&](qint32 unit, qint32 service, const QString &name, QString &word) {
        frmCountReading dialog;
        dialog.prepareForService(unit, service, name, word);
        dialog.show();
        save(dialog, "700");
        word = dialog.countType();
        return dialog.saved();
    });
    clsServices copy;
    copy.setServiceID(40);
    copy.setName("Greasing");
    copy.setRenewalPeriod("H");
    copy.setRenewalInterval(100);
    {
        TransactionScope edit;
        // The "M" save of a metered service without a next count triggers the prompt. Afterwards
        // the next count is 700 + 100 = 800 and the next date stays null.
        ASSERT_TRUE(clsServicesManager().SaveRecord(copy, "M", "tblServiceUsed", {}, kUnit))
            << errorDescriptions().join(';').toStdString();
        EXPECT_EQ(readings(), QStringList{"5 2026-03-10 Hours 700"});
        EXPECT_EQ(column(40, "NextScheduledCount").toInt(), 800);
        EXPECT_TRUE(column(40, "NextScheduledDate").isNull());
        // The edit is abandoned: the reading goes with it.
    }
    // Once the scope closes without the edit being kept, the reading stored during it is gone.
    EXPECT_TRUE(readings().isEmpty());
    EXPECT_TRUE(errors().isEmpty());
}

TEST_F(CountReadingTest, TheOrdinaryEntryChecksAgainstTheLatestReading)
{
    const QDate today = kNow.date();
    // The latest date, five days ago, has values 250 and 245. The dialog shows 250, the highest on
    // that date, and checks new counts against it.
    RecordTest::exec(
        gcnMain,
        "INSERT INTO tblEquipmentCount (EquipmentID, ChangeDate, CountType, CountValue) "
        "VALUES (?, ?, 'Hours', 240), (?, ?, 'Hours', 250), (?, ?, 'Hours', 245)",
        {kUnit, today.addDays(-9), kUnit, today.addDays(-5), kUnit, today.addDays(-5)});
    const struct
    {
        const char *name;
        QDate typed;
        QDate settles;
        const char *value;
        QStringList messages;
        bool stored;
    } cases[] = {
        {"below the latest value",
         today.addDays(-5),
         today.addDays(-5),
         "249",
         {"New count value should be greater than or equal to last count value."},
         false},
        {"the latest date and value", today.addDays(-5), today.addDays(-5), "250", {}, true},
        {"before the latest date",
         today.addDays(-6),
         today.addDays(-5),
         "260",
         {kDateBeforeLatestMessage},
         true},
        {"after today", today.addDays(1), today, "260", {kDateAfterTodayMessage}, true},
        {"an emptied date is today", QDate(), today, "251", {}, true},
    };
    for (const auto &c : cases) {
        prompts().clear();
        frmCountReading dialog;
        dialog.prepareForReading(kUnit, "Hours");
        dialog.show();
        EXPECT_EQ(dialog.findChild<QLabel *>("lblLastCountDateData")->text(),
                  today.addDays(-5).toString("MM/dd/yyyy"));
        EXPECT_EQ(dialog.findChild<QLabel *>("lblLastCountValueData")->text(), "250");
        // The service hint shown by prepareForService is hidden on plain entry.
        EXPECT_FALSE(dialog.findChild<QLabel *>("lblmsg")->isVisible());
        auto *date = dialog.findChild<OptionalDateEdit *>("datCountdate");
        EXPECT_EQ(date->optionalDate(), today);
        date->setOptionalDate(c.typed);
        EXPECT_EQ(date->optionalDate(), c.settles) << c.name;
        save(dialog, c.value);
        EXPECT_EQ(prompts().texts(), c.messages) << c.name;
        EXPECT_EQ(dialog.saved(), c.stored) << c.name;
        // Removes readings that would raise the latest value or date for the next case. The 250
        // stored five days ago survives, which gives the final count of 4.
        if (c.stored)
            RecordTest::exec(gcnMain,
                             "DELETE FROM tblEquipmentCount WHERE CountValue > 250 OR "
                             "(CountValue = 250 AND ChangeDate = ?)",
                             {today});
    }
    EXPECT_EQ(readings().size(), 4) << "the one stored at the latest date stays";
}

// After a count refused on Save (blank, below the last count) the count box has the focus with
// the refused text selected, through the click back into it: what is typed next replaces it,
// and Save stores that.
TEST_F(CountReadingTest, TheNextTypingReplacesARefusedCount)
{
    // Last count is 100, so "90" is refused below it and "" is refused as blank.
    RecordTest::exec(
        gcnMain,
        "INSERT INTO tblEquipmentCount (EquipmentID, ChangeDate, CountType, CountValue) "
        "VALUES (?, ?, 'Hours', 100)",
        {kUnit, kNow.date().addDays(-2)});
    const struct
    {
        const char *typed;
        const char *message;
    } cases[] = {
        {"", "New count value shouldn't be blank."},
        {"90", "New count value should be greater than or equal to last count value."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        prompts().clear();
        frmCountReading dialog;
        dialog.prepareForReading(kUnit, "Hours");
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        auto *edit = dialog.findChild<QLineEdit *>("txtCountValue");
        save(dialog, QLatin1String(c.typed));
        QCoreApplication::processEvents();
        EXPECT_EQ(prompts().texts(), QStringList{QLatin1String(c.message)});
        EXPECT_TRUE(edit->hasFocus());
        EXPECT_EQ(edit->selectedText(), QLatin1String(c.typed));

        // A click inside the box would normally drop the selection. The test expects the typed
        // "360" still to replace the refused text whole.
        QTest::mouseClick(edit, Qt::LeftButton, {}, edit->rect().center());
        QTest::keyClicks(edit, "360");
        EXPECT_EQ(edit->text(), "360");
        QTest::mouseClick(dialog.findChild<QPushButton *>("cmdUpdate"), Qt::LeftButton);
        EXPECT_TRUE(dialog.saved());
        // Keeps the last count at 100 for the next case.
        RecordTest::exec(gcnMain, "DELETE FROM tblEquipmentCount WHERE CountValue = 360", {});
    }
}

// A past date typed into the date box, slashes included, is kept as typed and stored with the
// reading; the date checks see it once it is complete.
TEST_F(CountReadingTest, ATypedPastDateIsKeptAndStored)
{
    RecordTest::exec(
        gcnMain,
        "INSERT INTO tblEquipmentCount (EquipmentID, ChangeDate, CountType, CountValue) "
        "VALUES (?, ?, 'Hours', 100)",
        {kUnit, QDate(2026, 1, 5)});
    frmCountReading dialog;
    dialog.prepareForReading(kUnit, "Hours");
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    // Keys are sent to whichever widget holds focus after this, which may be an inner editor of
    // the date box.
    dialog.findChild<OptionalDateEdit *>("datCountdate")->setFocus();
    QTest::keyClicks(QApplication::focusWidget(), "03/02/2026");
    save(dialog, "120");

    EXPECT_TRUE(prompts().texts().isEmpty()) << prompts().texts().join("|").toStdString();
    EXPECT_TRUE(dialog.saved());
    // The typed 2 March is stored and lies after the 5 January reading, so no date message
    // appears.
    EXPECT_EQ(readings(), (QStringList{"5 2026-01-05 Hours 100", "5 2026-03-02 Hours 120"}));
}

// A date typed over today's as people type it and ended by Enter, which presses Save, is stored
// with the reading; a text that is no date (a two-digit year, a blanked section) is refused with
// the date message and nothing is stored.
TEST_F(CountReadingTest, EnterStoresTheDateTypedOrRefusesIt)
{
    const struct
    {
        // "<Del>" is a marker meaning press Delete instead of typing, which blanks part of the
        // date.
        const char *typed;
        const char *stored; // nullptr: refused
        QString says = {};  // what is wrong, told before the date message
    } cases[] = {
        {"3/2/2026", "5 2026-03-02 Hours 120"},
        {"3/9/26",
         nullptr,
         "You typed 2 digits of the year; this field takes a year of four digits. "},
        {"<Del>", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        prompts().clear();
        frmCountReading dialog;
        dialog.prepareForReading(kUnit, "Hours");
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        QTest::keyClicks(dialog.findChild<QLineEdit *>("txtCountValue"), "120");
        // Clicks go to the date box's focus proxy, near its left edge and half-way down.
        QWidget *box = dialog.findChild<OptionalDateEdit *>("datCountdate")->focusProxy();
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(3, box->height() / 2));
        if (QLatin1String(c.typed) == QLatin1String("<Del>"))
            QTest::keyClick(box, Qt::Key_Delete);
        else
            QTest::keyClicks(box, QLatin1String(c.typed));

        // Per this test's rule, Enter in the date box presses Save; the count 120 was typed
        // beforehand.
        QTest::keyClick(box, Qt::Key_Return);
        QCoreApplication::processEvents();

        // A refusal is the case-specific sentence, if any, followed by the common date-format
        // message.
        EXPECT_EQ(prompts().texts(),
                  c.stored ? QStringList{}
                           : QStringList{c.says + "Please enter a date as MM/dd/yyyy, years 1900 "
                                                  "to 2099."});
        EXPECT_EQ(dialog.saved(), c.stored != nullptr);
        EXPECT_EQ(readings(), c.stored ? QStringList{c.stored} : QStringList{});
        RecordTest::exec(gcnMain, "DELETE FROM tblEquipmentCount");
    }
}

TEST_F(CountReadingTest, ALatestReadingAfterTodaySettlesOnTodayWithOneMessage)
{
    // The latest reading lies three days after today.
    RecordTest::exec(
        gcnMain,
        "INSERT INTO tblEquipmentCount (EquipmentID, ChangeDate, CountType, CountValue) "
        "VALUES (?, ?, 'Miles', 10)",
        {kUnit, kNow.date().addDays(3)});
    frmCountReading dialog;
    dialog.prepareForReading(kUnit, "Miles");
    dialog.show();
    auto *date = dialog.findChild<OptionalDateEdit *>("datCountdate");
    // Opening the dialog puts today in the date box without any message.
    EXPECT_EQ(date->optionalDate(), kNow.date());
    EXPECT_TRUE(prompts().texts().isEmpty());
    // The first date falls before the latest reading and the second after today; each settles on
    // today with one message.
    for (const QDate &typed : {kNow.date().addDays(-2), kNow.date().addDays(3)}) {
        prompts().clear();
        date->setOptionalDate(typed);
        EXPECT_EQ(date->optionalDate(), kNow.date());
        EXPECT_EQ(prompts().texts().size(), 1);
    }
}

TEST_F(CountReadingTest, AUnitWithoutReadingsAndAnotherMeter)
{
    frmCountReading dialog;
    // An empty meter word opens on Counts. With no readings, the last date shows "None" and the
    // last value "0".
    dialog.prepareForReading(kUnit, "");
    dialog.show();
    EXPECT_EQ(dialog.findChild<QComboBox *>("cboCountType")->currentText(), "Counts");
    EXPECT_EQ(dialog.findChild<QLabel *>("lblLastCountDateData")->text(), "None");
    EXPECT_EQ(dialog.findChild<QLabel *>("lblLastCountValueData")->text(), "0");
    // A pasted text that is no number is taken whole and judged so; the box is emptied again.
    auto *edit = dialog.findChild<QLineEdit *>("txtCountValue");
    edit->setFocus();
    // Pasting puts the non-number in whole, the same as typing it, and it is judged the same way.
    QApplication::clipboard()->setText("12x4");
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), "12x4");
    EXPECT_EQ(typedTextRefusal(edit), "This field takes a whole number.");
    edit->clear();
    EXPECT_FALSE(countValueOf("12x4").has_value());
    EXPECT_FALSE(countValueOf("1234567890").has_value());
    // Leading zeros still fit nine characters and parse to 7, while ten digits are refused.
    EXPECT_EQ(countValueOf("000000007").value_or(-1), 7);
    // With no earlier reading the last value is 0, so a count of 0 passes the greater-or-equal
    // check.
    save(dialog, "0");
    EXPECT_TRUE(dialog.saved());
    EXPECT_EQ(readings(), QStringList{"5 2026-03-10 Counts 0"});
}
