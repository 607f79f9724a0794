#include "admin/setup.h"
#include "admin/userrights.h"
#include "core/clock.h"
#include "core/helpbook.h"
#include "core/options.h"
#include "core/paths.h"
#include "core/statementfault.h"
#include "equipment/equipmentscreendata.h"
#include "equipment/frmequipment.h"
#include "kit/datagrid.h"
#include "kit/frmcalender.h"
#include "kit/helptopics.h"
#include "kit/keyevents.h"
#include "kit/optionaldateedit.h"
#include "kit/typedbox.h"
#include "masterdata/screentestsupport.h"
#include "records/managersupport.h"
#include "support/testdataroot.h"

#include <kalendo1/kalendo.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <iostream>

using namespace ScreenTest;

namespace {

const QDateTime kNow(QDate(2026, 3, 10), QTime(14, 5, 6));
const QString kDateMessage = "Please enter a date as MM/dd/yyyy, years 1900 to 2099.";

class EquipmentScreen : public DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        Clock::set([] { return kNow; });
        gUserRights.setAll(true);
    }
    void TearDown() override
    {
        installRecordQuickFind("frmEquipment", {});
        installRecordReport("frmEquipment", {});
        installEquipmentListPages({});
        gUserRights.setAll(true);
        Clock::set({});
        DatabaseTest::TearDown();
    }
    static qint64 item(qint64 parent, const QString &name, int show = 1)
    {
        auto id = Sql::insert(gcnIndicator.db(),
                              "INSERT INTO tblIndicator (ParentID, ItemName, Show, FSize) "
                              "VALUES (?, ?, ?, 0)",
                              {parent, name, show});
        EXPECT_TRUE(id.ok());
        return id.valueOr(0);
    }
    static void unit(qint32 id,
                     const QString &unitNo,
                     const QString &columns = {},
                     const QVariantList &values = {})
    {
        exec(gcnMain,
             "INSERT INTO tblEquipment (EquipmentID, UnitNo, EquipmentName" +
                 (columns.isEmpty() ? QString() : ", " + columns) + ") VALUES (?, ?, ?" +
                 QString(", ?").repeated(values.size()) + ")",
             QVariantList{id, unitNo, "Unit " + unitNo} + values);
    }
    // Statements run through a connection of their own, as another program would.
    static void asAnotherProgram(const QStringList &statements, const QVariantList &binds = {})
    {
        for (const QString &sql : statements)
            EXPECT_TRUE(TestSql::runAsAnotherProgram(sql, binds).ok()) << sql.toStdString();
    }
    static void addUnitAsAnotherProgram(qint32 id, const QString &unitNo)
    {
        asAnotherProgram({"INSERT INTO tblEquipment (EquipmentID, UnitNo) VALUES (?, ?)"},
                         {id, unitNo});
    }
    static std::unique_ptr<frmEquipment> open(const QString &mode, qint32 id)
    {
        auto form = std::make_unique<frmEquipment>();
        form->Load(mode, id);
        form->show();
        return form;
    }
    static QComboBox *combo(QWidget *form, const char *name)
    {
        return child<QComboBox>(form, name);
    }
    // Chooses the entry whose id is `id`, as the user would.
    static void choose(QWidget *form, const char *name, const QVariant &id)
    {
        QComboBox *c = combo(form, name);
        const int index = c->findData(id.toString());
        ASSERT_GE(index, 0) << name << " lacks " << id.toString().toStdString();
        c->setCurrentIndex(index);
    }
    static QString shownId(QWidget *form, const char *name)
    {
        return combo(form, name)->currentData().toString();
    }
    static QStringList entries(QWidget *form, const char *name)
    {
        QStringList out;
        QComboBox *c = combo(form, name);
        for (int i = 0; i < c->count(); ++i)
            out << c->itemText(i);
        return out;
    }
};

TEST_F(EquipmentScreen, AnEmptyTableShowsLockedFieldsAndAddsAUnit)
{
    auto form = open("B", 0);
    EXPECT_EQ(form->windowTitle(), "Equipment");
    ASSERT_NE(form->tabButton(12), nullptr);
    EXPECT_TRUE(field(form.get(), "txtUnitNo")->isReadOnly());
    EXPECT_FALSE(enabled(form.get(), "datInstalledDate"));
    EXPECT_FALSE(enabled(form.get(), "cmdDelete"));
    EXPECT_FALSE(enabled(form.get(), "cmdFirst"));
    EXPECT_TRUE(enabled(form.get(), "cmdAdd"));
    EXPECT_FALSE(enabled(form.get(), "cmdPrint"));
    EXPECT_EQ(child<Kalendo>(form.get(), "datInstalledDate")->text(), Kalendo::mask());
    EXPECT_EQ(field(form.get(), "txtLeaseInterval")->text(), "0");

    press(form.get(), "cmdAdd");
    EXPECT_TRUE(gblnTransaction);
    EXPECT_EQ(field(form.get(), "txtEquipmentID")->text(), "310140506");
    EXPECT_TRUE(field(form.get(), "txtEquipmentID")->isReadOnly());
    QApplication::setActiveWindow(form.get());
    retype(form.get(), "txtUnitNo", "trk-1");
    QTest::keyClick(field(form.get(), "txtUnitNo"), Qt::Key_Tab);
    QCoreApplication::processEvents();
    EXPECT_EQ(prompts().texts(), QStringList{"This field takes letters, digits and blanks only."});
    EXPECT_EQ(field(form.get(), "txtUnitNo")->selectedText(), "TRK-1") << "kept as typed";
    prompts().clear();
    retype(form.get(), "txtUnitNo", "trk1");
    retype(form.get(), "txtName", "Truck");
    EXPECT_EQ(child<QLabel>(form.get(), "lblUnitNoData")->text(), "TRK1");
    child<Kalendo>(form.get(), "datAcquisitionDate")->setText("3/5/2012");
    choose(form.get(), "cboOwnedLeased", "3");
    EXPECT_EQ(child<QLabel>(form.get(), "lblLeaseCompany")->text(), "Loan Company");
    EXPECT_EQ(child<QLabel>(form.get(), "lblLeasePayment")->text(), "Loan Payment");
    EXPECT_EQ(child<QLabel>(form.get(), "txtPurchaseYear")->text(), "2012");
    retype(form.get(), "txtLeasePayment", "99.5");
    form->close();
    EXPECT_TRUE(form->isVisible()) << "no closing while adding";
    EXPECT_EQ(prompts().texts(), QStringList{"Save or revert the changes first."});
    prompts().clear();
    screenshot(form.get(), "frmEquipment-adding");
    press(form.get(), "cmdUpdate");
    EXPECT_TRUE(prompts().texts().isEmpty()) << prompts().texts().join("|").toStdString();
    EXPECT_FALSE(gblnTransaction);
    EXPECT_EQ(rows(gcnMain,
                   "SELECT EquipmentID, UnitNo, Acquisitiondate, LeaseOwnedLeased, "
                   "LeasePayment FROM tblEquipment"),
              QStringList{"310140506|TRK1|2012-03-05|3|99.5"});
    EXPECT_EQ(child<Kalendo>(form.get(), "datAcquisitionDate")->text(), "03/05/2012");
    EXPECT_EQ(field(form.get(), "txtLeasePayment")->text(), "$99.50");
    EXPECT_TRUE(enabled(form.get(), "cmdDelete"));
    for (int page = 0; page < 13; ++page) {
        form->tabButton(page)->click();
        screenshot(form.get(), "frmEquipment-" + form->tabButton(page)->text());
    }
    form->tabButton(0)->click();
    choose(form.get(), "cboOwnedLeased", "1");
    EXPECT_EQ(form->machine().mode(), RecordMode::Modify);
    EXPECT_EQ(child<QLabel>(form.get(), "lblLeaseCompany")->text(), "Lease Company");
    press(form.get(), "cmdCancel");
    EXPECT_EQ(child<QLabel>(form.get(), "lblLeaseCompany")->text(), "Loan Company");
}

// Type, make and model follow each other by id; reloading a list keeps what depends on it.
TEST_F(EquipmentScreen, ListsCascadeAndAReloadKeepsTheChosenItems)
{
    const qint64 type = item(4, "Truck");
    const qint64 other = item(4, "Loader");
    const qint64 make = item(type, "Volvo");
    const qint64 model = item(make, "FH16");
    item(type, "Hidden make", 0);
    unit(1, "A1", "EquipmentType, EquipmentMake, EquipmentModel", {type, make, model});
    auto form = open("B", 1);
    EXPECT_TRUE(prompts().texts().isEmpty()) << prompts().texts().join("|").toStdString();
    EXPECT_EQ(shownId(form.get(), "cboMake"), QString::number(make));
    EXPECT_EQ(shownId(form.get(), "cboModel"), QString::number(model));
    EXPECT_EQ(entries(form.get(), "cboMake"), QStringList({"  ", "Volvo"}));

    form->RefreshCombo("Type");
    form->RefreshCombo("MAKE");
    EXPECT_EQ(form->machine().mode(), RecordMode::Browse);
    EXPECT_EQ(shownId(form.get(), "cboType"), QString::number(type));
    EXPECT_EQ(shownId(form.get(), "cboMake"), QString::number(make));
    EXPECT_EQ(shownId(form.get(), "cboModel"), QString::number(model));

    choose(form.get(), "cboType", other);
    EXPECT_EQ(form->machine().mode(), RecordMode::Modify);
    EXPECT_EQ(entries(form.get(), "cboMake"), QStringList{"  "});
    EXPECT_EQ(entries(form.get(), "cboModel"), QStringList{"  "});
    press(form.get(), "cmdUpdate");
    EXPECT_EQ(
        rows(gcnMain, "SELECT EquipmentType, EquipmentMake, EquipmentModel FROM tblEquipment"),
        QStringList{QString::number(other) + "|0|0"});

    // A make added under the type (as the lookup editor does) shows once the list is reloaded,
    // and again when the type is chosen anew.
    item(other, "Komatsu");
    form->RefreshCombo("Make");
    EXPECT_EQ(entries(form.get(), "cboMake"), QStringList({"  ", "Komatsu"}));
    choose(form.get(), "cboType", type);
    choose(form.get(), "cboType", other);
    EXPECT_EQ(entries(form.get(), "cboMake"), QStringList({"  ", "Komatsu"}));
}

