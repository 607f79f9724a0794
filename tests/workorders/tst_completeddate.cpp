#include "core/clock.h"
#include "kit/optionaldateedit.h"
#include "support/testdataroot.h"
#include "workorders/frmwocompleteddate.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

class CompletedDateTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        Clock::set([] { return QDateTime(QDate(2026, 3, 15), QTime(10, 0)); });
    }
    void TearDown() override
    {
        Clock::set({});
        DatabaseTest::TearDown();
    }
};

// OK keeps a whole date only, and says so of a box that holds none; Cancel and the close box keep
// none; each showing starts afresh.
TEST_F(CompletedDateTest, OkKeepsAWholeDateOnly)
{
    frmWOCompletedDate dialog;
    dialog.prepare();
    EXPECT_EQ(dialog.dateBox()->optionalDate(), QDate(2026, 3, 15));
    EXPECT_TRUE(dialog.okButton()->isEnabled());

    dialog.show();
    QWidget *box = dialog.dateBox()->focusProxy();
    // The day section emptied: the box holds no whole date.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(3, box->height() / 2));
    QTest::keyClick(box, Qt::Key_Right);
    QTest::keyClick(box, Qt::Key_Delete);
    prompts().clear();
    dialog.okButton()->click();
    EXPECT_FALSE(dialog.completedDate().isValid());
    EXPECT_EQ(prompts().texts(),
              QStringList{"Please enter a date as MM/dd/yyyy, years 1900 to 2099."});

    dialog.dateBox()->setOptionalDate(QDate(2026, 3, 2));
    dialog.okButton()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.completedDate(), QDate(2026, 3, 2));

    const struct
    {
        const char *how;
        std::function<void(frmWOCompletedDate &)> leave;
    } cancels[] = {{"Cancel",
                    [](frmWOCompletedDate &d) {
                        d.findChild<QPushButton *>("cmdCancel")->click();
                    }},
                   {"close box", [](frmWOCompletedDate &d) {
                        d.close();
                    }}};
    for (const auto &c : cancels) {
        SCOPED_TRACE(c.how);
        dialog.prepare();
        dialog.show();
        c.leave(dialog);
        EXPECT_FALSE(dialog.completedDate().isValid());
    }
}

// The completed date is typed as every date of the program, slashes included, and kept by a
// click on OK or by Enter; for a date outside 1900-2099 both tell the program's date message,
// the focus staying in the box.
TEST_F(CompletedDateTest, TakesATypedDateAndRefusesOneThatIsNoDate)
{
    const struct
    {
        const char *typed;
        QDate kept;
    } cases[] = {
        {"03/14/2022", QDate(2022, 3, 14)},
        {"03141850", QDate()},
    };
    for (const auto &c : cases) {
        for (const bool byEnter : {false, true}) {
            SCOPED_TRACE(c.typed + std::string(byEnter ? ", Enter" : ", OK"));
            frmWOCompletedDate dialog;
            dialog.prepare();
            dialog.show();
            QApplication::setActiveWindow(&dialog);
            ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
            prompts().clear();
            QWidget *box = dialog.dateBox()->focusProxy();
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(3, box->height() / 2));
            QTest::keyClicks(box, QLatin1String(c.typed));
            if (byEnter)
                QTest::keyClick(box, Qt::Key_Return);
            else
                QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
            QCoreApplication::processEvents();
            EXPECT_EQ(dialog.completedDate(), c.kept);
            const bool told = !c.kept.isValid();
            EXPECT_EQ(prompts().texts(),
                      told ? QStringList{"Please enter a date as MM/dd/yyyy, years 1900 to 2099."}
                           : QStringList{});
            EXPECT_EQ(dialog.isVisible(), !c.kept.isValid());
        }
    }
}
