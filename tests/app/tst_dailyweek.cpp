/*
 * Drives the application's own windows through QTest key and mouse events over one simulated week,
 * then checks the database rows and captured reports after each step. The DailyWeek fixture owns a
 * test clock, m_now, which the program reads through Clock, so every date it stores follows
 * dayOfWeek and minutesLater; the fixture also collects each report sent to the report window.
 * Eight step methods run in a fixed order from one test, each building on the rows left by the
 * ones before, and the walk stops at the first step with a failure. Prompts are answered by
 * queuing answers or text before the press that raises them, and windows opened along the way are
 * handled by whenShown callbacks registered before they appear.
 */
#include "admin/userrights.h"
#include "core/clock.h"
#include "equipment/equipmentlistpages.h"
#include "equipment/frmequipment.h"
#include "kit/datagrid.h"
#include "kit/dateentry.h"
#include "masterdata/frmcostcenter.h"
#include "masterdata/frmcrew.h"
#include "masterdata/frmemployee.h"
#include "masterdata/frmsite.h"
#include "masterdata/frmsupplier.h"
#include "masterdata/screentestsupport.h"
#include "parts/frmpart.h"
#include "parts/frmpartmanager.h"
#include "records/clsservicesmanager.h"
#include "reports/reportprocedure.h"
#include "reports/reportprocedures.h"
#include "services/frmcountreading.h"
#include "services/frmequipmentreading.h"
#include "services/frmservices.h"
#include "services/frmservicesmanager.h"
#include "support/reportcolumns.h"
#include "support/testdataroot.h"
#include "workorders/frmwocompleteddate.h"
#include "workorders/frmworkorder.h"

#include <kalendo1/kalendo.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QStyleOptionViewItem>
#include <QTableWidget>
#include <QToolButton>

#include <functional>

// A week of an office's daily work walked through the program's own windows, typed as a person
// types: master data, parts, services, units with their services, readings, work orders
// generated, recorded and posted, and the reports that sum them. After each step the database
// holds exactly what was typed.

// Rows as they read, in a failure's message.
void PrintTo(const QStringList &rows, std::ostream *out)
{
    *out << '"' << rows.join(QStringLiteral("\", \"")).toStdString() << '"';
}

using namespace ScreenTest;

namespace {

// Monday 2026-03-09 at 08:00 is the clock's starting point; every date the steps expect is counted
// from it.
const QDateTime kMonday(QDate(2026, 3, 9), QTime(8, 0));

// Keys typed one by one into whatever has the focus, as the keyboard sends them: the first key
// on a grid's cell opens its editor, the next ones go to the editor.
void typeIntoFocus(const QString &text)
{
    // Each character is sent as its Latin-1 key to whatever widget has the focus at that moment,
    // so focus may move from the grid to its editor between keys.
    for (const QChar c : text)
        QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
}

// A click on the box of a grid's tick cell.
void clickTick(QTableView *grid, int row, int column)
{
    // The style is asked where it draws the check indicator inside the cell's rectangle, so the
    // click lands on the box and not on the cell's text; processEvents then lets queued events run
    // before the caller reads anything back.
    QStyleOptionViewItem option;
    option.initFrom(grid->viewport());
    option.rect = grid->visualRect(grid->model()->index(row, column));
    option.features = QStyleOptionViewItem::HasCheckIndicator;
    const QRect box =
        grid->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, grid);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, box.center());
    QCoreApplication::processEvents();
}

// A click on the middle of a grid's cell, on its viewport.
void clickCell(QTableView *grid, int row, int column)
{
    // A plain click on the cell's centre, used to select a row or open a cell rather than to
    // toggle a tick.
    const QRect cell = grid->visualRect(grid->model()->index(row, column));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QCoreApplication::processEvents();
}

