/*
 * Drives RecordMachine, the state machine behind the record screens, through in-memory fakes:
 * FakeTable holds the rows and is shared by FakeSource (reading) and FakeWriter (writing), and the
 * tests set its used keys, save failures, writer checks and a log of saved values. Each call
 * returns a RecordOutcome carrying messages and possibly a question; the question is answered
 * through Answer, which returns the next outcome. A parameterised table starts the machine in one
 * of several states, applies one action and checks the mode letter, the enabled controls, what was
 * said and the shown name. The remaining tests cover lookup lists, dates, dropped slips, writer
 * checks, key matching, amounts and empty values.
 */
#include "fakerecords.h"
#include "masterdata/recordmachine.h"

#include <QDate>
#include <gtest/gtest.h>

namespace {

using Variant = RecordMachine::Variant;

// The enabled controls in a fixed order, so that a table row can name them.
QString describe(const RecordControls &c)
{
    // Lists the enabled controls in a fixed order, so a table row can name them as one string. For
    // example, a machine with only add, quickFind, browseGroup and closeAllowed on gives "add find
    // browse close", which is kEmpty.
    QStringList t;
    const std::pair<bool, const char *> flags[] = {{c.first, "first"},
                                                   {c.previous, "prev"},
                                                   {c.next, "next"},
                                                   {c.last, "last"},
                                                   {c.add, "add"},
                                                   {c.quickFind, "find"},
                                                   {c.remove, "del"},
                                                   {c.browseGroup, "browse"},
                                                   {c.editGroup, "edit"},
                                                   {c.fieldsEditable, "fields"},
                                                   {c.lookupButtons, "lookups"},
                                                   {c.whiteFields, "white"},
                                                   {c.closeAllowed, "close"}};
    for (const auto &[on, name] : flags) {
        if (on)
            t << name;
    }
    return t.join(' ');
}

// Runs an outcome to its end, answering questions from the list; returns everything said, the
// questions marked with "? ".
QString follow(RecordMachine &m, RecordOutcome o, std::vector<bool> answers)
{
    // Collects each outcome's messages, then its question prefixed with "? ". It takes the next
    // answer from the front of the list, passes it to Answer and repeats on the new outcome. For
    // the delete of a used row with {true}, this gives "? Are you sure ... record? | Deletion not
    // allowed. Record is being used in Services.". An unanswered question, or an answer left over,
    // fails the test.
    QStringList said;
    for (;;) {
        for (const RecordMessage &message : o.messages)
            said << message.text;
        if (o.question.isEmpty())
            break;
        said << "? " + o.question;
        if (answers.empty()) {
            ADD_FAILURE() << "unanswered question " << o.question.toStdString();
            break;
        }
        const bool yes = answers.front();
        answers.erase(answers.begin());
        o = m.Answer(yes);
    }
    EXPECT_TRUE(answers.empty()) << "answers left over";
    return said.join(" | ");
}

// The state set up before the act. BrowseMiddle shows Beta of Alpha, Beta and Gamma; BrowseFirst
// shows Alpha; BrowseOnly has Alpha alone. AddDirty has "Delta" typed into a new record, and
// Modify has Beta retyped as "Beta2".
enum class Start {
    BrowseMiddle,
    BrowseFirst,
    BrowseOnly,
    BrowseEmpty,
    AddClean,
    AddDirty,
    AddFromEmpty,
    Modify
};
enum class Act { Add, Edit, Save, Revert, Delete, GridFirstRow, Previous, Next, Close };

// Defaults describe an act that ends in Browse with nothing said and an empty name. CloseInBrowse
// shows that a closed machine gives an empty mode letter.
struct Case
{
    const char *name;
    Start start;
    Act act;
    std::vector<bool> answers = {};
    const char *mode = "B";
    const char *controls = "";
    const char *said = "";
    const char *nameAfter = "";
    Variant variant = Variant::Grid;
    bool rowUsed = false; // the row shown first (Beta) is used elsewhere
    bool failSave = false;
    bool writable = true;
};

// The move buttons depend on position: the first row lacks first/prev, the last row lacks
// next/last, and an empty table offers only add, find, browse and close. While editing, only the
// edit group, fields, lookups and white fields are on, and close is off.
constexpr const char *kMiddle = "first prev next last add find del browse fields lookups close";
constexpr const char *kFirstOfMany = "next last add find del browse fields lookups close";
constexpr const char *kLastOfMany = "first prev add find del browse fields lookups close";
constexpr const char *kEmpty = "add find browse close";
constexpr const char *kEditing = "edit fields lookups white";
// Questions are written with the "? " prefix that follow adds, so they compare directly with its
// output.
constexpr const char *kRename =
    "? This will change Beta for all your Services. Do you want to do this?";
constexpr const char *kDelete = "? Are you sure you want to Delete this record?";
constexpr const char *kDiscard =
    "? The changes to this record have not been saved. Do you want to discard them?";

class MachineTable : public ::testing::TestWithParam<Case>
{
};

TEST_P(MachineTable, ActionLeadsToModeControlsAndMessages)
{
    const Case &c = GetParam();
    auto table = std::make_shared<FakeTable>();
    // Both empty starts leave the table without rows. Every other start has Alpha, and all but
    // BrowseOnly add Beta and Gamma.
    const bool empty = c.start == Start::BrowseEmpty || c.start == Start::AddFromEmpty;
    if (!empty) {
        table->add("Alpha");
        if (c.start != Start::BrowseOnly) {
            table->add("Beta");
            table->add("Gamma");
        }
    }
    // Marks key 2, Beta, as used elsewhere. This is the row that RefreshRecordSet(2) shows.
    if (c.rowUsed)
        table->used << 2;
    table->failSave = c.failSave;
    // A read-only case passes no writer at all.
    RecordMachine m(c.variant,
                    std::make_unique<FakeSource>(table),
                    c.writable ? std::make_unique<FakeWriter>(table) : nullptr);

    const bool onFirst = c.start == Start::BrowseFirst || c.start == Start::BrowseOnly;
    // Shows key 1 (Alpha) or key 2 (Beta). Passing no answers asserts that the first display asks
    // nothing.
    follow(m, m.RefreshRecordSet(onFirst ? 1 : 2), {});
    switch (c.start) {
    case Start::AddClean:
    case Start::AddFromEmpty:
        m.Add();
        break;
    case Start::AddDirty:
        m.Add();
        m.FieldEdited("txtName", "Delta");
        break;
    case Start::Modify:
        m.FieldEdited("txtName", "Beta2");
        break;
    default:
        break;
    }

    // Edit and Close return nothing, so their outcome stays default-constructed and follow finds
    // nothing to say.
    RecordOutcome o;
    switch (c.act) {
    case Act::Add:
        o = m.Add();
        break;
    case Act::Edit:
        m.FieldEdited("txtName", "Typed");
        break;
    case Act::Save:
        o = m.Save();
        break;
    case Act::Revert:
        o = m.Revert();
        break;
    case Act::Delete:
        o = m.Delete();
        break;
    case Act::GridFirstRow:
        o = m.GridSelect(0);
        break;
    case Act::Previous:
        o = m.Navigate(RecordMachine::Move::Previous);
        break;
    case Act::Next:
        o = m.Navigate(RecordMachine::Move::Next);
        break;
    case Act::Close:
        m.Close();
        break;
    }
    EXPECT_EQ(follow(m, o, c.answers), c.said);
    EXPECT_EQ(modeLetter(m.mode()), c.mode);
    EXPECT_EQ(describe(m.controls()), c.controls);
    // Closing is allowed exactly when the machine is in Browse, checked after every act.
    EXPECT_EQ(m.closePermission(), m.mode() == RecordMode::Browse);
    // A closed machine has no shown values to compare.
    if (m.mode() != RecordMode::Closed) {
        EXPECT_EQ(m.value("txtName"), c.nameAfter);
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(RecordMachine, MachineTable, ::testing::Values(
    Case{.name = "AddFromBrowse", .start = Start::BrowseMiddle, .act = Act::Add,
         .mode = "A", .controls = kEditing},
    Case{.name = "AddOnEmptyTable", .start = Start::BrowseEmpty, .act = Act::Add,
         .mode = "A", .controls = kEditing},
    Case{.name = "AddIgnoredWhileModifying", .start = Start::Modify, .act = Act::Add,
         .mode = "M", .controls = kEditing, .nameAfter = "Beta2"},
    Case{.name = "TypingInBrowseModifies", .start = Start::BrowseMiddle, .act = Act::Edit,
         .mode = "M", .controls = kEditing, .nameAfter = "Typed"},
    Case{.name = "TypingIgnoredOnEmptyTable", .start = Start::BrowseEmpty, .act = Act::Edit,
         .controls = kEmpty},
    Case{.name = "SaveModifiedShowsTheRowAgain", .start = Start::Modify, .act = Act::Save,
         .controls = kMiddle, .nameAfter = "Beta2"},
    Case{.name = "SaveNewLandsOnFirstRow", .start = Start::AddDirty, .act = Act::Save,
         .controls = kFirstOfMany, .nameAfter = "Alpha"},
    Case{.name = "SaveBlankIsRefused", .start = Start::AddClean, .act = Act::Save,
         .mode = "A", .controls = kEditing, .said = "Name should not be blank."},
    Case{.name = "FailedSaveKeepsModeAndTypedValues", .start = Start::Modify, .act = Act::Save,
         .mode = "M", .controls = kEditing, .nameAfter = "Beta2", .failSave = true},
    Case{.name = "RenameOfUsedRowNoRestoresName", .start = Start::Modify, .act = Act::Save,
         .answers = {false}, .mode = "M", .controls = kEditing, .said = kRename,
         .nameAfter = "Beta", .rowUsed = true},
    Case{.name = "RenameOfUsedRowYesSaves", .start = Start::Modify, .act = Act::Save,
         .answers = {true}, .controls = kMiddle, .said = kRename, .nameAfter = "Beta2",
         .rowUsed = true},
    Case{.name = "FormVariantRenamesWithoutQuestion", .start = Start::Modify, .act = Act::Save,
         .controls = kMiddle, .nameAfter = "Beta2", .variant = Variant::Form, .rowUsed = true},
    Case{.name = "RevertAfterAddShowsRowShownBefore", .start = Start::AddDirty,
         .act = Act::Revert, .controls = kMiddle, .nameAfter = "Beta"},
    Case{.name = "RevertAfterAddOnEmptyTable", .start = Start::AddFromEmpty, .act = Act::Revert,
         .controls = kEmpty},
    Case{.name = "DeleteAnsweredNo", .start = Start::BrowseMiddle, .act = Act::Delete,
         .answers = {false}, .controls = kMiddle, .said = kDelete, .nameAfter = "Beta"},
    Case{.name = "DeleteShowsFirstRow", .start = Start::BrowseMiddle, .act = Act::Delete,
         .answers = {true}, .controls = kFirstOfMany, .said = kDelete, .nameAfter = "Alpha"},
    Case{.name = "DeleteOfUsedRowRefused", .start = Start::BrowseMiddle, .act = Act::Delete,
         .answers = {true}, .controls = kMiddle,
         .said = "? Are you sure you want to Delete this record? | "
                 "Deletion not allowed. Record is being used in Services.",
         .nameAfter = "Beta", .rowUsed = true},
    Case{.name = "DeleteOfOnlyRowLeavesEmptyState", .start = Start::BrowseOnly,
         .act = Act::Delete, .answers = {true}, .controls = kEmpty, .said = kDelete},
    Case{.name = "GridWhileModifyingNoKeepsEdit", .start = Start::Modify,
         .act = Act::GridFirstRow, .answers = {false}, .mode = "M", .controls = kEditing,
         .said = kDiscard, .nameAfter = "Beta2"},
    Case{.name = "GridWhileModifyingYesShowsRow", .start = Start::Modify,
         .act = Act::GridFirstRow, .answers = {true}, .controls = kFirstOfMany,
         .said = kDiscard, .nameAfter = "Alpha"},
    Case{.name = "GridWhileAddingUntouchedAsksNothing", .start = Start::AddClean,
         .act = Act::GridFirstRow, .controls = kFirstOfMany, .nameAfter = "Alpha"},
    Case{.name = "FormVariantHasNoGrid", .start = Start::Modify, .act = Act::GridFirstRow,
         .mode = "M", .controls = kEditing, .nameAfter = "Beta2", .variant = Variant::Form},
    Case{.name = "PreviousOnFirstRowStays", .start = Start::BrowseFirst, .act = Act::Previous,
         .controls = kFirstOfMany, .nameAfter = "Alpha"},
    Case{.name = "NextReachesLastRow", .start = Start::BrowseMiddle, .act = Act::Next,
         .controls = kLastOfMany, .nameAfter = "Gamma", .variant = Variant::Form},
    Case{.name = "OneRowNarrowsEveryMove", .start = Start::BrowseOnly, .act = Act::Next,
         .controls = "add find del browse fields lookups close", .nameAfter = "Alpha",
         .variant = Variant::Form},
    Case{.name = "CloseInBrowse", .start = Start::BrowseMiddle, .act = Act::Close,
         .mode = "", .controls = ""},
    Case{.name = "CloseRefusedWhileModifying", .start = Start::Modify, .act = Act::Close,
         .mode = "M", .controls = kEditing, .nameAfter = "Beta2"},
    Case{.name = "CloseRefusedWhileAdding", .start = Start::AddClean, .act = Act::Close,
         .mode = "A", .controls = kEditing},
    Case{.name = "ReadOnlyScreenNeitherAddsNorEdits", .start = Start::BrowseMiddle,
         .act = Act::Edit, .controls = "first prev next last find browse lookups close",
         .nameAfter = "Beta", .variant = Variant::Form, .writable = false}),
    [](const ::testing::TestParamInfo<Case> &test) { return std::string(test.param.name); });
// clang-format on

// A form with lookup lists: a country and the states of the chosen country.
class LookupMachine : public ::testing::Test
{
protected:
    // Rows hold ID, Name, Amount, Country and State. Ann is in country 10 with state 101, and Bob
    // is in 20 with 202.
    void SetUp() override
    {
        table = std::make_shared<FakeTable>();
        table->rows = {{1, "Ann", 0, 10, 101}, {2, "Bob", 0, 20, 202}};
        const QList<RecordField> fields = {{"txtName", "Name", RecordField::Kind::Text, "Name "},
                                           {"cboCountry", "Country", RecordField::Kind::Lookup, {}},
                                           {"cboState", "State", RecordField::Kind::Lookup, {}}};
        machine = std::make_unique<RecordMachine>(
            RecordMachine::Variant::Form,
            std::make_unique<FakeSource>(
                table, fields, QStringList{"ID", "Name", "Amount", "Country", "State"}),
            std::make_unique<FakeWriter>(table));
        // Key "0" with a blank text is the empty entry of every list here.
        machine->setLookupItems("cboCountry", {{"0", "  "}, {"10", "Here"}, {"20", "There"}});
        // The state list is rebuilt from the chosen country through this function, which logs each
        // country it is asked for. A country without states gets only the blank entry.
        machine->setDependentLookup("cboState", "cboCountry", [this](const QString &country) {
            refills << country;
            return states.value(country, {{"0", "  "}});
        });
    }

    std::shared_ptr<FakeTable> table;
    std::unique_ptr<RecordMachine> machine;
    QMap<QString, LookupMap> states{{"10", {{"0", "  "}, {"101", "North"}}},
                                    {"20", {{"0", "  "}, {"202", "South"}}}};
    QStringList refills;
};

TEST_F(LookupMachine, TheScreensOwnFillingNeverModifies)
{
    // The first display reports no missing item, because Bob's 20 and 202 are in their lists.
    EXPECT_TRUE(machine->RefreshRecordSet(2).messages.isEmpty());
    EXPECT_EQ(machine->values(),
              (RecordValues{{"txtName", "Bob"}, {"cboCountry", "20"}, {"cboState", "202"}}));
    machine->Navigate(RecordMachine::Move::First);
    // Refreshing a list and clearing and redisplaying the fields must leave Ann's row in Browse
    // and not dirty, with her state 101 restored.
    machine->RefreshCombo("cboCountry", {{"0", "  "}, {"10", "Here again"}});
    machine->ClearData();
    machine->DisplayData();
    EXPECT_EQ(machine->mode(), RecordMode::Browse);
    EXPECT_FALSE(machine->isDirty());
    EXPECT_EQ(machine->value("cboState"), "101");

    // What the user chooses does.
    machine->FieldEdited("cboCountry", "20");
    // A country the user picks makes the record dirty. Ann's state 101 is not in country 20's list
    // (South, 202), so the state falls back to "0".
    EXPECT_EQ(machine->mode(), RecordMode::Modify);
    EXPECT_TRUE(machine->isDirty());
    EXPECT_EQ(machine->value("cboState"), "0") << "a state of another country is not kept";
    EXPECT_EQ(refills.last(), "20");
}

TEST_F(LookupMachine, AnItemDeletedBehindTheScreensBackIsToldOncePerDisplay)
{
    machine->RefreshRecordSet(1);
    // Bob's country becomes 30, which the country list lacks; his state 202 is then in no list for
    // country 30.
    table->rows[1][3] = 30; // Bob's country no longer exists, and so no state list holds his
    const RecordOutcome first = machine->RefreshRecordSet(2);
    ASSERT_EQ(first.messages.size(), 1) << "told once, though two lists lack Bob's items";
    EXPECT_EQ(first.messages.first(),
              (RecordMessage{"One of the lookup items has been deleted\nmanually from the database",
                             Prompter::Icon::None}));
    // The fields keep Bob's own ids, never the items of the row shown before.
    EXPECT_EQ(machine->value("cboCountry"), "30");
    EXPECT_EQ(machine->value("cboState"), "202");
    EXPECT_EQ(machine->value("txtName"), "Bob");

    // A save writes them back as they were, unless the user picks another item.
    machine->FieldEdited("txtName", "Bobby");
    // Only the name changed, so the saved row still carries 30 and 202.
    machine->Save();
    ASSERT_EQ(table->saved.size(), 1);
    EXPECT_EQ(table->saved.last().value("cboCountry"), "30");
    EXPECT_EQ(table->saved.last().value("cboState"), "202");
    machine->FieldEdited("cboCountry", "10");
    EXPECT_EQ(machine->value("cboState"), "0") << "a state of another country is not kept";
    machine->Save();
    EXPECT_EQ(table->saved.last().value("cboCountry"), "10");
    EXPECT_EQ(table->saved.last().value("cboState"), "0");

    // Country 20 exists again but state 203 does not, so the next display reports once more, and
    // the ids stay as stored.
    table->rows[1][3] = 20;
    table->rows[1][4] = 203; // now only his state is gone
    machine->RefreshRecordSet(2);
    EXPECT_EQ(machine->DisplayData().messages.size(), 1);
    EXPECT_EQ(machine->value("cboCountry"), "20");
    EXPECT_EQ(machine->value("cboState"), "203");
}

TEST_F(LookupMachine, ARefreshedListKeepsItsItemOrFallsBackToTheBlankEntry)
{
    machine->RefreshRecordSet(1);
    machine->FieldEdited("txtName", "Anne");
    // Both stored items are still listed, so the refresh keeps them.
    machine->RefreshCombo("cboCountry", {{"0", "  "}, {"10", "Here"}});
    EXPECT_EQ(machine->value("cboCountry"), "10");
    EXPECT_EQ(machine->value("cboState"), "101");
    // Items the row has stored stay, also when their lists lost them meanwhile.
    states["10"].remove("101");
    // Country 10 is gone from the list and 101 from its states, yet both stay because the row
    // stored them.
    machine->RefreshCombo("cboCountry", {{"0", "  "}});
    EXPECT_EQ(machine->value("cboCountry"), "10");
    EXPECT_EQ(machine->value("cboState"), "101");
    // An item the user chose falls back to the blank entry when its list loses it.
    machine->FieldEdited("cboCountry", "20");
    // Country 20 was chosen by the user, not stored, so losing it from the list resets it to "0".
    // The typed name and the Modify mode survive the refresh.
    machine->RefreshCombo("cboCountry", {{"0", "  "}, {"10", "Here"}});
    EXPECT_EQ(machine->value("cboCountry"), "0");
    EXPECT_EQ(machine->mode(), RecordMode::Modify) << "a refresh leaves the mode as it was";
    EXPECT_EQ(machine->value("txtName"), "Anne");
}

// A date column that may hold no date shows empty and saves empty (which the writer stores as
// NULL); a date that must be given shows today.
TEST(RecordMachineDates, AnOptionalDateShowsAndSavesNoDate)
{
    auto table = std::make_shared<FakeTable>();
    // Ann has no birth date, and Bob's is a leap day.
    table->rows = {{1, "Ann", 0, QVariant()}, {2, "Bob", 0, "1980-02-29"}};
    RecordMachine m(RecordMachine::Variant::Form,
                    std::make_unique<FakeSource>(
                        table,
                        QList<RecordField>{{"txtName", "Name", RecordField::Kind::Text, {}},
                                           {"datBorn", "Item", RecordField::Kind::OptionalDate, {}},
                                           {"datDue", "Item", RecordField::Kind::Date, {}}}),
                    std::make_unique<FakeWriter>(table));
    m.RefreshRecordSet(1);
    EXPECT_EQ(m.value("datBorn"), "");
    // datDue is a required date, so Ann's row shows today's date in ISO form.
    EXPECT_EQ(m.value("datDue"), QDate::currentDate().toString(Qt::ISODate));
    m.FieldEdited("txtName", "Anne");
    m.Save();
    ASSERT_EQ(table->saved.size(), 1);
    EXPECT_EQ(table->saved.last().value("datBorn"), "") << "no date stays no date";

    m.RefreshRecordSet(2);
    EXPECT_EQ(m.value("datBorn"), "1980-02-29");
    m.FieldEdited("datBorn", "");
    m.Save();
    EXPECT_EQ(table->saved.last().value("datBorn"), "") << "a cleared date saves as none";
    // A new record starts with the optional date empty.
    m.Add();
    EXPECT_EQ(m.value("datBorn"), "");
}

// A slip thrown away gives the field back what it held when the focus came into it, and leaves the
// edit holding changes only when it did then or something else changed since.
TEST(RecordMachineSlips, ADroppedSlipUndoesOnlyItself)
{
    // before runs on the browsed first row, and after runs once the focus is in txtName. kept,
    // dirty and mode are expected after the slip in txtName is dropped.
    const struct
    {
        const char *name;
        std::function<void(RecordMachine &)> before; // from the first row, browsed
        std::function<void(RecordMachine &)> after;  // after the focus came into txtName
        QString kept;                                // txtName after the drop
        bool dirty;
        RecordMode mode;
    } cases[] = {
        {"a slip on a browsed row", {}, {}, "Alpha", false, RecordMode::Modify},
        {"a slip after another field was typed",
         [](RecordMachine &m) { m.FieldEdited("txtAmount", "12"); },
         {},
         "Alpha",
         true,
         RecordMode::Modify},
        {"a slip in a new record with another field typed",
         [](RecordMachine &m) {
             m.Add();
             m.FieldEdited("txtAmount", "12");
         },
         {},
         "",
         true,
         RecordMode::Add},
        {"a field typed in, then a list changed, then the slip",
         {},
         [](RecordMachine &m) {
             m.FieldEdited("txtName", "Alphabet");
             m.enterModify();
         },
         "Alpha",
         true,
         RecordMode::Modify},
        {"an add begun with the focus in the field",
         {},
         [](RecordMachine &m) { m.Add(); },
         "",
         false,
         RecordMode::Add},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto table = std::make_shared<FakeTable>();
        table->add("Alpha");
        RecordMachine m(RecordMachine::Variant::Form,
                        std::make_unique<FakeSource>(table),
                        std::make_unique<FakeWriter>(table));
        m.RefreshRecordSet(1);
        if (c.before)
            c.before(m);
        // Records txtName's value at this moment as the value a dropped slip returns to.
        m.fieldEntered("txtName");
        if (c.after)
            c.after(m);
        m.FieldEdited("txtName", "Alpha 1/15/20255");
        // txtAmount was never entered, so dropping its slip must leave txtName alone.
        m.dropSlip("txtAmount");
        EXPECT_EQ(m.value("txtName"), "Alpha 1/15/20255") << "a field never entered drops nothing";
        m.dropSlip("txtName");
        EXPECT_EQ(m.value("txtName"), c.kept);
        EXPECT_EQ(m.isDirty(), c.dirty);
        EXPECT_EQ(m.mode(), c.mode);
        EXPECT_TRUE(table->saved.isEmpty());
    }
}

// The writer's own checks: a refusal with the screen's icon (or none), or a question whose Yes
// lets the save go on; each question is asked once per save.
TEST(RecordMachineChecks, TheWritersCheckRefusesOrAsks)
{
    auto table = std::make_shared<FakeTable>();
    table->add("Alpha");
    RecordMachine m(RecordMachine::Variant::Form,
                    std::make_unique<FakeSource>(table),
                    std::make_unique<FakeWriter>(table));
    QStringList asked;
    // The check receives the mode, the typed values and the questions already confirmed in this
    // save. A RecordCheck with false is a refusal; one with true is a question; the last member is
    // the field to focus.
    table->check = [&asked](RecordMode mode,
                            const RecordValues &typed,
                            const QStringList &confirmed) -> std::optional<RecordCheck> {
        EXPECT_EQ(mode, RecordMode::Modify);
        const double amount = typed.value("txtAmount").toDouble();
        if (amount < 0)
            return RecordCheck{
                {"Amount may not be negative.", Prompter::Icon::None}, false, "txtAmount"};
        // Amounts over 100 ask the first question; once it is confirmed, the second is asked. Each
        // question is logged as it is asked.
        for (const char *question : {"Is it over 100?", "Really over 100?"}) {
            if (amount > 100 && !confirmed.contains(question)) {
                asked << question;
                return RecordCheck{{question, Prompter::Icon::Question}, true, "txtAmount"};
            }
        }
        return std::nullopt;
    };
    m.RefreshRecordSet(1);

    m.FieldEdited("txtAmount", "-1");
    RecordOutcome refused = m.Save();
    ASSERT_EQ(refused.messages.size(), 1);
    EXPECT_EQ(refused.messages[0],
              (RecordMessage{"Amount may not be negative.", Prompter::Icon::None}));
    EXPECT_EQ(refused.focusField, "txtAmount");
    EXPECT_EQ(m.mode(), RecordMode::Modify);
    EXPECT_TRUE(table->saved.isEmpty());

    m.FieldEdited("txtAmount", "500");
    RecordOutcome question = m.Save();
    EXPECT_EQ(question.question, "Is it over 100?");
    EXPECT_EQ(question.questionIcon, Prompter::Icon::Question);
    // No to the question stops the save, focuses txtAmount and keeps Modify with nothing saved.
    EXPECT_EQ(m.Answer(false).focusField, "txtAmount");
    EXPECT_EQ(m.mode(), RecordMode::Modify);
    EXPECT_TRUE(table->saved.isEmpty());

    asked.clear();
    // A fresh save asks both questions once each. Two Yes answers save 500 and return to Browse.
    EXPECT_EQ(follow(m, m.Save(), {true, true}), "? Is it over 100? | ? Really over 100?");
    EXPECT_EQ(asked, (QStringList{"Is it over 100?", "Really over 100?"}));
    EXPECT_EQ(m.mode(), RecordMode::Browse);
    ASSERT_EQ(table->saved.size(), 1);
    EXPECT_EQ(table->rows[0][2].toDouble(), 500);
}

// A question whose No goes on as well: No puts its values back and the save goes on, Yes keeps
// them; the writer knows each answer, also when it saves.
TEST(RecordMachineChecks, AQuestionWhoseNoGoesOnRestoresItsValues)
{
    auto table = std::make_shared<FakeTable>();
    table->add("Alpha", 5);
    auto writer = std::make_unique<FakeWriter>(table);
    // The raw pointer is kept before the writer moves into the machine, so the check can read the
    // writer's shown values and recorded answers.
    FakeWriter *w = writer.get();
    RecordMachine m(
        RecordMachine::Variant::Form, std::make_unique<FakeSource>(table), std::move(writer));
    const QString question = "Change the amount as well?";
    // The check asks only when the amount differs from the shown one and the question has not been
    // answered. noGoesOn lets a No continue the save, and restoreOnNo puts back the shown amount.
    table->check = [&](RecordMode,
                       const RecordValues &typed,
                       const QStringList &) -> std::optional<RecordCheck> {
        const QString shown = w->shownValues().value("txtAmount");
        if (typed.value("txtAmount") == shown || w->answeredYes(question) ||
            w->answeredNo(question))
            return std::nullopt;
        RecordCheck check{{question, Prompter::Icon::None}, true, "txtAmount"};
        check.noGoesOn = true;
        check.restoreOnNo = {{"txtAmount", shown}};
        return check;
    };
    // Runs No first, then Yes. No restores the shown amount "5.00" (money with two decimals) and
    // saves; Yes saves the typed "9".
    for (const bool yes : {false, true}) {
        m.RefreshRecordSet(1);
        m.FieldEdited("txtName", "Beta");
        m.FieldEdited("txtAmount", "9");
        EXPECT_EQ(follow(m, m.Save(), {yes}), "? " + question);
        EXPECT_EQ(m.mode(), RecordMode::Browse);
        EXPECT_EQ(table->saved.last().value("txtName"), "Beta");
        EXPECT_EQ(table->saved.last().value("txtAmount"), yes ? "9" : "5.00");
    }
}

// A key is found as its text without regard to case; number keys read as numbers compare as
// the plain text of their number. The same among whole rows and among packed keys (a source that
// reads by key).
class RecordMachineKeys : public ::testing::TestWithParam<bool>
{
};

TEST_P(RecordMachineKeys, RowOfKeyComparesAsText)
{
    auto table = std::make_shared<FakeTable>();
    // Keys of mixed types: a 64-bit and a plain int, text, a null int, an invalid value and a
    // non-ASCII word.
    table->rows = {{qint64(7), "a", 0, 0},
                   {int(12), "b", 0, 0},
                   {"Ab", "c", 0, 0},
                   {QVariant(QMetaType(QMetaType::Int)), "d", 0, 0},
                   {QVariant(), "e", 0, 0},
                   {QString::fromUtf8("Ölfilter"), "f", 0, 0}};
    const bool byKey = GetParam();
    RecordMachine m(RecordMachine::Variant::Form,
                    byKey ? std::make_unique<FakeKeySource>(table)
                          : std::make_unique<FakeSource>(table));
    // An invalid key shows the first row, whose key 7 keeps its 64-bit type.
    m.RefreshRecordSet(QVariant());
    EXPECT_EQ(m.rowCount(), 6);
    EXPECT_EQ(m.currentKey(), QVariant(qint64(7)));
    // Text compare means "07", "+7" and " 7" miss key 7, while 12.0 finds 12 as its plain text.
    // Case is ignored, including for "Ö". Neither "", "0" nor an invalid key finds the null rows.
    const QPair<QVariant, int> cases[] = {{7, 0},
                                          {"7", 0},
                                          {"07", -1},
                                          {"+7", -1},
                                          {" 7", -1},
                                          {qint64(12), 1},
                                          {"12", 1},
                                          {"ab", 2},
                                          {"AB", 2},
                                          {"0", -1},
                                          {"", -1},
                                          {QVariant(), -1},
                                          {12.0, 1},
                                          {"Ab ", -1},
                                          {QString::fromUtf8("öLFILTER"), 5},
                                          {"Olfilter", -1}};
    for (const auto &[key, row] : cases)
        EXPECT_EQ(m.rowOfKey(key), row) << key.toString().toStdString();
}

// Runs the key test once over whole rows (false) and once with a source read by key (true).
INSTANTIATE_TEST_SUITE_P(WholeRowsAndKeys, RecordMachineKeys, ::testing::Bool());

// A stored amount is held with two decimals, or with every decimal it has up to ten, so that a
// save of other fields never rounds it; the noise of binary fractions beyond them is dropped.
TEST(RecordMachineMoney, AStoredAmountKeepsItsDecimals)
{
    // 14.505 keeps its third decimal. 0.1 + 0.2 drops its binary noise to "0.30", and
    // 12.149999999999999 becomes "12.15".
    const std::pair<double, const char *> cases[] = {{14.5, "14.50"},
                                                     {1450, "1450.00"},
                                                     {-3.5, "-3.50"},
                                                     {14.505, "14.505"},
                                                     {0.1 + 0.2, "0.30"},
                                                     {12.149999999999999, "12.15"}};
    for (const auto &[stored, shown] : cases) {
        auto table = std::make_shared<FakeTable>();
        table->add("A", stored);
        RecordMachine m(RecordMachine::Variant::Form,
                        std::make_unique<FakeSource>(table),
                        std::make_unique<FakeWriter>(table));
        m.RefreshRecordSet(1);
        EXPECT_EQ(m.value("txtAmount"), shown) << stored;
        // Only the name is changed, so the amount is saved exactly as it was held.
        m.FieldEdited("txtName", "B");
        m.Save();
        ASSERT_FALSE(table->saved.isEmpty());
        EXPECT_EQ(table->saved.last().value("txtAmount"), shown) << "saved as held";
    }
}

TEST(RecordMachineEmptyValues, KindsAndOverrides)
{
    auto table = std::make_shared<FakeTable>();
    // No writer is given, and the table has no rows, so every field shows its kind's empty value.
    RecordMachine m(RecordMachine::Variant::Form,
                    std::make_unique<FakeSource>(
                        table,
                        QList<RecordField>{{"a", "Name", RecordField::Kind::Text, {}},
                                           {"b", "Amount", RecordField::Kind::Money, {}},
                                           {"c", "Item", RecordField::Kind::Lookup, {}},
                                           {"d", "Item", RecordField::Kind::Flag, {}},
                                           {"e", "Item", RecordField::Kind::Date, {}},
                                           {"f", "Item", RecordField::Kind::OptionalDate, {}}}));
    // Overrides the empty value of flag field d with "1".
    m.setEmptyValue("d", "1");
    m.RefreshRecordSet(0);
    EXPECT_TRUE(m.isEmpty());
    EXPECT_EQ(m.values(),
              (RecordValues{{"a", ""},
                            {"b", "0.00"},
                            {"c", "0"},
                            {"d", "1"},
                            {"e", QDate::currentDate().toString(Qt::ISODate)},
                            {"f", ""}}));
}

} // namespace