namespace {

// A list field's entries ("id:text", the blank entry first) as the list's own statement, read
// alone, gives them.
QStringList readAlone(const Equipment::Field &f, const QString &parentId)
{
    const int parent = parentId.isEmpty() || parentId == "0" ? -1 : parentId.toInt();
    const auto read = [](const QString &sql, const QVariantList &binds = {}) {
        return Sql::select(gcnIndicator.db(), sql, binds).value();
    };
    const QString items = "SELECT ItemID, ItemName FROM tblIndicator WHERE ParentID = ? AND "
                          "Show <> 0 ORDER BY ItemName";
    RowSet rows;
    switch (f.list) {
    case Equipment::List::Indicator:
        rows = read(items, {f.listId});
        break;
    case Equipment::List::UnderParent:
        rows = read(items, {parent});
        break;
    case Equipment::List::States:
        rows = read("SELECT ItemID, ItemName FROM tblIndicator WHERE ParentID IN (SELECT ItemID "
                    "FROM tblIndicator WHERE ParentID = 1) ORDER BY ItemName");
        break;
    case Equipment::List::Sites:
        rows = read("SELECT SiteID, SiteName FROM tblSite ORDER BY SiteName");
        break;
    case Equipment::List::LocationsOfSite:
        rows = read("SELECT LocationID, LocationName FROM tblLocation WHERE Site = ? "
                    "ORDER BY LocationName",
                    {parent});
        break;
    case Equipment::List::Crews:
        rows = read("SELECT CrewID, CAST(CrewNumber AS TEXT) || '   ' || Description FROM tblCrew "
                    "ORDER BY CrewNumber");
        break;
    case Equipment::List::Suppliers:
        rows = read("SELECT SupplierID, Name FROM tblSupplier ORDER BY SupplierID");
        break;
    case Equipment::List::None:
    case Equipment::List::Fixed:
        break;
    }
    QStringList entries{"0:  "};
    for (const QVariantList &row : rows.rows())
        entries << row.value(0).toString() + ":" + row.value(1).toString();
    return entries;
}

// Every value of a list's rows with its kind, as its own statement, read alone, gives them.
QStringList valuesOf(const PackedRows &rows)
{
    QStringList values{rows.columns().join('|')};
    for (int r = 0; r < rows.count(); ++r) {
        for (int c = 0; c < rows.columns().size(); ++c)
            values << QString("%1 %2").arg(rows.value(r, c).typeName(),
                                           rows.value(r, c).toString());
    }
    return values;
}

// The same of the columns of a grid that hold them.
QStringList valuesOf(const DataGrid *grid, const QStringList &columns)
{
    QStringList values{columns.join('|')};
    for (int r = 0; r < grid->rowCount(); ++r) {
        for (const QString &column : columns) {
            const QVariant v = grid->cellValue(r, grid->columnIndex(column));
            values << QString("%1 %2").arg(v.typeName(), v.toString());
        }
    }
    return values;
}

// The statements the server keeps prepared for the program's two connections: each one was a
// round trip of its own when it was first used (SQLite prepares without one).
int preparedOnServer()
{
    if (!Sql::isServer(gcnMain.db()))
        return 0;
    int prepared = 0;
    for (const Connection *c : {&gcnMain, &gcnIndicator})
        prepared += Sql::selectValue(c->db(), "SELECT count(*) FROM pg_prepared_statements")
                        .value()
                        .toInt();
    return prepared;
}

} // namespace

// Opening a unit reads its lists together, each holding what its own read gives (hidden items,
// states shown or not, sites, locations, crews, suppliers; the unit's services, parts, readings,
// pictures, documents and depreciation): a session's first opening sends at most 30 round trips,
// its statements with their first preparations. A save reads only the saved unit's place among
// the units, never every unit's key.
TEST_F(EquipmentScreen, OpeningReadsTheListsTogetherAndASaveNoUnitsKeys)
{
    const qint64 type = item(4, "Truck");
    item(4, "Hidden type", 0);
    item(6, "Lessor");
    item(5, "Diesel");
    item(17, "Cummins");
    const qint64 make = item(type, "Volvo");
    item(type, "Scania");
    const qint64 model = item(make, "FH16");
    const qint64 usa = item(1, "USA");
    item(usa, "Ohio");
    item(usa, "Alaska", 0);
    exec(gcnIndicator, "INSERT INTO tblSite (SiteID, SiteName) VALUES (3, 'North'), (4, 'Bay')");
    exec(gcnIndicator,
         "INSERT INTO tblLocation (LocationName, Site) VALUES ('Yard', 3), ('Dock', 4), "
         "('Annex', 3)");
    exec(gcnIndicator, "INSERT INTO tblCrew (CrewNumber, Description) VALUES (12, 'Night')");
    exec(gcnMain, "INSERT INTO tblSupplier (SupplierID, Name) VALUES (1, 'Parts Co')");
    SetOption(OptionKey::userDefinedField(3), "Paint", false);
    unit(1, "A1", "EquipmentType, EquipmentMake, EquipmentModel, SiteID", {type, make, model, 3});
    for (int id = 2; id <= 40; ++id)
        unit(id, QStringLiteral("U%1").arg(id, 2, 10, QChar('0')));
    exec(gcnMain,
         "INSERT INTO tblServiceUsed (ServiceUsedID, EquipmentID, ServiceID, JobNo, Name, Period, "
         "NextScheduledDate, NextScheduledCount, CrewID, LaborEstimate, CostEstimate, EInterval, "
         "SeparateWo) VALUES (7, 1, 70, 507, 'Oil', 'M', '2026-04-01', NULL, 1, 1.5, 60, 3, '0'), "
         "(8, 1, 80, 508, 'Tyres', 'H', NULL, 500, 1, 2, 80.25, 250, '1')");
    exec(gcnMain, "INSERT INTO tblPart (PartID, Description) VALUES ('P1', 'Filter')");
    exec(gcnMain,
         "INSERT INTO tblEquipmentPart (EquipmentID, PartID, QuantityRequired, Price) "
         "VALUES (1, 'P1', 2, 7.5), (1, 'P0', 1, NULL)");
    exec(gcnMain,
         "INSERT INTO tblEquipmentCount (EquipmentID, ChangeDate, CountType, CountValue) "
         "VALUES (1, '2026-03-01', 'Hours', 10), (1, '2026-03-02', 'Hours', 12)");
    exec(gcnMain,
         "INSERT INTO tblEquipmentDepreciation (EquipmentID, EndofYear, AnnualDepreciation, "
         "AccumualtedDepreciation, BookValue) VALUES (1, 2025, 100.5, 100.5, 899.5)");
    const int preparedBefore = preparedOnServer();
    QStringList statements;
    Sql::setStatementFault([&](const QString &sql, const QVariantList &) {
        statements << sql;
        return std::optional<SqlError>();
    });
    auto form = open("B", 1);
    const QStringList opening = std::exchange(statements, {});
    Sql::setStatementFault({});
    const int prepared = preparedOnServer() - preparedBefore;
    EXPECT_LE(opening.size(), 20) << opening.join('\n').toStdString();
    EXPECT_LE(opening.size() + prepared, 30) << opening.join('\n').toStdString();
    EXPECT_EQ(child<QLabel>(form.get(), "lblUserDefined3")->text(), "Paint");
    for (const Equipment::Field &f : Equipment::fields()) {
        if (f.list == Equipment::List::None || f.list == Equipment::List::Fixed)
            continue;
        const QString parent = f.parent ? form->machine().value(QLatin1String(f.parent)) : "";
        QStringList shown;
        QComboBox *c = combo(form.get(), f.control);
        for (int i = 0; i < c->count(); ++i)
            shown << c->itemData(i).toString() + ":" + c->itemText(i);
        EXPECT_EQ(shown, readAlone(f, parent)) << f.control;
    }
    using K = EquipmentLists::Kind;
    for (const K kind : {K::Services, K::Parts, K::Counts, K::Documents, K::Depreciation}) {
        const auto alone = Sql::selectPacked(gcnMain.db(), EquipmentLists::statement(kind), {1});
        ASSERT_TRUE(alone.ok());
        const auto info =
            std::find_if(EquipmentLists::lists().begin(),
                         EquipmentLists::lists().end(),
                         [&](const EquipmentLists::ListInfo &i) { return i.kind == kind; });
        EXPECT_EQ(valuesOf(child<DataGrid>(form.get(), info->grid), alone.value().columns()),
                  valuesOf(alone.value()))
            << info->grid;
    }
    statements.clear();
    Sql::setStatementFault([&](const QString &sql, const QVariantList &) {
        statements << sql;
        return std::optional<SqlError>();
    });
    retype(form.get(), "txtName", "Renamed");
    press(form.get(), "cmdUpdate");
    const QStringList saving = std::exchange(statements, {});
    Sql::setStatementFault({});
    EXPECT_EQ(form->machine().mode(), RecordMode::Browse);
    EXPECT_FALSE(saving.join('\n').contains("ORDER BY UnitNo")) << saving.join('\n').toStdString();
    EXPECT_LE(saving.size(), 30) << saving.join('\n').toStdString();
    EXPECT_TRUE(prompts().texts().isEmpty()) << prompts().texts().join("|").toStdString();
    std::cout << "opening a unit: " << opening.size() << " statements and " << prepared
              << " preparations, saving it: " << saving.size() << '\n';
}

// Two states of one name are told apart by id, shown and saved; a stored year before the list's
// first one shows; the year list ends next year.
TEST_F(EquipmentScreen, ItemsAreShownByIdAndAStoredYearOutsideTheListShows)
{
    const qint64 usa = item(1, "USA");
    const qint64 mexico = item(1, "Mexico");
    item(usa, "Georgia");
    const qint64 second = item(mexico, "Georgia", 0);
    unit(1, "A1", "StateLicensed, EquipmentYear", {QString::number(second), "1960"});
    auto form = open("B", 1);
    EXPECT_EQ(shownId(form.get(), "cboStateLicensed"), QString::number(second));
    EXPECT_EQ(combo(form.get(), "cboYear")->currentText(), "1960");
    EXPECT_TRUE(entries(form.get(), "cboYear").contains("2027"));
    EXPECT_FALSE(entries(form.get(), "cboYear").contains("2028"));
    EXPECT_TRUE(prompts().texts().isEmpty()) << prompts().texts().join("|").toStdString();
    retype(form.get(), "txtCapacity", "big");
    press(form.get(), "cmdUpdate");
    EXPECT_EQ(rows(gcnMain, "SELECT StateLicensed, EquipmentYear FROM tblEquipment"),
              QStringList{QString::number(second) + "|1960"});
}

TEST_F(EquipmentScreen, WithoutTheModifyRightEverythingLocks)
{
    gUserRights.EqMod = false;
    unit(1, "A1");
    auto form = open("B", 1);
    EXPECT_TRUE(field(form.get(), "txtName")->isReadOnly());
    EXPECT_TRUE(field(form.get(), "txtTotalCost")->isReadOnly());
    EXPECT_FALSE(enabled(form.get(), "txtTires"));
    QComboBox *type = combo(form.get(), "cboType");
    EXPECT_TRUE(type->isEnabled()) << "a locked list keeps its look";
    type->setFocus();
    QTest::keyClick(type, Qt::Key_Down);
    QTest::mouseClick(type, Qt::LeftButton);
    EXPECT_FALSE(type->view()->isVisible());
    EXPECT_EQ(form->mode(), "B");
    EXPECT_FALSE(enabled(form.get(), "chkInactive"));
    EXPECT_FALSE(enabled(form.get(), "datInspectionDate"));
    EXPECT_FALSE(enabled(form.get(), "cmdRemovePart"));
    EXPECT_TRUE(enabled(form.get(), "cmdDelete"));
    EXPECT_FALSE(form->enterModify());
    EXPECT_EQ(form->mode(), "B");
    EXPECT_FALSE(gblnTransaction);
    press(form.get(), "cmdAdd");
    EXPECT_FALSE(field(form.get(), "txtName")->isReadOnly()) << "adding needs no modify right";
    EXPECT_TRUE(enabled(form.get(), "txtTires"));
}

