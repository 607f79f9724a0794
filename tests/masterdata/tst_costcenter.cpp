/*
 * Drives the cost-centre screen through the ScreenTest helpers as a user would, and checks its
 * fields, buttons, prompts, grid and the rows stored in tblCostCenter. The fixture seeds cost
 * centres on the indicator connection and service uses on the main connection. It opens the form
 * with Load and then show, and reads the table back as "ID|Description|Budget" strings. Each test
 * queues its prompt answers before the step that asks, then compares the prompts and error reports
 * collected. The last-but-one test runs the clerk's screen while another workstation deletes the
 * shown row.
 */
#include "core/options.h"
#include "kit/datagrid.h"
#include "masterdata/frmcostcenter.h"
#include "records/clscostcentermanager.h"
#include "screentestsupport.h"
#include "support/testdataroot.h"
#include "support/workstations.h"

#include <QHeaderView>

using namespace ScreenTest;

namespace {

class CostCenterScreen : public DatabaseTest
{
protected:
    // Returns the new ID, or 0 when the insert fails, which also fails the test's expectation.
    qint64 costCenter(const QString &description, double budget = 0)
    {
        auto id = Sql::insert(gcnIndicator.db(),
                              "INSERT INTO tblCostCenter (Description, Budget) VALUES (?, ?)",
                              {description, budget});
        EXPECT_TRUE(id.ok());
        return id.valueOr(0);
    }
    // The fixed ServiceID of 1 lets a test call this only once unless tblServices is emptied
    // between calls; a used cost centre makes Delete refuse it and a rename ask first.
    void useInService(qint64 costCenterId)
    {
        exec(gcnMain,
             "INSERT INTO tblServices (ServiceID, Name, CostCenterID) VALUES (1, 'Oil', ?)",
             {costCenterId});
    }
    // Numbers print without trailing zeros, so a budget of 1250.50 reads "1250.5" and 10 reads
    // "10", as in "1|Roads|10".
    QStringList stored()
    {
        return rows(gcnIndicator,
                    "SELECT CostCenterID, Description, Budget FROM tblCostCenter ORDER BY 1");
    }

    // The screen as the entry procedure opens it, shown.
    std::unique_ptr<frmCostCenter> open(const QString &mode, qint64 id)
    {
        // The tests pass "A" to open in Add mode, "B" with an ID to open on that record, and ""
        // with 0 to open on the first row.
        auto form = std::make_unique<frmCostCenter>();
        form->Load(mode, id);
        form->show();
        return form;
    }
    static DataGrid *grid(QWidget *form) { return child<DataGrid>(form, "grdCostCenter"); }
    // Clicks the centre of the cell in column 1 of the row, so the grid gets a real mouse press
    // rather than a programmatic selection.
    static void clickRow(QWidget *form, int row)
    {
        DataGrid *g = grid(form);
        QTest::mouseClick(
            g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(row, 1)).center());
    }
};

// With no rows, the money field still shows the formatted zero "$0.00", and Exit closes without
// any question.
TEST_F(CostCenterScreen, AnEmptyTableOpensLockedWithAddAsTheWayIn)
{
    auto form = open("", 0);
    EXPECT_EQ(form->windowTitle(), "Cost Center");
    EXPECT_TRUE(field(form.get(), "txtDescription")->isReadOnly());
    EXPECT_EQ(field(form.get(), "txtBudget")->text(), "$0.00");
    EXPECT_FALSE(enabled(form.get(), "cmdDelete"));
    EXPECT_TRUE(enabled(form.get(), "cmdAdd"));
    EXPECT_TRUE(shown(form.get(), "cmdExit"));
    EXPECT_FALSE(enabled(form.get(), "cmdSaveDisable"));
    EXPECT_FALSE(shown(form.get(), "fraSaveCancel"));
    press(form.get(), "cmdExit");
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(prompts().messages().isEmpty());
    EXPECT_TRUE(errors().isEmpty());
}

