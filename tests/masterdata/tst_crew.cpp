#include "core/tableaccess.h"
#include "core/transaction.h"
#include "kit/datagrid.h"
#include "kit/typedbox.h"
#include "masterdata/frmcrew.h"
#include "records/managersupport.h"
#include "screentestsupport.h"
#include "support/testdataroot.h"
#include "support/workstations.h"

#include <QApplication>
#include <QClipboard>

#include <utility>

using namespace ScreenTest;

namespace {

class CrewScreen : public DatabaseTest
{
protected:
    qint64 crew(int number, const QString &description)
    {
        auto id = Sql::insert(gcnIndicator.db(),
                              "INSERT INTO tblCrew (CrewNumber, Description) VALUES (?, ?)",
                              {number, description});
        EXPECT_TRUE(id.ok());
        return id.valueOr(0);
    }
    QStringList stored()
    {
        return rows(gcnIndicator, "SELECT CrewID, CrewNumber, Description FROM tblCrew ORDER BY 1");
    }
    std::unique_ptr<frmCrew> open(const QString &mode, qint64 id)
    {
        auto form = std::make_unique<frmCrew>();
        form->Load(mode, id);
        form->show();
        return form;
    }
    void addCrew(frmCrew *form, const QString &number, const QString &description)
    {
        press(form, "cmdAdd");
        retype(form, "txtCrewNumber", number);
        retype(form, "txtDescription", description);
        press(form, "cmdUpdate");
    }
};

TEST_F(CrewScreen, TheCrewNumberTakesDigitsOnly)
{
    auto form = open("A", 0);
    EXPECT_EQ(form->windowTitle(), "Crew");
    QLineEdit *number = field(form.get(), "txtCrewNumber");
    focusBox(number);
    // Every key is kept as typed, nothing modal while typing; leaving refuses the slip once,
    // the text kept for correction.
    QTest::keyClicks(number, "1a2- b.3");
    EXPECT_EQ(number->text(), "1a2- b.3");
    EXPECT_TRUE(prompts().texts().isEmpty());
    QTest::keyClick(number, Qt::Key_Tab);
    QCoreApplication::processEvents();
    EXPECT_EQ(prompts().texts(), QStringList{"This field takes digits only."});
    EXPECT_TRUE(number->hasFocus());
    EXPECT_EQ(number->selectedText(), "1a2- b.3");
    // A paste is taken whole, never cut, and judged with the whole text.
    prompts().clear();
    for (const auto &[pasted, says] :
         {std::pair<const char *, const char *>{"x9", "This field takes digits only."},
          {"1234567890", "You typed 10 characters; this field takes up to 9."}}) {
        number->selectAll();
        QApplication::clipboard()->setText(pasted);
        QTest::keyClick(number, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(number->text(), pasted);
        EXPECT_EQ(typedTextRefusal(number), says);
    }
}

TEST_F(CrewScreen, AddSavesTrimmedAndRefusesATakenNumber)
{
    crew(7, "Day shift");
    auto form = open("", 0);
    addCrew(form.get(), "12", " Night 'owls' ");
    EXPECT_EQ(stored(), QStringList({"1|7|Day shift", "2|12|Night 'owls'"}));
    EXPECT_EQ(field(form.get(), "txtCrewNumber")->text(), "7") << "back on the first crew";
    DataGrid *grid = child<DataGrid>(form.get(), "grdcrew");
    EXPECT_EQ(grid->rowCount(), 2);
    EXPECT_FALSE(grid->isColumnVisible(grid->columnIndex("CrewID")));
    EXPECT_TRUE(grid->isColumnVisible(grid->columnIndex("CrewNumber")));
    screenshot(form.get(), "frmCrew-browse");

    addCrew(form.get(), "007", "Again");
    EXPECT_EQ(prompts().texts(),
              QStringList{"Crew Number you specified already exists. Please enter a different "
                          "Crew Number."});
    EXPECT_EQ(form->machine().mode(), RecordMode::Add);
    EXPECT_EQ(field(form.get(), "txtCrewNumber")->text(), "007");
    EXPECT_EQ(field(form.get(), "txtDescription")->text(), "Again");
    EXPECT_EQ(form->focusWidget(), field(form.get(), "txtCrewNumber"));
    EXPECT_EQ(stored().size(), 2);
    screenshot(form.get(), "frmCrew-add");
}

TEST_F(CrewScreen, ACrewKeepsItsOwnNumberAndAsksBeforeRenumberingOneInUse)
{
    const qint64 day = crew(7, "Day shift");
    crew(8, "Late shift");
    exec(gcnMain, "INSERT INTO tblEmployee (EmployeeID, Crew) VALUES ('E1', ?)", {day});
    auto form = open("B", day);

    // Its own number, and a new description alone: no duplicate, no question.
    retype(form.get(), "txtDescription", "Early shift");
    press(form.get(), "cmdUpdate");
    EXPECT_TRUE(prompts().messages().isEmpty());
    EXPECT_EQ(stored().first(), "1|7|Early shift");

    retype(form.get(), "txtCrewNumber", "9");
    prompts().queueAnswer(Prompter::Answer::No);
    press(form.get(), "cmdUpdate");
    EXPECT_EQ(prompts().texts(),
              QStringList{"This will change 7 for all your Employee. Do you want to do this?"});
    EXPECT_EQ(field(form.get(), "txtCrewNumber")->text(), "7");
    EXPECT_EQ(form->machine().mode(), RecordMode::Modify);

    // Asked first, then refused as taken.
    prompts().clear();
    retype(form.get(), "txtCrewNumber", "8");
    prompts().queueAnswer(Prompter::Answer::Yes);
    press(form.get(), "cmdUpdate");
    EXPECT_EQ(prompts().texts().size(), 2);
    EXPECT_TRUE(prompts().texts().last().startsWith("Crew Number you specified already exists."));

    retype(form.get(), "txtCrewNumber", "9");
    prompts().queueAnswer(Prompter::Answer::Yes);
    press(form.get(), "cmdUpdate");
    EXPECT_EQ(stored(), QStringList({"1|9|Early shift", "2|8|Late shift"}));
    EXPECT_EQ(form->machine().mode(), RecordMode::Browse);
}

// Another program saves the crew while this screen edits it: the save says so and offers the
// crew as saved now; No keeps what was typed.
TEST_F(CrewScreen, ASaveOverAnotherUsersChangeIsRefusedAndTheSavedRowOffered)
{
    const qint64 day = crew(7, "Day shift");
    auto form = open("B", day);
    for (Prompter::Answer answer : {Prompter::Answer::No, Prompter::Answer::Yes}) {
        retype(form.get(), "txtDescription", "typed here");
        exec(gcnIndicator,
             "UPDATE tblCrew SET Description = 'saved elsewhere', RowVersion = RowVersion + 1");
        prompts().clear();
        prompts().queueAnswer(Prompter::Answer::Ok); // the message
        prompts().queueAnswer(answer);
        press(form.get(), "cmdUpdate");
        ASSERT_EQ(prompts().texts().size(), 2);
        EXPECT_EQ(prompts().texts()[0], ManagerSupport::kRecordChangedMessage);
        EXPECT_TRUE(
            prompts().texts()[1].startsWith("Do you want to see this record as it is saved now?"));
        EXPECT_EQ(prompts().messages()[1].defaultAnswer, Prompter::Answer::No)
            << "Enter keeps what was typed";
        EXPECT_EQ(stored(), QStringList{"1|7|saved elsewhere"});
        const bool reloaded = answer == Prompter::Answer::Yes;
        EXPECT_EQ(field(form.get(), "txtDescription")->text(),
                  reloaded ? "saved elsewhere" : "typed here");
        EXPECT_EQ(form->machine().mode(), reloaded ? RecordMode::Browse : RecordMode::Modify);
        if (!reloaded)
            press(form.get(), "cmdCancel");
    }
    // Read again, the same screen saves.
    prompts().clear();
    retype(form.get(), "txtDescription", "typed again");
    press(form.get(), "cmdUpdate");
    EXPECT_TRUE(prompts().texts().isEmpty()) << prompts().texts().join("|").toStdString();
    EXPECT_EQ(stored(), QStringList{"1|7|typed again"});
    EXPECT_TRUE(errors().isEmpty());
}

TEST_F(CrewScreen, DeleteIsRefusedWhileTheCrewIsUsedAndEndsInTheEmptyState)
{
    const qint64 day = crew(7, "Day shift");
    exec(gcnMain, "INSERT INTO tblServices (ServiceID, Name, CrewID) VALUES (1, 'Oil', ?)", {day});
    exec(gcnMain, "INSERT INTO tblEmployee (EmployeeID, Crew) VALUES ('E1', ?)", {day});
    auto form = open("", 0);
    prompts().queueAnswer(Prompter::Answer::Yes);
    press(form.get(), "cmdDelete");
    EXPECT_EQ(prompts().texts().last(), "Deletion not allowed. Record is being used in Services.");

    exec(gcnMain, "DELETE FROM tblServices");
    exec(gcnMain, "DELETE FROM tblEmployee");
    prompts().queueAnswer(Prompter::Answer::Yes);
    press(form.get(), "cmdDelete");
    EXPECT_TRUE(stored().isEmpty());
    EXPECT_TRUE(form->machine().isEmpty());
    EXPECT_TRUE(field(form.get(), "txtCrewNumber")->isReadOnly());
    EXPECT_FALSE(enabled(form.get(), "cmdDelete"));
    EXPECT_TRUE(errors().isEmpty());
}

// A screen opened from another that holds the data transaction (the equipment screen's crew
// button) still finds the crews added meanwhile.
// Two workstations add a crew of the same number at the same moment, round after round: one is
// saved, the other is told. No key of the database holds crew numbers.
TEST_F(CrewScreen, TwoWorkstationsAddingOneNumberSaveItOnce)
{
    for (int round = 1; round <= 6; ++round) {
        SCOPED_TRACE(round);
        exec(gcnIndicator, "DELETE FROM tblCrew");
        const QList<Workstation> outcomes = atOneMoment(2, [this](int n) {
            auto form = open("", 0);
            addCrew(form.get(), n == 0 ? "12" : "012", QStringLiteral("Shift %1").arg(n));
            return form->machine().mode() == RecordMode::Browse ? QStringLiteral("saved")
                                                                : QStringLiteral("refused");
        });
        ASSERT_EQ(outcomes.size(), 2);
        QStringList results{outcomes[0].outcome, outcomes[1].outcome};
        results.sort();
        EXPECT_EQ(results, QStringList({"refused", "saved"}));
        for (const Workstation &w : outcomes) {
            EXPECT_FALSE(w.failed);
            EXPECT_TRUE(w.reported.isEmpty()) << w.reported.join('\n').toStdString();
            const QStringList told{QStringLiteral("Crew Number you specified already exists. "
                                                  "Please enter a different Crew Number.")};
            EXPECT_EQ(w.told, w.outcome == QLatin1String("refused") ? told : QStringList());
        }
        EXPECT_EQ(stored().size(), 1);
    }
}

TEST_F(CrewScreen, TheNumberTestSeesCrewsAddedDuringADataTransaction)
{
    // The data transaction a person works in is a record screen's held edit (messages may show),
    // begun by a write of the record's lists.
    TransactionScope edit(gcnMain, TransactionScope::Kind::HeldEdit);
    ASSERT_TRUE(edit.started().ok());
    exec(gcnMain, "INSERT INTO tblEquipmentCount (EquipmentID, CountValue) VALUES (1, 5)");
    EXPECT_EQ(GetRecordCount("tblCrew"), 0); // the data connection's view of the crews begins

    auto form = open("", 0);
    addCrew(form.get(), "5", "Day shift");
    EXPECT_EQ(stored().size(), 1);
    // SQLite's data connection keeps the view its transaction began with; PostgreSQL reads what
    // is committed. The duplicate test must see the new crew on both.
    EXPECT_EQ(GetRecordCount("tblCrew"), testsOnServer() ? 1 : 0);
    EXPECT_EQ(IsDuplicate("tblCrew", "CrewNumber", "", "5", true), KeyTest::Taken)
        << "the duplicate test reads the crews where they are written";

    addCrew(form.get(), "5", "Again");
    EXPECT_EQ(prompts().texts().size(), 1);
    EXPECT_EQ(stored().size(), 1);
    edit.rollback();
    EXPECT_EQ(stored().size(), 1) << "crews are not part of the data transaction";
}

} // namespace