// The program's windows and entries as its main procedure wires them.
class DailyWeek : public DatabaseTest
{
protected:
    // Each hook installed here is removed in TearDown in reverse order, so no later test sees this
    // fixture's clock, pages, prompt or report window. The clock lambda reads m_now on every call,
    // so changing m_now moves the program's time without reinstalling anything. All user rights
    // are set true before any screen opens.
    void SetUp() override
    {
        DatabaseTest::SetUp();
        Clock::set([this] { return m_now; });
        gUserRights.setAll(true);
        takeTodayFromClock();
        setFirstReadingPrompt(&frmCountReading::ShowCountReadingForService);
        installEquipmentListPages(&createEquipmentListPage);
        // Layouts must install before any step prints; any text returned fails the setup and is
        // shown in the failure message.
        ASSERT_EQ(installReportLayouts().toStdString(), "");
        // Reports are appended to m_reports instead of being shown; recordAndPost counts and sums
        // them.
        setReportWindow([this](Report &report) { m_reports << report; });
    }
    void TearDown() override
    {
        setReportWindow({});
        installEquipmentListPages({});
        setFirstReadingPrompt({});
        Clock::set({});
        DatabaseTest::TearDown();
    }

    // Loads the screen in the given mode and key, shows it and makes it the active window so
    // keyboard events reach it. EXPECT is used rather than ASSERT because GoogleTest's fatal
    // assertions need a void function; a window that never activates is reported and the screen is
    // still returned.
    template <typename Screen>
    static std::unique_ptr<Screen> open(const QString &mode, const QVariant &key)
    {
        auto screen = std::make_unique<Screen>();
        screen->Load(mode, key);
        screen->show();
        QApplication::setActiveWindow(screen.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(screen.get()));
        return screen;
    }

    // Picks the entry from the keyboard: Home, then Down until it shows.
    static void choose(QWidget *screen, const char *name, const QString &text)
    {
        auto *box = child<QComboBox>(screen, name);
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Home);
        // At most count() presses, so a missing entry ends the loop instead of spinning forever;
        // the check below then fails naming the box.
        for (int i = 0; i < box->count() && box->currentText() != text; ++i)
            QTest::keyClick(box, Qt::Key_Down);
        EXPECT_EQ(box->currentText(), text) << name;
    }

    // A date typed after a click on the field's month.
    static void typeDate(QWidget *screen, const char *name, const QString &text)
    {
        QWidget *box = child<Kalendo>(screen, name)->focusProxy();
        // x = 4 lands at the field's left edge, so the typed digits fill it from its first
        // section.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
        QTest::keyClicks(box, text);
    }

    static void tick(QWidget *screen, const char *name)
    {
        auto *box = child<QCheckBox>(screen, name);
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
    }

    // The day of the week at nine, and the minutes a person takes between two saves (the
    // program numbers new services and units by the clock's second).
    void dayOfWeek(int day) { m_now = QDateTime(kMonday.date().addDays(day), QTime(9, 0)); }
    // Called before each save that creates a record, so two records saved in a row get clock
    // values 60 seconds apart.
    void minutesLater() { m_now = m_now.addSecs(60); }

    // Fails the step if any prompt or error was raised, with their texts joined by | after the
    // step's name.
    void noMessages(const char *step)
    {
        EXPECT_TRUE(prompts().texts().isEmpty())
            << step << ": " << prompts().texts().join("|").toStdString();
        EXPECT_TRUE(errors().isEmpty())
            << step << ": " << errorDescriptions().join("|").toStdString();
        // Only the prompts are cleared here; recorded errors stay.
        prompts().clear();
    }

    void masterData();
    void parts();
    void services();
    void units();
    void attachServices();
    void readings();
    void generateWorkOrders();
    void recordAndPost();

    // Scans the column with this caption for an exact text match and returns the first matching
    // row. When nothing matches it records a failure and returns row 0, so the caller's click
    // still lands somewhere and the main test stops after this step.
    static int rowOf(DataGrid *grid, const char *caption, const QString &text)
    {
        const int column = grid->columnIndex(QLatin1String(caption));
        for (int r = 0; r < grid->rowCount(); ++r) {
            if (grid->cellText(r, column) == text)
                return r;
        }
        ADD_FAILURE() << caption << " " << text.toStdString() << " not listed";
        return 0;
    }
    static void
    clickCellOf(DataGrid *grid, const char *rowCaption, const QString &text, const char *caption)
    {
        clickCell(grid, rowOf(grid, rowCaption, text), grid->columnIndex(QLatin1String(caption)));
    }
    static void
    tickOf(DataGrid *grid, const char *rowCaption, const QString &text, const char *caption)
    {
        clickTick(grid, rowOf(grid, rowCaption, text), grid->columnIndex(QLatin1String(caption)));
    }

    // Starts at Monday 08:00; dayOfWeek and minutesLater move it, and the program reads it through
    // Clock.
    QDateTime m_now = kMonday;
    QList<Report> m_reports;

    // EquipmentID values are read back as text in ascending order and converted, so index 0 is the
    // unit saved first, T101.
    static QList<qint32> unitIds()
    {
        QList<qint32> ids;
        for (const QString &id :
             rows(gcnMain, "SELECT EquipmentID FROM tblEquipment ORDER BY EquipmentID"))
            ids << id.toInt();
        return ids;
    }
};

