/*
 * Drives the equipment screen's list pages for services, meter readings and parts against a test
 * database. Scripted lambdas replace the dialogs those pages open; they record what the form
 * offered them and answer with values the test sets beforehand. Each test opens unit 1 through the
 * fixture, shows a page by its list kind, presses buttons or writes grid cells, then checks the
 * stored rows, the grid, the prompts and the form's mode letter. SetUp pins the clock and installs
 * the pages and dialogs, and TearDown clears them, so no hook or clock setting carries over into
 * the next test.
 */
#include "admin/userrights.h"
#include "core/clock.h"
#include "core/transaction.h"
#include "equipment/equipmentlistpages.h"
#include "equipment/equipmentscreendata.h"
#include "equipment/equipmentservices.h"
#include "equipment/frmequipment.h"
#include "kit/datagrid.h"
#include "kit/optionaldateedit.h"
#include "masterdata/screentestsupport.h"
#include "parts/partselection.h"
#include "records/clsservicesmanager.h"
#include "records/managersupport.h"
#include "support/queryplans.h"
#include "support/testdataroot.h"
#include "support/typing.h"
#include "support/workstations.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>

using namespace ScreenTest;
using RecordTest::count;
using RecordTest::exec;
using RecordTest::value;

namespace {

// The clock's fixed now: services seeded as due today get this date, as the expected rows show.
const QDateTime kNow(QDate(2026, 3, 10), QTime(14, 5, 6));

// The date column may arrive as a QDate or as ISO text. Both are turned into a QDate so a test can
// check only its validity.
QDate dateOf(const QVariant &v)
{
    return v.typeId() == QMetaType::QDate ? v.toDate()
                                          : QDate::fromString(v.toString(), Qt::ISODate);
}

// The unit 1 ("A1") with the pages of its services, readings and parts; the dialogs they open
// are scripted.
class EquipmentLists : public DatabaseTest
{
protected:
    // The database fixture comes first, then the clock, the rights and the hooks the form reads
    // when it opens, then two units. Unit 2 holds rows that must survive unit 1's edits.
    void SetUp() override
    {
        DatabaseTest::SetUp();
        Clock::set([] { return kNow; });
        gUserRights.setAll(true);
        installEquipmentListPages(&createEquipmentListPage);
        EquipmentListDialogs dialogs;
        // The pick dialog records the ids it was handed (the attaching test expects the unit's
        // already attached service there). It returns whatever the test put in servicesPicked and
        // servicesOrigin, and always confirms.
        dialogs.pickServices = [this](QString &ids, QString &origin) {
            offeredServices = ids;
            ids = servicesPicked;
            origin = servicesOrigin;
            return true;
        };
        dialogs.openService = [this](qint32 id) {
            opened << id;
        };
        // Stands in for the readings dialog: it records the meter type proposed and inserts one
        // Hours reading of 500 for the unit, as if the user had saved it.
        dialogs.addReadings = [this](qint32 unit, const QString &type) {
            proposedType = type;
            exec(gcnMain,
                 "INSERT INTO tblEquipmentCount (EquipmentID, ChangeDate, CountType, CountValue) "
                 "VALUES (?, '2026-03-10', 'Hours', 500)",
                 {unit});
        };
        // Stands in for the parts dialog: it records the parts already on the unit and returns
        // partsPicked, written in PartSelection's encoding.
        dialogs.pickParts = [this](QString &parts) {
            offeredParts = parts;
            parts = partsPicked;
            return true;
        };
        installEquipmentListDialogs(dialogs);
        exec(gcnMain,
             "INSERT INTO tblEquipment (EquipmentID, UnitNo, EquipmentName) VALUES (1, 'A1', 'Unit "
             "A1')");
        exec(gcnMain,
             "INSERT INTO tblEquipment (EquipmentID, UnitNo, EquipmentName) VALUES (2, 'B2', 'Unit "
             "B2')");
    }
    void TearDown() override
    {
        // Every hook SetUp installed, plus the first-reading prompt a test may have set, is
        // removed before the database fixture is torn down.
        installEquipmentListPages({});
        installEquipmentListDialogs({});
        setFirstReadingPrompt({});
        gUserRights.setAll(true);
        Clock::set({});
        DatabaseTest::TearDown();
    }
    // Loads unit 1 with the mode letter "B" and shows it. Key and mouse events in the tests need
    // the form to be visible.
    std::unique_ptr<frmEquipment> open()
    {
        auto form = std::make_unique<frmEquipment>();
        form->Load("B", 1);
        form->show();
        return form;
    }
    static DataGrid *grid(QWidget *form, const char *name) { return child<DataGrid>(form, name); }
    // Makes visible every tab whose list is of the given kind. Looking the tabs up in
    // Equipment::tabs() keeps tab positions out of the tests.
    static void showList(frmEquipment *form, ::EquipmentLists::Kind kind)
    {
        for (int i = 0; i < Equipment::tabs().size(); ++i) {
            if (Equipment::tabs()[i].list == kind)
                form->FrameVisible(i);
        }
    }
    static void reading(qint32 unit, const QString &date, const QString &type, int value)
    {
        exec(gcnMain,
             "INSERT INTO tblEquipmentCount (EquipmentID, ChangeDate, CountType, CountValue) "
             "VALUES (?, ?, ?, ?)",
             {unit, date, type, value});
    }
    // A library service; NULL columns stay NULL.
    static void libraryService(qint64 id,
                               const QVariant &name,
                               const QString &period,
                               const QVariant &interval,
                               const QVariant &note = QStringLiteral("n"))
    {
        // Crew 3, cost centre 4 and job number id + 100 are fixed, so service 10 is stored with
        // JobNo 110, as the attached rows show.
        exec(gcnMain,
             "INSERT INTO tblServices (ServiceID, Name, CrewID, CostCenterID, Period, EInterval, "
             "RenewalOn, "
             "Mon, Jan, DOM, DOM1, SeparateWo, LaborEstimate, CostEstimate, Note, JobNo) "
             "VALUES (?, ?, 3, 4, ?, ?, 'W', '1', '1', '0', 0, '1', 2.5, 40, ?, ?)",
             {id, name, period, interval, note, id + 100});
    }
    // Unit 1's attached services, one pipe-joined row each in the order they were inserted; a NULL
    // column shows as an empty field.
    static QStringList attached()
    {
        return rows(
            gcnMain,
            "SELECT ServiceID, Name, Period, EInterval, NextScheduledDate, NextScheduledCount, "
            "CrewID, Note, JobNo FROM tblServiceUsed WHERE EquipmentID = 1 ORDER BY ServiceUsedID");
    }

