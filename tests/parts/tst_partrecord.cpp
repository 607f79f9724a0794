/*
 * Tests part records at two levels: the PartWriter rules and free helpers called directly, and the
 * frmPart screen driven through its widgets. PartRecordTest grants every user right and seeds six
 * parts with uses in equipment, work orders, library services and a unit's service, so deletion,
 * renaming and deactivation can each meet a refusal. typed() builds the field texts the screen
 * hands to the writer, column() reads one stored column back as text, and category() adds a
 * category lookup item. Screen tests activate the window where focus and leave checks matter.
 */
#include "admin/userrights.h"
#include "core/database.h"
#include "core/transaction.h"
#include "kit/typedbox.h"
#include "masterdata/screentestsupport.h"
#include "parts/frmpart.h"
#include "parts/frmpartmanager.h"
#include "parts/partrecords.h"
#include "partsfixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

using namespace ScreenTest;
using namespace PartFields;

namespace {

// Parts used by every kind of list: P1 on a unit and on a work order, P2 only on work-order
// lines (2 and 3, one used), P4 on a library service, "abc" on a unit's service; P3 and P5 unused.
class PartRecordTest : public PartsTest
{
protected:
    void SetUp() override
    {
        PartsTest::SetUp();
        // Granting every right keeps buttons and actions from being hidden or refused for lack of
        // a right; TearDown grants them again after each test.
        gUserRights.setAll(true);
        part("P1", "Belt", 3);
        part("P2", "Filter");
        part("P3", "Hose");
        part("P4", "Clamp");
        part("P5", "Gasket");
        part("abc", "Lower case");
        exec(gcnMain, "INSERT INTO tblEquipmentPart (EquipmentID, PartID) VALUES (1, 'P1')");
        exec(gcnMain, "INSERT INTO tblWorkorder (WorkorderNo) VALUES (1)");
        exec(gcnMain,
             "INSERT INTO tblWoServiceUsed (NServiceUsedID, WorkOrderNo) VALUES (1, 1), (2, 1)");
        exec(gcnMain,
             "INSERT INTO tblWoPartUsed (ServiceUsedID, PartID, QuantityRequired) VALUES (1, 'P1', "
             "1)");
        // P2 has two lines, one used and one not. Both count toward its committed quantity, 2 + 3
        // = 5.
        exec(gcnMain,
             "INSERT INTO tblWoPartUsed (ServiceUsedID, PartID, QuantityRequired, Used) "
             "VALUES (1, 'P2', 2, 0), (2, 'P2', 3, 1)");
        exec(gcnMain, "INSERT INTO tblServicesPart (ServiceID, PartID) VALUES (1, 'P4')");
        exec(gcnMain, "INSERT INTO tblServiceUsedPart (ServiceUsedID, PartID) VALUES (1, 'abc')");
    }
    void TearDown() override
    {
        gUserRights.setAll(true);
        PartsTest::TearDown();
    }
    // Returns the texts of a valid record for number, formatted as the screen would give them.
    // more overrides single fields, so a case names only what it changes.
    static RecordValues typed(const QString &number, const QMap<QString, QString> &more = {})
    {
        RecordValues v{{kPartID, number},
                       {kDescription, "D"},
                       {kQuantity, "0.00"},
                       {kMax, "1.00"},
                       {kMin, "0.00"},
                       {kCategory, "0"},
                       {kSupplier, "0"},
                       {kInactive, "0"},
                       {kNotTracked, "0"},
                       {kPrice, "0.00"}};
        for (auto it = more.cbegin(); it != more.cend(); ++it)
            v[it.key()] = it.value();
        return v;
    }
    // Categories are items under parent 10 in the indicator table. show 0 makes one the screen
    // does not list, which is how a stored category goes missing from the combo.
    qint64 category(const QString &name, int show)
    {
        auto id = Sql::insert(
            gcnIndicator.db(),
            "INSERT INTO tblIndicator (ParentID, ItemName, Show, FSize) VALUES (10, ?, ?, 0)",
            {name, show});
        EXPECT_TRUE(id.ok());
        return id.valueOr(0);
    }
    // name is pasted into the query, so it must be a column name. A failed select reads as an
    // empty string, and so does a null column.
    QString column(const QString &partId, const char *name)
    {
        return Sql::selectValue(gcnMain.db(),
                                QStringLiteral("SELECT %1 FROM tblPart WHERE PartID = ?").arg(name),
                                {partId})
            .valueOr({})
            .toString();
    }
};

// CanDelete returns the name of the first place that uses the part, or an empty string for an
// unused part. "ABC" finds the row stored as "abc", so the lookup ignores case.
TEST_F(PartRecordTest, UseRenameAndSaveRefusalsNameTheFirstPlace)
{
    PartWriter writer;
    const struct
    {
        QString part;
        QString place;
    } uses[] = {{"P1", "Equipment"},
                {"P2", "WorkOrder"},
                {"P3", ""},
                {"P4", "Services"},
                {"ABC", "ServiceUsed Part"}};
    for (const auto &u : uses)
        EXPECT_EQ(writer.CanDelete(u.part), u.place) << u.part.toStdString();

    const QString taken =
        "Part Number you specified already exists. Please enter a different Part Number.";
    const struct
    {
        QString key; // the part shown; empty while adding
        QString number;
        QString refusal;
    } renames[] = {
        {"P1", "P9", "You can't modify this Part Number. It's being used in Equipment."},
        {"P2", "P9", "You can't modify this Part Number. It's being used in WorkOrder."},
        {"abc", "ABC", "You can't modify this Part Number. It's being used in ServiceUsed Part."},
        {"P3", "P9", ""},
        {"P3", "p1", taken},
        {"P3", " P3 ", ""},
        {"", "p5", taken},
        {"", "P'%_", ""},
    };
    for (const auto &r : renames) {
        const QVariant key = r.key.isEmpty() ? QVariant() : QVariant(r.key);
        // While adding, the key is null and the original values are empty. "p1" and "p5" clash
        // with P1 and P5 despite the case. " P3 " on P3 is the part's own number and passes. A
        // used part cannot be renamed at all.
        const auto outcome =
            writer.duplicate(typed(r.number), r.key.isEmpty() ? RecordValues() : typed(r.key), key);
        EXPECT_EQ(outcome ? outcome->messages.value(0).text : QString(), r.refusal)
            << r.key.toStdString() << " -> " << r.number.toStdString();
    }

    const struct
    {
        QMap<QString, QString> values;
        QString refusal;
        QString focus;
    } checks[] = {
        {{{kQuantity, "."}}, "Quantity should be numeric.", kQuantity},
        {{{kMax, "."}}, "Reorder quantity should be numeric.", kMax},
        {{{kMin, "."}}, "Reorder level should be numeric.", kMin},
        {{{kQuantity, ""}, {kMax, ""}, {kMin, "7"}}, "", ""},
        {{{kInactive, "1"}, {kPartID, "P4"}},
         "This part is already assigned to Services and cannot be deactivated.",
         kInactive},
        {{{kInactive, "1"}, {kPartID, "P3"}}, "", ""},
    };
    for (const auto &c : checks) {
        // Each case validates P3 in Modify. A lone "." in a number field is refused with that
        // field's message and focus. Blank quantities with a minimum of 7 pass. Inactive is
        // refused for P4, used in Services, but allowed for unused P3.
        const auto check = writer.validate(RecordMode::Modify, typed("P3", c.values), {});
        EXPECT_EQ(check ? check->message.text : QString(), c.refusal);
        EXPECT_EQ(check ? check->focusField : QString(), c.focus);
    }
}

// partCommitedText drops a zero fraction: 5.0 gives "5" and 2.5 gives "2.5". numberFieldOnLeave
// pads to two decimals, turns blank into 0.00 and leaves a non-number like "." as typed.
// partNumberRefusal names the other part whose number matches ignoring case, and is empty for the
// part's own number.
TEST_F(PartRecordTest, CommittedQuantityAndLeavingNumbers)
{
    EXPECT_EQ(PartCommited("P2"), 5.0) << "used or not, every line of the part";
    EXPECT_EQ(partCommitedText(PartCommited("P2")), "5");
    EXPECT_EQ(PartCommited("P3"), 0.0);
    EXPECT_EQ(partCommitedText(2.5), "2.5");
    const QPair<QString, QString> leaving[] = {
        {"", "0.00"}, {" ", "0.00"}, {"7", "7.00"}, {"12.5", "12.50"}, {".", "."}};
    for (const auto &[text, shown] : leaving)
        EXPECT_EQ(numberFieldOnLeave(text), shown) << text.toStdString();
    EXPECT_EQ(
        partNumberRefusal("p2", "P3"),
        "This part number is already in use on \"Filter\". Please assign a different number.");
    EXPECT_EQ(partNumberRefusal("p3", "P3"), "");
}

// P2, with null reorder quantity, tracking and inactive flag, shows 1.00 and an unticked box. Add
// fills in defaults and a committed quantity of 0. The blank Min is saved as 0.
TEST_F(PartRecordTest, TheScreenAddsAPartAndShowsItsStockRows)
{
    exec(gcnMain, "INSERT INTO tblSupplier (SupplierID, Name) VALUES (7, 'Acme')");
    exec(gcnMain,
         "UPDATE tblPart SET QtyMax = NULL, TrackInventory = NULL, Inactive = NULL WHERE PartID = "
         "'P2'");
    frmPart screen;
    screen.Load("B", "P2");
    screen.show();
    EXPECT_EQ(field(&screen, "txtMax")->text(), "1.00") << "no reorder quantity orders one";
    EXPECT_EQ(child<QLabel>(&screen, "lblPartCommitedData")->text(), "5");
    EXPECT_FALSE(child<QCheckBox>(&screen, "chkInactive")->isChecked());

    press(&screen, "cmdAdd");
    EXPECT_EQ(field(&screen, "txtQuantity")->text(), "0.00");
    EXPECT_EQ(field(&screen, "txtMax")->text(), "1.00");
    EXPECT_EQ(field(&screen, "txtPrice")->text(), "$0.00");
    EXPECT_EQ(child<QLabel>(&screen, "lblPartCommitedData")->text(), "0");
    QTest::keyClicks(field(&screen, "txtPartID"), "abc-1");
    // Part numbers are upper-cased as the keys go in.
    EXPECT_EQ(field(&screen, "txtPartID")->text(), "ABC-1");
    retype(&screen, "txtDescription", "Wiper");
    retype(&screen, "txtMin", "");
    retype(&screen, "txtMax", "7");
    retype(&screen, "txtQuantity", "12.5.-");
    EXPECT_EQ(field(&screen, "txtQuantity")->text(), "12.5.-") << "every key kept as typed";
    // The malformed quantity is only refused by the leave check, not while typing.
    EXPECT_EQ(typedTextRefusal(field(&screen, "txtQuantity")), "This field takes a number.");
    retype(&screen, "txtQuantity", "12.5");
    auto *supplier = child<QComboBox>(&screen, "cboSupplier");
    supplier->setCurrentIndex(supplier->findText("Acme"));
    screenshot(&screen, "part-adding");
    press(&screen, "cmdUpdate");
    EXPECT_EQ(screen.machine().mode(), RecordMode::Browse);
    EXPECT_EQ(rows(gcnMain,
                   "SELECT PartID, Quantity, QtyMax, QtyMin, SupplierID FROM tblPart WHERE PartID "
                   "= 'ABC-1'"),
              QStringList({"ABC-1|12.5|7|0|7"}));
    EXPECT_EQ(field(&screen, "txtPartID")->text(), "ABC-1");

    // Not tracked: the stock rows leave, Price moves up into their place.
    auto *form = screen.findChild<QFormLayout *>();
    ASSERT_NE(form, nullptr);
    child<QCheckBox>(&screen, "chkNotTrackInventory")->click();
    EXPECT_FALSE(form->isRowVisible(field(&screen, "txtQuantity")));
    EXPECT_FALSE(form->isRowVisible(child(&screen, "lblPartCommited")));
    EXPECT_FALSE(form->isRowVisible(child(&screen, "lblReorder")));
    EXPECT_TRUE(form->isRowVisible(field(&screen, "txtPrice")));
    screenshot(&screen, "part-not-tracked");
    press(&screen, "cmdCancel");
    EXPECT_TRUE(form->isRowVisible(field(&screen, "txtQuantity")));

    // A new part is tracked or not as the part shown before it.
    for (const char *tick : {"1", "0"}) {
        exec(gcnMain, "UPDATE tblPart SET TrackInventory = ? WHERE PartID = 'P3'", {tick});
        screen.Load("B", "P3");
        press(&screen, "cmdAdd");
        EXPECT_EQ(child<QCheckBox>(&screen, "chkNotTrackInventory")->isChecked(),
                  QString(tick) == "1");
        press(&screen, "cmdCancel");
    }
}

// Enter, which presses Save, makes the leave check of the field it is typed in first, as Tab
// and a click on Save do: another part's number is refused with the field's own message, the
// shown number comes back and nothing is saved.
TEST_F(PartRecordTest, EnterOnAnotherPartsNumberIsRefusedByTheFieldsLeaveCheck)
{
    frmPart screen;
    screen.Load("B", "P3");
    screen.show();
    // The window must be active for focus and the Return key to reach the part-number box.
    QApplication::setActiveWindow(&screen);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&screen));
    retype(&screen, "txtBin", "B7");
    retype(&screen, "txtPartID", "p1");

    QTest::keyClick(field(&screen, "txtPartID"), Qt::Key_Return);
    QCoreApplication::processEvents();

    EXPECT_EQ(prompts().texts(),
              QStringList{"This part number is already in use on \"Belt\". Please assign a "
                          "different number."});
    EXPECT_EQ(field(&screen, "txtPartID")->text(), "P3");
    EXPECT_TRUE(field(&screen, "txtPartID")->hasFocus());
    EXPECT_EQ(screen.machine().mode(), RecordMode::Modify);
    // Bin was typed before the part number, so an empty Bin proves the save did not run.
    EXPECT_EQ(column("P3", "Bin"), "") << "nothing stored";
    press(&screen, "cmdCancel");
}

