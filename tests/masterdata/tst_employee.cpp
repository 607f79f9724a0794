#include "core/clock.h"
#include "kit/optionaldateedit.h"
#include "masterdata/frmemployee.h"
#include "screentestsupport.h"
#include "support/testdataroot.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>

using namespace ScreenTest;

namespace {

const QDate kToday(2026, 3, 10);

class EmployeeScreen : public DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        Clock::set([] { return kToday.startOfDay(); });
    }
    qint64 item(qint64 parent, const QString &name, int show = 1)
    {
        auto id = Sql::insert(gcnIndicator.db(),
                              "INSERT INTO tblIndicator (ParentID, ItemName, Show, FSize) "
                              "VALUES (?, ?, ?, 0)",
                              {parent, name, show});
        EXPECT_TRUE(id.ok());
        return id.valueOr(0);
    }
    qint64 indicatorRow(const QString &sql, const QVariantList &binds)
    {
        auto id = Sql::insert(gcnIndicator.db(), sql, binds);
        EXPECT_TRUE(id.ok()) << id.error().description.toStdString();
        return id.valueOr(0);
    }
    void employee(const QString &number, const QString &first, const QVariantList &more = {})
    {
        QVariantList binds{number, first};
        binds << (more.isEmpty() ? QVariantList(12, QVariant()) : more);
        exec(gcnMain,
             "INSERT INTO tblEmployee (EmployeeID, FirstName, Lastname, InitialName, Gender, "
             "BirthDate, Country, State, Site, Crew, EmpPosition, LaborCost, Inactive, "
             "IncludeWoList) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
             binds);
    }
    std::unique_ptr<frmEmployee> open(const QString &mode, const QString &number)
    {
        auto form = std::make_unique<frmEmployee>();
        form->Load(mode, number);
        form->show();
        return form;
    }
    static QString combo(QWidget *form, const char *name)
    {
        return child<QComboBox>(form, name)->currentText();
    }
};

TEST_F(EmployeeScreen, OpensOnTheGivenEmployeeOrTheFirstAndMovesThroughThem)
{
    employee("E2", "Bea");
    employee("E3", "Cy");
    employee("E1", "Al");
    auto form = open("B", "e2");
    EXPECT_EQ(form->windowTitle(), "Employee");
    EXPECT_EQ(field(form.get(), "txtEmployeeId")->text(), "E2");
    for (const char *move : {"cmdFirst", "cmdPrevious", "cmdNext", "cmdLast"})
        EXPECT_TRUE(enabled(form.get(), move)) << move;
    EXPECT_EQ(child(form.get(), "cmdFirst")->toolTip(), "Go to first record");

    press(form.get(), "cmdNext");
    EXPECT_EQ(field(form.get(), "txtFirstName")->text(), "Cy");
    EXPECT_FALSE(enabled(form.get(), "cmdNext"));
    EXPECT_FALSE(enabled(form.get(), "cmdLast"));
    press(form.get(), "cmdFirst");
    EXPECT_EQ(field(form.get(), "txtFirstName")->text(), "Al");
    EXPECT_FALSE(enabled(form.get(), "cmdPrevious"));

    // Shown, not edited: no field takes typing, no add, save or delete is offered.
    EXPECT_TRUE(field(form.get(), "txtFirstName")->isReadOnly());
    EXPECT_FALSE(enabled(form.get(), "cboSite"));
    EXPECT_FALSE(enabled(form.get(), "chkInactive"));
    for (const char *absent : {"cmdAdd", "cmdDelete", "cmdUpdate"})
        EXPECT_EQ(form->findChild<QWidget *>(absent), nullptr) << absent;
    press(form.get(), "cmdExit");
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->machine().value("txtEmployeeId"), "E1") << "the employee shown at closing";

    // The user-management screen passes two blanks for no employee.
    EXPECT_EQ(field(open("B", "  ").get(), "txtEmployeeId")->text(), "E1");
}

