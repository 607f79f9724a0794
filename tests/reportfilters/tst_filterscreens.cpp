/*
 * Drives the report filter dialogs through their widgets, found by object name, and checks what
 * the FilterTest fixture collects: shown report rows, prompts, typed-text refusals and stored
 * options. Each test builds its dialogs itself, so they start from the options the fixture has
 * stored. Typed dates go through typeDate, which needs a shown, active window so that its click
 * lands in the date's box. The preview test runs real modal loops, so its keys are posted from a
 * polling timer instead of being sent before the call that opens them.
 */
#include "filterfixture.h"

#include "core/options.h"
#include "kit/optionaldateedit.h"
#include "kit/typedbox.h"
#include "reportfilters/frmdaterollforward.h"
#include "reportfilters/frmfilterdialogs.h"
#include "reportfilters/frmfilterscreen.h"
#include "reports/frmreportpreview.h"
#include "reports/reportprocedures.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using FilterScreen = FilterTest;

// Returns the object name of the stacked widget's current page, which identifies the filter page
// the report chose; it relies on the dialog having a QStackedWidget with a current page.
QString shownPage(const QDialog &dialog)
{
    return dialog.findChild<QStackedWidget *>()->currentWidget()->objectName();
}

TEST_F(FilterScreen, EachEntryShowsItsPageTitleAndCaption)
{
    // Every entry must put its caption in the window title and its title in lblCaption, and show a
    // named page; e.entry is streamed so a failure names the entry.
    for (const FilterEntry &e : filterEntries()) {
        frmFilterScreen dialog(e.report);
        EXPECT_EQ(dialog.windowTitle(), QLatin1String(e.caption));
        EXPECT_EQ(dialog.findChild<QLabel *>(QStringLiteral("lblCaption"))->text(),
                  QLatin1String(e.title));
        EXPECT_FALSE(shownPage(dialog).isEmpty()) << e.entry;
    }
    // One report is checked against a fixed page name, so a wrong page that merely has a name
    // still fails.
    frmFilterScreen reorder(FilterReport::InventoryReorder);
    EXPECT_EQ(shownPage(reorder), QStringLiteral("fraReorder"));
}

TEST_F(FilterScreen, ViewListClosesOnlyWhenTheReportWasShown)
{
    frmFilterScreen dialog(FilterReport::EquipmentDetails);
    dialog.show();
    auto *unit = dialog.findChild<QLineEdit *>(QStringLiteral("txtUnitNo"));
    // Unit 999 is expected to give no report: the click leaves the dialog open, shows nothing and
    // keeps the text; unit 102 then shows one row and the dialog closes as Accepted.
    unit->setText(QStringLiteral("999"));
    dialog.findChild<QPushButton *>(QStringLiteral("cmdViewReport"))->click();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(unit->text(), QStringLiteral("999"));
    unit->setText(QStringLiteral("102"));
    dialog.findChild<QPushButton *>(QStringLiteral("cmdViewReport"))->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(shownColumn("UnitNo"), QStringList{QStringLiteral("102")});
}

TEST_F(FilterScreen, ResetEmptiesThePageBoxesAndTheComboOnly)
{
    frmFilterScreen dialog(FilterReport::InventoryDetails);
    auto *category = dialog.findChild<QLineEdit *>(QStringLiteral("txtPartCategory"));
    auto *combo = dialog.findChild<QComboBox *>(QStringLiteral("cboInactive"));
    auto *other = dialog.findChild<QLineEdit *>(QStringLiteral("txtUnitNo"));
    category->setText(QStringLiteral("Filters"));
    combo->setCurrentText(QStringLiteral("Yes"));
    other->setText(QStringLiteral("101"));
    // reset is expected to empty txtPartCategory and set cboInactive back to "No", yet leave
    // txtUnitNo at "101"; the test name's "only" refers to that box.
    dialog.reset();
    EXPECT_EQ(category->text(), QString());
    EXPECT_EQ(combo->currentText(), QStringLiteral("No"));
    EXPECT_EQ(other->text(), QStringLiteral("101"));
}