    // The test sets these before pressing Add, and the scripted dialogs hand them back to the
    // form.
    QString servicesPicked;
    QString servicesOrigin = QStringLiteral("SL");
    // Filled in by the scripted dialogs with what the form offered them.
    QString offeredServices;
    QList<qint32> opened;
    QString proposedType;
    QString partsPicked;
    QString offeredParts;
};

TEST_F(EquipmentLists, ReadingsAreAddedAndDeletedInsideTheUnitsEdit)
{
    // Two identical readings on unit 1 and one on unit 2 show that deleting by selected rows
    // removes both duplicates without reaching into the other unit.
    reading(1, "2026-03-01", "Counts", 10);
    reading(1, "2026-03-01", "Counts", 10);
    reading(1, "2026-03-02", "Counts", 20);
    reading(2, "2026-03-01", "Counts", 10);
    auto form = open();
    showList(form.get(), ::EquipmentLists::Kind::Counts);
    DataGrid *counts = grid(form.get(), "grdCounts");
    ASSERT_EQ(counts->rowCount(), 3);
    EXPECT_TRUE(enabled(form.get(), "cmdDeleteCount"));
    screenshot(form.get(), "equipment-counts");

    // Add proposes the meter of the focused row and puts the form in mode "M"; the reading the
    // dialog inserted appears as a fourth row.
    press(form.get(), "cmdAddCount");
    EXPECT_EQ(proposedType, "Counts") << "the focused row's meter";
    EXPECT_EQ(form->mode(), "M");
    EXPECT_EQ(counts->rowCount(), 4);

    // Identical readings go together; the other unit's stays.
    for (int r = 0; r < counts->rowCount(); ++r) {
        if (counts->cellValue(r, counts->columnIndex("Count Value")).toInt() == 10)
            counts->selectRow(r);
    }
    // The delete confirmation is modal, so its answer is queued before the press.
    prompts().queueAnswer(Prompter::Answer::Yes);
    press(form.get(), "cmdDeleteCount");
    EXPECT_EQ(prompts().texts().last(), "Are you sure you want to Delete this record? Count");
    // Both selected rows with value 10 are gone, leaving the reading of 20 and the one just added.
    EXPECT_EQ(counts->rowCount(), 2);
    EXPECT_EQ(count(gcnMain, "tblEquipmentCount", "EquipmentID = 2"), 1);

    // revert undoes the whole edit, including the reading the dialog inserted, so only the three
    // readings set up earlier remain.
    form->revert();
    EXPECT_EQ(rows(gcnMain,
                   "SELECT ChangeDate, CountValue FROM tblEquipmentCount WHERE EquipmentID = 1 "
                   "ORDER BY ChangeDate, CountValue"),
              (QStringList{"2026-03-01|10", "2026-03-01|10", "2026-03-02|20"}));
    EXPECT_EQ(counts->rowCount(), 3);
}

TEST_F(EquipmentLists, PartsArePickedAndRemovedInsideTheUnitsEdit)
{
    // The part id with an embedded quote shows that ids are quoted by doubling the quote, both
    // when offered to the dialog and when deleted.
    exec(gcnMain,
         "INSERT INTO tblPart (PartID, Description) VALUES ('P''1', 'quoted'), ('P2', 'two'), "
         "('P3', 'three'), ('P4', 'four')");
    exec(gcnMain,
         "INSERT INTO tblEquipmentPart (EquipmentID, PartID, QuantityRequired, Price, SupplierID) "
         "VALUES (1, 'P''1', 1, 2, 0)");
    auto form = open();
    showList(form.get(), ::EquipmentLists::Kind::Parts);
    DataGrid *parts = grid(form.get(), "grdPart");
    // Each entry holds a part id, quantity, price and supplier, in the order of the stored row
    // checked below for P2.
    partsPicked = PartSelection::encode({{"P2", 2, 7.5, 9}, {"P3", 1.25, 0, 0}, {"P4", 3, 1, 0}});
    press(form.get(), "cmdAddNewPart");
    // The dialog receives the unit's current parts as a quoted list, with the embedded quote
    // doubled.
    EXPECT_EQ(offeredParts, "'P''1'");
    ASSERT_EQ(parts->rowCount(), 4);
    screenshot(form.get(), "equipment-parts");
    EXPECT_EQ(rows(gcnMain,
                   "SELECT PartID, QuantityRequired, Price, SupplierID FROM tblEquipmentPart "
                   "WHERE PartID = 'P2'"),
              QStringList{"P2|2|7.5|9"});
    for (int r = 0; r < parts->rowCount(); ++r) {
        if (parts->cellValue(r, 0).toString() == "P2") {
            EXPECT_EQ(parts->cellText(r, parts->columnIndex("Qty Req")), "2.00");
            EXPECT_EQ(parts->cellText(r, parts->columnIndex("Extended Cost")), "$7.50");
        }
        if (parts->cellValue(r, 0).toString() == "P'1")
            parts->selectRow(r);
    }
    prompts().queueAnswer(Prompter::Answer::Yes);
    press(form.get(), "cmdRemovePart");
    EXPECT_EQ(parts->rowCount(), 3);
    EXPECT_EQ(count(gcnMain, "tblEquipmentPart", "PartID = 'P''1'"), 0);

    // revert brings back the removed part and drops the three added ones, leaving the single part
    // set up first.
    form->revert();
    EXPECT_EQ(rows(gcnMain, "SELECT PartID FROM tblEquipmentPart ORDER BY PartID"),
              QStringList{"P'1"});

    // A selection that cannot be read adds nothing and says why.
    showList(form.get(), ::EquipmentLists::Kind::Parts);
    // A selection whose second field is text where a number belongs cannot be decoded. Nothing is
    // added, and a prompt explains why.
    partsPicked = "P2" + QString(PartSelection::kFieldSeparator) + "two" +
                  QString(PartSelection::kFieldSeparator) + "1" +
                  QString(PartSelection::kFieldSeparator) + "0";
    press(form.get(), "cmdAddNewPart");
    EXPECT_TRUE(prompts().texts().last().startsWith("The parts picked could not be read"));
    EXPECT_EQ(count(gcnMain, "tblEquipmentPart"), 1);
}

// Library services are copied as stored (a NULL stays NULL) with their parts; a calendar service
// is due today, a meter service counts on from the unit's latest reading of its meter, first
// asked for when there is none. The add ends with the unit saved.
TEST_F(EquipmentLists, AttachingCopiesLibraryServicesAndSeedsTheirMeters)
{
    // Period M is shown as Months and H as Hours in the interval column below. Service 12 has no
    // name, interval or note.
    libraryService(10, "Oil", "M", 3);
    libraryService(11, "Hours check", "H", 250);
    libraryService(12, QVariant(), "K", QVariant(), QVariant()); // no name, interval or note
    libraryService(13, "Miles check", "I", 1000);
    // Only service 10 has parts. The row with a NULL part id is not copied, and NULL quantity,
    // price and supplier are stored as 0, as the expected part rows show.
    exec(gcnMain,
         "INSERT INTO tblServicesPart (ServiceID, PartID, QuantityRequired, Price, SupplierID) "
         "VALUES (10, 'F1', 2, 3.5, 7), (10, NULL, 1, 1, 1), (10, 'F2', NULL, NULL, NULL)");
    // The later of the two Hours readings is the lower one. The seed 340 = 90 + 250 shows that the
    // latest reading by date is used, not the largest.
    reading(1, "2026-03-01", "Hours", 100);
    reading(1, "2026-03-05", "Hours", 90);
    // Kilometers: the dialog is closed without a reading. Miles: the user saves 40 under Counts.
    QStringList asked;
    // Called for a meter service whose meter has no reading on the unit. When it returns false, a
    // Kilometers reading of 0 dated today is still stored, as the counts rows show.
    setFirstReadingPrompt([&](qint32 unit, qint32, const QString &name, QString &word) {
        asked << name + "/" + word;
        EXPECT_FALSE(writeUnderWay())
            << "the dialog waits for the user while a write holds the lock";
        if (word != "Miles")
            return false;
        // Acts as a user who saves 40 under Counts and switches the service to period C. The
        // out-parameter word tells the caller which meter was chosen, so the seed becomes 40 +
        // 1000 = 1040.
        exec(gcnMain,
             "INSERT INTO tblEquipmentCount (EquipmentID, ChangeDate, CountType, CountValue) "
             "VALUES (?, '2026-03-10', 'Counts', 40)",
             {unit});
        exec(gcnMain, "UPDATE tblServiceUsed SET Period = 'C' WHERE Name = ?", {name});
        word = "Counts";
        return true;
    });
    // An already attached service: it is what the dialog receives, and it keeps its place first in
    // the list.
    exec(gcnMain,
         "INSERT INTO tblServiceUsed (EquipmentID, ServiceID, Name, Period) VALUES (1, 99, 'Held', "
         "'D')");
    auto form = open();
    showList(form.get(), ::EquipmentLists::Kind::Services);
    servicesPicked = "10, 11, 12, 13";
    press(form.get(), "cmdAddNewService");
    EXPECT_EQ(offeredServices, "99");
    // Service 12 has no name, so its prompt entry starts with the slash.
    EXPECT_EQ(asked, (QStringList{"/Kilometers", "Miles check/Miles"}));
    // Only calendar service 10 gets today's date; services 11, 12 and 13 get a next count and no
    // date.
    EXPECT_EQ(attached(),
              (QStringList{"99|Held|D||||||",
                           "10|Oil|M|3|2026-03-10||3|n|110",
                           "11|Hours check|H|250||340|3|n|111",
                           "12||K|||1|3||112",
                           "13|Miles check|C|1000||1040|3|n|113"}));
    EXPECT_EQ(value(gcnMain, "SELECT Note FROM tblServiceUsed WHERE ServiceID = 12"), QVariant());
    EXPECT_EQ(rows(gcnMain,
                   "SELECT PartID, QuantityRequired, Price, SupplierID FROM tblServiceUsedPart "
                   "ORDER BY PartID"),
              (QStringList{"F1|2|3.5|7", "F2|0|0|0"}));
    EXPECT_EQ(rows(gcnMain,
                   "SELECT ChangeDate, CountType, CountValue FROM tblEquipmentCount "
                   "WHERE CountType <> 'Hours' ORDER BY CountType"),
              (QStringList{"2026-03-10|Counts|40", "2026-03-10|Kilometers|0"}));
    EXPECT_EQ(form->mode(), "B") << "the add ends with Save";
    // Once the add has saved, no transaction is left open.
    EXPECT_FALSE(gblnTransaction);
    DataGrid *services = grid(form.get(), "grdService");
    ASSERT_EQ(services->rowCount(), 5);
    QStringList intervals; // with the words of their periods
    for (int r = 0; r < services->rowCount(); ++r)
        intervals << services->cellText(r, services->columnIndex("Interval"));
    // An interval is shown with its period's word; the held service and service 12 have none and
    // show empty.
    EXPECT_EQ(intervals, (QStringList{"", "3 Months", "250 Hours", "", "1000 Counts"}));
    showList(form.get(), ::EquipmentLists::Kind::Services);
    screenshot(form.get(), "equipment-services");
    // The readings page now holds the two Hours readings plus the Kilometers and Counts readings
    // seeded during the add.
    EXPECT_EQ(grid(form.get(), "grdCounts")->rowCount(), 4);
}

TEST_F(EquipmentLists, AttachingFromAnotherUnitKeepsTheLibraryKeyAndSeedsAnew)
{
    // Unit 2's attached services, picked with origin "EL". The copy keeps ServiceID, name, note
    // and job number, while the next date and count are seeded again for unit 1.
    exec(gcnMain,
         "INSERT INTO tblServiceUsed (ServiceUsedID, EquipmentID, ServiceID, Name, Period, "
         "EInterval, "
         "NextScheduledDate, NextScheduledCount, Note, JobNo) VALUES "
         "(50, 2, 10, 'Oil', 'D', 30, '2027-01-01', NULL, 'o''k', 7), "
         "(51, 2, 11, 'Hours', 'H', 100, NULL, 9000, NULL, 8)");
    exec(gcnMain,
         "INSERT INTO tblServiceUsedPart (ServiceUsedID, PartID, QuantityRequired, Price, "
         "SupplierID) "
         "VALUES (50, 'F1', 1, 2, 3)");
    reading(1, "2026-03-01", "Hours", 70);
    auto form = open();
    showList(form.get(), ::EquipmentLists::Kind::Services);
    // Picked in reverse order; the copies are inserted in pick order, 51 before 50, as the
    // ServiceUsedID ordering shows.
    servicesPicked = "51, 50";
    servicesOrigin = "EL";
    press(form.get(), "cmdAddNewService");
    // The Hours seed is 70 + 100 = 170, from unit 1's reading rather than unit 2's stored 9000.
    // Oil's stored date is replaced by today's.
    EXPECT_EQ(rows(gcnMain,
                   "SELECT ServiceID, Name, NextScheduledDate, NextScheduledCount, Note, JobNo "
                   "FROM tblServiceUsed WHERE EquipmentID = 1 ORDER BY ServiceUsedID"),
              (QStringList{"11|Hours||170||8", "10|Oil|2026-03-10||o'k|7"}));
    // Unit 2's one part row is copied, so there are two.
    EXPECT_EQ(rows(gcnMain, "SELECT count(*) FROM tblServiceUsedPart"), QStringList{"2"});
    // The source unit keeps both its services.
    EXPECT_EQ(count(gcnMain, "tblServiceUsed", "EquipmentID = 2"), 2);
}

// A service picked that another workstation deleted from the library, or detached from its unit,
// while the list was open is told and attached nothing of; the others picked with it are attached.
TEST_F(EquipmentLists, AServiceGoneSinceItWasPickedIsTold)
{
    libraryService(10, "Oil", "M", 3);
    exec(gcnMain,
         "INSERT INTO tblServiceUsed (ServiceUsedID, EquipmentID, ServiceID, Name, Period) VALUES "
         "(50, 2, 10, 'Oil', 'D')");
    // Origin "SL" picks library ServiceIDs and "EL" picks unit-2 ServiceUsedIDs. In each case no
    // row exists for the second id.
    const struct
    {
        const char *origin;
        const char *picked; // the second is gone
    } cases[] = {{"SL", "10, 14"}, {"EL", "50, 51"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.origin);
        // Clears unit 1's services so each pass starts empty.
        exec(gcnMain, "DELETE FROM tblServiceUsed WHERE EquipmentID = 1");
        auto form = open();
        showList(form.get(), ::EquipmentLists::Kind::Services);
        servicesPicked = QLatin1String(c.picked);
        servicesOrigin = QLatin1String(c.origin);
        // Prompt history is cleared so the join below sees only the messages of this pass.
        prompts().clear();
        press(form.get(), "cmdAddNewService");
        EXPECT_EQ(prompts().texts().join('\n').toStdString(),
                  "A service picked no longer exists: it was deleted or detached on another "
                  "workstation since the list was shown. It was not attached.");
        // The missing service must only be told; no error may be recorded.
        EXPECT_TRUE(errors().isEmpty()) << errorDescriptions().join('\n').toStdString();
        EXPECT_EQ(rows(gcnMain, "SELECT Name FROM tblServiceUsed WHERE EquipmentID = 1"),
                  QStringList{"Oil"});
    }
}

// A pick longer than one statement binds on either engine attaches the services it names.
TEST_F(EquipmentLists, APickOfAnyLengthAttachesTheServicesItNames)
{
    libraryService(10, "Oil", "M", 3);
    QStringList picked{QStringLiteral("10")};
    // 260,001 ids in all. Only 10 exists in the library, so exactly one service is attached and
    // the rest match nothing.
    for (int n = 0; n < 260000; ++n)
        picked << QString::number(100000 + n);
    auto form = open();
    showList(form.get(), ::EquipmentLists::Kind::Services);
    servicesPicked = picked.join(QStringLiteral(", "));
    press(form.get(), "cmdAddNewService");
    EXPECT_EQ(attached(), QStringList{"10|Oil|M|3|2026-03-10||3|n|110"});
}

// One service picked is read by its key, as the value written out is. (SQLite's plan; the
// server's over the tests' few rows is not the fleet's.)
TEST_F(EquipmentLists, OnePickedServiceIsReadByItsKey)
{
    if (testsOnServer())
        GTEST_SKIP() << "the server plans a table of a few rows by scanning it";
    libraryService(10, "Oil", "M", 3);
    auto form = open();
    showList(form.get(), ::EquipmentLists::Kind::Services);
    servicesPicked = QStringLiteral("10");
    // Records every statement the press runs, picks the one whose text holds "AS SourceKey", then
    // asks the database for that statement's plan.
    const QueryPlans::Ran read = QueryPlans::statementHolding(
        QueryPlans::statementsOf([&] { press(form.get(), "cmdAddNewService"); }),
        QStringLiteral("AS SourceKey"));
    const QString plan = QueryPlans::planOf(gcnMain, read);
    // In SQLite's plan output, SEARCH means tblServices is read through an index rather than
    // scanned in full.
    EXPECT_TRUE(plan.contains(QLatin1String("SEARCH tblServices"))) << plan.toStdString();
    // The plan with the value bound as a parameter must equal the plan with the value written into
    // the statement text.
    EXPECT_EQ(plan, QueryPlans::planOf(gcnMain, QueryPlans::writtenOut(read)));
    EXPECT_EQ(attached(), QStringList{"10|Oil|M|3|2026-03-10||3|n|110"});
}

// Closing the list without a pick attaches nothing, and the unit's other changes are saved all
// the same; a failed copy undoes the whole edit.
TEST_F(EquipmentLists, AnAddWithoutAPickStillSavesAndAFailedOneReverts)
{
    auto form = open();
    retype(form.get(), "txtName", "Renamed");
    showList(form.get(), ::EquipmentLists::Kind::Services);
    // The dialog still confirms, but with an empty pick, so only the unit's save happens.
    servicesPicked = "";
    press(form.get(), "cmdAddNewService");
    EXPECT_EQ(value(gcnMain, "SELECT EquipmentName FROM tblEquipment WHERE EquipmentID = 1"),
              "Renamed");
    EXPECT_EQ(form->mode(), "B");

    // Back to the first tab to edit the name again.
    form->FrameVisible(0);
    retype(form.get(), "txtName", "Again");
    showList(form.get(), ::EquipmentLists::Kind::Services);
    // "x" is not a number, so the copy fails and the whole edit is reverted: both the table and
    // the text box go back to "Renamed", and service 1 is not attached either.
    servicesPicked = "1, x";
    press(form.get(), "cmdAddNewService");
    EXPECT_EQ(value(gcnMain, "SELECT EquipmentName FROM tblEquipment WHERE EquipmentID = 1"),
              "Renamed");
    EXPECT_EQ(field(form.get(), "txtName")->text(), "Renamed");
    EXPECT_EQ(count(gcnMain, "tblServiceUsed"), 0);
}

TEST_F(EquipmentLists, RemovingAServiceTakesItsPartsAndRevertBringsThemBack)
{
    exec(gcnMain,
         "INSERT INTO tblServiceUsed (ServiceUsedID, EquipmentID, ServiceID, Name, Period) "
         "VALUES (5, 1, 10, 'Oil', 'D')");
    exec(gcnMain,
         "INSERT INTO tblServiceUsedPart (ServiceUsedID, PartID, QuantityRequired) VALUES (5, "
         "'F1', 1)");
    // A work-order history row that refers to the service must survive its removal.
    exec(gcnMain,
         "INSERT INTO tblWOServiceUsedHistory (WorkorderNo, ServiceUsedID, EquipmentID) VALUES (1, "
         "5, 1)");
    auto form = open();
    showList(form.get(), ::EquipmentLists::Kind::Services);
    // Answering No keeps the service, yet the form is left in mode "M".
    prompts().queueAnswer(Prompter::Answer::No);
    press(form.get(), "cmdRemoveService");
    EXPECT_EQ(form->mode(), "M");
    EXPECT_EQ(count(gcnMain, "tblServiceUsed"), 1);
    prompts().queueAnswer(Prompter::Answer::Yes);
    press(form.get(), "cmdRemoveService");
    EXPECT_EQ(prompts().texts().last(), "Are you sure you want to delete this service?");
    EXPECT_EQ(grid(form.get(), "grdService")->rowCount(), 0);
    EXPECT_EQ(count(gcnMain, "tblServiceUsedPart"), 0);
    EXPECT_EQ(count(gcnMain, "tblWOServiceUsedHistory"), 1);
    // With no rows left, Remove and Select are both disabled.
    EXPECT_FALSE(enabled(form.get(), "cmdRemoveService"));
    EXPECT_FALSE(enabled(form.get(), "cmdSelectService"));
    // revert brings back both the service and its part.
    form->revert();
    EXPECT_EQ(count(gcnMain, "tblServiceUsed"), 1);
    EXPECT_EQ(count(gcnMain, "tblServiceUsedPart"), 1);
    EXPECT_EQ(grid(form.get(), "grdService")->rowCount(), 1);
}

// A service detached on another workstation (or its unit deleted there) since the list showed it:
// Delete here tells so in plain words, not as an error report, and the list is read again.
TEST_F(EquipmentLists, RemovingAServiceRemovedElsewhereIsToldAndTheListReadAgain)
{
    exec(gcnMain,
         "INSERT INTO tblServiceUsed (ServiceUsedID, EquipmentID, ServiceID, Name, Period) "
         "VALUES (5, 1, 10, 'Oil', 'D')");
    auto form = open();
    showList(form.get(), ::EquipmentLists::Kind::Services);
    ASSERT_EQ(grid(form.get(), "grdService")->rowCount(), 1);
    // Removed from the table after the list was read, as another workstation would.
    exec(gcnMain, "DELETE FROM tblServiceUsed WHERE ServiceUsedID = 5");
    prompts().queueAnswer(Prompter::Answer::Yes);
    press(form.get(), "cmdRemoveService");
    // The confirmation comes first, then the message that the record is gone.
    EXPECT_EQ(prompts().texts(),
              QStringList({"Are you sure you want to delete this service?",
                           "The record no longer exists; it may have been deleted."}));
    EXPECT_TRUE(errors().isEmpty());
    EXPECT_EQ(grid(form.get(), "grdService")->rowCount(), 0);
}

// Opening a service (Select, Enter, a double click) saves a unit being edited first, then reads
// its services and readings again.
TEST_F(EquipmentLists, SelectOpensTheServiceAfterSavingTheUnit)
{
    exec(gcnMain,
         "INSERT INTO tblServiceUsed (ServiceUsedID, EquipmentID, ServiceID, Name, Period) "
         "VALUES (5, 1, 10, 'Oil', 'D')");
    auto form = open();
    retype(form.get(), "txtName", "Renamed");
    showList(form.get(), ::EquipmentLists::Kind::Services);
    // Select first saves the renamed unit, then opens service 5.
    press(form.get(), "cmdSelectService");
    EXPECT_EQ(opened, QList<qint32>{5});
    EXPECT_EQ(value(gcnMain, "SELECT EquipmentName FROM tblEquipment WHERE EquipmentID = 1"),
              "Renamed");
    EXPECT_EQ(form->mode(), "B");
    // Enter on the grid opens the same service.
    QTest::keyClick(grid(form.get(), "grdService"), Qt::Key_Return);
    EXPECT_EQ(opened, (QList<qint32>{5, 5}));

    // A double click opens it too, and leaves no cell open to type into behind it.
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    DataGrid *services = grid(form.get(), "grdService");
    // Brings each stacked page between the grid and the form to the front, so the grid is on
    // screen for real mouse events.
    for (QWidget *w = services; w != form.get(); w = w->parentWidget()) {
        if (auto *stack = qobject_cast<QStackedWidget *>(w->parentWidget()))
            stack->setCurrentWidget(w);
    }
    const QModelIndex next = services->model()->index(0, services->columnIndex("Next Schedule"));
    services->scrollTo(next);
    // As the window system delivers it: a click, then the second press as a double click.
    const QPoint cell = services->visualRect(next).center();
    // The second press arrives as a double click, and the first click must not leave an editor
    // open.
    QTest::mouseClick(services->viewport(), Qt::LeftButton, {}, cell);
    QTest::mouseDClick(services->viewport(), Qt::LeftButton, {}, cell);
    EXPECT_EQ(opened, (QList<qint32>{5, 5, 5}));
    EXPECT_EQ(form->mode(), "B");
    EXPECT_FALSE(services->isEditing());
}

// A change in the services list, as a table: the row's start (next date, next count, crew, hours,
// on a work order or not), the cell changed, the new value and the answer to a work-order question
// -> what is stored, what the cell shows and what was said.
TEST_F(EquipmentLists, ServiceChangesAreCheckedStoredAndShown)
{
    // Crew 1 has two employees at 20 and 30, crew 2 has none. The expected costs price crew 1 at
    // 25 an hour, the mean of 20 and 30: 2 hours cost 50 and 3 hours cost 75.
    exec(gcnIndicator,
         "INSERT INTO tblCrew (CrewID, CrewNumber, Description) VALUES (1, 10, 'Day'), (2, 20, "
         "'Empty')");
    exec(
        gcnMain,
        "INSERT INTO tblEmployee (EmployeeID, FirstName, Crew, LaborCost, Inactive, IncludeWoList) "
        "VALUES ('E1', 'A', 1, 20, '0', '1'), ('E2', 'B', 1, 30, '0', '1')");
    exec(gcnMain,
         "INSERT INTO tblServiceUsed (ServiceUsedID, EquipmentID, ServiceID, Name, Period) "
         "VALUES (5, 1, 10, 'Check', 'C')");
    // A Counts reading of 200 dated before today. A next count at or below it gives the service
    // that reading's date, while one above it leaves the date empty.
    reading(1, "2026-03-08", "Counts", 200);
    const QString dateQuestion = "This service is already assigned to a work order. Changing this "
                                 "date will not remove it from the work "
                                 "order. If you are using the \"Reschedule Based on Service "
                                 "Original Scheduled\" changing the date will "
                                 "change when the service on the work order will be rescheduled. "
                                 "Are you sure you want to do this?";
    const QString countQuestion = "This service is already assigned to a work order. Changing this "
                                  "Count will not remove it from the work "
                                  "order. If you are using the \"Reschedule Based on Service "
                                  "Original Scheduled or Work Order Completion\" "
                                  "changing the count will change when the service on the work "
                                  "order will be rescheduled. Are you sure "
                                  "you want to do this?";
    // The past next date that most rows start with.
    const QString kOld = "2026-01-01";
    const struct
    {
        const char *name;
        QString date;  // the row's next date at the start ("" none)
        QVariant crew; // and its crew, hours
        QVariant hours;
        bool onWorkOrder;
        const char *column;
        QVariant typed;
        std::optional<Prompter::Answer> answer;
        QString
            stored; // NextScheduledDate|NextScheduledCount|CrewID|LaborEstimate|CostEstimate|EInterval
        QString message;
    } cases[] = {
        {"count 0",
         kOld,
         1,
         2,
         false,
         "Next Count",
         0,
         {},
         kOld + "|100|1|2|10|50",
         "Count value shouldn't be less than or equal to 0"},
        {"count emptied",
         kOld,
         1,
         2,
         false,
         "Next Count",
         "",
         {},
         kOld + "|100|1|2|10|50",
         "Count value shouldn't be less than or equal to 0"},
        {"count, date kept", kOld, 1, 2, false, "Next Count", 150, {}, kOld + "|150|1|2|10|50", ""},
        {"count reached, date of the reading",
         "",
         1,
         2,
         false,
         "Next Count",
         150,
         {},
         "2026-03-08|150|1|2|10|50",
         ""},
        {"count not reached, no date",
         "",
         1,
         2,
         false,
         "Next Count",
         500,
         {},
         "|500|1|2|10|50",
         ""},
        {"count on a work order, No",
         kOld,
         1,
         2,
         true,
         "Next Count",
         150,
         Prompter::Answer::No,
         kOld + "|100|1|2|10|50",
         countQuestion},
        {"count on a work order, Yes",
         kOld,
         1,
         2,
         true,
         "Next Count",
         150,
         Prompter::Answer::Yes,
         kOld + "|150|1|2|10|50",
         countQuestion},
        {"no date, before today",
         "",
         1,
         2,
         false,
         "Next Schedule",
         QDate(2026, 3, 9),
         {},
         "|100|1|2|10|50",
         "Next Schedule Date should be greater than or equal to current date"},
        {"no date, today",
         "",
         1,
         2,
         false,
         "Next Schedule",
         QDate(2026, 3, 10),
         {},
         "2026-03-10|100|1|2|10|50",
         ""},
        {"the old date again",
         kOld,
         1,
         2,
         false,
         "Next Schedule",
         QDate(2026, 1, 1),
         {},
         kOld + "|100|1|2|10|50",
         "Next Schedule Date should be greater than old date"},
        {"date emptied",
         kOld,
         1,
         2,
         false,
         "Next Schedule",
         QVariant(),
         {},
         kOld + "|100|1|2|10|50",
         "Next Schedule Date should be greater than old date"},
        {"later, still past",
         kOld,
         1,
         2,
         false,
         "Next Schedule",
         QDate(2026, 2, 1),
         {},
         "2026-02-01|100|1|2|10|50",
         ""},
        {"date on a work order, No",
         kOld,
         1,
         2,
         true,
         "Next Schedule",
         QDate(2026, 4, 1),
         Prompter::Answer::No,
         kOld + "|100|1|2|10|50",
         dateQuestion},
        {"crew prices the hours",
         kOld,
         2,
         2,
         false,
         "Service Crew",
         1,
         {},
         kOld + "|100|1|2|50|50",
         ""},
        {"crew without employees",
         kOld,
         1,
         2,
         false,
         "Service Crew",
         2,
         {},
         kOld + "|100|2|2|0|50",
         ""},
        {"hours priced at the crew's rate",
         kOld,
         1,
         2,
         false,
         "Budgeted Hrs",
         3,
         {},
         kOld + "|100|1|3|75|50",
         ""},
        {"hours without a crew keep the cost",
         kOld,
         QVariant(),
         2,
         false,
         "Budgeted Hrs",
         3,
         {},
         kOld + "|100||3|10|50",
         ""},
        {"crew without hours keeps the cost",
         kOld,
         2,
         QVariant(),
         false,
         "Service Crew",
         1,
         {},
         kOld + "|100|1||10|50",
         ""},
        {"interval", kOld, 1, 2, false, "Interval", 7, {}, kOld + "|100|1|2|10|7", ""},
        {"labour cost", kOld, 1, 2, false, "Labor Cost", 12.5, {}, kOld + "|100|1|2|12.5|50", ""},
    };
    auto form = open();
    DataGrid *services = grid(form.get(), "grdService");
    exec(gcnMain, "INSERT INTO tblWorkorder (WorkorderNo) VALUES (1)");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a reverted form and a freshly reset row, so no case carries over
        // into the next.
        form->revert();
        exec(gcnMain,
             "UPDATE tblServiceUsed SET NextScheduledDate = ?, NextScheduledCount = 100, CrewID = "
             "?, "
             "LaborEstimate = ?, CostEstimate = 10, EInterval = 50 WHERE ServiceUsedID = 5",
             {c.date.isEmpty() ? QVariant() : QVariant(c.date), c.crew, c.hours});
        // The work-order link is rebuilt for each case, and only where the case asks for it; with
        // the link in place, the work-order question is put.
        exec(gcnMain, "DELETE FROM tblWoServiceUsed");
        if (c.onWorkOrder)
            exec(gcnMain,
                 "INSERT INTO tblWoServiceUsed (WorkorderNo, ServiceUsedID) VALUES (1, 5)");
        // The list is read again so the grid shows the reset row.
        form->refreshList(::EquipmentLists::Kind::Services);
        if (c.answer)
            prompts().queueAnswer(*c.answer);
        // Prompts from earlier cases are skipped when the messages are compared.
        const int said = prompts().texts().size();
        const int col = services->columnIndex(c.column);
        // Writing a cell stores at once, or refuses with a prompt; either way the form ends in
        // mode "M".
        services->setCellValue(0, col, c.typed);
        EXPECT_EQ(form->mode(), "M");
        const QString stored =
            rows(gcnMain,
                 "SELECT NextScheduledDate, NextScheduledCount, CrewID, LaborEstimate, "
                 "CostEstimate, EInterval FROM tblServiceUsed WHERE ServiceUsedID = 5")
                .value(0);
        EXPECT_EQ(stored, c.stored);
        EXPECT_EQ(prompts().texts().mid(said).join("/"), c.message);
        // The cells show what is stored.
        const QStringList values = stored.split('|');
        const char *shown[] = {"Next Schedule",
                               "Next Count",
                               "Service Crew",
                               "Budgeted Hrs",
                               "Labor Cost",
                               "Interval"};
        for (int i = 0; i < 6; ++i) {
            const QVariant cell = services->cellValue(0, services->columnIndex(shown[i]));
            const QString text = cell.typeId() == QMetaType::QDate
                                     ? cell.toDate().toString(Qt::ISODate)
                                     : cell.toString();
            // Compared as numbers so that 2 and 2.0 match and empty counts as 0; the date column
            // is also compared as text below.
            EXPECT_EQ(text.isEmpty() ? 0.0 : text.toDouble(),
                      values[i].isEmpty() ? 0.0 : values[i].toDouble())
                << shown[i];
            if (i == 0) {
                EXPECT_EQ(text, values[0]);
            }
        }
    }
    showList(form.get(), ::EquipmentLists::Kind::Services);
    screenshot(form.get(), "equipment-services-edited");

