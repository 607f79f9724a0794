/*
 * Drives the supplier entry screen through its widgets against a test database, checking what each
 * action stores, says and enables. SupplierScreen pins the clock in SetUp so note stamps are
 * predictable. TearDown removes any installed report or quick-find hook before the base teardown,
 * so one test's hooks cannot reach the next. Tests seed rows with supplier() and item(), open a
 * form with open(mode, id), and read tblSupplier back with stored(), which returns each row as one
 * joined string in key order. Screen prompts are read and answered through prompts(), with answers
 * queued before the action that asks.
 */
#include "core/clock.h"
#include "core/phonenumber.h"
#include "kit/keyevents.h"
#include "masterdata/frmsupplier.h"
#include "masterdata/masterdataentry.h"
#include "records/managersupport.h"
#include "screentestsupport.h"
#include "support/testdataroot.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QTimer>

using namespace ScreenTest;

namespace {

// Fixed instant that every clock read returns during these tests; the notes-stamp test formats
// this same value to know what the screen should insert.
const QDateTime kNow(QDate(2026, 3, 10), QTime(14, 5));

class SupplierScreen : public DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // Replaces the time source for the whole test; TearDown restores it by setting an empty
        // function.
        Clock::set([] { return kNow; });
    }
    void TearDown() override
    {
        // Empty hooks leave print and quick find disabled, which later tests rely on when they
        // expect those buttons off.
        installRecordReport("frmSupplier", {});
        installRecordQuickFind("frmSupplier", {});
        Clock::set({});
        DatabaseTest::TearDown();
    }
    // Inserts a row with an explicit key. State defaults to a null QVariant, so the column stays
    // null unless a test passes an indicator id.
    void supplier(int id, const QString &name, const QVariant &state = {})
    {
        exec(gcnMain,
             "INSERT INTO tblSupplier (SupplierID, Name, State) VALUES (?, ?, ?)",
             {id, name, state});
    }
    // Adds a lookup item under parent in the indicator database and returns its generated id. A
    // failed insert records a test failure and returns 0. States are items whose parent is a
    // country item.
    qint64 item(qint64 parent, const QString &name)
    {
        auto id = Sql::insert(gcnIndicator.db(),
                              "INSERT INTO tblIndicator (ParentID, ItemName, Show, FSize) "
                              "VALUES (?, ?, 1, 0)",
                              {parent, name});
        EXPECT_TRUE(id.ok());
        return id.valueOr(0);
    }
    // columns is pasted into the query text, so it must be a column list. Each row comes back as
    // one string, e.g. "1|Acme" for the default columns, with null shown as nothing between the
    // bars.
    QStringList stored(const QString &columns = "SupplierID, Name")
    {
        return rows(gcnMain, "SELECT " + columns + " FROM tblSupplier ORDER BY SupplierID");
    }
    // Load runs before show, so the form is filled for mode and id before it is first painted; "A"
    // opens in Add mode and "B" browses the given key.
    std::unique_ptr<frmSupplier> open(const QString &mode, qint32 id)
    {
        auto form = std::make_unique<frmSupplier>();
        form->Load(mode, id);
        form->show();
        return form;
    }
    // The caret is put at position 0 before typing so the keys fill the phone box from its first
    // place, not after text already in it.
    static void typePhone(QWidget *form, const char *name, const QString &keys)
    {
        QLineEdit *box = field(form, name);
        box->setFocus();
        box->setCursorPosition(0);
        QTest::keyClicks(box, keys);
    }
};