TEST_F(FilterScreen, ClosingRemembersTheShownPageDatesAndSize)
{
    // Storing a value that is not a date first checks that the from field falls back to 12/13/2026
    // instead of failing.
    SetOption(
        QLatin1String(OptionKey::ServiceHistoryTimesDateFrom), QStringLiteral("not a date"), true);
    {
        frmFilterScreen dialog(FilterReport::ServiceHistoryTimes);
        auto *from = dialog.findChild<OptionalDateEdit *>(QStringLiteral("dtpCompleteDateF"));
        EXPECT_EQ(from->optionalDate(), QDate(2026, 12, 13));
        EXPECT_EQ(from->text(), QStringLiteral("12/13/2026"));
        from->setOptionalDate(QDate(2026, 2, 28));
        dialog.show();
        dialog.close();
    }
    EXPECT_EQ(GetOption(QLatin1String(OptionKey::ServiceHistoryTimesDateFrom), true),
              QStringLiteral("2026-02-28"));
    EXPECT_FALSE(GetOption(QStringLiteral("frmFilterScreenWIDTH"), true).isEmpty());
    frmFilterScreen again(FilterReport::ServiceHistoryTimes);
    EXPECT_EQ(
        again.findChild<OptionalDateEdit *>(QStringLiteral("dtpCompleteDateF"))->optionalDate(),
        QDate(2026, 2, 28));
    frmFilterScreen upcoming(FilterReport::InventoryOrderUpcoming);
    upcoming.findChild<OptionalDateEdit *>(QStringLiteral("dtpInvFrom"))
        ->setOptionalDate(QDate(2026, 1, 1));
    // done(Rejected) without a close is expected to store nothing: the next dialog shows
    // 12/13/2026 again, not 2026-01-01.
    upcoming.done(QDialog::Rejected);
    frmFilterScreen upcomingAgain(FilterReport::InventoryOrderUpcoming);
    EXPECT_EQ(
        upcomingAgain.findChild<OptionalDateEdit *>(QStringLiteral("dtpInvFrom"))->optionalDate(),
        QDate(2026, 12, 13));
}

// Clicks at the start of a date field's text and types the keys, as the user does.
void typeDate(OptionalDateEdit *date, const QString &keys)
{
    // The focus proxy is the box that takes the keys; a click 3 pixels in, at half height, puts
    // the cursor in the first (month) section, so the keys fill the date from its start.
    QWidget *box = date->focusProxy();
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(3, box->height() / 2));
    QTest::keyClicks(box, keys);
}

