/*
 * Tests how the Kalendo date field raises its Change, Click, ButtonClick and Validate signals, and
 * how Tab, Backtab, Enter and Escape pass through it to a surrounding dialog. They also check that
 * paste, middle click, drops and context menus leave its text alone, and how its calendar popup
 * opens and writes a pick. The helpers find the field's children by object lookup, and
 * FieldInDialog builds a shown, active dialog with focus on the field before each of its tests.
 * CalendarPopupTest pins today's date with FixedToday before its field is created, so the popup's
 * default date is known.
 */
#include "kalendotesting.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

QToolButton *calendarButton(const Kalendo &field)
{
    // Looks up the child named "cmdCal"; returns null when the field has no such child.
    return field.findChild<QToolButton *>(QStringLiteral("cmdCal"));
}

QCalendarWidget *openCalendar(const Kalendo &field)
{
    // Returns the first QCalendarWidget among the field's descendants, or null when there is none.
    return field.findChild<QCalendarWidget *>();
}

bool calendarIsOpen(const Kalendo &field)
{
    const QCalendarWidget *calendar = openCalendar(field);
    // Visibility is read from the calendar's top-level window rather than the calendar itself, so
    // a calendar that still exists inside a hidden popup window counts as closed.
    return calendar && calendar->window()->isVisible();
}

// A dialog holding a date field between two other controls, shown and active.
class FieldInDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto *layout = new QVBoxLayout(&m_dialog);
        layout->addWidget(m_before);
        layout->addWidget(m_field);
        layout->addWidget(m_ok);
        // As the default button, OK is the one a Return reaching the dialog presses, which
        // enterReachesTheDefaultButton relies on.
        m_ok->setDefault(true);
        QObject::connect(m_ok, &QPushButton::clicked, &m_dialog, &QDialog::accept);
        m_dialog.show();
        m_dialog.activateWindow();
        // Focus tests need an active window; the assertion stops the test here instead of letting
        // later focus checks fail for an unrelated reason.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_dialog));
        m_field->setFocus();
        // Delivers the pending focus events, so the tests see hasFocus already true.
        QApplication::processEvents();
    }

    QDialog m_dialog;
    // Members are built in declaration order, so Before, the field and OK are created in that
    // order, which is the order Qt's default tab chain follows.
    QPushButton *m_before = new QPushButton(QStringLiteral("Before"), &m_dialog);
    Kalendo *m_field = new Kalendo(&m_dialog);
    QPushButton *m_ok = new QPushButton(QStringLiteral("OK"), &m_dialog);
};

TEST(Change, isRaisedForEveryChangeOfTheTextAndOnlyThen)
{
    Kalendo field;
    // The spy counts each emission; the checks below read the running total after each step.
    QSignalSpy changes(&field, &Kalendo::Change);
    QLineEdit *box = textBox(field);

    field.setText(QStringLiteral("3/15/2012"));
    EXPECT_EQ(changes.count(), 1);
    field.setText(QStringLiteral("03/15/2012"));
    // Setting the same date in another spelling raises no Change.
    EXPECT_EQ(changes.count(), 1) << "same text";
    typeKeys(box, QStringLiteral("<Right><Left>"));
    EXPECT_EQ(changes.count(), 1) << "moves";
    typeKeys(box, QStringLiteral("1"));
    EXPECT_EQ(changes.count(), 2);
    // Seven characters, each raising one Change: 2 + 7 = 9.
    typeKeys(box, QStringLiteral("/5/2012"));
    EXPECT_EQ(changes.count(), 9) << "each character typed";
    // Enter rewrites the typed "1/5/2012" as "01/05/2012" without raising another Change.
    typeKeys(box, QStringLiteral("<Enter>"));
    EXPECT_EQ(box->text(), QStringLiteral("01/05/2012"));
    EXPECT_EQ(changes.count(), 9) << "the date typed shown as MM/dd/yyyy";
    field.DateIncrement(2);
    EXPECT_EQ(changes.count(), 10);
}