// A crew whose one employee costs 24.00 an hour, a cost center, a site with a location, a
// supplier and the employee with a typed birth date.
void DailyWeek::masterData()
{
    // Each master-data screen opens in mode A with key 0 and saves with cmdUpdate; each query then
    // expects exactly one row, so a second save would fail the comparison.
    auto crew = open<frmCrew>("A", 0);
    retype(crew.get(), "txtCrewNumber", "10");
    retype(crew.get(), "txtDescription", "Day shift");
    press(crew.get(), "cmdUpdate");
    noMessages("crew");
    EXPECT_EQ(rows(gcnIndicator, "SELECT CrewNumber, Description FROM tblCrew"),
              QStringList{"10|Day shift"});

    auto centre = open<frmCostCenter>("A", 0);
    retype(centre.get(), "txtDescription", "Roads");
    retype(centre.get(), "txtBudget", "5000");
    press(centre.get(), "cmdUpdate");
    noMessages("cost center");
    EXPECT_EQ(rows(gcnIndicator, "SELECT Description, Budget FROM tblCostCenter"),
              QStringList{"Roads|5000"});

    auto site = open<frmSite>("A", 0);
    retype(site.get(), "txtSiteName", "North Yard");
    retype(site.get(), "txtCity", "Elmford");
    press(site.get(), "cmdUpdate");
    noMessages("site");
    EXPECT_EQ(rows(gcnIndicator, "SELECT SiteName, City FROM tblSite"),
              QStringList{"North Yard|Elmford"});

    auto location = open<frmLocation>("A", 0);
    retype(location.get(), "txtLocationName", "Bay 2");
    choose(location.get(), "cboSite", "North Yard");
    press(location.get(), "cmdUpdate");
    noMessages("location");
    EXPECT_EQ(rows(gcnIndicator,
                   "SELECT l.LocationName, s.SiteName FROM tblLocation l "
                   "JOIN tblSite s ON s.SiteID = l.Site"),
              QStringList{"Bay 2|North Yard"});

    auto supplier = open<frmSupplier>("A", 0);
    retype(supplier.get(), "txtName", "Brill Parts");
    press(supplier.get(), "cmdUpdate");
    noMessages("supplier");
    EXPECT_EQ(rows(gcnMain, "SELECT Name FROM tblSupplier"), QStringList{"Brill Parts"});

    auto employee = open<frmEmployee>("A", QStringLiteral("0"));
    retype(employee.get(), "txtEmployeeId", "e7");
    retype(employee.get(), "txtFirstName", "Ann");
    retype(employee.get(), "txtLastName", "Lee");
    typeDate(employee.get(), "datBirthDate", "03/15/1985");
    // Item 1 of the crew box is picked by its own text, so the test holds whatever label the box
    // shows for crew 10.
    choose(employee.get(), "cboCrew", child<QComboBox>(employee.get(), "cboCrew")->itemText(1));
    retype(employee.get(), "txtLaborCost", "24");
    // Yes is queued before the press because the labor-cost question is raised during the save
    // itself.
    prompts().queueAnswer(Prompter::Answer::Yes);
    press(employee.get(), "cmdUpdate");
    EXPECT_EQ(prompts().texts(),
              QStringList{"Do you want to update all the labor costs in every service that "
                          "this employee is assigned to?"});
    prompts().clear();
    noMessages("employee");
    // Typed e7 is stored as E7 and the month/day/year date 03/15/1985 as 1985-03-15; Crew is 1,
    // the crew saved first.
    EXPECT_EQ(rows(gcnMain,
                   "SELECT e.EmployeeID, e.FirstName, e.Lastname, e.BirthDate, e.Crew, "
                   "e.LaborCost FROM tblEmployee e"),
              QStringList{"E7|Ann|Lee|1985-03-15|1|24"});
}