// Next twice from P1 reaches P3, whose category is not listed. The deleted-lookup message shows
// and the combo is blank, yet a later save keeps the stored category id.
TEST_F(PartRecordTest, ScreenRefusalsKeepTheEditAndAMissingCategoryKeepsItsId)
{
    const qint64 hidden = category("Hidden", 0);
    const qint64 shown = category("Belts", 1);
    exec(gcnMain, "UPDATE tblPart SET PartCategoryID = ? WHERE PartID = 'P3'", {hidden});
    exec(gcnMain, "UPDATE tblPart SET PartCategoryID = ? WHERE PartID = 'P1'", {shown});
    frmPart screen;
    screen.Load("B", "P1");
    screen.show();
    QApplication::setActiveWindow(&screen);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&screen));
    press(&screen, "cmdNext");
    press(&screen, "cmdNext");
    ASSERT_EQ(field(&screen, "txtPartID")->text(), "P3");
    EXPECT_TRUE(prompts().texts().contains(
        "One of the lookup items has been deleted\nmanually from the database"));
    EXPECT_EQ(child<QComboBox>(&screen, "cboCategory")->currentIndex(), -1);

    retype(&screen, "txtBin", "B7");
    // "." in Max blocks the save with the number message, and the Bin typed earlier is not stored.
    retype(&screen, "txtMax", ".");
    press(&screen, "cmdUpdate");
    EXPECT_EQ(prompts().texts().last(), "This field takes a number.");
    EXPECT_EQ(screen.machine().mode(), RecordMode::Modify);
    EXPECT_EQ(column("P3", "Bin"), "") << "nothing stored";
    retype(&screen, "txtMax", "2");
    // Leaving the number on another part's number brings the shown number back.
    retype(&screen, "txtPartID", "p1");
    QTest::keyClick(field(&screen, "txtPartID"), Qt::Key_Tab);
    EXPECT_EQ(prompts().texts().last(),
              "This part number is already in use on \"Belt\". Please assign a different number.");
    EXPECT_EQ(field(&screen, "txtPartID")->text(), "P3");
    press(&screen, "cmdUpdate");
    EXPECT_EQ(screen.machine().mode(), RecordMode::Browse);
    EXPECT_EQ(column("P3", "Bin"), "B7");
    EXPECT_EQ(column("P3", "PartCategoryID"), QString::number(hidden))
        << "the stored category stays";

    // Making a part in use inactive is refused and the tick cleared; the edit stays.
    screen.Load("B", "P4");
    child<QCheckBox>(&screen, "chkInactive")->click();
    press(&screen, "cmdUpdate");
    EXPECT_EQ(prompts().texts().last(),
              "This part is already assigned to Services and cannot be deactivated.");
    EXPECT_FALSE(child<QCheckBox>(&screen, "chkInactive")->isChecked());
    EXPECT_EQ(screen.machine().mode(), RecordMode::Modify);
    press(&screen, "cmdCancel");

    // Deleting a part shows part "0" when there is one.
    part("0", "Zero");
    screen.Load("B", "P5");
    // Yes answers the delete confirmation.
    prompts().queueAnswer(Prompter::Answer::Yes);
    press(&screen, "cmdDelete");
    EXPECT_EQ(field(&screen, "txtPartID")->text(), "0");
    EXPECT_FALSE(partIds().contains("P5"));
}