TEST_F(CostCenterScreen, AddSavesTrimmedValuesAndReturnsToTheFirstRow)
{
    costCenter("Roads", 10);
    auto form = open("A", 0);
    EXPECT_EQ(form->machine().mode(), RecordMode::Add);
    EXPECT_EQ(form->focusWidget(), field(form.get(), "txtDescription"));
    EXPECT_EQ(field(form.get(), "txtDescription")->text(), "");

    QLineEdit *budget = field(form.get(), "txtBudget");
    // The focus must come from an active window for the box's leave check to answer the Tab below
    // with its refusal.
    focusBox(budget);
    retype(form.get(), "txtBudget", "12x50.5");
    EXPECT_EQ(budget->text(), "12x50.5") << "every key kept as typed";
    QTest::keyClick(budget, Qt::Key_Tab);
    QCoreApplication::processEvents();
    EXPECT_EQ(prompts().texts(), QStringList{"This field takes a number."});
    prompts().clear();
    retype(form.get(), "txtBudget", "1250.5");
    retype(form.get(), "txtDescription", "  Parks 'n' Rec  ");
    press(form.get(), "cmdUpdate");

    // Leading and trailing spaces are trimmed, and the apostrophes are stored unchanged. The new
    // row gets ID 2 after the seeded Roads.
    EXPECT_EQ(stored(), QStringList({"1|Roads|10", "2|Parks 'n' Rec|1250.5"}));
    EXPECT_EQ(form->machine().mode(), RecordMode::Browse);
    // After an add, the screen returns to the first row (Roads), not to the row just saved.
    EXPECT_EQ(field(form.get(), "txtDescription")->text(), "Roads");
    EXPECT_EQ(field(form.get(), "txtBudget")->text(), "$10.00");
    DataGrid *g = grid(form.get());
    ASSERT_EQ(g->rowCount(), 2);
    EXPECT_EQ(g->cellText(1, g->columnIndex("Description")), "Parks 'n' Rec");
    for (const char *hidden : {"CostCenterID", "Budget"})
        EXPECT_FALSE(g->isColumnVisible(g->columnIndex(hidden))) << hidden;
    screenshot(form.get(), "frmCostCenter-browse");

    // The apostrophe comes back as it was typed.
    clickRow(form.get(), 1);
    EXPECT_EQ(field(form.get(), "txtDescription")->text(), "Parks 'n' Rec");
    EXPECT_TRUE(errors().isEmpty());
}

TEST_F(CostCenterScreen, BlankDescriptionIsRefusedWithTheFocusOnIt)
{
    auto form = open("A", 0);
    retype(form.get(), "txtBudget", "5");
    // Three spaces count as blank because the description is trimmed before the check.
    retype(form.get(), "txtDescription", "   ");
    press(form.get(), "cmdUpdate");
    EXPECT_EQ(prompts().texts(), QStringList{"Description should not be blank."});
    EXPECT_EQ(prompts().messages().first().icon, Prompter::Icon::None);
    EXPECT_EQ(form->machine().mode(), RecordMode::Add);
    EXPECT_EQ(form->focusWidget(), field(form.get(), "txtDescription"));
    EXPECT_TRUE(stored().isEmpty());
}

TEST_F(CostCenterScreen, RenamingACostCentreInUseAsksFirst)
{
    // The trailing space is kept in the stored name. The question joins it with " for", which is
    // why the expected text has two spaces in "Roads  for".
    const qint64 roads = costCenter("Roads ", 10);
    useInService(roads);
    auto form = open("B", roads);

    retype(form.get(), "txtDescription", "Streets");
    // Answers are queued before the press because the question is modal and is answered from the
    // queue as it opens.
    prompts().queueAnswer(Prompter::Answer::No);
    press(form.get(), "cmdUpdate");
    EXPECT_EQ(
        prompts().texts(),
        QStringList{"This will change Roads  for all your Services. Do you want to do this?"});
    EXPECT_EQ(prompts().messages().first().icon, Prompter::Icon::None);
    // Answering No puts back the stored description and leaves the screen in Modify mode with
    // nothing written.
    EXPECT_EQ(field(form.get(), "txtDescription")->text(), "Roads ");
    EXPECT_EQ(form->machine().mode(), RecordMode::Modify);
    EXPECT_EQ(stored(), QStringList{"1|Roads |10"});

    retype(form.get(), "txtDescription", "Streets");
    prompts().queueAnswer(Prompter::Answer::Yes);
    press(form.get(), "cmdUpdate");
    EXPECT_EQ(stored(), QStringList{"1|Streets|10"});
    EXPECT_EQ(form->machine().mode(), RecordMode::Browse);

    // Only the budget: nothing to ask (an unscripted question would fail the test).
    prompts().clear();
    retype(form.get(), "txtBudget", "99.25");
    press(form.get(), "cmdUpdate");
    EXPECT_EQ(stored(), QStringList{"1|Streets|99.25"});
    EXPECT_TRUE(prompts().messages().isEmpty());
}