// The empty number is 22 characters long and counts as complete, as does "". A gap in any of the
// ten digit places, or a text that stops before the last digit, is incomplete.
TEST(PhoneNumber, CompleteNumbersAndTheEmptyOne)
{
    EXPECT_EQ(emptyPhoneNumber().size(), 22);
    const struct
    {
        QString text;
        bool complete;
    } cases[] = {
        {emptyPhoneNumber(), true},
        {"", true},
        {"(555) 123-4567        ", true},
        {"(555) 123-4567ext 12  ", true}, // the free characters are not tested
        {"(555) 1 3-4567        ", false},
        {"(555) 123-456         ", false},
        {"(   ) 123-4567        ", false},
        {"(555) 123-4567", true},
        {"(555) 123-45", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isPhoneNumberComplete(c.text), c.complete) << c.text.toStdString();
}

// The new key is the largest existing key plus one: rows 1 and 5 are inserted and 5 deleted,
// leaving 1 and 3, so the new row gets 4, not 6. Names, phone extensions and quotes are stored as
// typed. An untouched fax is stored as the empty number and State as 0.
TEST_F(SupplierScreen, AddNumbersAfterTheLargestKeyAndStoresTextsAsTyped)
{
    supplier(1, "Acme");
    supplier(5, "Brill");
    exec(gcnMain, "DELETE FROM tblSupplier WHERE SupplierID = 5");
    supplier(3, "Corra");
    auto form = open("A", 0);
    EXPECT_EQ(form->windowTitle(), "Supplier");
    EXPECT_EQ(form->machine().mode(), RecordMode::Add);
    retype(form.get(), "txtName", " O'Neil \"Parts\" ");
    retype(form.get(), "txtCreditLimit", "1250.5");
    // "x9" after the ten digits lands in the free characters after the number, giving "(555)
    // 123-4567x9      ".
    typePhone(form.get(), "txtPhone", "5551234567x9");
    EXPECT_EQ(field(form.get(), "txtFax")->displayText(), emptyPhoneNumber());
    screenshot(form.get(), "frmSupplier-add");
    press(form.get(), "cmdUpdate");
    EXPECT_TRUE(prompts().texts().isEmpty()) << prompts().texts().join("|").toStdString();
    EXPECT_EQ(stored("SupplierID, Name, CreditLimit, Phone, Fax, State").join("\n").toStdString(),
              QStringList({"1|Acme||||",
                           "3|Corra||||",
                           "4| O'Neil \"Parts\" |1250.5|(555) 123-4567x9      |" +
                               emptyPhoneNumber() + "|0"})
                  .join("\n")
                  .toStdString());
    EXPECT_EQ(form->machine().currentKey().toInt(), 4);
    // Row 4 is the last by key, so Next and Last are off and Previous is on.
    EXPECT_FALSE(enabled(form.get(), "cmdNext"));
    EXPECT_FALSE(enabled(form.get(), "cmdLast"));
    EXPECT_TRUE(enabled(form.get(), "cmdPrevious"));
    EXPECT_FALSE(enabled(form.get(), "cmdQFind")) << "no quick find installed";
    screenshot(form.get(), "frmSupplier-browse");

    // A second supplier of the same name is saved as well.
    press(form.get(), "cmdAdd");
    retype(form.get(), "txtName", "Acme");
    press(form.get(), "cmdUpdate");
    // Name is not unique, so the second "Acme" is saved under the next key, 5.
    EXPECT_EQ(stored().last(), "5|Acme");
    EXPECT_TRUE(errors().isEmpty());
}

// A save is refused, with the typed values kept and nothing written, for a blank name and for
// phone or fax numbers with missing digits.
TEST_F(SupplierScreen, SaveRefusesABlankNameAndIncompleteNumbers)
{
    const struct
    {
        const char *name;
        const char *phone;
        const char *fax;
        const char *message;
        Prompter::Icon icon; // none for a required field, as every such message
        const char *focus;
    } cases[] = {
        {"   ", "", "", "Supplier Name should not be blank.", Prompter::Icon::None, "txtName"},
        {"Acme", "555123", "", "Invalid phone No", Prompter::Icon::Information, "txtPhone"},
        {"Acme", "", "55512345", "Invalid fax No", Prompter::Icon::Information, "txtFax"},
    };
    // Each case opens a fresh add form and cancels at the end, so no typed values carry into the
    // next case.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        auto form = open("A", 0);
        retype(form.get(), "txtName", c.name);
        typePhone(form.get(), "txtPhone", c.phone);
        typePhone(form.get(), "txtFax", c.fax);
        field(form.get(), "txtName")->setFocus(); // leaving a phone box already tells it
        // Prompts raised by leaving the phone box are dropped here, so the check sees only what
        // Save says.
        prompts().clear();
        press(form.get(), "cmdUpdate");
        EXPECT_EQ(prompts().texts(), QStringList{c.message});
        ASSERT_FALSE(prompts().messages().isEmpty());
        EXPECT_EQ(prompts().messages().first().icon, c.icon);
        EXPECT_EQ(form->machine().mode(), RecordMode::Add);
        EXPECT_EQ(field(form.get(), "txtName")->text(), c.name);
        // The refused field takes the focus, which is how each case's focus column is checked.
        EXPECT_EQ(form->focusWidget(), field(form.get(), c.focus));
        // The table starts empty in this test, so an empty result proves nothing was written.
        EXPECT_TRUE(stored().isEmpty());
        press(form.get(), "cmdCancel");
    }
}