// Two tracked parts from the supplier, with stock.
void DailyWeek::parts()
{
    auto part = open<frmPart>("A", QStringLiteral("0"));
    const struct
    {
        const char *id, *description, *quantity, *price;
    } typed[] = {{"f-10", "Oil filter", "12", "7.5"}, {"w-2", "Wiper blade", "4", "11.25"}};
    for (const auto &p : typed) {
        // The screen opened in mode A takes the first part as it stands; when a save has left Add
        // mode, cmdAdd starts a new record for the next one.
        if (part->machine().mode() != RecordMode::Add)
            press(part.get(), "cmdAdd");
        QTest::keyClicks(field(part.get(), "txtPartID"), p.id);
        retype(part.get(), "txtDescription", p.description);
        retype(part.get(), "txtQuantity", p.quantity);
        retype(part.get(), "txtPrice", p.price);
        choose(part.get(), "cboSupplier", "Brill Parts");
        minutesLater();
        press(part.get(), "cmdUpdate");
        noMessages(p.id);
    }
    // IDs come back upper-cased, f-10 as F-10, and both rows join the one supplier saved in
    // masterData.
    EXPECT_EQ(
        rows(gcnMain,
             "SELECT p.PartID, p.Description, p.Quantity, p.Price, s.Name FROM tblPart p "
             "JOIN tblSupplier s ON s.SupplierID = p.SupplierID ORDER BY 1"),
        QStringList({"F-10|Oil filter|12|7.5|Brill Parts", "W-2|Wiper blade|4|11.25|Brill Parts"}));
}

// A service every week on Mondays and one every 250 hours, both of the crew with typed hours:
// the hours are priced at the crew's rate.
void DailyWeek::services()
{
    const struct
    {
        const char *name, *period, *interval, *hours;
        bool mondays;
    } typed[] = {{"Weekly check", "Weeks", "1", "1.5", true},
                 {"Oil change", "Hours", "250", "2.25", false}};
    for (const auto &t : typed) {
        // A new screen per service, so nothing typed for the first service carries over into the
        // second.
        frmServices screen(false);
        screen.LoadService("A", 0);
        screen.show();
        retype(&screen, "txtName", t.name);
        choose(&screen, "cboCostCenter", "Roads");
        choose(&screen, "cboCrew", child<QComboBox>(&screen, "cboCrew")->itemText(1));
        choose(&screen, "cboRenewalPeriod", t.period);
        retype(&screen, "RRSpin1", t.interval);
        retype(&screen, "txtBudgetedlabor", t.hours);
        // Only the weekly service ticks Monday and presses the all-weeks and all-months buttons;
        // the expected rows show Mon, FirstW, LastW, Jan and Dece at 1 for it and at 0 for the
        // hours service.
        if (t.mondays) {
            tick(&screen, "chkMon");
            press(&screen, "cmdAllWeeks");
            press(&screen, "cmdMOY");
        }
        minutesLater();
        press(&screen, "cmdUpdate");
        noMessages(t.name);
    }
    // CostEstimate is the typed hours times the crew's 24.00: 1.5 × 24 = 36 and 2.25 × 24 = 54.
    // Weeks and Hours are stored as W and H.
    EXPECT_EQ(rows(gcnMain,
                   "SELECT Name, Period, EInterval, CrewID, LaborEstimate, CostEstimate, Mon, Tue, "
                   "FirstW, LastW, Jan, Dece FROM tblServices ORDER BY ServiceID"),
              QStringList({"Weekly check|W|1|1|1.5|36|1|0|1|1|1|1",
                           "Oil change|H|250|1|2.25|54|0|0|0|0|0|0"}));
}