// The lists held for the unit show its rows, read only, and follow the edit transaction.
TEST_F(EquipmentScreen, TheListsShowTheUnitsRowsAndARevertUndoesTheirChanges)
{
    unit(1, "A1");
    unit(2, "B2");
    exec(gcnMain,
         "INSERT INTO tblEquipmentCount (EquipmentID, ChangeDate, CountType, CountValue) "
         "VALUES (1, '2026-03-01', 'Hours', 10)");
    exec(gcnMain,
         "INSERT INTO tblEquipmentDocument (EquipmentId, DocumentName) VALUES (2, 'x.pdf')");
    auto form = open("B", 1);
    EquipmentListPage *counts = form->listPage(EquipmentLists::Kind::Counts);
    EXPECT_EQ(counts->rowCount(), 1);
    EXPECT_EQ(form->listPage(EquipmentLists::Kind::Documents)->rowCount(), 0);
    EXPECT_FALSE(enabled(form.get(), "cmdAddCount"));
    press(form.get(), "cmdNext");
    EXPECT_EQ(counts->rowCount(), 0);
    EXPECT_EQ(form->listPage(EquipmentLists::Kind::Documents)->rowCount(), 1);

    press(form.get(), "cmdPrevious");
    ASSERT_TRUE(form->enterModify());
    EXPECT_TRUE(gblnTransaction);
    exec(gcnMain, "DELETE FROM tblEquipmentCount");
    counts->refresh(form->shownEquipmentID());
    EXPECT_EQ(counts->rowCount(), 0);
    form->revert();
    EXPECT_EQ(form->mode(), "B");
    EXPECT_EQ(counts->rowCount(), 1) << "the revert undid the list's delete";
    press(form.get(), "cmdAdd");
    EXPECT_EQ(counts->rowCount(), 0);
}

// Another program saves while a unit is being typed: the typing holds no lock, so that save goes
// through at once. The unit's own save still writes only over the row as it was read; refused,
// it gives the lock back while the question about the saved row is open and after it.
TEST_F(EquipmentScreen, AnEditHoldsNoLockUntilItsSaveWrites)
{
    unit(1, "A1");
    auto form = open("B", 1);
    QLineEdit *name = field(form.get(), "txtName");
    name->setFocus();
    QTest::keyClick(name, Qt::Key_End);
    QTest::keyClick(name, Qt::Key_X);
    ASSERT_EQ(form->machine().mode(), RecordMode::Modify);
    const auto anotherProgram = [](const QString &sql) {
        const Status saved = TestSql::runAsAnotherProgram(sql);
        EXPECT_TRUE(saved.ok()) << saved.error().description.toStdString();
    };
    anotherProgram("INSERT INTO tblSupplier (SupplierID, Name) VALUES (1, 'while typed')");
    anotherProgram("UPDATE tblEquipment SET EquipmentName = 'saved elsewhere', RowVersion = "
                   "RowVersion + 1 WHERE EquipmentID = 1");

    prompts().queueAnswer(Prompter::Answer::Ok);
    prompts().queueAnswer(Prompter::Answer::No); // keeps what was typed
    press(form.get(), "cmdUpdate");
    EXPECT_EQ(prompts().texts(),
              (QStringList{ManagerSupport::kRecordChangedMessage,
                           ManagerSupport::kShowSavedRecordQuestion}));
    EXPECT_EQ(form->machine().mode(), RecordMode::Modify);
    EXPECT_EQ(name->text(), "Unit A1x");
    anotherProgram("INSERT INTO tblSupplier (SupplierID, Name) VALUES (2, 'after the refusal')");
    press(form.get(), "cmdCancel");
    EXPECT_EQ(rows(gcnMain, "SELECT EquipmentName FROM tblEquipment"),
              QStringList{"saved elsewhere"});
    EXPECT_EQ(rows(gcnMain, "SELECT Name FROM tblSupplier ORDER BY SupplierID"),
              (QStringList{"while typed", "after the refusal"}));
    EXPECT_TRUE(errors().isEmpty()) << errorDescriptions().join('\n').toStdString();
}

// A commit the database refuses is reported and undoes what the edit held: the unit and the
// reading its list deleted in the edit are as stored, the list shows the reading again, and what
// was typed stays. The edit goes on in a transaction of its own: the next Save stores the unit
// without another report, and so does a Save after a further change.
TEST_F(EquipmentScreen, AfterARefusedCommitTheNextSaveStores)
{
    unit(1, "A1");
    exec(gcnMain,
         "INSERT INTO tblEquipmentCount (EquipmentID, ChangeDate, CountType, CountValue) "
         "VALUES (1, '2026-03-01', 'Hours', 10)");
    auto form = open("B", 1);
    EquipmentListPage *counts = form->listPage(EquipmentLists::Kind::Counts);
    retype(form.get(), "txtName", "Renamed");
    exec(gcnMain, "DELETE FROM tblEquipmentCount");
    counts->refresh(form->shownEquipmentID());
    ASSERT_EQ(counts->rowCount(), 0);
    {
        const RefusedCommit refused;
        press(form.get(), "cmdUpdate");
        ASSERT_TRUE(refused.refused());
    }
    ASSERT_EQ(errors().size(), 1);
    EXPECT_TRUE(errors().first().description.contains("The commit was refused."))
        << errorDescriptions().join('\n').toStdString();
    EXPECT_EQ(form->machine().mode(), RecordMode::Modify);
    EXPECT_EQ(field(form.get(), "txtName")->text(), "Renamed");
    EXPECT_EQ(rows(gcnMain, "SELECT EquipmentName FROM tblEquipment"), QStringList{"Unit A1"});
    EXPECT_EQ(rows(gcnMain, "SELECT count(*) FROM tblEquipmentCount"), QStringList{"1"});
    EXPECT_EQ(counts->rowCount(), 1) << "the list shows what the refused commit undid";

    press(form.get(), "cmdUpdate");
    EXPECT_EQ(errors().size(), 1) << errorDescriptions().join('\n').toStdString();
    EXPECT_EQ(form->machine().mode(), RecordMode::Browse);
    EXPECT_EQ(rows(gcnMain, "SELECT EquipmentName FROM tblEquipment"), QStringList{"Renamed"});

    retype(form.get(), "txtName", "Renamed again");
    press(form.get(), "cmdUpdate");
    EXPECT_EQ(errors().size(), 1) << errorDescriptions().join('\n').toStdString();
    EXPECT_TRUE(prompts().texts().isEmpty()) << prompts().texts().join('|').toStdString();
    EXPECT_EQ(form->machine().mode(), RecordMode::Browse);
    EXPECT_EQ(rows(gcnMain, "SELECT EquipmentName FROM tblEquipment"),
              QStringList{"Renamed again"});
    EXPECT_EQ(rows(gcnMain, "SELECT count(*) FROM tblEquipmentCount"), QStringList{"1"});
}

// While the screen shows a unit, another program deletes, adds or changes units; a move then
// lands on the unit that is there now in unit-number order and shows it as stored now.
struct MoveCase
{
    const char *name;
    qint32 shownId; // of A1, B2, C3, D4 (ids 1 to 4)
    QStringList changes;
    const char *button;
    const char *unitNo;
    const char *unitName;
};

void PrintTo(const MoveCase &c, std::ostream *os)
{
    *os << c.name;
}

class EquipmentMoves : public EquipmentScreen, public testing::WithParamInterface<MoveCase>
{
};

TEST_P(EquipmentMoves, AMoveLandsOnTheUnitAsStoredNow)
{
    const QStringList numbers{"A1", "B2", "C3", "D4"};
    for (int i = 0; i < numbers.size(); ++i)
        unit(i + 1, numbers.at(i));
    const MoveCase &c = GetParam();
    auto form = open("B", c.shownId);
    asAnotherProgram(c.changes);
    press(form.get(), c.button);
    EXPECT_EQ(field(form.get(), "txtUnitNo")->text(), c.unitNo);
    EXPECT_EQ(field(form.get(), "txtName")->text(), c.unitName);
}

const QString kAddB3 = "INSERT INTO tblEquipment (EquipmentID, UnitNo, EquipmentName) "
                       "VALUES (5, 'B3', 'Unit B3')";

INSTANTIATE_TEST_SUITE_P(
    AnotherProgram,
    EquipmentMoves,
    testing::Values(
        MoveCase{"NextSkipsADeletedUnit",
                 1,
                 {"DELETE FROM tblEquipment WHERE EquipmentID = 2"},
                 "cmdNext",
                 "C3",
                 "Unit C3"},
        MoveCase{"PreviousSkipsADeletedUnit",
                 4,
                 {"DELETE FROM tblEquipment WHERE EquipmentID = 3"},
                 "cmdPrevious",
                 "B2",
                 "Unit B2"},
        MoveCase{"FirstSkipsADeletedUnit",
                 3,
                 {"DELETE FROM tblEquipment WHERE EquipmentID = 1"},
                 "cmdFirst",
                 "B2",
                 "Unit B2"},
        MoveCase{"LastSkipsADeletedUnit",
                 2,
                 {"DELETE FROM tblEquipment WHERE EquipmentID = 4"},
                 "cmdLast",
                 "C3",
                 "Unit C3"},
        MoveCase{"NextToADeletedLastUnitStays",
                 3,
                 {"DELETE FROM tblEquipment WHERE EquipmentID = 4"},
                 "cmdNext",
                 "C3",
                 "Unit C3"},
        MoveCase{"NextShowsTheUnitAsChanged",
                 1,
                 {"UPDATE tblEquipment SET EquipmentName = 'Renamed' WHERE EquipmentID = 2"},
                 "cmdNext",
                 "B2",
                 "Renamed"},
        MoveCase{"NextOverADeletedUnitFindsOneAddedSince",
                 1,
                 {"DELETE FROM tblEquipment WHERE EquipmentID = 2", kAddB3},
                 "cmdNext",
                 "B3",
                 "Unit B3"},
        MoveCase{"AnAddedUnitWaitsForTheNextReading", 2, {kAddB3}, "cmdNext", "C3", "Unit C3"}),
    [](const testing::TestParamInfo<MoveCase> &test) { return std::string(test.param.name); });

// Q-Find shows the chosen unit even when it was added after the screen read the table; Print
// hands the report the unit's id once a report is installed.
TEST_F(EquipmentScreen, QuickFindAndPrint)
{
    unit(1, "A1");
    QVariant printed;
    installRecordReport("frmEquipment", [&](const QVariant &key) { printed = key; });
    installRecordQuickFind("frmEquipment", [](const QVariant &shown) {
        EXPECT_EQ(shown.toInt(), 1);
        addUnitAsAnotherProgram(2, "Z9");
        return QStringLiteral(" 2 ");
    });
    auto form = open("B", 1);
    press(form.get(), "cmdQFind");
    EXPECT_EQ(field(form.get(), "txtUnitNo")->text(), "Z9");
    press(form.get(), "cmdPrint");
    EXPECT_EQ(printed.toInt(), 2);
}