TEST(Click, isRaisedByALeftClickInTheTextOnly)
{
    Kalendo field;
    field.show();
    QSignalSpy clicks(&field, &Kalendo::Click);
    QSignalSpy buttonClicks(&field, &Kalendo::ButtonClick);

    QTest::mouseClick(textBox(field), Qt::LeftButton);
    QTest::mouseClick(textBox(field), Qt::RightButton);
    QTest::mouseDClick(textBox(field), Qt::LeftButton);
    // Of a left click, a right click and a double click, only the single left click counts.
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(buttonClicks.count(), 0);

    QTest::mouseClick(calendarButton(field), Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(buttonClicks.count(), 1);
}

TEST_F(FieldInDialog, validateCanKeepTheFocusInTheField)
{
    int validations = 0;
    bool refuse = true;
    // The handler records each Validate and writes the current answer into the cancel flag the
    // field passes by reference.
    QObject::connect(m_field, &Kalendo::Validate, [&](bool &cancel) {
        ++validations;
        cancel = refuse;
    });
    QLineEdit *box = textBox(*m_field);
    ASSERT_TRUE(box->hasFocus());

    QTest::keyClick(box, Qt::Key_Tab);
    QApplication::processEvents();
    // With cancel set, the Tab is refused and focus stays in the text box.
    EXPECT_EQ(validations, 1);
    EXPECT_TRUE(box->hasFocus());

    refuse = false;
    QTest::keyClick(box, Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(validations, 2);
    EXPECT_TRUE(m_ok->hasFocus());
}

TEST_F(FieldInDialog, tabAndBacktabMoveOnAndFocusSelectsTheCurrentSection)
{
    QLineEdit *box = textBox(*m_field);
    m_field->setText(QStringLiteral("03/15/2012"));
    // Moves the current section from the month to the day, which the focus return below must bring
    // back.
    typeKeys(box, QStringLiteral("<Right>"));

    QTest::keyClick(box, Qt::Key_Tab);
    EXPECT_TRUE(m_ok->hasFocus());
    QTest::keyClick(m_ok, Qt::Key_Backtab);
    EXPECT_TRUE(box->hasFocus());
    // Coming back by Backtab selects the section that was current when focus left, not the month.
    EXPECT_EQ(selectedSection(*m_field), Section::Day);
    QTest::keyClick(box, Qt::Key_Backtab);
    EXPECT_TRUE(m_before->hasFocus());
}

TEST_F(FieldInDialog, enterReachesTheDefaultButton)
{
    QTest::keyClick(textBox(*m_field), Qt::Key_Return);
    EXPECT_EQ(m_dialog.result(), QDialog::Accepted);
}

TEST_F(FieldInDialog, escapeReachesTheDialog)
{
    QTest::keyClick(textBox(*m_field), Qt::Key_Escape);
    EXPECT_FALSE(m_dialog.isVisible());
    EXPECT_EQ(m_dialog.result(), QDialog::Rejected);
}

TEST_F(FieldInDialog, pasteAndMiddleClickChangeNothing)
{
    // Both the clipboard and the selection hold a date, so Ctrl+V, Shift+Insert and the middle
    // click each have text to paste.
    QApplication::clipboard()->setText(QStringLiteral("12/25/2012"));
    QApplication::clipboard()->setText(QStringLiteral("12/25/2012"), QClipboard::Selection);
    QLineEdit *box = textBox(*m_field);
    const auto paste = [box] {
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_Insert, Qt::ShiftModifier);
        QTest::mouseClick(box, Qt::MiddleButton);
    };

    paste();
    // With no entry started, the text stays the field's mask.
    EXPECT_EQ(m_field->text(), Kalendo::mask());

    typeKeys(box, QStringLiteral("1/2"));
    // Pasting in the middle of an entry adds nothing: the entry ends as "1/2" + "/2013".
    paste();
    typeKeys(box, QStringLiteral("/2013"));
    EXPECT_EQ(m_field->text(), QStringLiteral("01/02/2013")) << "in an entry";
}

TEST(ClosedPaths, dropsChangeNothing)
{
    Kalendo field;
    field.show();
    QLineEdit *box = textBox(field);
    // Drops are refused up front, yet the events below are still sent straight to the box to show
    // that they change nothing either.
    EXPECT_FALSE(box->acceptDrops());

    QMimeData data;
    data.setText(QStringLiteral("12/25/2012"));
    const QPoint point(5, 5);
    QDragEnterEvent enter(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box, &enter);
    QDragMoveEvent move(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box, &move);
    QDropEvent drop(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box, &drop);

    EXPECT_EQ(field.text(), Kalendo::mask());
}

// Stands in for the field's container, counting the context menu requests that reach it and
// accepting each so it goes no further.
class ContextMenuRecorder : public QWidget
{
public:
    int m_requests = 0;

protected:
    void contextMenuEvent(QContextMenuEvent *event) override
    {
        ++m_requests;
        event->accept();
    }
};

TEST(ClosedPaths, aContextMenuRequestGoesToTheParentAfterChoosingTheSection)
{
    ContextMenuRecorder form;
    Kalendo field(&form);
    field.setText(QStringLiteral("03/15/2012"));
    form.show();
    QLineEdit *box = textBox(field);
    // Caret position 7 in "03/15/2012" falls inside the year, which runs from 6 to 9.
    const QPoint point = caretPoint(box, 7);

    QTest::mousePress(box, Qt::RightButton, Qt::NoModifier, point);
    QContextMenuEvent request(QContextMenuEvent::Mouse, point, box->mapToGlobal(point));
    QApplication::sendEvent(box, &request);
    QTest::mouseRelease(box, Qt::RightButton, Qt::NoModifier, point);

    EXPECT_EQ(selectedSection(field), Section::Year);
    // The request passes up to the parent once, and the field opens no popup menu of its own.
    EXPECT_EQ(form.m_requests, 1);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

class CalendarPopupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_field.setCalendarPopup(true);
        m_field.show();
    }

    // Declared before m_field, so today is fixed before the field exists and released only after
    // the field is gone.
    FixedToday m_today{QDate(2013, 1, 4)};
    Kalendo m_field;
};

