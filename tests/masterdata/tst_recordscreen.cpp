/*
 * Checks that a record screen turns browse into modify only when the user edits a control, never
 * when it fills the controls itself. KindsScreen binds a line edit, combo, check box and date edit
 * over a FakeTable. Its lookup list is loaded in the constructor. The ScreenEdits fixture seeds
 * two rows, loads row 1 with mode "B" and shows the screen. One test walks through every kind of
 * self-filling: loading, moving on, reloading the lookup list, and add then cancel. The
 * parameterised test edits each control by keyboard and checks the mode, the value held and which
 * buttons show.
 */
#include "fakerecords.h"
#include "masterdata/recordscreen.h"
#include "screentestsupport.h"
#include "support/testdataroot.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QVBoxLayout>

using namespace ScreenTest;

namespace {

// A record screen with a control of every kind the screens bind, over an in-memory table.
class KindsScreen : public RecordScreen
{
public:
    // The source lists four fields, each pairing a control name with a column and a kind. It also
    // gets the column list with ID first. Source and writer are handed the same table.
    explicit KindsScreen(std::shared_ptr<FakeTable> table)
        : RecordScreen(RecordMachine::Variant::Form,
                       std::make_unique<FakeSource>(
                           table,
                           QList<RecordField>{{"txtName", "Name", RecordField::Kind::Text, {}},
                                              {"cboItem", "Item", RecordField::Kind::Lookup, {}},
                                              {"chkFlag", "Flag", RecordField::Kind::Flag, {}},
                                              {"datDay", "Day", RecordField::Kind::Date, {}}},
                           QStringList{"ID", "Name", "Item", "Flag", "Day"}),
                       std::make_unique<FakeWriter>(table),
                       nullptr)
    {
        auto *layout = new QVBoxLayout(this);
        // The object name given here is the one bindField binds and the one that child() and
        // press() find later, so it must match the field's control name.
        const auto add = [&](QWidget *control, const char *name) {
            control->setObjectName(QLatin1String(name));
            layout->addWidget(control);
            bindField(QLatin1String(name), control);
        };
        add(new QLineEdit, "txtName");
        add(new QComboBox, "cboItem");
        add(new QCheckBox("Flag"), "chkFlag");
        add(new QDateEdit, "datDay");
        layout->addWidget(navigationPanel());
        layout->addWidget(buttonGroups());
        // Ids 10 and 20 show as Ten and Twenty, so row 1, whose Item is 10, fills the combo with
        // "Ten".
        machine().setLookupItems(
            "cboItem",
            loadLookup("cboItem",
                       RowSet({"ItemID", "ItemName"}, {{10, "Ten"}, {20, "Twenty"}}),
                       "ItemID",
                       "ItemName"));
    }
    using RecordScreen::loadLookup;
    using RecordScreen::refresh;
};

// One parameter case: the control to act on, the key presses, and the text the machine must hold
// afterwards.
struct Edit
{
    const char *control;
    void (*act)(QWidget *screen);
    const char *value; // what the machine holds afterwards
};

class ScreenEdits : public DataRootTest, public ::testing::WithParamInterface<Edit>
{
protected:
    // Row 1 holds Flag "1" and a set day, while row 2 holds Flag "0" and a null day, so moving
    // between them fills the controls both ways.
    void SetUp() override
    {
        DataRootTest::SetUp();
        table->rows = {{1, "Ann", 10, "1", "2024-01-05"}, {2, "Bob", 20, "0", QVariant()}};
        screen = std::make_unique<KindsScreen>(table);
        screen->Load("B", 1);
        screen->show();
    }
    std::shared_ptr<FakeTable> table = std::make_shared<FakeTable>();
    std::unique_ptr<KindsScreen> screen;
};

// The screen's own filling, in every way it happens, leaves browse mode alone.
TEST_F(ScreenEdits, FillingTheControlsNeverTurnsBrowseIntoModify)
{
    EXPECT_EQ(child<QComboBox>(screen.get(), "cboItem")->currentText(), "Ten");
    EXPECT_TRUE(child<QCheckBox>(screen.get(), "chkFlag")->isChecked());
    EXPECT_EQ(child<QDateEdit>(screen.get(), "datDay")->date(), QDate(2024, 1, 5));
    press(screen.get(), "cmdNext");
    EXPECT_EQ(child<QComboBox>(screen.get(), "cboItem")->currentText(), "Twenty");
    EXPECT_FALSE(child<QCheckBox>(screen.get(), "chkFlag")->isChecked());
    // The list is reloaded without id 20 while row 2, whose Item is 20, is showing.
    screen->machine().RefreshCombo(
        "cboItem",
        screen->loadLookup(
            "cboItem", RowSet({"ItemID", "ItemName"}, {{10, "Ten"}}), "ItemID", "ItemName"));
    screen->refresh();
    EXPECT_EQ(child<QComboBox>(screen.get(), "cboItem")->currentIndex(), -1)
        << "an item gone from the list shows as none";
    EXPECT_EQ(screen->machine().value("cboItem"), "20") << "and the row keeps its own id";
    // Add followed by cancel must bring back browse with nothing dirty and the exit button showing
    // again.
    press(screen.get(), "cmdAdd");
    press(screen.get(), "cmdCancel");
    EXPECT_EQ(screen->machine().mode(), RecordMode::Browse);
    EXPECT_FALSE(screen->machine().isDirty());
    EXPECT_TRUE(shown(screen.get(), "cmdExit"));
}

TEST_P(ScreenEdits, WhatTheUserDoesInAControlTurnsBrowseIntoModify)
{
    const Edit &e = GetParam();
    // The act runs on the real widget, so the change arrives as user input through key events.
    e.act(child(screen.get(), e.control));
    EXPECT_EQ(screen->machine().mode(), RecordMode::Modify);
    EXPECT_EQ(screen->machine().value(e.control), e.value);
    EXPECT_TRUE(shown(screen.get(), "fraSaveCancel"));
    EXPECT_FALSE(shown(screen.get(), "cmdExit"));
    EXPECT_FALSE(enabled(screen.get(), "cmdNext"));
    // Closing is tried while modifying, and the screen must stay visible.
    screen->close();
    EXPECT_TRUE(screen->isVisible()) << "no closing while modifying";
}

// From the loaded row 1: End then X makes "Annx"; Down moves the combo from Ten to Twenty, stored
// as id "20"; Space unchecks the flag, giving "0"; and Up on the day section turns 2024-01-05 into
// 2024-01-06.
INSTANTIATE_TEST_SUITE_P(
    RecordScreen,
    ScreenEdits,
    ::testing::Values(Edit{"txtName",
                           [](QWidget *w) {
                               QTest::keyClick(w, Qt::Key_End);
                               QTest::keyClick(w, Qt::Key_X);
                           },
                           "Annx"},
                      Edit{"cboItem", [](QWidget *w) { QTest::keyClick(w, Qt::Key_Down); }, "20"},
                      Edit{"chkFlag", [](QWidget *w) { QTest::keyClick(w, Qt::Key_Space); }, "0"},
                      Edit{"datDay",
                           [](QWidget *w) {
                               auto *date = static_cast<QDateEdit *>(w);
                               date->setFocus();
                               // The day section is chosen first, so Up steps the day and not the
                               // month or year.
                               date->setCurrentSection(QDateTimeEdit::DaySection);
                               QTest::keyClick(date, Qt::Key_Up);
                           },
                           "2024-01-06"}),
    [](const ::testing::TestParamInfo<Edit> &test) { return std::string(test.param.control); });

} // namespace