// The entry returns the unit shown at closing; an opening to add that is reverted shows that
// unit again; the history range is kept per machine.
TEST_F(EquipmentScreen, TheEntryKeepsTheLastUnitAndTheHistoryRange)
{
    unit(1, "A1");
    unit(2, "B2");
    SetOption(OptionKey::EqDateFrom, "2011-03-01", true);
    QTimer::singleShot(0, [] {
        auto *form = qobject_cast<frmEquipment *>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(child<OptionalDateEdit>(form, "datDateFrom")->optionalDate(), QDate(2011, 3, 1));
        EXPECT_EQ(child<OptionalDateEdit>(form, "datDateTo")->optionalDate(), QDate(2026, 3, 10));
        // Typed as every date field is: a click into the field, then the date.
        QWidget *to = child<OptionalDateEdit>(form, "datDateTo")->focusProxy();
        QTest::mouseClick(to, Qt::LeftButton, {}, QPoint(4, to->height() / 2));
        QTest::keyClicks(to, "12/31/2011");
        QTest::keyClick(to, Qt::Key_Return);
        press(form, "cmdExit");
    });
    EXPECT_EQ(frmEquipment::ShowEquipmentDetail("B", 2), 2);
    EXPECT_EQ(GetOption(OptionKey::EqDateTo, true), "2011-12-31");
    QTimer::singleShot(0, [] {
        auto *form = qobject_cast<frmEquipment *>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->mode(), "A");
        press(form, "cmdCancel");
        EXPECT_EQ(field(form, "txtUnitNo")->text(), "B2");
        press(form, "cmdExit");
    });
    EXPECT_EQ(frmEquipment::ShowEquipmentDetail("A"), 2);
}

} // namespace

namespace {

// Another page while adding asks to save first: No keeps the Equipment page, a save that is
// refused too, one that goes through shows the chosen page.
TEST_F(EquipmentScreen, AnotherPageWhileAddingAsksToSaveFirst)
{
    auto form = open("A", 0);
    prompts().queueAnswer(Prompter::Answer::No);
    form->tabButton(3)->click();
    EXPECT_EQ(form->shownTab(), 0);
    EXPECT_TRUE(form->tabButton(0)->isChecked());
    EXPECT_FALSE(form->tabButton(3)->isChecked());
    prompts().queueAnswer(Prompter::Answer::Yes);
    form->tabButton(3)->click();
    EXPECT_EQ(form->shownTab(), 0);
    EXPECT_TRUE(form->tabButton(0)->isChecked());
    EXPECT_EQ(prompts().texts(),
              QStringList({"Record must be saved. Do you want to save it.",
                           "Record must be saved. Do you want to save it.",
                           "Equipment Unit No should not be blank."}));
    retype(form.get(), "txtUnitNo", "N1");
    retype(form.get(), "txtName", "New");
    prompts().queueAnswer(Prompter::Answer::Yes);
    form->tabButton(3)->click();
    EXPECT_EQ(form->shownTab(), 3);
    EXPECT_TRUE(form->tabButton(3)->isChecked());
    EXPECT_EQ(form->mode(), "B");
    EXPECT_EQ(rows(gcnMain, "SELECT UnitNo FROM tblEquipment"), QStringList{"N1"});
}

} // namespace

namespace {

// A unit of NULLs shows every list blank without a word; an item deleted behind the program's
// back is told once, and a save writes the stored id back.
TEST_F(EquipmentScreen, NullsShowBlankAndADeletedItemIsToldOnce)
{
    exec(gcnMain, "INSERT INTO tblEquipment (EquipmentID, UnitNo) VALUES (1, 'A0')");
    unit(2, "B2", "Body, Chassis", {999, 998});
    auto form = open("B", 1);
    EXPECT_TRUE(prompts().texts().isEmpty()) << prompts().texts().join("|").toStdString();
    EXPECT_EQ(combo(form.get(), "cboBody")->currentText(), "  ");
    EXPECT_EQ(combo(form.get(), "CboCycle")->currentText(), " ");
    EXPECT_EQ(field(form.get(), "txtBeginingHub")->text(), "0");
    EXPECT_EQ(child<Kalendo>(form.get(), "datInspectionDate")->text(), Kalendo::mask());
    press(form.get(), "cmdNext");
    EXPECT_EQ(prompts().texts(),
              QStringList{"One of the lookup items has been deleted\nmanually from the database"});
    EXPECT_EQ(combo(form.get(), "cboBody")->currentIndex(), -1);
    retype(form.get(), "txtCapacity", "big");
    press(form.get(), "cmdUpdate");
    EXPECT_EQ(rows(gcnMain, "SELECT Body, Chassis FROM tblEquipment WHERE EquipmentID = 2"),
              QStringList{"999|998"});
}

} // namespace

namespace {

// A list page as the lists' own pages will be: its change turns the unit to modify first, and
// the screen's Save or Revert decides what stays.
class FakeReadingsPage : public EquipmentListPage
{
public:
    FakeReadingsPage(EquipmentScreenHost &host, QWidget *parent)
        : m_host(host)
        , m_widget(new QWidget(parent))
    {
    }
    QWidget *widget() override { return m_widget; }
    void refresh(qint32 id) override
    {
        m_rows = int(RecordTest::count(gcnMain, "tblEquipmentCount", "EquipmentID = ?", {id}));
    }
    int rowCount() const override { return m_rows; }
    void storeLayout() override { ++layoutsStored; }
    QPushButton *deleteButton() override { return nullptr; }
    bool addReading()
    {
        if (!m_host.enterModify())
            return false;
        exec(gcnMain,
             "INSERT INTO tblEquipmentCount (EquipmentID, ChangeDate, CountType, "
             "CountValue) VALUES (?, '2026-03-01', 'Hours', 10)",
             {m_host.shownEquipmentID()});
        refresh(m_host.shownEquipmentID());
        return true;
    }
    int layoutsStored = 0;

private:
    EquipmentScreenHost &m_host;
    QWidget *m_widget;
    int m_rows = 0;
};

TEST_F(EquipmentScreen, AListPageWorksInsideTheEditTransaction)
{
    unit(1, "A1");
    FakeReadingsPage *readings = nullptr;
    installEquipmentListPages([&readings](EquipmentLists::Kind kind,
                                          EquipmentScreenHost &host,
                                          QWidget *parent) -> std::unique_ptr<EquipmentListPage> {
        if (kind != EquipmentLists::Kind::Counts)
            return nullptr; // the others stay read-only grids
        auto page = std::make_unique<FakeReadingsPage>(host, parent);
        readings = page.get();
        return page;
    });
    auto form = open("B", 1);
    ASSERT_NE(readings, nullptr);
    EXPECT_EQ(form->listPage(EquipmentLists::Kind::Counts), readings);
    ASSERT_TRUE(readings->addReading());
    EXPECT_EQ(form->mode(), "M");
    EXPECT_FALSE(enabled(form.get(), "cmdExit") && shown(form.get(), "cmdExit"));
    EXPECT_EQ(readings->rowCount(), 1);
    form->revert();
    EXPECT_EQ(form->mode(), "B");
    EXPECT_EQ(readings->rowCount(), 0);
    ASSERT_TRUE(readings->addReading());
    form->save();
    EXPECT_EQ(form->mode(), "B");
    EXPECT_FALSE(gblnTransaction);
    EXPECT_EQ(readings->rowCount(), 1);
    gUserRights.EqMod = false;
    auto locked = open("B", 1);
    EXPECT_FALSE(readings->addReading()) << "no change without the modify right";
    locked->close();
    EXPECT_EQ(readings->layoutsStored, 1);
}

} // namespace

// The boxes keep every key and paste as typed (capitals where the box takes them so) and judge
// the whole text by their keys, nothing modal while typing; the first change of a shown unit turns
// it into a modified one, and the stamp and the year list do as typing does.
TEST_F(EquipmentScreen, BoxesTakeTheirKeysTypedOrPasted)
{
    unit(1, "A1", "Acquisitiondate", {"2012-03-05"});
    auto form = open("B", 1);
    const QString lettersAndDigits = "This field takes letters, digits and blanks only.";
    const QString whole = "This field takes a whole number.";
    const struct
    {
        const char *box;
        QString typed;
        QString pasted;
        QString shown;
        QString value; // what the record holds
        QString says = {};
    } cases[] = {
        {"txtUnitNo", "ab1", "c d2", "AB1C D2", "AB1C D2"},
        {"txtUnitNo", "ab-", "", "AB-", "AB-", lettersAndDigits},
        {"txtUnitNo", "ab", "c-d", "ABC-D", "ABC-D", lettersAndDigits},
        {"txtEngineSize", "12.5", " l", "12.5 l", "12.5 l"},
        {"txtEngineSize",
         "12,",
         "",
         "12,",
         "12,",
         "This field takes letters, digits, points and blanks only."},
        {"txtLeaseInterval", "12", "34", "1234", "1234"},
        {"txtLeaseInterval", "1a", "", "1a", "1a", whole},
        {"txtLeaseInterval", "12", "3.4", "123.4", "123.4", whole},
        {"txtWarrantyInterval", "7", "-8", "7-8", "7-8", "This field takes no negative numbers."},
        {"txtBeginingHub", "1,000", "", "1,000", "1000"},
        {"txtBeginingHub", "1 ", "", "1 ", "1", whole},
        {"txtBeginingHub", "1", "2e3", "12e3", "12e3", whole},
        {"txtSerialNo", "s-1", "'x", "s-1'x", "s-1'x"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.box) + " " + c.typed.toStdString());
        prompts().clear();
        retype(form.get(), c.box, QString());
        QLineEdit *box = field(form.get(), c.box);
        QTest::keyClicks(box, c.typed);
        QApplication::clipboard()->setText(c.pasted);
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        EXPECT_TRUE(prompts().texts().isEmpty()) << "nothing modal while typing";
        EXPECT_EQ(typedTextRefusal(box), c.says);
        EXPECT_EQ(box->text(), c.shown);
        EXPECT_EQ(form->machine().value(c.box), c.value);
    }
    EXPECT_EQ(form->machine().mode(), RecordMode::Modify);
    EXPECT_EQ(child<QLabel>(form.get(), "lblUnitNoData")->text(), "ABC-D");
    press(form.get(), "cmdCancel");

    EXPECT_EQ(child<QLabel>(form.get(), "txtPurchaseYear")->text(), "2012");
    choose(form.get(), "cboYear", "1999");
    EXPECT_EQ(child<QLabel>(form.get(), "txtPurchaseYear")->text(), "1999");
    EXPECT_EQ(form->machine().mode(), RecordMode::Modify);
    press(form.get(), "cmdCancel");
    EXPECT_EQ(child<QLabel>(form.get(), "txtPurchaseYear")->text(), "2012");

    QLineEdit *notes = field(form.get(), "txtPurchaseNotes");
    notes->setFocus();
    QTest::keyClick(notes, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(notes->text(), timeStampText(kNow));
    EXPECT_EQ(form->machine().mode(), RecordMode::Modify);
    EXPECT_EQ(form->shownTab(), 0) << "the stamp's Ctrl+D shows no other tab";
}