// Two units typed on the equipment screen, their dates typed after a click in the date field.
void DailyWeek::units()
{
    frmEquipment screen;
    screen.Load("A", 0);
    screen.show();
    QApplication::setActiveWindow(&screen);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&screen));
    const struct
    {
        const char *unitNo, *name, *installed, *inspection;
    } typed[] = {{"t101", "Tractor", "03/14/2022", "06/30/2026"},
                 {"l7", "Loader", "11/02/2019", "01/15/2027"}};
    for (const auto &u : typed) {
        // The clock moves before each unit, since units are numbered by the clock's second.
        minutesLater();
        if (screen.machine().mode() != RecordMode::Add)
            press(&screen, "cmdAdd");
        retype(&screen, "txtUnitNo", u.unitNo);
        retype(&screen, "txtName", u.name);
        choose(&screen, "cboSite", "North Yard");
        choose(&screen, "cboLocation", "Bay 2");
        typeDate(&screen, "datInstalledDate", u.installed);
        // The Vehicle page of a new unit: the screen saves it first.
        prompts().queueAnswer(Prompter::Answer::Yes);
        // Opening tab 6 on a unit not yet saved asks to save it, so Yes is queued before the
        // click; the inspection date is then typed on that page.
        QTest::mouseClick(screen.tabButton(6), Qt::LeftButton);
        EXPECT_EQ(prompts().texts(), QStringList{"Record must be saved. Do you want to save it."});
        prompts().clear();
        typeDate(&screen, "datInspectionDate", u.inspection);
        press(&screen, "cmdUpdate");
        noMessages(u.unitNo);
        // Back to tab 0 so the next pass types into the general fields again.
        QTest::mouseClick(screen.tabButton(0), Qt::LeftButton);
    }
    // Both units point at site 1 and location 1, the only ones saved in masterData.
    EXPECT_EQ(
        rows(gcnMain,
             "SELECT UnitNo, EquipmentName, InstalledDate, InspectionDate, SiteID, LocationID "
             "FROM tblEquipment ORDER BY EquipmentID"),
        QStringList(
            {"T101|Tractor|2022-03-14|2026-06-30|1|1", "L7|Loader|2019-11-02|2027-01-15|1|1"}));
}

// Both services attached to each unit from the service library; the meter service asks for the
// unit's first hours reading, typed in the count dialog.
void DailyWeek::attachServices()
{
    // firstHours[u] pairs with ids[u]: 1200 for T101 and 700 for L7.
    const QStringList firstHours{"1200", "700"};
    const QList<qint32> ids = unitIds();
    ASSERT_EQ(ids.size(), 2);
    for (int u = 0; u < ids.size(); ++u) {
        frmEquipment screen;
        // Mode B opens the existing unit by its EquipmentID.
        screen.Load("B", ids[u]);
        screen.show();
        QApplication::setActiveWindow(&screen);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&screen));
        QTest::mouseClick(screen.tabButton(1), Qt::LeftButton);
        const QString hours = firstHours[u];
        minutesLater();
        // Registered before cmdAddNewService opens the picker. Inside it, the count-dialog handler
        // is registered before cmdSelect, since the meter service asks for its first reading
        // during that press.
        whenShown<frmServicesManager>([hours](frmServicesManager *picker) {
            auto *grid = child<DataGrid>(picker, "grdServices");
            const int select = grid->columnIndex(QStringLiteral("Select"));
            // Every row is ticked, which attaches both services to the unit.
            for (int r = 0; r < grid->rowCount(); ++r)
                clickTick(grid, r, select);

            whenShown<frmCountReading>([hours](frmCountReading *reading) {
                retype(reading, "txtCountValue", hours);
                press(reading, "cmdUpdate");
            });
            press(picker, "cmdSelect");
        });
        press(&screen, "cmdAddNewService");
        noMessages("attach");
    }
    // NextScheduledCount is the first reading plus the 250-hour interval: 1200 + 250 = 1450 and
    // 700 + 250 = 950. The weekly service's next date is the clock's Monday, 2026-03-09, and cost
    // estimates carry over as 36 and 54.
    EXPECT_EQ(
        rows(
            gcnMain,
            "SELECT e.UnitNo, s.Name, s.Period, s.EInterval, s.NextScheduledDate, "
            "s.NextScheduledCount, s.CrewID, s.LaborEstimate, s.CostEstimate FROM tblServiceUsed s "
            "JOIN tblEquipment e ON e.EquipmentID = s.EquipmentID ORDER BY s.ServiceUsedID"),
        QStringList({"T101|Weekly check|W|1|2026-03-09||1|1.5|36",
                     "T101|Oil change|H|250||1450|1|2.25|54",
                     "L7|Weekly check|W|1|2026-03-09||1|1.5|36",
                     "L7|Oil change|H|250||950|1|2.25|54"}));
    // One first reading per unit, each dated the clock's Monday.
    EXPECT_EQ(
        rows(gcnMain,
             "SELECT e.UnitNo, c.ChangeDate, c.CountType, c.CountValue FROM tblEquipmentCount c "
             "JOIN tblEquipment e ON e.EquipmentID = c.EquipmentID ORDER BY c.EquipmentID"),
        QStringList({"T101|2026-03-09|Hours|1200", "L7|2026-03-09|Hours|700"}));
}

