/*
 * Tests the modal window that confirms a service's next scheduled date once the service has been
 * completed. The fixture seeds one unit and one every-14-days service copy (id 30), and passes
 * kNow to the ServicesTest base. The table-driven test calls the blocking
 * ShowServiceDateConfirmationForm. A zero-delay timer queued just before that call drives the open
 * dialog from inside its event loop. The other tests check that only OK hides the window, and that
 * a failing rule computation reaches the caller as an error.
 */
#include "kit/optionaldateedit.h"
#include "masterdata/screentestsupport.h"
#include "services/frmservicedateconfirmation.h"

#include <QLabel>
#include <QRadioButton>
#include <QTimer>

using namespace ScreenTest;

namespace {

const QDateTime kNow(QDate(2026, 3, 10), QTime(9, 0));
// The completion date handed to the window; with the seeded 14-day interval, the rule's date is
// 2026-03-19.
const QDate kCompleted(2026, 3, 5);

class DateConfirmationTest : public RecordTest::ServicesTest
{
protected:
    DateConfirmationTest()
        : ServicesTest(kNow)
    {
    }
    void SetUp() override
    {
        ServicesTest::SetUp();
        exec(gcnMain,
             "INSERT INTO tblEquipment (EquipmentID, UnitNo, EquipmentName) VALUES (5, 'T-5', "
             "'Tipper')");
        // Every 14 days from completion, any day allowed; last performed long ago.
        exec(gcnMain,
             "INSERT INTO tblServiceUsed (ServiceUsedID, EquipmentID, Name, Period, EInterval, "
             "RenewalOn, DOM, "
             "Mon, Tue, Wed, Thu, Fri, Sat, Sun, FirstW, SecondW, ThirdW, ForthW, LastW, Jan, Feb, "
             "Mar, Apr, May, "
             "Jun, Jul, Aug, Sep, Oct, Nov, Dece, LastDatePerformed, NextScheduledDate) VALUES "
             "(30, 5, 'Greasing', "
             "'D', 14, 'W', '0', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1', "
             "'1', '1', '1', "
             "'1', '1', '1', '1', '1', '1', '1', '1', '2025-01-01', '2025-01-15')");
    }
    // The optional date box that takes the user's own next date; it is enabled only while
    // optNextScheduled is chosen.
    static OptionalDateEdit *dateBox(QWidget *w)
    {
        return child<OptionalDateEdit>(w, "datNextScheduled");
    }
};

} // namespace

TEST_F(DateConfirmationTest, OkGivesTheRulesDateOrThePickedOne)
{
    // Example: typing 2026-03-04, a day before completion, leaves the box at 2026-03-05, returns
    // 2026-03-05 and shows one message.
    const struct
    {
        const char *name;
        bool pick;
        QDate typed; // invalid: left as shown
        // What the box holds after the typing, read back before OK is pressed.
        QDate settles;
        // The date the form must return after OK.
        QDate answer;
        // How many prompts the case must raise.
        int messages;
    } cases[] = {
        {"the rule's date at once", false, {}, kCompleted, kCompleted.addDays(14), 0},
        {"the box left unchanged", true, {}, kCompleted, kCompleted, 0},
        {"a later date", true, QDate(2026, 4, 1), QDate(2026, 4, 1), QDate(2026, 4, 1), 0},
        {"the completion date", true, kCompleted, kCompleted, kCompleted, 0},
        {"a date before completion", true, kCompleted.addDays(-1), kCompleted, kCompleted, 1},
    };
    for (const auto &c : cases) {
        // Prompts are cleared on each pass so the message count belongs to this case alone.
        prompts().clear();
        // Queued before the blocking call, so it runs only once the modal dialog is the active
        // modal widget.
        QTimer::singleShot(0, [&] {
            auto *w = qobject_cast<frmServiceDateConfirmation *>(QApplication::activeModalWidget());
            ASSERT_NE(w, nullptr);
            EXPECT_EQ(child<QLabel>(w, "lblEquipmentNameData")->text(), "Tipper");
            EXPECT_EQ(child<QLabel>(w, "lblUnitNoData")->text(), "T-5");
            EXPECT_EQ(child<QLabel>(w, "lblServiceNameData")->text(), "Greasing");
            // Until the own-date option is picked, the box is disabled and shows the completion
            // date.
            EXPECT_FALSE(dateBox(w)->isEnabled());
            EXPECT_EQ(dateBox(w)->optionalDate(), kCompleted);
            if (c.pick) {
                QTest::mouseClick(child<QRadioButton>(w, "optNextScheduled"), Qt::LeftButton);
                EXPECT_TRUE(dateBox(w)->isEnabled());
                if (c.typed.isValid())
                    dateBox(w)->setOptionalDate(c.typed);
                // With no date typed, the box keeps the completion date it showed.
                EXPECT_EQ(dateBox(w)->optionalDate(), c.settles) << c.name;
            } else {
                screenshot(w, "servicedateconfirmation");
            }
            press(w, "cmdOk");
        });
        // Blocks until cmdOk closes the dialog, then returns the chosen date as a result that can
        // hold an error.
        auto answer = frmServiceDateConfirmation::ShowServiceDateConfirmationForm(kCompleted, 30);
        ASSERT_TRUE(answer.ok()) << c.name;
        EXPECT_EQ(answer.value(), c.answer) << c.name;
        EXPECT_EQ(prompts().texts().size(), c.messages) << c.name;
    }
    // After all five runs, the stored next date is still the one seeded, so choosing a date never
    // saves it here.
    EXPECT_EQ(RecordTest::value(
                  gcnMain, "SELECT NextScheduledDate FROM tblServiceUsed WHERE ServiceUsedID = 30")
                  .toString(),
              "2025-01-15")
        << "the window writes nothing";
}

TEST_F(DateConfirmationTest, OnlyOkClosesIt)
{
    frmServiceDateConfirmation w;
    w.prepare(kCompleted, 30);
    w.show();
    w.close();
    // close() is refused while the dialog is open.
    EXPECT_TRUE(w.isVisible());
    QTest::keyClick(&w, Qt::Key_Escape);
    // Escape is refused as well, and neither refusal raises a prompt.
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(prompts().texts().isEmpty());
    press(&w, "cmdOk");
    EXPECT_FALSE(w.isVisible());
}

TEST_F(DateConfirmationTest, ARuleThatFailsReachesTheCallerAsAnError)
{
    // A NULL interval makes the rule's computation fail when OK is pressed.
    exec(gcnMain, "UPDATE tblServiceUsed SET EInterval = NULL WHERE ServiceUsedID = 30");
    frmServiceDateConfirmation w;
    w.prepare(kCompleted, 30);
    w.show();
    press(&w, "cmdOk");
    // The failure must reach the caller as a failed result, not as an empty date.
    EXPECT_FALSE(w.chosenDate().ok()) << "not \"no date\"";
    EXPECT_EQ(errors().size(), 1) << "reported once, by the rule's computation";
}