TEST_F(EmployeeScreen, ShowsTheStoredValuesThroughTheLookupLists)
{
    const qint64 us = item(1, "United States");
    const qint64 ohio = item(us, "OH");
    const qint64 mechanic = item(3, "Mechanic");
    const qint64 site = indicatorRow("INSERT INTO tblSite (SiteName) VALUES (?)", {"North yard"});
    const qint64 crew = indicatorRow("INSERT INTO tblCrew (CrewNumber, Description) VALUES (?, ?)",
                                     {4, "Day shift"});
    employee("E1",
             "Ann",
             {"Lee", "Q", "2", "1980-02-29", us, ohio, site, crew, mechanic, 12.5, "1", "0"});
    employee("E2",
             "Bo",
             {QVariant(),
              QVariant(),
              QVariant(),
              QVariant(),
              0,
              0,
              0,
              0,
              0,
              QVariant(),
              QVariant(),
              QVariant()});
    auto form = open("B", "E1");

    EXPECT_EQ(field(form.get(), "txtFullName")->text(), "Ann Q Lee");
    EXPECT_EQ(combo(form.get(), "cboGender"), "Female");
    EXPECT_EQ(child<OptionalDateEdit>(form.get(), "datBirthDate")->optionalDate(), QDate(1980, 2, 29));
    EXPECT_EQ(combo(form.get(), "cboCountry"), "United States");
    EXPECT_EQ(combo(form.get(), "cboState"), "OH");
    EXPECT_EQ(combo(form.get(), "cboSite"), "North yard");
    EXPECT_EQ(combo(form.get(), "cboCrew"), "4   Day shift");
    EXPECT_EQ(combo(form.get(), "cboPosition"), "Mechanic");
    EXPECT_EQ(field(form.get(), "txtLaborCost")->text(), "12.50");
    EXPECT_EQ(field(form.get(), "txtLaborRate")->text(), "0.00");
    EXPECT_TRUE(child<QCheckBox>(form.get(), "chkInactive")->isChecked());
    EXPECT_FALSE(child<QCheckBox>(form.get(), "chkIncludeWoList")->isChecked());
    screenshot(form.get(), "frmEmployee-browse");

    // Missing values show as the empty ones.
    press(form.get(), "cmdNext");
    EXPECT_EQ(field(form.get(), "txtFullName")->text(), "Bo ");
    EXPECT_EQ(combo(form.get(), "cboGender"), "  ");
    EXPECT_TRUE(child<OptionalDateEdit>(form.get(), "datBirthDate")->isEmpty())
        << "no birth date on file shows none, never today";
    EXPECT_EQ(form->machine().value("datBirthDate"), "");
    EXPECT_EQ(combo(form.get(), "cboCountry"), "  ");
    EXPECT_EQ(combo(form.get(), "cboState"), "  ");
    EXPECT_EQ(child<QComboBox>(form.get(), "cboState")->count(), 1);
    EXPECT_TRUE(prompts().messages().isEmpty());
    EXPECT_EQ(form->machine().mode(), RecordMode::Browse);
}

TEST_F(EmployeeScreen, AnItemDeletedOutsideTheProgramIsToldAndTheRestIsShown)
{
    const qint64 mechanic = item(3, "Mechanic");
    employee("E1", "Ann", {"Lee", QVariant(), "1", QVariant(), 0, 0, 0, 0, mechanic, 0, "0", "1"});
    employee("E2", "Bo", {"Bay", QVariant(), "1", QVariant(), 0, 0, 0, 0, 999, 0, "0", "1"});
    auto form = open("B", "E2");
    EXPECT_EQ(prompts().texts(),
              QStringList{"One of lookup item has been deleted\nmanually from database"});
    EXPECT_EQ(prompts().messages().first().icon, Prompter::Icon::None);
    EXPECT_EQ(field(form.get(), "txtLastName")->text(), "Bay");
    EXPECT_EQ(combo(form.get(), "cboPosition"), "") << "no item, not the one shown before";
    EXPECT_EQ(form->machine().value("cboPosition"), "999") << "the row keeps its own id";
    EXPECT_EQ(combo(form.get(), "cboGender"), "Male");
}

TEST_F(EmployeeScreen, WithoutEmployeesTheScreenShowsANewEmployeesValues)
{
    item(1, "Canada");
    const qint64 us = item(1, "United States");
    auto form = open("A", "0");
    EXPECT_TRUE(form->machine().isEmpty());
    EXPECT_EQ(form->machine().mode(), RecordMode::Browse);
    EXPECT_EQ(field(form.get(), "txtEmployeeId")->text(), "");
    EXPECT_EQ(form->machine().value("cboCountry"), QString::number(us));
    EXPECT_EQ(combo(form.get(), "cboCountry"), "United States");
    EXPECT_TRUE(child<QCheckBox>(form.get(), "chkIncludeWoList")->isChecked());
    EXPECT_TRUE(child<OptionalDateEdit>(form.get(), "datBirthDate")->isEmpty());
    for (const char *move : {"cmdFirst", "cmdPrevious", "cmdNext", "cmdLast", "cmdCrew"})
        EXPECT_FALSE(enabled(form.get(), move)) << move;
    press(form.get(), "cmdExit");
    EXPECT_EQ(form->machine().value("txtEmployeeId"), "");
}

TEST_F(EmployeeScreen, TheCrewListFollowsWhatTheCrewScreenChanged)
{
    const qint64 crew = indicatorRow("INSERT INTO tblCrew (CrewNumber, Description) VALUES (?, ?)",
                                     {4, "Day shift"});
    employee("E1", "Ann", {"Lee", QVariant(), "1", QVariant(), 0, 0, 0, crew, 0, 0, "0", "1"});
    auto form = open("B", "E1");
    EXPECT_TRUE(enabled(form.get(), "cmdCrew"));

    exec(gcnIndicator, "UPDATE tblCrew SET Description = 'Early shift'");
    form->RefreshCombo("crew");
    EXPECT_EQ(combo(form.get(), "cboCrew"), "4   Early shift");

    exec(gcnIndicator, "DELETE FROM tblCrew");
    form->RefreshCombo("Crew");
    EXPECT_EQ(combo(form.get(), "cboCrew"), "") << "the employee's crew is gone from the list";
    EXPECT_EQ(form->machine().value("cboCrew"), QString::number(crew)) << "but is still the row's";
    EXPECT_EQ(child<QComboBox>(form.get(), "cboCrew")->count(), 1);
    EXPECT_TRUE(prompts().messages().isEmpty());
    EXPECT_EQ(form->machine().mode(), RecordMode::Browse);
}

} // namespace