// Wednesday's hours in the batch Record Count: a count below the last one is refused and typed
// again after a click on its cell.
void DailyWeek::readings()
{
    // Wednesday, 2026-03-11 at 09:00.
    dayOfWeek(2);
    frmEquipmentReading batch;
    batch.show();
    QApplication::setActiveWindow(&batch);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&batch));
    auto *grid = child<QTableWidget>(&batch, "grdEquipment");
    QLineEdit *editor = field(&batch, "txtGrid");
    // Row 0 is L7, so the first count typed goes to it.
    ASSERT_EQ(grid->item(0, 1)->text(), "L7");
    // 650 is under L7's last reading of 700, so the grid refuses it with the prompt checked below.
    QTest::keyClicks(editor, "650");
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(prompts().texts(),
              QStringList{"Count value should be more than or equal to Last value"});
    prompts().clear();
    // Column 6 of row 0 is the cell clicked to type L7's count again. If a widget sits over the
    // cell it gets the click in its own coordinates; otherwise the viewport does.
    const QPoint at = grid->visualItemRect(grid->item(0, 6)).center();
    QWidget *target =
        grid->viewport()->childAt(at) ? grid->viewport()->childAt(at) : grid->viewport();
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(grid->viewport(), at));
    // 830 is accepted for L7 and the editor moves on, so 1460 is stored for T101.
    QTest::keyClicks(editor, "830");
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClicks(editor, "1460");
    QTest::keyClick(editor, Qt::Key_Return);
    press(&batch, "cmdUpdate");
    noMessages("readings");
    // Only rows dated after Monday are read, which leaves out the first readings.
    EXPECT_EQ(rows(gcnMain,
                   "SELECT e.UnitNo, c.ChangeDate, c.CountValue FROM tblEquipmentCount c "
                   "JOIN tblEquipment e ON e.EquipmentID = c.EquipmentID "
                   "WHERE c.ChangeDate > '2026-03-09' ORDER BY e.UnitNo"),
              QStringList({"L7|2026-03-11|830", "T101|2026-03-11|1460"}));
}