    // Which cells change by schedule type: no count on a calendar row, no date on a meter row
    // but Counts.
    const struct
    {
        const char *period;
        bool count;
        bool date;
    } kinds[] = {{"D", false, true},
                 {"W", false, true},
                 {"M", false, true},
                 {"Y", false, true},
                 {"C", true, true},
                 {"H", true, false},
                 {"K", true, false},
                 {"I", true, false}};
    for (const auto &k : kinds) {
        SCOPED_TRACE(k.period);
        form->revert();
        // Sets the period and clears the date, so any stored date can only come from the edit.
        exec(gcnMain,
             "UPDATE tblServiceUsed SET Period = ?, NextScheduledDate = NULL, NextScheduledCount = "
             "100 "
             "WHERE ServiceUsedID = 5",
             {k.period});
        form->refreshList(::EquipmentLists::Kind::Services);
        // Both a count and a date are written; the period decides which of them is kept.
        services->setCellValue(0, services->columnIndex("Next Count"), 120);
        services->setCellValue(0, services->columnIndex("Next Schedule"), QDate(2026, 5, 1));
        EXPECT_EQ(rows(gcnMain, "SELECT NextScheduledCount FROM tblServiceUsed").value(0),
                  k.count ? "120" : "100");
        EXPECT_EQ(dateOf(value(gcnMain, "SELECT NextScheduledDate FROM tblServiceUsed")).isValid(),
                  k.date);
        // The editors open only where the value may change.
        const auto opens = [&](const char *caption, auto *editorType) {
            using Editor = std::remove_pointer_t<decltype(editorType)>;
            const QModelIndex cell = services->model()->index(0, services->columnIndex(caption));
            services->setCurrentIndex(cell);
            services->edit(cell);
            // An editor child exists only if edit opened one. It is escaped and deleted at once so
            // the next probe cannot find a leftover.
            Editor *editor = services->findChild<Editor *>();
            if (editor) {
                QTest::keyClick(editor, Qt::Key_Escape);
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
            return editor != nullptr;
        };
        // The null pointer only carries the editor type into the generic lambda.
        EXPECT_EQ(opens("Next Count", static_cast<QLineEdit *>(nullptr)), k.count);
        EXPECT_EQ(opens("Next Schedule", static_cast<OptionalDateEdit *>(nullptr)), k.date);
    }
}

// The services list's number cells store what is typed as it was meant, or refuse it on leaving
// with what the cell takes, the editor open with the text as typed and the row as stored; Enter
// and Tab leave the cell.
TEST_F(EquipmentLists, ServiceNumbersAreStoredAsMeantOrRefusedWithAWord)
{
    exec(gcnMain,
         "INSERT INTO tblServiceUsed (ServiceUsedID, EquipmentID, ServiceID, Name, Period, "
         "NextScheduledCount, EInterval, LaborEstimate, CostEstimate) "
         "VALUES (5, 1, 10, 'Check', 'C', 100, 50, 2, 10)");
    reading(1, "2026-03-08", "Counts", 20);
    // Thousands separators and a dollar sign are read as meant. A decimal count, a negative, six
    // digits, zero, or a comma used as the decimal point is refused, and the row stays as stored.
    const struct
    {
        const char *column;
        QString typed;
        QString stored; // NextScheduledCount|EInterval|LaborEstimate|CostEstimate
        QString says = {};
    } cases[] = {
        {"Next Count", "3,600", "3600|50|2|10"},
        {"Next Count", "1234.5", "100|50|2|10", "This field takes a whole number."},
        {"Interval", "-5", "100|50|2|10", "This field takes no negative numbers."},
        {"Interval", "123456", "100|50|2|10", "This field takes up to 5 digits."},
        // An interval of 0 was left as it stood without a word.
        {"Interval", "0", "100|50|2|10", "This field takes a whole number from 1 to 99999."},
        {"Labor Cost", "$1,450.5", "100|50|2|1450.5"},
        {"Labor Cost", "1.450,00", "100|50|2|10", "This field takes up to 2 decimals."},
    };
    auto form = open();
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    showList(form.get(), ::EquipmentLists::Kind::Services);
    DataGrid *services = grid(form.get(), "grdService");
    for (const auto &c : cases) {
        // Each case runs twice, leaving the cell once by Enter and once by Tab.
        for (const Qt::Key leave : {Qt::Key_Return, Qt::Key_Tab}) {
            SCOPED_TRACE(std::string(c.column) + " " + c.typed.toStdString());
            form->revert();
            exec(gcnMain,
                 "UPDATE tblServiceUsed SET NextScheduledCount = 100, EInterval = 50, "
                 "LaborEstimate = 2, CostEstimate = 10");
            form->refreshList(::EquipmentLists::Kind::Services);
            prompts().clear();
            // Deletes the editors left from the last pass so that openCellErased opens a fresh
            // one.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QLineEdit *editor = openCellErased(
                services, services->model()->index(0, services->columnIndex(c.column)));
            ASSERT_NE(editor, nullptr);
            QTest::keyClicks(editor, c.typed);
            EXPECT_TRUE(prompts().texts().isEmpty()) << "nothing modal while typing";
            QTest::keyClick(editor, leave);
            QCoreApplication::processEvents();
            EXPECT_EQ(prompts().texts(), c.says.isEmpty() ? QStringList() : QStringList{c.says});
            if (!c.says.isEmpty()) {
                // On a refusal the editor stays open with the typed text; Escape closes it before
                // the stored row is checked.
                EXPECT_EQ(editor->text(), c.typed) << "kept as typed for correction";
                QTest::keyClick(editor, Qt::Key_Escape);
            }
            EXPECT_EQ(rows(gcnMain,
                           "SELECT NextScheduledCount, EInterval, LaborEstimate, CostEstimate "
                           "FROM tblServiceUsed WHERE ServiceUsedID = 5"),
                      QStringList{c.stored});
        }
    }
    form->revert();
}

