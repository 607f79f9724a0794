/*
 * Tests the indicator editor screen against a real lookup table: each test opens the form with a
 * caller's arguments, drives its widgets with clicks, keys and combo choices, and checks the grid,
 * the combos, the fields, the prompts and the stored rows. The fixture inserts a small tree of
 * items before every test and keeps their keys. Its helpers open a loaded, shown form, read the
 * grid and combo contents, pick combo entries by text and read back a parent's stored rows.
 * Prompts are captured rather than shown; queued answers reply to questions. Each test ends by
 * checking that no unexpected prompt or error was recorded.
 */
#include "core/tableaccess.h"
#include "kit/datagrid.h"
#include "masterdata/frmindicator.h"
#include "screentestsupport.h"
#include "support/testdataroot.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>

using namespace ScreenTest;

namespace {

// A small tree of lookup items: countries with states, positions (one not shown), equipment
// types with makes, engine makes, and models under both kinds of make.
class IndicatorEditor : public DatabaseTest
{
protected:
    // The base setup runs before any insert. Items are inserted parents first, because each
    // child's ParentID is the key returned by an earlier insert.
    void SetUp() override
    {
        DatabaseTest::SetUp();
        us = item(1, "United States");
        canada = item(1, "Canada");
        ny = item(us, "NY");
        on = item(canada, "ON");
        driver = item(3, "Driver");
        // Clerk is stored with Show 0, the one hidden item; the first case still expects it in the
        // list.
        clerk = item(3, "Clerk", 0);
        truck = item(4, "Truck");
        loader = item(4, "Loader");
        ford = item(truck, "Ford");
        cat = item(loader, "Cat");
        cummins = item(17, "Cummins");
        f150 = item(ford, "F150");
        qsx = item(cummins, "QSX");
    }
    // Inserts one row with FSize 0 and returns the key the database gave it. A failed insert is
    // reported as a test failure and returns 0, so any child made from that result would hang
    // under parent 0.
    qint64 item(qint64 parent, const QString &name, int show = 1)
    {
        auto id = Sql::insert(gcnIndicator.db(),
                              "INSERT INTO tblIndicator (ParentID, ItemName, Show, FSize) "
                              "VALUES (?, ?, ?, 0)",
                              {parent, name, show});
        EXPECT_TRUE(id.ok()) << id.error().description.toStdString();
        return id.valueOr(0);
    }
    // Loads the form in mode "B" on the arguments' item. It shows the form before returning, so
    // that the focus and key events the tests send reach a visible window.
    std::unique_ptr<frmIndicator> open(const IndicatorArguments &arguments)
    {
        auto form = std::make_unique<frmIndicator>(arguments);
        form->Load("B", arguments.itemId);
        form->show();
        return form;
    }
    // Reads the ItemName column of the lstIndicator grid, row by row in the grid's own order, so
    // an expectation also checks the sort.
    static QStringList listed(QWidget *form)
    {
        auto *grid = child<DataGrid>(form, "lstIndicator");
        QStringList names;
        for (int row = 0; row < grid->rowCount(); ++row)
            names << grid->cellValue(row, grid->columnIndex("ItemName")).toString();
        return names;
    }
    // Every entry text of the named combo, in combo order, including any blank entry.
    static QStringList entries(QWidget *form, const char *combo)
    {
        auto *box = child<QComboBox>(form, combo);
        QStringList texts;
        for (int i = 0; i < box->count(); ++i)
            texts << box->itemText(i);
        return texts;
    }
    // Picks the entry by its exact text. If no entry has that text, findText gives -1 and the
    // combo is left with no current item.
    static void choose(QWidget *form, const char *combo, const QString &text)
    {
        auto *box = child<QComboBox>(form, combo);
        box->setCurrentIndex(box->findText(text));
    }
    // One string per child of the parent, in insertion (ItemID) order, formatted as in the
    // expectations, e.g. "Driver|1|0" for name, Show and FSize.
    QStringList stored(qint64 parent)
    {
        return rows(gcnIndicator,
                    QString("SELECT ItemName, Show, FSize FROM tblIndicator "
                            "WHERE ParentID = %1 ORDER BY ItemID")
                        .arg(parent));
    }