// Enter answers No wherever Yes would delete the record or throw typed changes away.
TEST_F(CostCenterScreen, QuestionsThatDropWorkDefaultToNo)
{
    const qint64 roads = costCenter("Roads");
    costCenter("Parks");
    useInService(roads);
    auto form = open("B", roads);
    // Three questions are asked in turn: confirm the delete (answered No), discard the typed
    // change when another row is clicked (No), and rename a used cost centre on Save (No).
    prompts().queueAnswer(Prompter::Answer::No);
    press(form.get(), "cmdDelete");
    retype(form.get(), "txtDescription", "Streets");
    prompts().queueAnswer(Prompter::Answer::No);
    clickRow(form.get(), 1);
    prompts().queueAnswer(Prompter::Answer::No);
    press(form.get(), "cmdUpdate");

    const struct
    {
        const char *question;
        Prompter::Answer preferred;
    } expected[] = {
        {"Are you sure you want to Delete this record?", Prompter::Answer::No},
        {"The changes to this record have not been saved. Do you want to discard them?",
         Prompter::Answer::No},
        {"This will change Roads for all your Services. Do you want to do this?",
         Prompter::Answer::Yes},
    };
    // On failure, the texts joined with " | " show which questions were asked, in order.
    ASSERT_EQ(prompts().messages().size(), 3) << prompts().texts().join(" | ").toStdString();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(prompts().messages()[i].text, expected[i].question);
        EXPECT_EQ(prompts().messages()[i].defaultAnswer, expected[i].preferred)
            << expected[i].question;
    }
}

TEST_F(CostCenterScreen, DeleteAsksRefusesWhatIsUsedAndEndsInTheEmptyState)
{
    const qint64 roads = costCenter("Roads");
    const qint64 parks = costCenter("Parks");
    useInService(roads);
    auto form = open("B", roads);

    prompts().queueAnswer(Prompter::Answer::Yes);
    // Delete asks first and only then checks use, so a Yes on a used record is followed by the
    // refusal.
    press(form.get(), "cmdDelete");
    EXPECT_EQ(prompts().texts(),
              QStringList({"Are you sure you want to Delete this record?",
                           "Deletion not allowed. Record is being used in Services."}));
    EXPECT_EQ(stored().size(), 2);

    // Row 1 is Parks; the first No leaves both rows, and the next Yes deletes Parks, leaving Roads
    // shown.
    clickRow(form.get(), 1);
    prompts().queueAnswer(Prompter::Answer::No);
    press(form.get(), "cmdDelete");
    EXPECT_EQ(stored().size(), 2);

    prompts().queueAnswer(Prompter::Answer::Yes);
    press(form.get(), "cmdDelete");
    EXPECT_EQ(stored(), QStringList{"1|Roads|0"});
    EXPECT_EQ(field(form.get(), "txtDescription")->text(), "Roads");

    exec(gcnMain, "DELETE FROM tblServices");
    prompts().queueAnswer(Prompter::Answer::Yes);
    press(form.get(), "cmdDelete");
    // Once the services are gone, deleting the last row leaves the empty state: a blank field, a
    // disabled Delete and an empty grid.
    EXPECT_TRUE(stored().isEmpty());
    EXPECT_TRUE(form->machine().isEmpty());
    EXPECT_EQ(field(form.get(), "txtDescription")->text(), "");
    EXPECT_FALSE(enabled(form.get(), "cmdDelete"));
    EXPECT_EQ(grid(form.get())->rowCount(), 0);
    Q_UNUSED(parks);
}