// "55 1234567" leaves a gap in the area code, so Tab out of the box shows the message and keeps
// the focus there. An empty box or a full ten-digit number lets Tab pass to the fax box silently.
TEST_F(SupplierScreen, LeavingAnIncompletePhoneBoxTellsItAndKeepsTheFocus)
{
    supplier(1, "Acme");
    auto form = open("B", 1);
    // The window must be active for focus changes and the Tab key to reach the phone box.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    typePhone(form.get(), "txtPhone", "55 1234567");
    QTest::keyClick(field(form.get(), "txtPhone"), Qt::Key_Tab);
    QCoreApplication::processEvents();
    EXPECT_EQ(prompts().texts(), QStringList{"Invalid phone No"});
    EXPECT_EQ(QApplication::focusWidget(), field(form.get(), "txtPhone"));

    // A click on Save is swallowed with the refusal: the number is told once and nothing acts.
    prompts().clear();
    press(form.get(), "cmdUpdate");
    QCoreApplication::processEvents();
    EXPECT_EQ(prompts().texts(), QStringList{"Invalid phone No"});
    EXPECT_EQ(QApplication::focusWidget(), field(form.get(), "txtPhone"));
    // Typing in a browsed record has switched it to Modify, and the refused save leaves it there.
    EXPECT_EQ(form->machine().mode(), RecordMode::Modify);

    for (const char *typed : {"", "5551234567"}) {
        prompts().clear();
        field(form.get(), "txtPhone")->clear();
        typePhone(form.get(), "txtPhone", typed);
        QTest::keyClick(field(form.get(), "txtPhone"), Qt::Key_Tab);
        QCoreApplication::processEvents();
        EXPECT_TRUE(prompts().texts().isEmpty()) << typed;
        EXPECT_EQ(QApplication::focusWidget(), field(form.get(), "txtFax"));
    }
}