    // Keys of the fixture items. They stay 0 until SetUp has inserted them.
    qint64 us = 0, canada = 0, ny = 0, on = 0, driver = 0, clerk = 0, truck = 0, loader = 0,
           ford = 0, cat = 0, cummins = 0, f150 = 0, qsx = 0;
};

// Each caller's arguments open the list they mean, captioned by its name: the parents offered, the
// parent whose items are listed, the item shown, the parent's label and the longest name.
TEST_F(IndicatorEditor, OpensEachKindOfListAsItsCallersAsk)
{
    // Some callers pass the parent as its key in text form instead of its name; this turns a key
    // into that text.
    const auto id = [](qint64 v) {
        return QString::number(v);
    };
    // One row per caller. The filter columns are checked only when filter is non-empty, and
    // nameLength is the longest name the list accepts.
    const struct
    {
        const char *caller;
        IndicatorArguments arguments;
        QString caption;
        QStringList filter; // empty: no filter shown
        QString filterShown;
        QString parentLabel;
        QStringList items;
        QString shown;
        int nameLength;
    } cases[] = {
        {"plain list, an item not shown is listed",
         {3, qint32(clerk), {}, 0, false},
         "Employee Position",
         {},
         {},
         {},
         {"Clerk", "Driver"},
         "Clerk",
         35},
        {"options: plain list on its first item",
         {3, 0, {}, 0, false},
         "Employee Position",
         {},
         {},
         {},
         {"Clerk", "Driver"},
         "Clerk",
         35},
        {"employee: state of the chosen country",
         {11, qint32(ny), "Canada", 0, false},
         "State",
         {"Canada", "United States"},
         "Canada",
         "Country",
         {"ON"},
         "ON",
         2},
        {"supplier: state, parent from the item",
         {11, qint32(ny), "", 0, false},
         "State",
         {"Canada", "United States"},
         "United States",
         "Country",
         {"NY"},
         "NY",
         2},
        {"equipment: make by type name",
         {7, qint32(ford), "Truck", 0, false},
         "Make Type",
         {"Loader", "Truck"},
         "Truck",
         "Type",
         {"Ford"},
         "Ford",
         35},
        {"equipment: make by type id",
         {7, 0, id(loader), 0, false},
         "Make Type",
         {"Loader", "Truck"},
         "Loader",
         "Type",
         {"Cat"},
         "Cat",
         35},
        {"equipment: model of a make of the type",
         {9, qint32(f150), id(ford), qint32(truck), false},
         "Model Type",
         {"Ford"},
         "Ford",
         "Make Type",
         {"F150"},
         "F150",
         35},
        {"equipment: engine model",
         {9, qint32(qsx), id(cummins), 0, true},
         "Model Type",
         {"Cummins"},
         "Cummins",
         "Make Type",
         {"QSX"},
         "QSX",
         35},
    };
    // Each case opens its own form, so no state carries over from the previous case.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.caller);
        auto form = open(c.arguments);
        EXPECT_EQ(form->windowTitle(), c.caption);
        // The lstIndicatorP list holds exactly one entry for every kind of list.
        EXPECT_EQ(child<QListWidget>(form.get(), "lstIndicatorP")->count(), 1);
        // The two parent combos appear together: both are visible only when the case expects a
        // filter.
        EXPECT_EQ(shown(form.get(), "cboIndicator"), !c.filter.isEmpty());
        EXPECT_EQ(shown(form.get(), "cboParentType"), !c.filter.isEmpty());
        if (!c.filter.isEmpty()) {
            EXPECT_EQ(entries(form.get(), "cboIndicator"), c.filter);
            EXPECT_EQ(child<QComboBox>(form.get(), "cboIndicator")->currentText(), c.filterShown);
            // The parent combo has one extra leading entry, so it is compared from its second
            // entry on against the same list the filter shows.
            EXPECT_EQ(entries(form.get(), "cboParentType").mid(1), c.filter);
            EXPECT_EQ(child<QLabel>(form.get(), "lblParentType")->text(), c.parentLabel);
        }
        EXPECT_EQ(listed(form.get()), c.items);
        EXPECT_EQ(field(form.get(), "txtName")->text(), c.shown);
        // A name longer than the list's is taken whole, never cut, and refused on leaving with a
        // word; Revert puts the list's name back.
        QApplication::clipboard()->setText(QString("n").repeated(c.nameLength + 1));
        // With a nameLength of 35, the clipboard holds 36 "n"s. Select-all followed by Ctrl+V
        // replaces the whole name, and the text must keep all 36 characters.
        QLineEdit *name = field(form.get(), "txtName");
        focusBox(name);
        name->selectAll();
        QTest::keyClick(name, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(name->text(), QString("n").repeated(c.nameLength + 1));
        // Tab moves the focus out of the name. processEvents lets the length check run and record
        // its prompt before the prompts are read.
        QTest::keyClick(name, Qt::Key_Tab);
        QCoreApplication::processEvents();
        EXPECT_EQ(prompts().texts(),
                  QStringList{QStringLiteral("You typed %1 characters; this field takes up to %2.")
                                  .arg(c.nameLength + 1)
                                  .arg(c.nameLength)});
        // The expected prompt is cleared here, so the check after the loop only catches prompts
        // that no case expected.
        prompts().clear();
        press(form.get(), "cmdCancel");
        EXPECT_EQ(name->text(), c.shown);
        // After Cancel, the form must be back in Browse, not left in Modify by the pasted text.
        EXPECT_EQ(form->machine().mode(), RecordMode::Browse);
    }
    EXPECT_TRUE(prompts().texts().isEmpty()) << prompts().texts().join("|").toStdString();
    EXPECT_TRUE(errors().isEmpty());
}

// A saved item is trimmed, shown (Show 1) and offered by the other screens' lists; the editor
// shows it by the key the database gave it.
TEST_F(IndicatorEditor, SavesTrimmedAndShownAndShowsTheNewItem)
{
    // The first save renames Clerk with surrounding blanks and quotes. The stored name must be
    // trimmed with its quotes intact.
    auto form = open({3, qint32(clerk), {}, 0, false});
    retype(form.get(), "txtName", " Clerk 'A' ");
    press(form.get(), "cmdUpdate");
    press(form.get(), "cmdAdd");
    // A new record starts with an empty key field until it is saved.
    EXPECT_EQ(field(form.get(), "txtID")->text(), "");
    retype(form.get(), "txtName", "  Mechanic ");
    press(form.get(), "cmdUpdate");
    EXPECT_TRUE(prompts().texts().isEmpty()) << prompts().texts().join("|").toStdString();
    // Stored order follows ItemID: Driver was inserted before Clerk, and Mechanic comes last.
    EXPECT_EQ(stored(3), QStringList({"Driver|1|0", "Clerk 'A'|1|0", "Mechanic|1|0"}));
    EXPECT_EQ(field(form.get(), "txtName")->text(), "Mechanic");
    // The newest key is the largest ItemID, so the key field must show the row just inserted.
    const QString newId = rows(gcnIndicator, "SELECT MAX(ItemID) FROM tblIndicator").value(0);
    EXPECT_EQ(field(form.get(), "txtID")->text(), newId);
    // The grid sorts by name, unlike the stored order checked above.
    EXPECT_EQ(listed(form.get()), QStringList({"Clerk 'A'", "Driver", "Mechanic"}));
    EXPECT_EQ(GetIndicatorInfo(3, false, true).count(), 3) << "every saved item is offered";
    screenshot(form.get(), "frmIndicator-plain");
    EXPECT_TRUE(errors().isEmpty());
}

// The name is tested against the other items of the parent it is saved under, on every save,
// trimmed and without regard to letter case; the item itself never counts.
TEST_F(IndicatorEditor, RefusesANameThatAnotherItemOfTheTargetParentHas)
{
    // Each case opens a fresh form filtered on the case's parent. In Modify cases, txtName is that
    // parent's first item (Ford under Truck, Cat under Loader).
    const QString taken = "The name you specified already exists. Specify a different name.";
    const struct
    {
        const char *what;
        bool add;
        const char *showFilter; // the filter parent, whose first item is modified
        const char *name;
        const char *parent;
        QString message; // empty: saved
    } cases[] = {
        {"new name taken under the parent", true, "Truck", " ford ", "Truck", taken},
        {"same name under another parent", true, "Loader", "Ford", "Loader", {}},
        {"own name in other case and blanks", false, "Loader", " cat ", "Loader", {}},
        {"moved under a parent that has the name", false, "Loader", "ford", "Truck", taken},
        {"blank name", true, "Loader", "  ", "Loader", "Name should not be blank."},
        {"blank parent", true, "Loader", "Deere", "  ", "Type should not be blank."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto form = open({7, 0, c.showFilter, 0, false});
        // Clears the prompts so each case compares only the messages of its own save.
        prompts().clear();
        if (c.add)
            press(form.get(), "cmdAdd");
        retype(form.get(), "txtName", c.name);
        choose(form.get(), "cboParentType", c.parent);
        // A snapshot of the whole table, compared after a refused save to prove nothing was
        // written.
        const QStringList before =
            rows(gcnIndicator, "SELECT ItemID, ParentID, ItemName FROM tblIndicator ORDER BY 1");
        press(form.get(), "cmdUpdate");
        if (c.message.isEmpty()) {
            EXPECT_TRUE(prompts().texts().isEmpty()) << prompts().texts().join("|").toStdString();
            EXPECT_EQ(form->machine().mode(), RecordMode::Browse);
            // Saved cases end in Browse, so they need no Cancel.
            continue;
        }
        EXPECT_EQ(prompts().texts(), QStringList{c.message});
        // A refused save keeps the mode it was in, so the user can correct the typed values.
        EXPECT_EQ(form->machine().mode(), c.add ? RecordMode::Add : RecordMode::Modify);
        EXPECT_EQ(field(form.get(), "txtName")->text(), c.name) << "typed values kept";
        EXPECT_EQ(
            rows(gcnIndicator, "SELECT ItemID, ParentID, ItemName FROM tblIndicator ORDER BY 1"),
            before);
        press(form.get(), "cmdCancel");
    }
    // What the saves left under Loader: case two added "Ford", and case three renamed Cat to " cat
    // ", which was stored trimmed as "cat". The refused cases changed nothing.
    EXPECT_EQ(stored(loader), QStringList({"cat|1|0", "Ford|1|0"}));
    EXPECT_TRUE(errors().isEmpty());
}

// The models' list opened without a type (the Options dialog) offers no parent: an item can be
// begun but not saved.
TEST_F(IndicatorEditor, AModelNeedsAMakeToHangUnder)
{
    // Without a type, the filter is empty and the parent combo holds only its leading entry. No
    // item is listed, Delete is off and the name is read-only until Add.
    auto form = open({9, 0, {}, 0, false});
    EXPECT_TRUE(entries(form.get(), "cboIndicator").isEmpty());
    EXPECT_EQ(entries(form.get(), "cboParentType").size(), 1);
    EXPECT_TRUE(listed(form.get()).isEmpty());
    EXPECT_FALSE(enabled(form.get(), "cmdDelete"));
    EXPECT_TRUE(field(form.get(), "txtName")->isReadOnly());
    press(form.get(), "cmdAdd");
    retype(form.get(), "txtName", "Escort");
    press(form.get(), "cmdUpdate");
    // The only parent entry is the blank one, so the save is refused with the parent's label in
    // the message.
    EXPECT_EQ(prompts().texts(), QStringList{"Make Type should not be blank."});
    EXPECT_EQ(form->machine().mode(), RecordMode::Add);
    screenshot(form.get(), "frmIndicator-model-empty");
}

// Choosing another parent in the filter while a change is typed asks first; No keeps the edit
// and the filter; Yes lists the other parent's items. Without a change it just lists them.
TEST_F(IndicatorEditor, TheFilterDropsATypedChangeOnlyWhenAsked)
{
    // No filter name is passed, so the filter takes its parent from the NY item and shows United
    // States.
    auto form = open({11, qint32(ny), {}, 0, false});
    retype(form.get(), "txtName", "NJ");
    // Answers No to the discard question. The filter goes back to United States and the typed "NJ"
    // stays in Modify.
    prompts().queueAnswer(Prompter::Answer::No);
    choose(form.get(), "cboIndicator", "Canada");
    EXPECT_EQ(prompts().texts().size(), 1);
    EXPECT_EQ(child<QComboBox>(form.get(), "cboIndicator")->currentText(), "United States");
    EXPECT_EQ(field(form.get(), "txtName")->text(), "NJ");
    EXPECT_EQ(form->machine().mode(), RecordMode::Modify);

    // Yes drops the edit and lists Canada's items, with ON shown in Browse.
    prompts().queueAnswer(Prompter::Answer::Yes);
    choose(form.get(), "cboIndicator", "Canada");
    EXPECT_EQ(listed(form.get()), QStringList{"ON"});
    EXPECT_EQ(field(form.get(), "txtName")->text(), "ON");
    EXPECT_EQ(form->machine().mode(), RecordMode::Browse);

    prompts().clear();
    // Add puts the filter's parent (Canada) into the parent combo. The later filter change comes
    // with nothing typed, so it switches without asking.
    press(form.get(), "cmdAdd");
    EXPECT_EQ(child<QComboBox>(form.get(), "cboParentType")->currentText(), "Canada")
        << "a new item goes under the filter's parent";
    choose(form.get(), "cboIndicator", "United States");
    EXPECT_TRUE(prompts().texts().isEmpty()) << "nothing typed, nothing to ask";
    EXPECT_EQ(listed(form.get()), QStringList{"NY"});
    screenshot(form.get(), "frmIndicator-state");
    EXPECT_TRUE(errors().isEmpty());
}

// An item with items under it, or one that a record uses, stays; an unused one goes.
TEST_F(IndicatorEditor, DeleteIsRefusedWhileTheItemIsUsed)
{
    // An employee row uses Driver as its position. This makes Driver the one case refused because
    // a record uses it.
    exec(gcnMain, "INSERT INTO tblEmployee (EmployeeID, EmpPosition) VALUES ('E1', ?)", {driver});
    const struct
    {
        IndicatorArguments arguments;
        QString refusal;
    } cases[] = {
        {{1, qint32(canada), {}, 0, false}, "Model/State"},
        {{4, qint32(truck), {}, 0, false}, "Model/State"},
        {{3, qint32(driver), {}, 0, false}, "Employee"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.refusal.toStdString());
        prompts().clear();
        auto form = open(c.arguments);
        // The queued Yes confirms the delete, so the refusal is the last prompt rather than the
        // question.
        prompts().queueAnswer(Prompter::Answer::Yes);
        press(form.get(), "cmdDelete");
        EXPECT_EQ(prompts().texts().last(),
                  QString("Deletion not allowed. Record is being used in %1.").arg(c.refusal));
        EXPECT_EQ(GetRecordCount("tblIndicator", "ItemID = ?", {c.arguments.itemId}), 1);
    }
    // Clerk has no children and no users, so it is deleted, and the form moves on to the remaining
    // item, Driver.
    auto form = open({3, qint32(clerk), {}, 0, false});
    prompts().queueAnswer(Prompter::Answer::Yes);
    press(form.get(), "cmdDelete");
    EXPECT_EQ(stored(3), QStringList{"Driver|1|0"});
    EXPECT_EQ(field(form.get(), "txtName")->text(), "Driver");
    EXPECT_TRUE(errors().isEmpty());
}

} // namespace