TEST_F(CostCenterScreen, EditingRefusesToCloseAndClosingStoresTheGeometry)
{
    costCenter("Roads");
    auto form = open("", 0);
    QLineEdit *description = field(form.get(), "txtDescription");
    const QColor browseColour = description->palette().color(QPalette::Base);
    // A single key in Browse mode starts a modify: the box turns white, and Exit, Add and Delete
    // go away until Save or Cancel.
    QTest::keyClick(description, Qt::Key_S);
    EXPECT_EQ(form->machine().mode(), RecordMode::Modify);
    EXPECT_EQ(description->palette().color(QPalette::Base), QColor(Qt::white));
    EXPECT_NE(browseColour, QColor(Qt::white));
    EXPECT_FALSE(shown(form.get(), "cmdExit"));
    EXPECT_FALSE(enabled(form.get(), "cmdAdd"));
    EXPECT_FALSE(enabled(form.get(), "cmdDelete"));

    // Both close() and Escape are refused while an edit is open, so the form stays visible.
    form->close();
    QTest::keyClick(form.get(), Qt::Key_Escape);
    EXPECT_TRUE(form->isVisible());

    press(form.get(), "cmdCancel");
    EXPECT_EQ(description->text(), "Roads");
    EXPECT_EQ(description->palette().color(QPalette::Base), browseColour);
    form->move(120, 90);
    form->resize(700, 400);
    press(form.get(), "cmdExit");
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->machine().mode(), RecordMode::Closed);
    // The keys are the form name joined to each word, e.g. "frmCostCenterLEFT".
    for (const char *key : {"LEFT", "TOP", "HEIGHT", "WIDTH"})
        EXPECT_FALSE(GetOption(QStringLiteral("frmCostCenter") + key, true).isEmpty()) << key;

    // A new instance reads the stored geometry when it is built, so it takes the 700x400 size set
    // before Exit.
    frmCostCenter again;
    EXPECT_EQ(again.size(), QSize(700, 400));
}

// A save that fails leaves the screen as it was, with what the user typed.
TEST_F(CostCenterScreen, AFailedSaveKeepsTheTypedValues)
{
    const qint64 roads = costCenter("Roads");
    auto form = open("B", roads);
    retype(form.get(), "txtDescription", "Streets");
    // The refusal is lifted right after the press, so that stored() and later steps read the table
    // normally.
    TestSql::refuse(gcnIndicator, "keep_centres", "UPDATE", "tblCostCenter");
    press(form.get(), "cmdUpdate");
    TestSql::allow(gcnIndicator, "keep_centres", "tblCostCenter");
    // The failed save yields one error report and keeps Modify mode, the typed "Streets" and the
    // Save/Cancel frame.
    EXPECT_EQ(errors().size(), 1);
    EXPECT_EQ(form->machine().mode(), RecordMode::Modify);
    EXPECT_EQ(field(form.get(), "txtDescription")->text(), "Streets");
    EXPECT_TRUE(shown(form.get(), "fraSaveCancel"));
}