// Leaving a box: a blank number becomes 0; another unit's unit or serial number is refused with
// the box's shown value back and the focus kept, the click that left it swallowed.
// A number is stored as it was meant, or refused on leaving with what the box takes and its text
// kept as typed for correction; the boxes are left by Tab, Enter, a click on Save and Save's access
// key.
TEST_F(EquipmentScreen, NumbersAreStoredAsMeantOrRefusedWithAWord)
{
    const QString whole = "This field takes a whole number.";
    const struct
    {
        const char *box;
        QString typed;
        QString stored; // the unit's row after Save
        QString says = {};
    } cases[] = {
        {"txtBeginingHub", "3,600", "3600|0|0|0|0"},
        {"txtBeginingHub", "1234.5", {}, whole},
        {"txtAssetYears", "36", "0|36|0|0|0"},
        {"txtAssetYears", "360", {}, "This field takes up to 2 digits."},
        {"txtLeaseInterval", "-5", {}, "This field takes no negative numbers."},
        {"txtLeaseInterval", "1.450,00", {}, whole},
        {"txtTotalCost", "1,450.5", "0|0|1450.5|0|0"},
        {"txtTotalCost", "-5", {}, "This field takes no negative numbers."},
        {"txtTotalCost",
         "12,50",
         {},
         "This field takes a point before the decimals and commas only between thousands."},
        {"txtLeasePayment", "$1,450.00", "0|0|0|0|1450"},
        {"txtLeasePayment",
         "12,50",
         {},
         "This field takes a point before the decimals and "
         "commas only between thousands."},
        {"txtLeasePayment", "-", {}, "This field takes a number."},
    };
    const struct
    {
        const char *name;
        std::function<void(frmEquipment *, QLineEdit *)> leave;
    } leaves[] = {
        {"Tab and Save",
         [](frmEquipment *form, QLineEdit *box) {
             QTest::keyClick(box, Qt::Key_Tab);
             QCoreApplication::processEvents();
             if (!box->hasFocus())
                 QTest::mouseClick(child<QPushButton>(form, "cmdUpdate"), Qt::LeftButton);
         }},
        {"Enter",
         [](frmEquipment *, QLineEdit *box) {
             QTest::keyClick(box, Qt::Key_Return);
         }},
        {"a click on Save",
         [](frmEquipment *form, QLineEdit *) {
             QTest::mouseClick(child<QPushButton>(form, "cmdUpdate"), Qt::LeftButton);
         }},
        {"Save's access key",
         [](frmEquipment *, QLineEdit *box) {
             QTest::keyClick(box, Qt::Key_S, Qt::AltModifier);
             QTest::qWait(200); // the button's animated click
         }},
    };
    const QString row = "SELECT BeginingHub, LifeYears, Totalcost, LeaseInterval, LeasePayment "
                        "FROM tblEquipment WHERE EquipmentID = 1";
    for (const auto &c : cases) {
        for (const auto &l : leaves) {
            SCOPED_TRACE(std::string(c.box) + " " + c.typed.toStdString() + " left by " + l.name);
            exec(gcnMain, "DELETE FROM tblEquipment");
            unit(1,
                 "A1",
                 "BeginingHub, LifeYears, Totalcost, LeaseInterval, LeasePayment",
                 {0, 0, 0, 0, QVariant()});
            auto form = open("B", 1);
            QApplication::setActiveWindow(form.get());
            ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
            QLineEdit *box = field(form.get(), c.box);
            for (int tab = 0; tab < 13 && !box->isVisible(); ++tab)
                form->FrameVisible(tab);
            prompts().clear();
            box->setFocus();
            box->selectAll();
            QTest::keyClick(box, Qt::Key_Backspace);
            QTest::keyClicks(box, c.typed);
            EXPECT_TRUE(prompts().texts().isEmpty()) << "nothing modal while typing";
            l.leave(form.get(), box);
            QCoreApplication::processEvents();
            if (c.says.isEmpty()) {
                EXPECT_TRUE(prompts().texts().isEmpty());
                EXPECT_EQ(form->machine().mode(), RecordMode::Browse);
                EXPECT_EQ(rows(gcnMain, row), QStringList{c.stored});
                continue;
            }
            EXPECT_EQ(prompts().texts(), QStringList{c.says});
            EXPECT_EQ(form->machine().mode(), RecordMode::Modify) << "nothing saved";
            EXPECT_TRUE(box->hasFocus());
            EXPECT_EQ(box->text(), c.typed) << "kept as typed for correction";
            EXPECT_EQ(box->selectedText(), c.typed);
        }
    }
}

TEST_F(EquipmentScreen, LeavingABoxChecksItsValue)
{
    unit(1, "A1", "EquipmentSerialNo", {"S1"});
    unit(2, "T12", "EquipmentSerialNo", {"Q'7"});
    auto form = open("B", 1);
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    exec(
        gcnMain,
        "INSERT INTO tblEquipment (EquipmentID, UnitNo, EquipmentSerialNo) VALUES (3, 'Z9', 'X5')");
    const auto leave = [&](const char *box) {
        QTest::keyClick(field(form.get(), box), Qt::Key_Tab);
        QCoreApplication::processEvents();
    };
    const QString taken =
        "Unit Number you specified already exists. Please enter a different Unit Number.";
    const QString inUse = "This serial number is already in use on ";
    const struct
    {
        const char *box;
        QString typed;
        QString message; // empty: accepted
        QString after;
    } cases[] = {
        {"txtUnitNo", "t12", taken, "A1"},
        {"txtUnitNo", "z9 ", taken, "A1"}, // a unit the screen has not read
        {"txtUnitNo", "a1 ", {}, "A1 "},
        {"txtSerialNo", " q'7 ", inUse + "\"T12\" - \"Unit T12\"", "S1"},
        {"txtSerialNo", "X5", inUse + "\"Z9\" - \"\"", "S1"}, // a unit the screen has not read
        {"txtSerialNo", "s1", {}, "s1"},
        {"txtSerialNo", "", {}, ""},
        {"txtLeaseInterval", "", {}, "0"},
        {"txtAssetYears", "", {}, "0"},
        {"txtTotalCost", "", {}, "$0.00"}, // left, an amount box shows money
        {"txtBeginingHub", "5", {}, "5"},
    };
    for (const auto &c : cases) {
        prompts().clear();
        retype(form.get(), c.box, c.typed);
        leave(c.box);
        const QStringList expected = c.message.isEmpty() ? QStringList{} : QStringList{c.message};
        EXPECT_EQ(prompts().texts(), expected) << c.box << " " << c.typed.toStdString();
        EXPECT_EQ(field(form.get(), c.box)->text(), c.after) << c.box;
        EXPECT_EQ(field(form.get(), c.box)->hasFocus(), !c.message.isEmpty()) << c.box;
        if (!c.message.isEmpty()) {
            EXPECT_EQ(field(form.get(), c.box)->selectedText(), c.after)
                << c.box << ": selected for retyping";
        }
    }

    prompts().clear();
    retype(form.get(), "txtUnitNo", "T12");
    press(form.get(), "cmdUpdate");
    QCoreApplication::processEvents();
    EXPECT_EQ(prompts().texts(), QStringList{taken});
    EXPECT_EQ(form->machine().mode(), RecordMode::Modify) << "the click on Save is swallowed";
    EXPECT_TRUE(field(form.get(), "txtUnitNo")->hasFocus());
    press(form.get(), "cmdUpdate");
    EXPECT_EQ(form->machine().mode(), RecordMode::Browse);
    EXPECT_EQ(rows(gcnMain,
                   "SELECT UnitNo, EquipmentSerialNo, LeaseInterval, LifeYears, BeginingHub "
                   "FROM tblEquipment WHERE EquipmentID = 1"),
              QStringList{"A1||0|0|5"});
}

// A refused box keeps its page: the click on a tab button, which takes no focus, is checked
// before the page changes and swallowed. The refused text is selected for retyping.
TEST_F(EquipmentScreen, ARefusedBoxKeepsItsPage)
{
    unit(1, "A1");
    unit(2, "T12");
    auto form = open("B", 1);
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    const auto state = [&] {
        QStringList checked;
        for (QToolButton *b : form->findChildren<QToolButton *>()) {
            if (b->objectName().startsWith("cmdToolBox_") && b->isChecked())
                checked << b->objectName();
        }
        return QStringLiteral("unit %1, unit number shown %2, pressed %3")
            .arg(field(form.get(), "txtEquipmentID")->text())
            .arg(field(form.get(), "txtUnitNo")->isVisible())
            .arg(checked.join(','))
            .toStdString();
    };
    retype(form.get(), "txtUnitNo", "T12");
    const std::string before = state();
    QTest::mouseClick(child<QToolButton>(form.get(), "cmdToolBox_1"), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(
        prompts().texts(),
        QStringList{
            "Unit Number you specified already exists. Please enter a different Unit Number."});
    EXPECT_EQ(state(), before);
    EXPECT_TRUE(field(form.get(), "txtUnitNo")->hasFocus());
    EXPECT_EQ(field(form.get(), "txtUnitNo")->selectedText(), "A1");
}

// The calendar button writes the day picked and turns a shown unit into a modified one; closed
// without a pick, the field stays. Leaving a date field with no real date is refused.
TEST_F(EquipmentScreen, DateFieldsPickAndRefuseWhatIsNoDate)
{
    unit(1, "A1", "InstalledDate", {"2012-03-05"});
    auto form = open("B", 1);
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    Kalendo *installed = child<Kalendo>(form.get(), "datInstalledDate");
    const auto pickWith = [](std::optional<QDate> day) {
        QTimer::singleShot(0, [day] {
            auto *calendar = qobject_cast<frmCalender *>(QApplication::activeModalWidget());
            ASSERT_NE(calendar, nullptr);
            EXPECT_EQ(calendar->findChild<QCalendarWidget *>()->selectedDate(), QDate(2012, 3, 5));
            if (day)
                emit calendar->findChild<QCalendarWidget *>()->clicked(*day);
            else
                calendar->reject();
        });
    };
    pickWith(std::nullopt);
    emit installed->ButtonClick();
    EXPECT_EQ(installed->text(), "03/05/2012");
    EXPECT_EQ(form->machine().mode(), RecordMode::Browse);
    pickWith(QDate(2013, 4, 9));
    emit installed->ButtonClick();
    EXPECT_EQ(installed->text(), "04/09/2013");
    EXPECT_EQ(form->machine().mode(), RecordMode::Modify);

    const struct
    {
        QString text;
        bool accepted;
    } cases[] = {{"02/31/2012", false},
                 {"03/  /2012", false},
                 {"02/03/0314", false},
                 {"01/01/2100", false},
                 {Kalendo::mask(), true},
                 {"02/29/2012", true}};
    QWidget *box = installed->focusProxy();
    QApplication::setActiveWindow(form.get()); // after the calendar
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    for (const auto &c : cases) {
        prompts().clear();
        installed->setText(c.text);
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Tab);
        QCoreApplication::processEvents();
        EXPECT_EQ(box->hasFocus(), !c.accepted) << c.text.toStdString();
        EXPECT_EQ(prompts().texts(), c.accepted ? QStringList{} : QStringList{kDateMessage});
        EXPECT_EQ(installed->text(), c.text);
    }
}