// Every date of the report filter windows and of the roll-forward windows is the program's date
// entry and always holds a date: a date typed as people type it is kept as typed; a field
// emptied section by section is refused with the program's date message when it is left, and
// keeps the focus.
TEST_F(FilterScreen, DatesAreTypedAsEverywhereAndNeverLeftEmpty)
{
    // Each case names the date field and builds a fresh dialog; the loop takes ownership through
    // unique_ptr, so every dialog is deleted at the end of its iteration.
    const struct
    {
        const char *field;
        std::function<QDialog *()> open;
    } cases[] = {
        {"dtpCompleteDateF",
         [] {
             return new frmFilterScreen(FilterReport::ServiceHistoryTimes);
         }},
        {"dtpInvTo",
         [] {
             return new frmFilterScreen(FilterReport::InventoryOrderUpcoming);
         }},
        {"dtpFrom",
         [] {
             return new frmEquipmentUtilization;
         }},
        {"datComDateTo",
         [] {
             return new frmServiceHistory;
         }},
        {"datComDateFrom",
         [] {
             return new frmScanHistory;
         }},
        {"datINPDateFrom",
         [] {
             return new frmDateRollForward(RollDate::Inspection);
         }},
        {"datLICDateTo",
         [] {
             return new frmDateRollForward(RollDate::License);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.field);
        std::unique_ptr<QDialog> dialog(c.open());
        dialog->show();
        // Focus and Tab only move between widgets in the active window; if activation never comes,
        // ASSERT ends the test instead of typing into nothing.
        QApplication::setActiveWindow(dialog.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        auto *date = dialog->findChild<OptionalDateEdit *>(QLatin1String(c.field));
        ASSERT_NE(date, nullptr) << "the program's date entry";
        QWidget *box = date->focusProxy();
        // Cleared per case, so the empty-prompt checks see only this dialog's messages.
        prompts().clear();

        // "03/14/2022" followed by Tab is expected to be kept as 14 March 2022, with no prompt,
        // and focus moves on.
        typeDate(date, QStringLiteral("03/14/2022"));
        QTest::keyClick(box, Qt::Key_Tab);
        QCoreApplication::processEvents();
        EXPECT_EQ(date->optionalDate(), QDate(2022, 3, 14));
        EXPECT_TRUE(prompts().texts().isEmpty());
        EXPECT_FALSE(box->hasFocus());

        // With no keys this only puts the cursor at the start; three rounds of Delete then Right
        // empty the month, day and year sections in turn.
        typeDate(date, {});
        for (int section = 0; section < 3; ++section) {
            QTest::keyClick(box, Qt::Key_Delete);
            QTest::keyClick(box, Qt::Key_Right);
        }
        // Leaving the emptied field must raise exactly the date message, keep the focus in the box
        // and leave optionalDate invalid.
        QTest::keyClick(box, Qt::Key_Tab);
        QCoreApplication::processEvents();
        EXPECT_EQ(prompts().texts(),
                  QStringList{"Please enter a date as MM/dd/yyyy, years 1900 to 2099."});
        EXPECT_TRUE(box->hasFocus());
        EXPECT_FALSE(date->optionalDate().isValid());
        dialog->close();
    }
}

TEST_F(FilterScreen, TheCrewBoxRefusesLetters)
{
    frmFilterScreen dialog(FilterReport::EquipmentCrewHistory);
    auto *crew = dialog.findChild<QLineEdit *>(QStringLiteral("txtCrewNo"));
    dialog.show();
    crew->setFocus();
    // Keys are never blocked: the box holds all of "1a, 2-x,3", and typedTextRefusal then reports
    // a non-empty refusal, while "1,2,3" gives none.
    QTest::keyClicks(crew, QStringLiteral("1a, 2-x,3"));
    EXPECT_EQ(crew->text(), QStringLiteral("1a, 2-x,3")) << "every key kept as typed";
    EXPECT_FALSE(typedTextRefusal(crew).isEmpty());
    crew->clear();
    QTest::keyClicks(crew, QStringLiteral("1,2,3"));
    EXPECT_TRUE(typedTextRefusal(crew).isEmpty());
}

TEST_F(FilterScreen, TheSmallDialogsSwitchTheirRowsAndKeepTheTexts)
{
    frmEquipmentUtilization utilisation;
    auto *unit = utilisation.findChild<QLineEdit *>(QStringLiteral("txtEQUTUnitNo"));
    auto *type = utilisation.findChild<QLineEdit *>(QStringLiteral("txtEQUTType"));
    EXPECT_FALSE(unit->isEnabled());
    type->setText(QStringLiteral("Truck"));
    // Checking chkEquipment enables the unit box and disables the type box, yet values() still
    // returns "Truck" as the type along with individual set.
    utilisation.findChild<QCheckBox *>(QStringLiteral("chkEquipment"))->setChecked(true);
    EXPECT_TRUE(unit->isEnabled());
    EXPECT_FALSE(type->isEnabled());
    EXPECT_EQ(utilisation.values().type, QStringLiteral("Truck"));
    EXPECT_TRUE(utilisation.values().individual);

    frmServiceHistory history;
    auto *site = history.findChild<QCheckBox *>(QStringLiteral("chkgrouponsite"));
    auto *crew = history.findChild<QCheckBox *>(QStringLiteral("chkgrouponCrew"));
    // Grouping on site disables crew grouping and enables txtSite; site is unchecked first, so the
    // crew check runs with crew grouping alone.
    site->setChecked(true);
    EXPECT_FALSE(crew->isEnabled());
    EXPECT_TRUE(history.findChild<QLineEdit *>(QStringLiteral("txtSite"))->isEnabled());
    site->setChecked(false);
    crew->setChecked(true);
    EXPECT_FALSE(site->isEnabled());
    EXPECT_FALSE(history.findChild<QLineEdit *>(QStringLiteral("txtSHUnitNo"))->isEnabled());

    frmEquipmentListReport list;
    auto *version = list.findChild<QComboBox *>(QStringLiteral("cmbversion"));
    EXPECT_EQ(version->currentText(), QStringLiteral("Version 1"));
    // "Version 1" is the default; "Version 5" disables txtType and site grouping, while txtSite
    // stays enabled.
    version->setCurrentText(QStringLiteral("Version 5"));
    EXPECT_FALSE(list.findChild<QLineEdit *>(QStringLiteral("txtType"))->isEnabled());
    EXPECT_FALSE(list.findChild<QCheckBox *>(QStringLiteral("chkgrouponsite"))->isEnabled());
    EXPECT_TRUE(list.findChild<QLineEdit *>(QStringLiteral("txtSite"))->isEnabled());
}

// The work-order box takes numbers and ranges only; a key out of place is refused with a word,
// and so is a paste longer than the box, never cut.
TEST_F(FilterScreen, TheWorkOrderBoxTakesNumbersAndRangesOnly)
{
    const QString list =
        "This field takes numbers separated by commas, and ranges with a dash (1,3-5).";
    // An empty says means accepted. "1-2,3" passes; "-", "1a", "1--" and "1,," each get the list
    // message; "1" plus 50 pasted "2"s is 51 characters against the limit of 50, and all of them
    // stay in the box.
    const struct
    {
        QString typed;
        QString pasted;
        QString says = {};
    } cases[] = {
        {"1-2,3", {}},
        {"-", {}, list},
        {"1a", {}, list},
        {"1--", {}, list},
        {"1,,", {}, list},
        {"1", QString("2").repeated(50), "You typed 51 characters; this field takes up to 50."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        prompts().clear();
        // A fresh dialog per case, so the box starts empty and the text compared is exactly typed
        // plus pasted.
        frmWorkorderhistoryReport dialog;
        dialog.show();
        auto *wo = dialog.findChild<QLineEdit *>(QStringLiteral("txtWo"));
        wo->setFocus();
        QTest::keyClicks(wo, c.typed);
        if (!c.pasted.isEmpty()) {
            // The text goes through the system clipboard and Ctrl+V, so the paste takes the line
            // edit's own paste path rather than setText.
            QApplication::clipboard()->setText(c.pasted);
            QTest::keyClick(wo, Qt::Key_V, Qt::ControlModifier);
        }
        EXPECT_EQ(wo->text(), c.typed + c.pasted) << "every key and paste kept";
        EXPECT_TRUE(prompts().texts().isEmpty()) << "nothing modal while typing";
        EXPECT_EQ(typedTextRefusal(wo), c.says);
    }
}

// The scan history's days are a whole number of up to three digits: what else is typed is kept
// and judged so (refused when the box is left).
TEST_F(FilterScreen, TheScanHistorysDaysAreAWholeNumber)
{
    // "120" passes; "1234" has four digits against three, "7.5" is not whole and "-5" is negative,
    // each with its own message.
    const struct
    {
        QString typed;
        QString says = {};
    } cases[] = {
        {"120"},
        {"1234", "This field takes up to 3 digits."},
        {"7.5", "This field takes a whole number."},
        {"-5", "This field takes no negative numbers."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        prompts().clear();
        frmScanHistory dialog;
        dialog.show();
        // Picks the by-last-days option before typing into txtNoofdays.
        dialog.findChild<QRadioButton *>(QStringLiteral("optbylastday"))->click();
        auto *days = dialog.findChild<QLineEdit *>(QStringLiteral("txtNoofdays"));
        days->setFocus();
        QTest::keyClicks(days, c.typed);
        // values().days returns the raw text, so even the refused cases must come back unchanged.
        EXPECT_EQ(dialog.values().days, c.typed);
        EXPECT_TRUE(prompts().texts().isEmpty()) << "nothing modal while typing";
        EXPECT_EQ(typedTextRefusal(days), c.says);
    }
}

// Escape on a report's preview gives the keys back to the window the report was asked from, in
// the field that had them, whichever report it is: asked straight from the window (List Of
// Services) or through a filter dialog that closes as its report is shown (Equipment List,
// Expense On Equipment, Services By Equipment Name). What is typed next goes into that field.
TEST_F(FilterScreen, EscapeOnAPreviewGivesTheKeysBackToTheWindowItCameFrom)
{
    // Gives the services table a row to list.
    exec("INSERT INTO tblServices (ServiceID, Name, Period, EInterval) VALUES (1, 'Oil change', "
         "'M', 3)",
         {});
    frmReportPreview::installWindows();
    QWidget screen;
    // This window plays the one a report is asked from; its field holds the keys before each
    // report and must get them back.
    auto *field = new QLineEdit(&screen);
    screen.show();
    const struct
    {
        const char *report;
        std::function<void()> ask;
    } cases[] = {
        {"List Of Services",
         [] {
             ReportPreview::ShowServiceList();
         }},
        {"Equipment List",
         [] {
             frmEquipmentListReport::ShowEquipmentList(false);
         }},
        {"Expense On Equipment",
         [] {
             frmFilterScreen::ShowFilterScreen(FilterReport::EquipmentExpense);
         }},
        {"Services By Equipment Name",
         [] {
             frmFilterScreen::ShowFilterScreen(FilterReport::EquipmentServices);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.report);
        // Every case starts with this window active and the field focused, so focus coming back to
        // the field can only come from Escape on the preview.
        screen.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&screen));
        field->clear();
        field->setFocus();
        // Enter on the filter dialog (View List), Escape on the preview, each once its window
        // takes the keys; pressed after the watch's turn, as their windows run modally.
        int previews = 0;
        // Polls every 10 ms. It acts only once a modal window is active and has a focus widget: a
        // filter dialog gets Return and a preview gets Escape. The watch is stopped at the first
        // preview so that Escape goes out once.
        QTimer watch;
        watch.setInterval(10);
        QObject::connect(&watch, &QTimer::timeout, [&watch, &previews] {
            QWidget *modal = QApplication::activeModalWidget();
            QWidget *keys = QApplication::focusWidget();
            if (!modal || !modal->isActiveWindow() || !keys)
                return;
            const bool preview = qobject_cast<frmReportPreview *>(modal) != nullptr;
            if (preview) {
                ++previews;
                watch.stop();
            }
            // Posting with delay 0 sends the key after this timeout returns, from inside the modal
            // loop that is running; using keys as the context drops the call if that widget is
            // deleted.
            QTimer::singleShot(0, keys, [keys, preview] {
                QTest::keyClick(keys, preview ? Qt::Key_Escape : Qt::Key_Return);
            });
        });
        watch.start();
        // Blocks until the dialogs and the preview close; the watch fires inside their modal
        // loops.
        c.ask();
        watch.stop();
        EXPECT_EQ(previews, 1);
        // Waits up to 2 seconds for the field to get the focus back; the message says whether
        // focus ended on another widget or on none.
        EXPECT_TRUE(QTest::qWaitFor([field] { return QApplication::focusWidget() == field; }, 2000))
            << "the keys went to " << (QApplication::focusWidget() ? "another field" : "nothing");
        // Typing into whatever has the focus and then reading the field shows that the keys really
        // reach it, not merely that focusWidget matches.
        if (QApplication::focusWidget())
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("7"));
        EXPECT_EQ(field->text(), QStringLiteral("7"));
    }
    setReportWindow({});
}

} // namespace