// The price is typed as a plain number or as money, shown as money once the box is left and
// stored as typed; a price nobody typed keeps every decimal it has and changes nothing.
TEST_F(PartRecordTest, ThePriceIsTypedPlainOrAsMoneyAndShownAsMoney)
{
    exec(gcnMain, "UPDATE tblPart SET Price = 14.505 WHERE PartID = 'P3'");
    frmPart screen;
    screen.Load("B", "P3");
    screen.show();
    QApplication::setActiveWindow(&screen);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&screen));
    QLineEdit *price = field(&screen, "txtPrice");
    // 14.505 is shown as money rounded to two places, $14.51. Focusing the box shows the stored
    // number in full.
    EXPECT_EQ(price->text(), "$14.51");
    QTest::mouseClick(price, Qt::LeftButton);
    EXPECT_EQ(price->text(), "14.505") << "typed in, the price is the plain number";
    QTest::keyClick(price, Qt::Key_Tab);
    EXPECT_EQ(price->text(), "$14.51");
    EXPECT_EQ(screen.machine().mode(), RecordMode::Browse) << "visiting the box changes nothing";
    retype(&screen, "txtBin", "B7");
    press(&screen, "cmdUpdate");
    EXPECT_EQ(column("P3", "Bin"), "B7");
    EXPECT_EQ(column("P3", "Price"), "14.505") << "a price nobody typed is not rounded";

    // Money signs and thousands commas are dropped when stored: "$1,450.00" and "1,450" both store
    // 1450. "$2.5" shows $2.50 and stores 2.5. A ten-digit price keeps its cents.
    const struct
    {
        QString typed;
        QString shown;
        QString stored;
    } cases[] = {
        {"1450.00", "$1,450.00", "1450"},
        {"$1,450.00", "$1,450.00", "1450"},
        {"1,450", "$1,450.00", "1450"},
        {"$2.5", "$2.50", "2.5"},
        {"1234567890.99", "$1,234,567,890.99", "1234567890.99"},
    };
    for (const auto &c : cases) {
        QTest::mouseClick(price, Qt::LeftButton);
        QTest::keyClick(price, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(price, c.typed);
        QTest::keyClick(price, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), child(&screen, "cboSupplier")) << "Tab moves on";
        EXPECT_EQ(price->text(), c.shown) << c.typed.toStdString();
        EXPECT_EQ(screen.machine().mode(), RecordMode::Modify);
        press(&screen, "cmdUpdate");
        EXPECT_EQ(screen.machine().mode(), RecordMode::Browse);
        EXPECT_EQ(column("P3", "Price"), c.stored) << c.typed.toStdString();
        EXPECT_EQ(price->text(), c.shown) << "shown as stored";
    }
}