// Thursday: the work orders of both units generated from the print page.
void DailyWeek::generateWorkOrders()
{
    // Thursday, 2026-03-12.
    dayOfWeek(3);
    frmWorkorder screen;
    screen.show();
    screen.ShowPrintWorkorder(true);
    QApplication::setActiveWindow(&screen);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&screen));
    // The week's services: from Monday (the first run proposes today) to Friday.
    typeDate(&screen, "datDateFrom", "03/09/2026");
    typeDate(&screen, "datDateTo", "03/13/2026");
    // Tab leaves the second date field, and the two checks confirm that both typed dates were
    // kept.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(child<Kalendo>(&screen, "datDateFrom")->text(), "03/09/2026");
    EXPECT_EQ(child<Kalendo>(&screen, "datDateTo")->text(), "03/13/2026");
    press(&screen, "cmdRefreshWo");
    noMessages("work-order dates");
    auto *list = child<DataGrid>(&screen, "grdPrintWO");
    // One row per unit.
    ASSERT_EQ(list->rowCount(), 2);
    for (int r = 0; r < list->rowCount(); ++r)
        clickTick(list, r, list->columnIndex(QStringLiteral("Select")));
    press(&screen, "cmdGenrateWo");
    EXPECT_EQ(prompts().texts(), QStringList{"Work Order Generated"});
    prompts().clear();
    // Three lines rather than four: L7's 830 stays under its next count of 950, while T101's 1460
    // passes 1450; both weekly checks fall on Monday, inside the range. Every line starts neither
    // completed nor skipped.
    EXPECT_EQ(
        rows(gcnMain,
             "SELECT e.UnitNo, l.Name, l.CrewID, l.LaborEstimate, l.CostEstimate, l.Completed, "
             "l.Skip FROM tblWoServiceUsed l JOIN tblEquipment e ON e.EquipmentID = l.EquipmentID "
             "ORDER BY e.UnitNo, l.Name"),
        QStringList({"L7|Weekly check|1|1.5|36|0|0",
                     "T101|Oil change|1|2.25|54|0|0",
                     "T101|Weekly check|1|1.5|36|0|0"}));
    EXPECT_EQ(rows(gcnMain, "SELECT count(*) FROM tblWorkorder"), QStringList{"2"});
}