TEST_F(SupplierScreen, TaxNumberTakesDigitsOnly)
{
    auto form = open("A", 0);
    QLineEdit *tax = field(form.get(), "txtTax");
    focusBox(tax);
    // Every key and paste is kept as typed, nothing modal while typing (a message box would take
    // the keys typed on); leaving refuses the text once, kept for correction.
    QTest::keyClicks(tax, "12-a b3.4");
    EXPECT_EQ(tax->text(), "12-a b3.4");
    QApplication::clipboard()->setText("x'9");
    QTest::keyClick(tax, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(tax->text(), "12-a b3.4x'9");
    EXPECT_TRUE(prompts().texts().isEmpty());
    // Tab runs the leave check. The refused text is selected whole, so the next keys replace it.
    QTest::keyClick(tax, Qt::Key_Tab);
    QCoreApplication::processEvents();
    EXPECT_EQ(prompts().texts(), QStringList{"This field takes digits only."});
    EXPECT_EQ(tax->selectedText(), "12-a b3.4x'9");
}

// Ctrl+Shift+D is not the stamp key: the notes stay empty and the record stays in Browse. With "b"
// selected (anchor 1, caret 2), Ctrl+D puts the stamp in at position 1, keeps "b" after it and
// leaves the caret just past the stamp. The stamp edit puts the record in Modify, so Save stores
// it.
TEST_F(SupplierScreen, CtrlDStampsTheNotesAtTheCaretAndModifies)
{
    supplier(1, "Acme");
    auto form = open("B", 1);
    auto *notes = child<QPlainTextEdit>(form.get(), "txtNotes");
    notes->setFocus();
    QTest::keyClick(notes, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(notes->toPlainText(), "");
    EXPECT_EQ(form->machine().mode(), RecordMode::Browse);

    QTest::keyClicks(notes, "ab");
    QTextCursor cursor = notes->textCursor();
    cursor.setPosition(1);
    cursor.setPosition(2, QTextCursor::KeepAnchor);
    notes->setTextCursor(cursor);
    QTest::keyClick(notes, Qt::Key_D, Qt::ControlModifier);
    const QString stamp = timeStampText(kNow);
    // From kNow's 14:05 the stamp begins with the hour in 12-hour form and the minute without a
    // leading zero.
    EXPECT_TRUE(stamp.startsWith("2:5 ")) << stamp.toStdString();
    EXPECT_EQ(notes->toPlainText(), "a" + stamp + "b");
    EXPECT_EQ(notes->textCursor().position(), 1 + stamp.size());
    EXPECT_EQ(form->machine().mode(), RecordMode::Modify);
    press(form.get(), "cmdUpdate");
    EXPECT_EQ(stored("Notes"), QStringList{"a" + stamp + "b"});
}

// A notes box takes a paste whole, but a text no database stores (a null character, half of a
// character pair) is refused at Save with its word and nothing is written, the same on both
// engines (SQLite stored the null, the server refused it with an error report).
TEST_F(SupplierScreen, NotesThatNoDatabaseStoresAreRefusedAtSave)
{
    // Each pass seeds one supplier with notes "kept" and deletes it at the end, so both texts
    // start from the same stored row.
    for (const QString &pasted :
         {QStringLiteral("before") + QChar(0) + QStringLiteral("after"),
          QStringLiteral("half ") + QChar(0xD800) + QStringLiteral(" pair")}) {
        supplier(1, "Acme");
        exec(gcnMain, "UPDATE tblSupplier SET Notes = 'kept'");
        auto form = open("B", 1);
        prompts().clear();
        auto *notes = child<QPlainTextEdit>(form.get(), "txtNotes");
        notes->setFocus();
        // Ctrl+A then Ctrl+V replaces the whole notes with the pasted text.
        QTest::keyClick(notes, Qt::Key_A, Qt::ControlModifier);
        QApplication::clipboard()->setText(pasted);
        QTest::keyClick(notes, Qt::Key_V, Qt::ControlModifier);
        ASSERT_EQ(form->machine().mode(), RecordMode::Modify);
        child<QPushButton>(form.get(), "cmdUpdate")->click();
        // Lets any handling queued by the click finish before the prompts and the table are read.
        QCoreApplication::processEvents();
        ASSERT_EQ(prompts().texts().size(), 1) << prompts().texts().join("|").toStdString();
        EXPECT_TRUE(prompts().texts().first().startsWith("This field cannot store character"))
            << prompts().texts().first().toStdString();
        EXPECT_EQ(stored("Notes"), QStringList{"kept"});
        press(form.get(), "cmdCancel");
        exec(gcnMain, "DELETE FROM tblSupplier");
    }
}

// Each Delete is confirmed with Yes. While equipment uses supplier 2 the refusal names Equipment.
// After that table is cleared it names Part. Once both are cleared, the only prompt is the
// confirmation and the row is removed. The screen then shows supplier 1, the first remaining.
TEST_F(SupplierScreen, DeleteNamesEquipmentBeforePartsAndThenShowsTheFirstSupplier)
{
    supplier(1, "Acme");
    supplier(2, "Brill");
    exec(gcnMain, "INSERT INTO tblEquipment (EquipmentID, UnitNo, SupplierID) VALUES (1, 'U1', 2)");
    exec(gcnMain, "INSERT INTO tblPart (PartID, SupplierID) VALUES ('P1', 2)");
    auto form = open("B", 2);
    const struct
    {
        const char *clear;
        QString said;
    } steps[] = {
        {"DELETE FROM tblEquipment", "Deletion not allowed. Record is being used in Equipment."},
        {"DELETE FROM tblPart", "Deletion not allowed. Record is being used in Part."},
        {nullptr, ""},
    };
    for (const auto &step : steps) {
        prompts().clear();
        prompts().queueAnswer(Prompter::Answer::Yes);
        press(form.get(), "cmdDelete");
        // A refusal gives two prompts, the confirmation and the refusal. A delete that goes ahead
        // gives only the confirmation.
        EXPECT_EQ(prompts().texts().size(), step.said.isEmpty() ? 1 : 2);
        if (!step.said.isEmpty()) {
            EXPECT_EQ(prompts().texts().last(), step.said);
        }
        // Clearing the using table after the check lets the next press reach the next refusal in
        // order.
        if (step.clear)
            exec(gcnMain, step.clear);
    }
    EXPECT_EQ(stored(), QStringList{"1|Acme"});
    EXPECT_EQ(field(form.get(), "txtName")->text(), "Acme");
    EXPECT_TRUE(errors().isEmpty());
}

// Lookup items form a tree, with countries under parent 1 and states under each country. The combo
// lists a blank entry and the states of every country. Supplier 2 holds 999, which matches no
// item, so moving to it shows the deleted-lookup message. Saving another field then keeps 999 in
// State rather than clearing it.
TEST_F(SupplierScreen, StatesOfEveryCountryAndADeletedStateKept)
{
    const qint64 us = item(1, "United States");
    const qint64 ca = item(1, "Canada");
    const qint64 ny = item(us, "NY");
    item(ca, "ON");
    supplier(1, "Acme", ny);
    supplier(2, "Brill", 999);
    auto form = open("B", 1);
    auto *state = child<QComboBox>(form.get(), "cboState");
    QStringList listed;
    for (int i = 0; i < state->count(); ++i)
        listed << state->itemText(i);
    EXPECT_EQ(listed, QStringList({"  ", "NY", "ON"}));
    EXPECT_EQ(state->currentText(), "NY");

    press(form.get(), "cmdNext");
    EXPECT_EQ(prompts().texts(),
              QStringList{"One of the lookup items has been deleted\nmanually from the database"});
    retype(form.get(), "txtCity", "Oslo");
    press(form.get(), "cmdUpdate");
    // Supplier 1 was only browsed, so it keeps ny; supplier 2 gets the city and its 999 state
    // unchanged.
    EXPECT_EQ(stored("SupplierID, City, State"),
              QStringList({"1||" + QString::number(ny), "2|Oslo|999"}));
}

// Another write bumps RowVersion after the form read the row. Save then shows the record-changed
// message, answered Ok, and a second prompt, answered No. The other program's name stays stored,
// while the typed name and Modify mode remain on the screen.
TEST_F(SupplierScreen, ASaveOverAnotherProgramsChangeIsRefused)
{
    supplier(1, "Acme");
    auto form = open("B", 1);
    retype(form.get(), "txtName", "typed here");
    exec(gcnMain, "UPDATE tblSupplier SET Name = 'saved elsewhere', RowVersion = RowVersion + 1");
    prompts().queueAnswer(Prompter::Answer::Ok);
    prompts().queueAnswer(Prompter::Answer::No);
    press(form.get(), "cmdUpdate");
    ASSERT_EQ(prompts().texts().size(), 2);
    EXPECT_EQ(prompts().texts()[0], ManagerSupport::kRecordChangedMessage);
    EXPECT_EQ(stored(), QStringList{"1|saved elsewhere"});
    EXPECT_EQ(field(form.get(), "txtName")->text(), "typed here");
    EXPECT_EQ(form->machine().mode(), RecordMode::Modify);
}

TEST_F(SupplierScreen, PrintHandsTheShownKeyToTheInstalledReport)
{
    auto form = open("", 0);
    EXPECT_FALSE(enabled(form.get(), "cmdPrint")) << "no suppliers";
    supplier(7, "Acme");
    // Reassigning the pointer destroys the previous form, and the new one reads the table with row
    // 7 present.
    form = open("", 0);
    EXPECT_FALSE(enabled(form.get(), "cmdPrint")) << "no report installed";

    QVariantList printed;
    // The report receives the key of the supplier shown, here 7, the only row.
    installRecordReport("frmSupplier", [&printed](const QVariant &key) { printed << key; });
    form = open("", 0);
    press(form.get(), "cmdPrint");
    EXPECT_EQ(printed, QVariantList{7});
    retype(form.get(), "txtName", "x");
    // Once an edit starts, Print is hidden, not just disabled.
    EXPECT_FALSE(shown(form.get(), "cmdPrint")) << "printing is for saved rows";
}

// The installed hook receives the shown key and returns the chosen key as text. "5" moves the form
// to Brill. " " counts as no choice and leaves it.
TEST_F(SupplierScreen, QuickFindOpensOnTheShownSupplierAndShowsTheOneChosen)
{
    supplier(2, "Acme");
    supplier(5, "Brill");
    QVariantList asked;
    QString answer = "5";
    installRecordQuickFind("frmSupplier", [&](const QVariant &shownKey) {
        asked << shownKey;
        return answer;
    });
    auto form = open("B", 2);
    press(form.get(), "cmdQFind");
    EXPECT_EQ(asked, QVariantList{2});
    EXPECT_EQ(field(form.get(), "txtName")->text(), "Brill");
    answer = " ";
    press(form.get(), "cmdQFind");
    EXPECT_EQ(field(form.get(), "txtName")->text(), "Brill") << "no choice: the supplier stays";
    retype(form.get(), "txtName", "x");
    EXPECT_FALSE(enabled(form.get(), "cmdQFind")) << "only while browsing";
}

// The entry returns the supplier shown at closing, or the key it was given without suppliers.
TEST_F(SupplierScreen, TheEntryReturnsTheKeyShownAtClosing)
{
    // No rows and an empty mode give back the key passed, 7. Adding and cancelling gives 0.
    // Browsing 5 gives 5. An empty mode with key 99 against rows 2 and 5 ends showing 2, the first
    // supplier.
    const struct
    {
        bool rows;
        const char *mode;
        qint32 key;
        qint32 returned;
    } cases[] = {
        {false, "", 7, 7},
        {false, "A", 7, 0},
        {true, "B", 5, 5},
        {true, "", 99, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.mode) + std::to_string(c.key));
        // Each case starts from an empty table, so rows from the previous case do not change what
        // is shown.
        exec(gcnMain, "DELETE FROM tblSupplier");
        if (c.rows) {
            supplier(2, "Acme");
            supplier(5, "Brill");
        }
        // ShowSupplierDetail opens the screen modally and blocks, so the closing is queued first.
        // The zero timer fires inside the modal loop, presses Cancel when it is shown to leave Add
        // mode, and then closes the window.
        QTimer::singleShot(0, [] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                if (QString(modal->metaObject()->className()) == "frmSupplier" &&
                    modal->findChild<QPushButton *>("cmdCancel")->isVisible())
                    QTest::mouseClick(modal->findChild<QPushButton *>("cmdCancel"), Qt::LeftButton);
                modal->close();
            }
        });
        EXPECT_EQ(ShowSupplierDetail(c.mode, c.key), c.returned);
    }
}

} // namespace