// A quantity is stored as it was meant, or refused on leaving with what its box takes and the text
// kept as typed for correction; the box is left by Tab, Enter and a click on Save.
TEST_F(PartRecordTest, QuantitiesAreStoredAsMeantOrRefusedWithAWord)
{
    const QString pointAndThousands =
        "This field takes a point before the decimals and commas only between thousands.";
    // "1,450.5" stores 1450.5 and "12" in Min stores 12. "1234567.89" is 10 characters, one over
    // the limit. "1.450,00" and "12,50" put the comma where the decimals go.
    const struct
    {
        const char *box;
        QString typed;
        QString stored; // Quantity|QtyMax|QtyMin of the part
        // An empty message means the text is accepted and saved.
        QString says = {};
    } cases[] = {
        {"txtQuantity", "1,450.5", "1450.5|1|0"},
        {"txtMin", "12", "0|1|12"},
        {"txtQuantity", "-5", {}, "This field takes no negative numbers."},
        {"txtMax", "1.450,00", {}, "This field takes up to 2 decimals."},
        {"txtQuantity", "1234567.89", {}, "This field takes up to 9 characters."},
        {"txtMin", "12,50", {}, pointAndThousands},
        {"txtMax", ".", {}, "This field takes a number."},
    };
    // Each case is left three ways, and each way must give the same stored row or the same single
    // refusal.
    const struct
    {
        const char *name;
        std::function<void(frmPart &, QLineEdit *)> leave;
    } leaves[] = {
        {"Tab and Save",
         [](frmPart &screen, QLineEdit *box) {
             QTest::keyClick(box, Qt::Key_Tab);
             QCoreApplication::processEvents();
             // Focus still in the box means the leave check refused, so Save is not clicked and
             // the refusal stays the only prompt.
             if (!box->hasFocus())
                 QTest::mouseClick(child<QPushButton>(&screen, "cmdUpdate"), Qt::LeftButton);
         }},
        {"Enter",
         [](frmPart &, QLineEdit *box) {
             QTest::keyClick(box, Qt::Key_Return);
         }},
        {"a click on Save",
         [](frmPart &screen, QLineEdit *) {
             QTest::mouseClick(child<QPushButton>(&screen, "cmdUpdate"), Qt::LeftButton);
         }},
    };
    for (const auto &c : cases) {
        for (const auto &l : leaves) {
            SCOPED_TRACE(std::string(c.box) + " " + c.typed.toStdString() + " left by " + l.name);
            // Every run starts P3 at 0|1|0, the row a refusal must leave unchanged.
            exec(gcnMain, "UPDATE tblPart SET Quantity = 0, QtyMax = 1, QtyMin = 0");
            frmPart screen;
            screen.Load("B", "P3");
            screen.show();
            QApplication::setActiveWindow(&screen);
            ASSERT_TRUE(QTest::qWaitForWindowActive(&screen));
            prompts().clear();
            // The box is emptied first so the typed keys make the whole text.
            retype(&screen, c.box, QString());
            QLineEdit *box = field(&screen, c.box);
            QTest::keyClicks(box, c.typed);
            EXPECT_TRUE(prompts().texts().isEmpty()) << "nothing modal while typing";
            l.leave(screen, box);
            QCoreApplication::processEvents();
            const QString row = column("P3", "Quantity") + "|" + column("P3", "QtyMax") + "|" +
                                column("P3", "QtyMin");
            if (c.says.isEmpty()) {
                EXPECT_TRUE(prompts().texts().isEmpty());
                EXPECT_EQ(screen.machine().mode(), RecordMode::Browse);
                EXPECT_EQ(row, c.stored);
                continue;
            }
            EXPECT_EQ(prompts().texts(), QStringList{c.says});
            EXPECT_EQ(screen.machine().mode(), RecordMode::Modify) << "nothing saved";
            EXPECT_EQ(row, "0|1|0");
            EXPECT_TRUE(box->hasFocus());
            EXPECT_EQ(box->selectedText(), c.typed) << "kept as typed for correction";
        }
    }
}

