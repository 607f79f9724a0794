#include "core/clock.h"
#include "support/testdataroot.h"
#include "workorders/frmwocompleteddate.h"

#include <QDateEdit>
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

// OK keeps a whole date only; Cancel and the close box keep none; each showing starts afresh.
TEST_F(CompletedDateTest, OkKeepsAWholeDateOnly)
{
    frmWOCompletedDate dialog;
    dialog.prepare();
    EXPECT_EQ(dialog.dateBox()->date(), QDate(2026, 3, 15));
    EXPECT_TRUE(dialog.okButton()->isEnabled());

    dialog.show();
    dialog.dateBox()->setFocus();
    // The day section emptied: the box holds no whole date.
    dialog.dateBox()->setCurrentSection(QDateTimeEdit::DaySection);
    dialog.dateBox()->setSelectedSection(QDateTimeEdit::DaySection);
    QTest::keyClick(dialog.dateBox(), Qt::Key_Backspace);
    EXPECT_FALSE(dialog.okButton()->isEnabled());
    dialog.okButton()->click();
    EXPECT_FALSE(dialog.completedDate().isValid());

    dialog.dateBox()->setDate(QDate(2026, 3, 2));
    EXPECT_TRUE(dialog.okButton()->isEnabled());
    dialog.okButton()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.completedDate(), QDate(2026, 3, 2));

    const struct
    {
        const char *how;
        std::function<void(frmWOCompletedDate &)> leave;
    } cancels[] = {{"Cancel", [](frmWOCompletedDate &d) { d.findChild<QPushButton *>("cmdCancel")->click(); }},
                   {"close box", [](frmWOCompletedDate &d) { d.close(); }}};
    for (const auto &c : cancels) {
        SCOPED_TRACE(c.how);
        dialog.prepare();
        dialog.show();
        c.leave(dialog);
        EXPECT_FALSE(dialog.completedDate().isValid());
    }
}