// Friday: T101's oil change done with a filter used and its weekly check skipped with a note,
// L7's weekly check done; both work orders posted, the posted list and its summary printed.
void DailyWeek::recordAndPost()
{
    // Friday, 2026-03-13, the date later stored as each order's completed date.
    dayOfWeek(4);
    frmWorkorder screen;
    screen.show();
    screen.ShowCompleteWorkorder(true, 0);
    QApplication::setActiveWindow(&screen);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&screen));
    auto *orders = child<DataGrid>(&screen, "grdRecordWo");
    auto *lines = child<DataGrid>(&screen, "grdRecordService");
    ASSERT_EQ(orders->rowCount(), 2);

    // Clicking T101's order row fills the lines grid with that order's lines; the lines are then
    // found by service name, not by position.
    clickCellOf(orders, "Unit No", "T101", "Unit No");
    clickCellOf(lines, "Service Name", "Oil change", "Service Name");
    tickOf(lines, "Service Name", "Oil change", "Completed");
    // The hours the oil change was done at, typed into its Count cell.
    const int oil = rowOf(lines, "Service Name", "Oil change");
    const QRect count =
        lines->visualRect(lines->model()->index(oil, lines->columnIndex(QStringLiteral("Count"))));
    // The click on the oil change's Count cell, then 1462 typed key by key, which is at or above
    // Wednesday's reading of 1460.
    QTest::mouseClick(lines->viewport(), Qt::LeftButton, {}, count.center());
    typeIntoFocus("1462");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // Registered before cmdRecordAddPart opens the part picker; F-10 is ticked and selected,
    // stored below as one used at 7.5.
    whenShown<frmPartManager>([](frmPartManager *picker) {
        auto *grid = child<DataGrid>(picker, "grdPart");
        tickOf(grid, "Part Number", "F-10", "Select");
        press(picker, "cmdSelect");
    });
    press(&screen, "cmdRecordAddPart");
    // The reason text is queued before the Skip tick that asks for it; the texts check below shows
    // that request was the only prompt raised.
    prompts().queueText(QStringLiteral("Done by the driver on Monday"));
    tickOf(lines, "Service Name", "Weekly check", "Skip");
    clickCellOf(orders, "Unit No", "L7", "Unit No");
    tickOf(lines, "Service Name", "Weekly check", "Completed");
    EXPECT_EQ(prompts().texts(), QStringList{"Please mention the reason for Skipping the Service"});
    prompts().clear();
    EXPECT_EQ(
        rows(gcnMain,
             "SELECT e.UnitNo, l.Name, l.Completed, l.Skip, l.CountValue, l.Note FROM "
             "tblWoServiceUsed l "
             "JOIN tblEquipment e ON e.EquipmentID = l.EquipmentID ORDER BY e.UnitNo, l.Name"),
        QStringList({"L7|Weekly check|1|0||",
                     "T101|Oil change|1|0|1462|",
                     "T101|Weekly check|0|1||Done by the driver on Monday"}));
    EXPECT_EQ(rows(gcnMain, "SELECT PartID, QuantityUsed, Price, Used FROM tblWoPartUsed"),
              QStringList{"F-10|1|7.5|1"});
    // Both orders read complete with Friday's date before anything is posted.
    EXPECT_EQ(rows(gcnMain, "SELECT Complete, CompletedDate FROM tblWorkorder"),
              QStringList({"1|2026-03-13", "1|2026-03-13"}));

    // The completion-date dialog is accepted as it opens. Yes then prints the posted list and No
    // declines each order's print, so exactly one report reaches m_reports.
    whenShown<frmWOCompletedDate>([](frmWOCompletedDate *date) { press(date, "cmdOk"); });
    prompts().queueAnswer(Prompter::Answer::Yes);
    prompts().queueAnswer(Prompter::Answer::No);
    press(&screen, "cmdPost");
    EXPECT_EQ(prompts().texts(),
              QStringList({"Do you want to print a list of Work Orders posted?",
                           "Do you want to print out each individual Work Order"}));
    prompts().clear();
    // Posting empties tblWorkorder and moves all three lines into the history, the skipped one
    // with Skip 1.
    EXPECT_EQ(rows(gcnMain, "SELECT count(*) FROM tblWorkorder"), QStringList{"0"});
    EXPECT_EQ(
        rows(gcnMain,
             "SELECT ServiceName, CompleteDate, Skip, CostEstimate FROM tblWOServiceUsedHistory "
             "ORDER BY EquipmentID, ServiceName"),
        QStringList({"Oil change|2026-03-13|0|54",
                     "Weekly check|2026-03-13|1|36",
                     "Weekly check|2026-03-13|0|36"}));
    // F-10's stock falls from 12 to 11 for the one filter used; W-2 keeps its 4.
    EXPECT_EQ(rows(gcnMain, "SELECT PartID, Quantity FROM tblPart ORDER BY PartID"),
              QStringList({"F-10|11", "W-2|4"}));
    // The summary and the service history: labour and parts of the performed lines only, the
    // skipped line kept in the history.
    ASSERT_EQ(m_reports.size(), 1);
    // 54 for the oil change plus 36 for L7's weekly check makes 90; the skipped T101 check's 36 is
    // left out.
    EXPECT_DOUBLE_EQ(columnSum(m_reports[0], "SumOfCostEstimate"), 54 + 36);
    EXPECT_DOUBLE_EQ(columnSum(m_reports[0], "SumOfPrice"), 7.5);
    m_reports.clear();
    // The service history goes through the same report window once the list report has been
    // cleared.
    ASSERT_TRUE(ReportPreview::ShowServiceHistory(ReportFilter()));
    ASSERT_EQ(m_reports.size(), 1);
    // Three rows: the two performed lines and the skipped one.
    EXPECT_EQ(m_reports[0].data().rows().size(), 3);
    EXPECT_DOUBLE_EQ(columnSum(m_reports[0], "CostEstimate"), 54 + 36);
    EXPECT_DOUBLE_EQ(columnSum(m_reports[0], "PartCost"), 7.5);
}

} // namespace

TEST_F(DailyWeek, TheWeekStoresExactlyWhatWasTyped)
{
    // Each step builds on the rows the ones before left behind, for example attachServices needs
    // the two units and readings needs their first counts, so they run in this order within a
    // single test.
    const std::function<void()> steps[] = {
        [this] { masterData(); },
        [this] { parts(); },
        [this] { services(); },
        [this] { units(); },
        [this] { attachServices(); },
        [this] { readings(); },
        [this] { generateWorkOrders(); },
        [this] { recordAndPost(); },
    };
    for (const auto &step : steps) {
        step();
        ASSERT_FALSE(HasFailure())
            << "the walk stops at the first step that stored what was not typed";
    }
}