// The screen reads each part when it shows it: Next passes over a part deleted since the part
// numbers were read and shows the next one as stored now.
TEST_F(PartRecordTest, NextShowsTheNextPartAsStoredNow)
{
    frmPart screen;
    screen.Load("B", "P1");
    screen.show();
    // Both changes come after Load read the part numbers, so Next must skip the deleted P2 and
    // read P3 again.
    exec(gcnMain, "DELETE FROM tblPart WHERE PartID = 'P2'");
    exec(gcnMain, "UPDATE tblPart SET Description = 'Hose 2' WHERE PartID = 'P3'");
    press(&screen, "cmdNext");
    EXPECT_EQ(field(&screen, "txtPartID")->text(), "P3");
    EXPECT_EQ(field(&screen, "txtDescription")->text(), "Hose 2");
}

// showPartDetail runs the screen modally and returns the part number shown at close, upper-cased:
// a new "n1" gives "N1" and "p4" gives "P4". Each modal is driven from a zero timer queued before
// the call, which fires inside its event loop.
TEST_F(PartRecordTest, TheEntryReturnsThePartShownAndAddsFromThePicker)
{
    QTimer::singleShot(0, [] {
        auto *screen = QApplication::activeModalWidget();
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->objectName(), "frmPart");
        QTest::keyClicks(field(screen, "txtPartID"), "n1");
        retype(screen, "txtDescription", "New");
        press(screen, "cmdUpdate");
        screen->close();
    });
    EXPECT_EQ(frmPart::showPartDetail("A", "0"), "N1");

    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    EXPECT_EQ(frmPart::showPartDetail("B", "p4"), "P4");

    // The picker's Add inside another screen's transaction: the part goes with its revert.
    {
        // This scope stands for the calling screen's transaction. Leaving the block reverts it,
        // dropping N2, while N1, saved before the scope, stays.
        TransactionScope callers;
        ASSERT_TRUE(callers.started().ok());
        QTimer::singleShot(0, [this] {
            auto *picker = QApplication::activeModalWidget();
            // The picker's Add opens the part screen modally, so its driver is queued before the
            // press.
            QTimer::singleShot(0, [] {
                auto *screen = QApplication::activeModalWidget();
                QTest::keyClicks(field(screen, "txtPartID"), "n2");
                retype(screen, "txtDescription", "Added");
                press(screen, "cmdUpdate");
                screen->close();
            });
            press(picker, "cmdAdd");
            // Inside the open transaction the new part is already visible to this connection.
            EXPECT_TRUE(partIds().contains("N2"));
            press(picker, "cmdExit");
        });
        QString text;
        frmPartManager::ShowPartManager(text, true);
    }
    EXPECT_FALSE(partIds().contains("N2")) << "the caller's revert drops the part added";
    EXPECT_TRUE(partIds().contains("N1"));
}

} // namespace