// A date typed that is no date is refused like any other refused field: the click on Save is
// swallowed (nothing is saved), the focus stays and the whole text is selected for retyping.
TEST_F(EquipmentScreen, ARefusedDateSwallowsTheClickOnSave)
{
    unit(1, "A1", "InstalledDate", {"2012-03-05"});
    auto form = open("B", 1);
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    Kalendo *installed = child<Kalendo>(form.get(), "datInstalledDate");
    QWidget *box = installed->focusProxy();
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
    QTest::keyClicks(box, "03/05/0314");
    ASSERT_EQ(installed->text(), "03/05/0314");
    press(form.get(), "cmdUpdate");
    QCoreApplication::processEvents();
    EXPECT_EQ(prompts().texts(), QStringList{kDateMessage});
    EXPECT_EQ(form->machine().mode(), RecordMode::Modify) << "the click on Save is swallowed";
    EXPECT_TRUE(box->hasFocus());
    EXPECT_EQ(qobject_cast<QLineEdit *>(box)->selectedText(), "03/05/0314");
    EXPECT_EQ(rows(gcnMain, "SELECT InstalledDate FROM tblEquipment WHERE EquipmentID = 1"),
              QStringList{"2012-03-05"});
}

// Enter, which presses Save, and Save's mnemonic pass the date field's leave check as Tab and a
// click do: a date typed over the stored one as people type it is saved as typed; a text that is
// no date (a year nobody typed, a blanked section) is refused with the message, the focus stays
// and the unit keeps its stored date.
TEST_F(EquipmentScreen, EnterOrAltSSavesTheDateTypedOrNothing)
{
    unit(1, "A1", "InstalledDate", {"2012-03-05"});
    const struct
    {
        const char *typed;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char *shown;
        const char *stored; // nullptr: refused
    } cases[] = {
        {"1/15/2025", Qt::Key_Return, {}, "01/15/2025", "2025-01-15"},
        {"7/14/2024", Qt::Key_S, Qt::AltModifier, "07/14/2024", "2024-07-14"},
        {"02100309", Qt::Key_Return, {}, "02/10/0309", nullptr},
        {"<Del>", Qt::Key_Return, {}, "  /05/2012", nullptr},
        {"<Del>", Qt::Key_Enter, Qt::KeypadModifier, "  /05/2012", nullptr},
        {"02100309", Qt::Key_S, Qt::AltModifier, "02/10/0309", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " then key " + std::to_string(c.key));
        exec(gcnMain, "UPDATE tblEquipment SET InstalledDate = '2012-03-05'");
        auto form = open("B", 1);
        QApplication::setActiveWindow(form.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        prompts().clear();
        Kalendo *installed = child<Kalendo>(form.get(), "datInstalledDate");
        QWidget *box = installed->focusProxy();
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
        if (QLatin1String(c.typed) == QLatin1String("<Del>"))
            QTest::keyClick(box, Qt::Key_Delete);
        else
            QTest::keyClicks(box, QLatin1String(c.typed));
        ASSERT_EQ(installed->text().toStdString(), c.shown);

        QTest::keyClick(box, c.key, c.modifiers);
        QTest::qWait(150); // a mnemonic clicks its button after a short show of the press
        const bool refused = !c.stored;
        EXPECT_EQ(prompts().texts(), refused ? QStringList{kDateMessage} : QStringList{});
        EXPECT_EQ(form->machine().mode(), refused ? RecordMode::Modify : RecordMode::Browse);
        EXPECT_EQ(rows(gcnMain, "SELECT InstalledDate FROM tblEquipment WHERE EquipmentID = 1"),
                  QStringList{refused ? "2012-03-05" : c.stored});
        if (refused) {
            EXPECT_TRUE(box->hasFocus());
            EXPECT_EQ(installed->text().toStdString(), c.shown);
            press(form.get(), "cmdCancel");
        }
    }
}

// Each date field is as wide as its date and button, not as its page: a click at the right end
// of its text and a date typed from there store the date as typed.
TEST_F(EquipmentScreen, DateFieldsAreAsWideAsTheirDateAndTakeItAsTyped)
{
    unit(1, "A1", "InstalledDate", {"2012-03-05"});
    auto form = open("B", 1);
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    int checked = 0;
    for (int page = 0; page < 13; ++page) {
        form->tabButton(page)->click();
        QCoreApplication::processEvents();
        for (Kalendo *day : form->findChildren<Kalendo *>()) {
            if (!day->isVisible())
                continue;
            ++checked;
            EXPECT_EQ(day->width(), day->sizeHint().width()) << day->objectName().toStdString();
        }
    }
    EXPECT_GE(checked, 8);
    form->tabButton(0)->click();

    Kalendo *installed = child<Kalendo>(form.get(), "datInstalledDate");
    QWidget *box = installed->focusProxy();
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 2, box->height() / 2));
    QTest::keyClicks(box, "03/14/2022");
    QTest::keyClick(box, Qt::Key_Tab);
    QCoreApplication::processEvents();
    EXPECT_EQ(installed->text(), "03/14/2022");
    EXPECT_TRUE(prompts().texts().isEmpty()) << prompts().texts().join("|").toStdString();
    press(form.get(), "cmdUpdate");
    EXPECT_EQ(rows(gcnMain, "SELECT InstalledDate FROM tblEquipment WHERE EquipmentID = 1"),
              QStringList{"2022-03-14"});
}