// Another workstation saved the labour cost of the unit's service first (30), or detached the
// service, while the clerk had it in the services list: the clerk's 45 is refused in plain words
// (the stale-save message, or that the record is gone), never as an error report, and the list is
// read again as it is stored now; after a save first the cell shows 30 and the next 45 typed is
// stored.
TEST_F(EquipmentLists, AServiceChangedOrDetachedElsewhereIsToldAndShownAsStored)
{
    const struct
    {
        const char *what;
        // Runs as the other workstation and returns its status.
        std::function<Status()> elsewhere;
        QString told;
        const char *outcome; // the cell after the refusal, then after the next value
        const char *stored;
    } cases[] = {
        {"saved first",
         [] {
             // Saves 30 against row version 0, the version the clerk's list read. The stored
             // version moves on, so the clerk's 45 is then refused.
             return EquipmentServices::update(
                 5, EquipmentServices::Column::LaborCost, 30, std::optional<qint64>(0));
         },
         QString::fromLatin1(ManagerSupport::kRecordChangedMessage),
         "30 then 45",
         "45|2"},
        {"detached",
         [] { return EquipmentServices::detach(5); },
         QStringLiteral("The record no longer exists; it may have been deleted."),
         "no rows",
         ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        exec(gcnMain, "DELETE FROM tblServiceUsed");
        exec(gcnMain,
             "INSERT INTO tblServiceUsed (ServiceUsedID, EquipmentID, ServiceID, Name, Period, "
             "NextScheduledCount, EInterval, LaborEstimate, CostEstimate, RowVersion) "
             "VALUES (5, 1, 10, 'Check', 'C', 100, 50, 2, 10, 0)");
        std::unique_ptr<frmEquipment> form;
        // One outcome per workstation: index 0 is the clerk's and index 1 the other workstation's,
        // whose lambda returns an error description or an empty text.
        const QList<Workstation> outcomes = whileTheClerkWorks(
            [&] {
                const Status s = c.elsewhere();
                return s.ok() ? QString() : s.error().description;
            },
            [&] {
                form = open();
                QApplication::setActiveWindow(form.get());
                EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
                showList(form.get(), ::EquipmentLists::Kind::Services);
            },
            [&] {
                DataGrid *services = grid(form.get(), "grdService");
                const int cost = services->columnIndex("Labor Cost");
                // Types 45 into the erased cost cell and presses Enter; it returns early when no
                // editor opens.
                const auto type = [&] {
                    QLineEdit *editor = openCellErased(services, services->model()->index(0, cost));
                    if (!editor)
                        return;
                    QTest::keyClicks(editor, "45");
                    QTest::keyClick(editor, Qt::Key_Return);
                    // The editor stores its text; then what comes of it (the list read again).
                    QCoreApplication::processEvents();
                    QCoreApplication::processEvents();
                };
                type();
                // After a detach, the list read again is empty.
                if (services->rowCount() == 0)
                    return QStringLiteral("no rows");
                // After the refusal the cell shows the other workstation's 30.
                const QString refused = services->cellValue(0, cost).toString();
                type();
                // The second 45 is stored once Update is pressed, because the list read again
                // holds the current row version.
                press(form.get(), "cmdUpdate");
                return refused + " then " + services->cellValue(0, cost).toString();
            });
        ASSERT_EQ(outcomes.size(), 2);
        EXPECT_EQ(outcomes[1].outcome, QString());
        EXPECT_FALSE(outcomes[0].failed);
        EXPECT_EQ(outcomes[0].told, QStringList{c.told});
        EXPECT_TRUE(outcomes[0].reported.isEmpty())
            << outcomes[0].reported.join('\n').toStdString();
        EXPECT_EQ(outcomes[0].outcome.toStdString(), c.outcome);
        // After the saves the row holds 45 at version 2, one step for each save; after the detach
        // no row remains.
        EXPECT_EQ(rows(gcnMain, "SELECT CostEstimate, RowVersion FROM tblServiceUsed")
                      .join(' ')
                      .toStdString(),
                  c.stored);
    }
}

// Without the right to modify units the lists change nothing.
TEST_F(EquipmentLists, WithoutTheModifyRightNothingChanges)
{
    exec(gcnMain,
         "INSERT INTO tblServiceUsed (ServiceUsedID, EquipmentID, ServiceID, Name, Period) "
         "VALUES (5, 1, 10, 'Oil', 'D')");
    reading(1, "2026-03-01", "Counts", 10);
    exec(gcnMain, "INSERT INTO tblEquipmentPart (EquipmentID, PartID) VALUES (1, 'P1')");
    // Only the right to modify units is taken away, so Select stays enabled.
    gUserRights.EqMod = false;
    auto form = open();
    for (const char *button : {"cmdAddNewService",
                               "cmdRemoveService",
                               "cmdAddCount",
                               "cmdDeleteCount",
                               "cmdAddNewPart",
                               "cmdRemovePart"})
        EXPECT_FALSE(enabled(form.get(), button)) << button;
    EXPECT_TRUE(enabled(form.get(), "cmdSelectService"));
    DataGrid *services = grid(form.get(), "grdService");
    // The grid accepts no edits, so writing a cell changes neither the grid nor the table, and the
    // form stays in mode "B".
    services->setCellValue(0, services->columnIndex("Interval"), 9);
    EXPECT_EQ(services->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(services->cellValue(0, services->columnIndex("Interval")), QVariant());
    EXPECT_EQ(value(gcnMain, "SELECT EInterval FROM tblServiceUsed"), QVariant());
    EXPECT_EQ(form->mode(), "B");
}

} // namespace