TEST_F(CalendarPopupTest, opensOnTheFieldsDateAndWritesThePick)
{
    m_field.setText(QStringLiteral("03/15/2012"));
    QSignalSpy changes(&m_field, &Kalendo::Change);

    QTest::mouseClick(calendarButton(m_field), Qt::LeftButton);
    ASSERT_TRUE(calendarIsOpen(m_field));
    EXPECT_EQ(openCalendar(m_field)->selectedDate(), QDate(2012, 3, 15));

    // Emitting clicked stands for the user picking a day in the open calendar.
    emit openCalendar(m_field)->clicked(QDate(2012, 4, 2));

    EXPECT_FALSE(calendarIsOpen(m_field));
    EXPECT_EQ(m_field.text(), QStringLiteral("04/02/2012"));
    // The pick raises exactly one Change.
    EXPECT_EQ(changes.count(), 1);
}

TEST_F(CalendarPopupTest, opensOnTodayForAnEmptyField)
{
    QTest::mouseClick(calendarButton(m_field), Qt::LeftButton);
    ASSERT_TRUE(calendarIsOpen(m_field));
    // With no date in the field, the calendar opens on the pinned today.
    EXPECT_EQ(openCalendar(m_field)->selectedDate(), QDate(2013, 1, 4));
}

TEST_F(CalendarPopupTest, doesNotOpenForALockedFieldButTheButtonStillReports)
{
    m_field.setLocked(true);
    QSignalSpy buttonClicks(&m_field, &Kalendo::ButtonClick);
    QTest::mouseClick(calendarButton(m_field), Qt::LeftButton);
    EXPECT_EQ(buttonClicks.count(), 1);
    EXPECT_FALSE(calendarIsOpen(m_field));
}

TEST_F(CalendarPopupTest, ignoresAPickAfterTheFieldWasLocked)
{
    QTest::mouseClick(calendarButton(m_field), Qt::LeftButton);
    ASSERT_TRUE(calendarIsOpen(m_field));
    m_field.setLocked(true);
    // The calendar was opened before the lock; its pick must still leave the text at the mask.
    emit openCalendar(m_field)->clicked(QDate(2012, 4, 2));
    EXPECT_EQ(m_field.text(), Kalendo::mask());
}

TEST_F(CalendarPopupTest, aDisabledFieldNeitherReportsTheButtonNorOpensNorTakesAPick)
{
    QSignalSpy buttonClicks(&m_field, &Kalendo::ButtonClick);
    QTest::mouseClick(calendarButton(m_field), Qt::LeftButton);
    ASSERT_TRUE(calendarIsOpen(m_field));
    // Kept, so that a pick can still be sent to it after the field is disabled and its popup has
    // closed.
    QCalendarWidget *calendar = openCalendar(m_field);

    m_field.setEnabled(false);
    EXPECT_FALSE(calendarIsOpen(m_field));
    emit calendar->clicked(QDate(2012, 4, 2));
    QTest::mouseClick(calendarButton(m_field), Qt::LeftButton);

    // The one ButtonClick counted is the click made while the field was still enabled.
    EXPECT_EQ(buttonClicks.count(), 1);
    EXPECT_FALSE(calendarIsOpen(m_field));
    EXPECT_EQ(m_field.text(), Kalendo::mask());
}

// Without setCalendarPopup, a button click only raises ButtonClick and no calendar opens.
TEST(CalendarButton, onlyReportsTheClickWhenTheFieldHasNoCalendarOfItsOwn)
{
    Kalendo field;
    field.show();
    QSignalSpy buttonClicks(&field, &Kalendo::ButtonClick);
    QTest::mouseClick(calendarButton(field), Qt::LeftButton);
    EXPECT_EQ(buttonClicks.count(), 1);
    EXPECT_FALSE(calendarIsOpen(field));
}

} // namespace