namespace {

// The selected look: exactly one button pressed and bold.
void expectSelected(frmEquipment *form, int index)
{
    for (int i = 0; i < 13; ++i) {
        EXPECT_EQ(form->tabButton(i)->isChecked(), i == index) << "button " << i;
        EXPECT_EQ(form->tabButton(i)->font().bold(), i == index) << "button " << i;
    }
}

void activate(QWidget *form)
{
    form->activateWindow();
    QApplication::setActiveWindow(form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
}

// A key with Ctrl (and more), typed into the control that has the focus.
void ctrlKey(frmEquipment *form, Qt::Key key, Qt::KeyboardModifiers more = {})
{
    QWidget *focus = form->focusWidget() ? form->focusWidget() : form;
    QTest::keyClick(focus, key, Qt::ControlModifier | more);
}

} // namespace

// Save, from whatever tab the edit was made on, leaves the page shown and the pressed tab alike
// (Save puts the focus into the Equipment page's first field).
TEST_F(EquipmentScreen, AfterSaveThePageShownIsThePressedTab)
{
    unit(1, "A1");
    auto form = open("B", 1);
    activate(form.get());
    QTest::mouseClick(form->tabButton(3), Qt::LeftButton);
    auto *notes = child<QPlainTextEdit>(form.get(), "rtfNotes");
    QTest::mouseClick(notes->viewport(), Qt::LeftButton);
    QTest::keyClicks(notes, "Checked");
    ASSERT_EQ(form->machine().mode(), RecordMode::Modify);
    press(form.get(), "cmdUpdate");
    EXPECT_EQ(form->machine().mode(), RecordMode::Browse);
    expectSelected(form.get(), form->shownTab());
}

// (mode, tab, click or shortcut, answer) -> (page, button look, Delete button, focus, question).
TEST_F(EquipmentScreen, TabsShowTheirPageByClickOrShortcut)
{
    unit(1, "A1");
    auto form = open("B", 1);
    activate(form.get());
    expectSelected(form.get(), 0);

    const struct
    {
        int tab;
        bool shortcut;
        bool deleteShown;
        bool deleteEnabled;
        const char *focus; // nullptr: not checked
    } steps[] = {
        {6, false, true, false, nullptr},   // Vehicle disables Delete
        {3, true, true, false, "rtfNotes"}, // Notes keeps it as it was
        {5, false, true, false, "txtEngineSize"},
        {8, true, true, false, "cboOwnedLeased"},
        {4, false, true, false, "txtUserDefined1"},
        {0, true, true, true, "txtUnitNo"}, // Equipment enables it again
        {1, false, false, true, nullptr},   // a list's tab shows the list's Delete
        {12, true, true, false, nullptr},
        {9, false, false, false, nullptr},
        {0, false, true, true, "txtUnitNo"},
    };
    const Qt::Key letters[] = {Qt::Key_E,
                               Qt::Key_S,
                               Qt::Key_H,
                               Qt::Key_N,
                               Qt::Key_F,
                               Qt::Key_G,
                               Qt::Key_V,
                               Qt::Key_P,
                               Qt::Key_B,
                               Qt::Key_C,
                               Qt::Key_I,
                               Qt::Key_O,
                               Qt::Key_D};
    for (const auto &s : steps) {
        if (s.shortcut) {
            child<QComboBox>(form.get(), "cboCrew")->setFocus(); // a field that uses no Ctrl key
            if (!form->focusWidget() || !form->focusWidget()->isVisible())
                form->setFocus();
            ctrlKey(form.get(), letters[s.tab]);
        } else {
            QTest::mouseClick(form->tabButton(s.tab), Qt::LeftButton);
        }
        EXPECT_EQ(form->shownTab(), s.tab);
        expectSelected(form.get(), s.tab);
        EXPECT_EQ(shown(form.get(), "cmdDelete"), s.deleteShown) << s.tab;
        EXPECT_EQ(enabled(form.get(), "cmdDelete"), s.deleteEnabled) << s.tab;
        if (s.focus) {
            EXPECT_EQ(QApplication::focusWidget()->objectName(), s.focus) << s.tab;
        }
    }
    QTest::mouseClick(form->tabButton(9), Qt::LeftButton);
    EXPECT_TRUE(shown(form.get(), "cmdDeleteCount"));
    EXPECT_FALSE(shown(form.get(), "cmdRemoveService"));
    EXPECT_TRUE(prompts().texts().isEmpty());

    // Shift or Alt with Ctrl does nothing; a text field's own Ctrl keys stay its own.
    QTest::mouseClick(form->tabButton(0), Qt::LeftButton);
    ctrlKey(form.get(), Qt::Key_P, Qt::ShiftModifier);
    ctrlKey(form.get(), Qt::Key_P, Qt::AltModifier);
    EXPECT_EQ(form->shownTab(), 0);
    QLineEdit *name = field(form.get(), "txtName");
    name->setFocus();
    name->setText("Loader");
    name->selectAll();
    QApplication::clipboard()->clear();
    ctrlKey(form.get(), Qt::Key_C);
    EXPECT_EQ(QApplication::clipboard()->text(), "Loader");
    name->end(false);
    ctrlKey(form.get(), Qt::Key_V);
    EXPECT_EQ(name->text(), "LoaderLoader");
    EXPECT_EQ(form->shownTab(), 0) << "copy and paste show no other tab";
    QTest::mouseClick(form->tabButton(8), Qt::LeftButton);
    QLineEdit *notes = field(form.get(), "txtPurchaseNotes");
    notes->setFocus();
    ctrlKey(form.get(), Qt::Key_D);
    EXPECT_EQ(notes->text(), timeStampText(kNow));
    EXPECT_EQ(form->shownTab(), 8) << "the stamp shows no other tab";

    // Modifying, the Equipment tab leaves Delete disabled (it would join the open edit).
    EXPECT_EQ(form->mode(), "M");
    QTest::mouseClick(form->tabButton(0), Qt::LeftButton);
    EXPECT_FALSE(enabled(form.get(), "cmdDelete"));
    press(form.get(), "cmdCancel");

    // Adding: the tab already shown asks nothing; another one asks to save first.
    press(form.get(), "cmdAdd");
    EXPECT_EQ(form->shownTab(), 0);
    expectSelected(form.get(), 0);
    QTest::mouseClick(form->tabButton(0), Qt::LeftButton);
    EXPECT_TRUE(prompts().texts().isEmpty());
    prompts().queueAnswer(Prompter::Answer::No);
    form->setFocus();
    ctrlKey(form.get(), Qt::Key_P);
    EXPECT_EQ(prompts().texts(), QStringList{"Record must be saved. Do you want to save it."});
    EXPECT_EQ(form->shownTab(), 0);
    expectSelected(form.get(), 0);
    press(form.get(), "cmdCancel");
}

// A tab's shortcut takes no focus: it makes the focused field's leave check first and, refused,
// leaves the page, the pressed tab and the focus as they were.
TEST_F(EquipmentScreen, AShortcutMakesTheFocusedFieldsLeaveCheckFirst)
{
    unit(1, "A1");
    unit(2, "T12");
    auto form = open("B", 1);
    activate(form.get());
    const QString taken =
        "Unit Number you specified already exists. Please enter a different Unit Number.";
    Kalendo *installed = child<Kalendo>(form.get(), "datInstalledDate");
    QWidget *day = installed->focusProxy();
    const struct
    {
        const char *what;
        std::function<QWidget *()> type; // types the refused value, answers the field
        QString message;
        QString selected;
    } cases[] = {
        {"a unit number another unit has",
         [&]() -> QWidget * {
             retype(form.get(), "txtUnitNo", "T12");
             return field(form.get(), "txtUnitNo");
         },
         taken,
         "A1"},
        {"a date that is no date",
         [&] {
             QTest::mouseClick(day, Qt::LeftButton, {}, QPoint(4, day->height() / 2));
             QTest::keyClicks(day, "03/14/0314");
             return day;
         },
         kDateMessage,
         "03/14/0314"},
    };
    for (const auto &c : cases) {
        prompts().clear();
        QWidget *typed = c.type();
        ctrlKey(form.get(), Qt::Key_S);
        QCoreApplication::processEvents();
        EXPECT_EQ(prompts().texts(), QStringList{c.message}) << c.what;
        EXPECT_EQ(form->shownTab(), 0) << c.what;
        expectSelected(form.get(), 0);
        EXPECT_TRUE(typed->hasFocus()) << c.what;
        EXPECT_EQ(qobject_cast<QLineEdit *>(typed)->selectedText(), c.selected) << c.what;
    }
    press(form.get(), "cmdCancel");
}

// An engine size and serial without a value show "0" and are saved as "0", as the number boxes
// are, on a stored unit and on a new one.
TEST_F(EquipmentScreen, AnEngineSizeAndSerialWithoutAValueShowAndSaveZero)
{
    unit(1, "A1");
    auto form = open("B", 1);
    QTest::mouseClick(form->tabButton(5), Qt::LeftButton);
    for (const char *box : {"txtEngineSize", "txtESerialNo"})
        EXPECT_EQ(field(form.get(), box)->text(), "0") << box;
    QTest::mouseClick(form->tabButton(0), Qt::LeftButton);
    retype(form.get(), "txtName", "Loader");
    press(form.get(), "cmdUpdate");
    press(form.get(), "cmdAdd");
    for (const char *box : {"txtEngineSize", "txtESerialNo"})
        EXPECT_EQ(field(form.get(), box)->text(), "0") << box;
    retype(form.get(), "txtUnitNo", "B2");
    retype(form.get(), "txtName", "Truck");
    press(form.get(), "cmdUpdate");
    EXPECT_EQ(rows(gcnMain,
                   "SELECT UnitNo, EngineSize, EngineSerialNo FROM tblEquipment ORDER BY UnitNo"),
              QStringList({"A1|0|0", "B2|0|0"}));
}

// Blue captions for the tabs that hold data: a saved unit with one service shows Equipment and
// Services blue; typing changes no colour until a unit is shown again.
TEST_F(EquipmentScreen, TabCaptionsAreBlueWhereTheTabHoldsData)
{
    unit(1, "A1");
    unit(2, "B2", "LifeYears, Notes", {5, "x"});
    exec(gcnMain,
         "INSERT INTO tblServiceUsed (ServiceUsedID, EquipmentID, Name) VALUES (1, 1, 'Oil')");
    auto form = open("B", 1);
    const auto blue = [&form] {
        QList<int> out;
        for (int i = 0; i < 13; ++i) {
            const QColor c = form->tabButton(i)->palette().color(QPalette::ButtonText);
            if (c == QColor(0, 0, 255))
                out << i;
            else
                EXPECT_EQ(c, QColor(Qt::black)) << i;
        }
        return out;
    };
    EXPECT_EQ(blue(), QList<int>({0, 1}));
    retype(form.get(), "txtUserDefined1", "typed");
    EXPECT_EQ(blue(), QList<int>({0, 1}));
    press(form.get(), "cmdUpdate");
    EXPECT_EQ(blue(), QList<int>({0, 1, 4}));
    press(form.get(), "cmdNext");
    EXPECT_EQ(blue(), QList<int>({0, 3, 12}));
    press(form.get(), "cmdAdd");
    EXPECT_EQ(blue(), QList<int>()) << "a new unit holds nothing yet";
    press(form.get(), "cmdCancel");
}

namespace {

// The lookup screens as the buttons open them, recorded; `then` stands for what the user does
// in the screen.
struct LookupRecorder
{
    QList<Equipment::LookupCall> calls;
    std::function<void()> then;
    LookupRecorder()
    {
        installEquipmentLookupScreens([this](const Equipment::LookupCall &call) {
            calls << call;
            if (then)
                then();
        });
    }
    ~LookupRecorder() { installEquipmentLookupScreens({}); }
};

} // namespace

TEST_F(EquipmentScreen, LookupButtonsOpenTheirScreenOnTheChosenItemAndReload)
{
    using S = Equipment::LookupScreen;
    const qint64 type = item(4, "Truck");
    const qint64 make = item(type, "Volvo");
    const qint64 model = item(make, "FH16");
    const qint64 emake = item(17, "Cummins");
    const qint64 fuel = item(5, "Diesel");
    unit(1,
         "A1",
         "EquipmentType, EquipmentMake, EquipmentModel, EngineMake, VehicleFuelType",
         {type, make, model, emake, fuel});
    exec(gcnIndicator, "INSERT INTO tblSite (SiteID, SiteName) VALUES (3, 'North')");
    exec(gcnIndicator,
         "INSERT INTO tblLocation (LocationID, LocationName, Site) VALUES (5, 'Yard', 3)");
    LookupRecorder screens;
    auto form = open("B", 1);
    choose(form.get(), "cboSite", 3);
    choose(form.get(), "cboLocation", 5);
    press(form.get(), "cmdCancel");
    const QString typeId = QString::number(type), makeId = QString::number(make);
    const struct
    {
        const char *button;
        Equipment::LookupCall call;
    } cases[] = {
        {"cmdType", {S::Indicator, 4, qint32(type)}},
        {"cmdMake", {S::Indicator, 7, qint32(make), "Truck"}},
        {"cmdModel", {S::Indicator, 9, qint32(model), makeId, qint32(type)}},
        {"cmdSite", {S::Site, 0, 0}},
        {"cmdLocation", {S::Location, 0, 0}},
        {"cmdCrew", {S::Crew, 0, 0}},
        {"cmdLeaseCompany", {S::Indicator, 6, 0}},
        {"cmdSupplier", {S::Supplier, 0, 0}},
        {"cmdManufacture", {S::Indicator, 8, 0}},
        {"cmdEMake", {S::Indicator, 17, qint32(emake)}},
        {"cmdEModel", {S::Indicator, 9, 0, QString::number(emake), 0, true}},
        {"cmdEFuelType", {S::Indicator, 5, 0}},
        {"cmdState", {S::Indicator, 11, 0}},
        {"cmdFuelType", {S::Indicator, 5, qint32(fuel)}},
        {"cmdBody", {S::Indicator, 13, 0}},
        {"cmdChassis", {S::Indicator, 14, 0}},
        {"cmdTrans", {S::Indicator, 16, 0}},
        {"cmdEngineType", {S::Indicator, 15, 0}},
    };
    for (const auto &c : cases) {
        screens.calls.clear();
        QPushButton *b = child<QPushButton>(form.get(), c.button);
        ASSERT_TRUE(b->isEnabled()) << c.button;
        b->click();
        ASSERT_EQ(screens.calls.size(), 1) << c.button;
        EXPECT_TRUE(screens.calls[0] == c.call) << c.button;
        EXPECT_EQ(form->mode(), "B") << c.button;
    }
    EXPECT_TRUE(prompts().texts().isEmpty()) << prompts().texts().join("|").toStdString();

    // Without a make the model editor does not open; without an engine make the engine model
    // editor opens under "0".
    choose(form.get(), "cboType", 0);
    screens.calls.clear();
    child<QPushButton>(form.get(), "cmdMake")->click();
    EXPECT_EQ(screens.calls.value(0).subParent, "  ");
    child<QPushButton>(form.get(), "cmdModel")->click();
    EXPECT_EQ(prompts().texts(),
              QStringList{"You must first add a new Make before adding a new Model"});
    EXPECT_EQ(screens.calls.size(), 1);
    choose(form.get(), "cboEMake", 0);
    child<QPushButton>(form.get(), "cmdEModel")->click();
    EXPECT_EQ(screens.calls.value(1).subParent, "0");

    // An item added in the editor while modifying is in the list afterwards, the chosen item
    // stays and so does the edit; the supplier screen stays closed while a unit is edited.
    EXPECT_EQ(form->mode(), "M");
    EXPECT_FALSE(enabled(form.get(), "cmdSupplier"));
    choose(form.get(), "cboFuelType", fuel);
    screens.then = [] {
        item(5, "Bio");
    };
    child<QPushButton>(form.get(), "cmdFuelType")->click();
    EXPECT_TRUE(entries(form.get(), "cboFuelType").contains("Bio"));
    EXPECT_TRUE(entries(form.get(), "cboEfuelType").contains("Bio"));
    EXPECT_EQ(shownId(form.get(), "cboFuelType"), QString::number(fuel));
    EXPECT_EQ(form->mode(), "M");
    EXPECT_TRUE(gblnTransaction);
    screens.then = {};
    press(form.get(), "cmdCancel");
    EXPECT_TRUE(enabled(form.get(), "cmdSupplier"));
    press(form.get(), "cmdAdd");
    EXPECT_FALSE(enabled(form.get(), "cmdSupplier"));
    press(form.get(), "cmdCancel");
}

// A double-click on a user-defined field's caption opens the Options dialog on its captions;
// the new caption shows at once, the field's value and the mode stay.
TEST_F(EquipmentScreen, ACaptionDoubleClickOpensTheOptionsAndShowsTheNewCaption)
{
    unit(1, "A1", "UserDefined3", {"blue"});
    QList<int> opened;
    installEquipmentOptionsDialog([&opened](int tab) {
        opened << tab;
        SetOption(OptionKey::userDefinedField(3), "Paint", false);
    });
    auto form = open("B", 1);
    QTest::mouseClick(form->tabButton(4), Qt::LeftButton);
    QLabel *caption = form->caption("txtUserDefined3");
    ASSERT_NE(caption, nullptr);
    QTest::mouseDClick(caption, Qt::LeftButton);
    installEquipmentOptionsDialog({});
    EXPECT_EQ(opened, QList<int>{1});
    EXPECT_EQ(caption->text(), "Paint");
    EXPECT_EQ(field(form.get(), "txtUserDefined3")->text(), "blue");
    EXPECT_EQ(form->mode(), "B");
}

namespace {

// The help pages the set-up installs, in the help folder of the test's data root.
class EquipmentHelp : public EquipmentScreen
{
protected:
    void SetUp() override
    {
        EquipmentScreen::SetUp();
        ASSERT_EQ(installDocuments(), "");
        m_folder = DataRoot::path(DataRoot::kHelpFolder);
        setHelpFolder(m_folder);
    }
    void TearDown() override
    {
        closeHelpWindows();
        QCoreApplication::processEvents();
        setHelpFolder({});
        EquipmentScreen::TearDown();
    }
    // The topic whose section the help window shows; -1 when it is closed, -2 when it shows
    // something else.
    static int shownTopic()
    {
        if (!helpWindow() || !helpWindow()->isVisible())
            return -1;
        const QUrl source = helpWindow()->browser()->source();
        for (const HelpBook::Topic &topic : HelpBook::topics()) {
            if (source.fileName() == QLatin1String(topic.page) &&
                source.fragment() == QLatin1String(topic.anchor))
                return topic.id;
        }
        return -2;
    }
    // The first line the help window shows.
    static QString topLine()
    {
        return helpWindow()->browser()->cursorForPosition(QPoint(4, 4)).block().text();
    }
    // Help mode on, with the help window closed and the screen active again.
    static void startHelp(frmEquipment *form)
    {
        closeHelpWindows();
        QCoreApplication::processEvents();
        activate(form);
        child<QToolButton>(form, "cmdHelp")->click();
        ASSERT_TRUE(form->helpMode());
    }
    QString m_folder;
};

// Shows the tab whose page holds the widget.
void showTabOf(frmEquipment *form, QWidget *w)
{
    for (int i = 0; i < 13; ++i) {
        QWidget *page = form->findChild<QWidget *>(QLatin1String(Equipment::tabs()[i].frame));
        if (page == w || page->isAncestorOf(w)) {
            form->FrameVisible(i);
            form->ChangeButtonState(i);
        }
    }
}

// A click on a widget where it shows its own background.
void clickBackground(QWidget *w)
{
    const QPoint corner(4, 4);
    EXPECT_EQ(w->childAt(corner), nullptr) << w->objectName().toStdString();
    QTest::mouseClick(w, Qt::LeftButton, {}, corner);
}

} // namespace

// Every element of the help table opens its topic on its event and ends help mode; its caption
// opens the same topic.
TEST_F(EquipmentHelp, EveryHelpElementOpensItsTopicAndEndsHelpMode)
{
    unit(1, "A1");
    auto form = open("B", 1);
    int checked = 0;
    for (const Equipment::HelpElement &e : Equipment::helpElements()) {
        const QString name = QLatin1String(e.control);
        QWidget *w = name == "frmEquipment" ? form.get() : form->findChild<QWidget *>(name);
        ASSERT_NE(w, nullptr) << e.control;
        QList<QWidget *> targets{w};
        if (e.caption) {
            ASSERT_NE(form->caption(name), nullptr) << e.control;
            targets << form->caption(name);
        }
        for (QWidget *target : targets) {
            showTabOf(form.get(), target);
            startHelp(form.get());
            const bool ownField = target == w;
            if (ownField && e.event == Equipment::HelpEvent::Focus) {
                form->setFocus();
                w->setFocus(Qt::TabFocusReason);
            } else if (ownField && e.event == Equipment::HelpEvent::DoubleClick) {
                clickBackground(w);
                EXPECT_TRUE(form->helpMode()) << "a single click opens nothing";
                QTest::mouseDClick(w, Qt::LeftButton, {}, QPoint(4, 4));
            } else if (ownField && (w == form.get() || name.startsWith("fra"))) {
                clickBackground(w);
            } else {
                QWidget *part = target;
                if (auto *day = qobject_cast<Kalendo *>(target))
                    part = day->findChild<QLineEdit *>();
                if (auto *area = qobject_cast<QAbstractScrollArea *>(target))
                    part = area->viewport(); // where a click in the notes lands
                QTest::mouseClick(part, Qt::LeftButton, {}, QPoint(4, part->height() / 2));
            }
            EXPECT_EQ(shownTopic(), e.topic) << target->objectName().toStdString();
            EXPECT_FALSE(form->helpMode()) << target->objectName().toStdString();
            ++checked;
        }
    }
    EXPECT_EQ(checked, 119)
        << "the 112 elements of the fields and pages, six lists, and the screen";
    EXPECT_EQ(form->mode(), "B");
}

// The exceptions: elements without a topic keep help mode on and act as usual; the buttons that
// only end help mode do nothing else; a tab button opens its tab's topic and switches nothing;
// the six date fields' calendar buttons open the field's topic; a missing page still ends it.
TEST_F(EquipmentHelp, HelpModeExceptions)
{
    unit(1, "A1");
    unit(2, "B2");
    auto form = open("B", 1);

    startHelp(form.get());
    child<QToolButton>(form.get(), "cmdHelp")->click();
    EXPECT_TRUE(form->helpMode()) << "Help pressed twice keeps help mode on";
    QTest::mouseClick(form->tabButton(6), Qt::LeftButton);
    EXPECT_EQ(shownTopic(), 60);
    EXPECT_FALSE(form->helpMode());
    EXPECT_EQ(form->shownTab(), 0);
    expectSelected(form.get(), 0);

    // The Vehicle page's fields have no topic; a shortcut switches tabs in help mode.
    showTabOf(form.get(), child(form.get(), "txtLicenseNo"));
    startHelp(form.get());
    QTest::mouseClick(field(form.get(), "txtLicenseNo"), Qt::LeftButton);
    clickBackground(child(form.get(), "fraNotes")->isVisible()
                        ? child(form.get(), "fraNotes")
                        : child(form.get(), "fraVehicleInfo"));
    EXPECT_EQ(shownTopic(), 60) << "the Vehicle page's own background";
    startHelp(form.get());
    form->setFocus();
    ctrlKey(form.get(), Qt::Key_B);
    EXPECT_EQ(form->shownTab(), 8);
    EXPECT_EQ(shownTopic(), 3) << "the Purchase page's focus goes to the status list";
    EXPECT_FALSE(form->helpMode());
    startHelp(form.get());
    form->setFocus();
    ctrlKey(form.get(), Qt::Key_N);
    EXPECT_EQ(form->shownTab(), 3);
    clickBackground(child(form.get(), "fraNotes"));
    EXPECT_TRUE(form->helpMode()) << "the Notes page has no topic";
    EXPECT_EQ(shownTopic(), -1);

    // Next only ends help mode; an engine lookup button opens its screen and keeps it on.
    LookupRecorder screens;
    QTest::mouseClick(child<QPushButton>(form.get(), "cmdNext"), Qt::LeftButton);
    EXPECT_FALSE(form->helpMode());
    EXPECT_EQ(field(form.get(), "txtUnitNo")->text(), "A1");
    startHelp(form.get());
    child<QPushButton>(form.get(), "cmdType")->click();
    EXPECT_TRUE(screens.calls.isEmpty());
    EXPECT_FALSE(form->helpMode());
    startHelp(form.get());
    child<QPushButton>(form.get(), "cmdEMake")->click();
    EXPECT_EQ(screens.calls.size(), 1);
    EXPECT_TRUE(form->helpMode());

    // The acquisition date's calendar button opens the field's topic, no calendar.
    emit child<Kalendo>(form.get(), "datAcquisitionDate")->ButtonClick();
    EXPECT_EQ(shownTopic(), 1);
    EXPECT_FALSE(form->helpMode());
    // The inspection date's opens the calendar as usual and help mode stays on.
    startHelp(form.get());
    QTimer::singleShot(0, [] {
        auto *calendar = qobject_cast<frmCalender *>(QApplication::activeModalWidget());
        ASSERT_NE(calendar, nullptr);
        calendar->reject();
    });
    emit child<Kalendo>(form.get(), "datInspectionDate")->ButtonClick();
    EXPECT_TRUE(form->helpMode());

    // A section not written says so in the help window; a missing page is told; help mode
    // ends all the same.
    const QString page = QDir(m_folder).filePath("equipment.html");
    QFile file(page);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(file.readAll()).replace("id=\"unit-name\"", "id=\"x\"");
    file.close();
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(html.toUtf8());
    file.close();
    closeHelpWindows();
    showTabOf(form.get(), field(form.get(), "txtName"));
    QTest::mouseClick(field(form.get(), "txtName"), Qt::LeftButton);
    EXPECT_FALSE(form->helpMode());
    EXPECT_EQ(shownTopic(), -2);
    EXPECT_EQ(topLine(), HelpBook::kNoHelpText);

    QFile::remove(page);
    startHelp(form.get());
    QTest::mouseClick(field(form.get(), "txtName"), Qt::LeftButton);
    EXPECT_FALSE(form->helpMode());
    EXPECT_EQ(shownTopic(), -1);
    EXPECT_EQ(prompts().texts(), QStringList({"The help page \"" + page + "\" does not exist."}));
}

// Help on a field opens the equipment page scrolled to the field's section.
TEST_F(EquipmentHelp, HelpOnAFieldShowsItsSection)
{
    unit(1, "A1");
    auto form = open("B", 1);
    startHelp(form.get());
    QTest::mouseClick(form->caption("txtUnitNo"), Qt::LeftButton);
    EXPECT_EQ(helpWindow()->browser()->source().fileName(), "equipment.html");
    EXPECT_EQ(topLine(), "Unit Number");
    EXPECT_FALSE(form->helpMode());
}