// Another workstation deletes the cost centre the clerk has on the screen, changed or about to be
// deleted: Save or Delete tells it in plain words, never as an error report, and the screen shows
// the cost centres as they are stored now, the one at the deleted one's place, browsed.
TEST_F(CostCenterScreen, ASaveOrDeleteOfARowDeletedElsewhereIsToldAndShowsItsPlace)
{
    const QString gone = QStringLiteral("The record no longer exists; it may have been deleted.");
    const struct
    {
        const char *button;
        // A Save with "Lanes" typed is told only that the record is gone; a Delete is first asked
        // for confirmation and then told.
        QStringList told;
    } cases[] = {{"cmdUpdate", {gone}},
                 {"cmdDelete",
                  {QStringLiteral("Are you sure you want to "
                                  "Delete this record?"),
                   gone}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.button);
        // The table is emptied each round, so the three rows read Parks, Roads, Streets in ID
        // order, and Roads sits between the other two.
        exec(gcnIndicator, "DELETE FROM tblCostCenter");
        costCenter("Parks");
        const qint64 roads = costCenter("Roads");
        costCenter("Streets");
        std::unique_ptr<frmCostCenter> form;
        // The first lambda is the other workstation's delete, the second sets up the clerk's
        // screen, and the third is the clerk's press. outcomes[1] is the other workstation,
        // outcomes[0] the clerk.
        const QList<Workstation> outcomes = whileTheClerkWorks(
            [&] { return QString::number(clsCostCenterManager().DeleteRecord(qint32(roads))); },
            [&] {
                form = open("B", roads);
                if (QLatin1String(c.button) == QLatin1String("cmdUpdate"))
                    retype(form.get(), "txtDescription", "Lanes");
                else
                    static_cast<ScriptedPrompter &>(prompter()).queueAnswer(Prompter::Answer::Yes);
            },
            [&] {
                press(form.get(), c.button);
                return field(form.get(), "txtDescription")->text() + QLatin1Char(' ') +
                       QString::number(int(form->machine().mode()));
            });
        ASSERT_EQ(outcomes.size(), 2);
        // The other workstation's delete result is printed as a number, and "1" means the row was
        // deleted.
        EXPECT_EQ(outcomes[1].outcome, "1");
        EXPECT_FALSE(outcomes[0].failed);
        EXPECT_EQ(outcomes[0].told, c.told);
        EXPECT_TRUE(outcomes[0].reported.isEmpty())
            << outcomes[0].reported.join('\n').toStdString();
        // With Roads gone, Streets takes its place, so the clerk ends on "Streets" in Browse mode
        // rather than on Parks.
        EXPECT_EQ(outcomes[0].outcome, QStringLiteral("Streets %1").arg(int(RecordMode::Browse)));
        EXPECT_EQ(rows(gcnIndicator, "SELECT Description FROM tblCostCenter ORDER BY 1"),
                  QStringList({"Parks", "Streets"}));
    }
}

// Moving in the grid never drops an unsaved edit without asking.
TEST_F(CostCenterScreen, TheGridAsksBeforeDroppingAnEdit)
{
    costCenter("Roads");
    costCenter("Parks");
    auto form = open("", 0);
    retype(form.get(), "txtDescription", "Streets");
    screenshot(form.get(), "frmCostCenter-modify");

    // No to the discard question keeps the edit in Modify mode and leaves the selection on row 0.
    prompts().queueAnswer(Prompter::Answer::No);
    clickRow(form.get(), 1);
    EXPECT_EQ(prompts().texts(),
              QStringList{"The changes to this record have not been saved. Do you want to "
                          "discard them?"});
    EXPECT_EQ(form->machine().mode(), RecordMode::Modify);
    EXPECT_EQ(field(form.get(), "txtDescription")->text(), "Streets");
    // value(0) gives an invalid index with row -1 when nothing is selected, so this check also
    // catches a cleared selection.
    EXPECT_EQ(grid(form.get())->selectionModel()->selectedRows().value(0).row(), 0);

    prompts().queueAnswer(Prompter::Answer::No);
    // A keyboard move asks the same question as a click and is refused the same way.
    QTest::keyClick(grid(form.get()), Qt::Key_Down);
    EXPECT_EQ(field(form.get(), "txtDescription")->text(), "Streets");

    prompts().queueAnswer(Prompter::Answer::Yes);
    // Yes discards the typed "Streets", moves to row 1 and shows Parks in Browse mode.
    QTest::keyClick(grid(form.get()), Qt::Key_Down);
    EXPECT_EQ(form->machine().mode(), RecordMode::Browse);
    EXPECT_EQ(field(form.get(), "txtDescription")->text(), "Parks");
    EXPECT_EQ(grid(form.get())->selectionModel()->selectedRows().value(0).row(), 1);

    // An add nothing was typed into is left without a question.
    press(form.get(), "cmdAdd");
    // An add with nothing typed is left without a question, and no row is written.
    clickRow(form.get(), 0);
    EXPECT_EQ(form->machine().mode(), RecordMode::Browse);
    EXPECT_EQ(field(form.get(), "txtDescription")->text(), "Roads");
    EXPECT_EQ(stored().size(), 2);
}

} // namespace
