/*
 * Exercises the services manager window, along with the servicesList and parseServiceIdList
 * functions, against a database seeded with seven library services and four unit copies of them.
 * The fixture seeds that data with all rights granted, and its helpers read grid rows by column
 * caption and tick the Select cell of a given service id. whenShown queues a zero-delay timer
 * before a blocking call, so the modal window that call opens can be driven and closed from inside
 * its own event loop. The tests cover list contents and exclusions, id-list parsing, what the
 * picker hands back for each way of leaving it, the unit and library modes, and the delete, add
 * and empty-library rules.
 */
#include "admin/userrights.h"
#include "core/transaction.h"
#include "finders/frmquickfind.h"
#include "kit/datagrid.h"
#include "masterdata/screentestsupport.h"
#include "services/frmservices.h"
#include "services/frmservicesmanager.h"
#include "services/serviceslist.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QTimer>

using namespace ScreenTest;

namespace {

// Handed to the base fixture's constructor, so every test sees the same current time.
const QDateTime kNow(QDate(2026, 3, 10), QTime(9, 0));
// EquipmentID of the 'T-5' Tipper row; the only other unit is 6, the Loader.
constexpr qint32 kUnit = 5;

class ServicesManagerTest : public RecordTest::ServicesTest
{
protected:
    ServicesManagerTest()
        : ServicesTest(kNow)
    {
    }
    void SetUp() override
    {
        ServicesTest::SetUp();
        // Each test starts with every right; the delete test clears SerDel and SerAdd and relies
        // on TearDown to grant them back.
        gUserRights.setAll(true);
        auto crew = Sql::insert(
            gcnIndicator.db(), "INSERT INTO tblCrew (CrewNumber, Description) VALUES (7, 'North')");
        auto centre = Sql::insert(gcnIndicator.db(),
                                  "INSERT INTO tblCostCenter (Description) VALUES ('Garage')");
        // Only service 101 uses these keys, and the library test expects its crew text "7   North"
        // and centre "Garage", so a failed insert stops here.
        ASSERT_TRUE(crew.ok() && centre.ok());
        // Keys 101 to 107 with job numbers 1 to 7; 101 has a crew, a cost centre and money.
        for (int i = 1; i <= 7; ++i) {
            // Interval is 10 times the job number, and the renewal follows i % 3: 1, 4 and 7 get
            // W, 2 and 5 get S, 3 and 6 get D.
            const bool first = i == 1;
            exec(
                gcnMain,
                "INSERT INTO tblServices (ServiceID, JobNo, Name, CrewID, CostCenterID, EInterval, "
                "RenewalOn, SeparateWo, LaborEstimate, CostEstimate) VALUES (?, ?, ?, ?, ?, ?, ?, "
                "?, ?, ?)",
                {100 + i,
                 i,
                 QStringLiteral("Service %1").arg(i),
                 first ? crew.value() : 0,
                 first ? centre.value() : 0,
                 10 * i,
                 i % 3 == 1   ? "W"
                 : i % 3 == 2 ? "S"
                              : "D",
                 first ? "1" : "0",
                 first ? QVariant(1.5) : QVariant(),
                 first ? QVariant(42.0) : QVariant()});
        }
        // The first row's id is bound from kUnit; the second is fixed at 6.
        exec(gcnMain,
             "INSERT INTO tblEquipment (EquipmentID, UnitNo, EquipmentName, Inactive) "
             "VALUES (?, 'T-5', 'Tipper', '0'), (6, 'T-6', 'Loader', '0')",
             {kUnit});
        // The unit's copies of 101, 103 and 104; the other unit's copy of 105.
        exec(gcnMain,
             "INSERT INTO tblServiceUsed (ServiceUsedID, ServiceID, EquipmentID, JobNo, Name, "
             "Period, "
             "EInterval, RenewalOn) VALUES (201, 101, ?, 1, 'Service 1', 'D', 10, 'W'), "
             "(202, 103, ?, 3, 'Service 3', 'D', 30, 'D'), (203, 104, ?, 4, 'Service 4', 'D', 40, "
             "'W'), "
             "(204, 105, 6, 5, 'Service 5', 'D', 50, 'S')",
             {kUnit, kUnit, kUnit});
    }
    void TearDown() override
    {
        // Undoes any right a test switched off before the base fixture tears down.
        gUserRights.setAll(true);
        ServicesTest::TearDown();
    }

    // Takes the key from the first column of each row, keeping the rows' order.
    static QList<qint64> ids(const RowSet &rows)
    {
        QList<qint64> out;
        for (const QVariantList &row : rows.rows())
            out << row.at(0).toLongLong();
        return out;
    }
    static DataGrid *grid(QWidget *w) { return child<DataGrid>(w, "grdServices"); }
    static int col(QWidget *w, const char *caption)
    {
        return grid(w)->columnIndex(QLatin1String(caption));
    }
    // Reads the Service ID column even when that column is hidden, so it works in every mode.
    static QList<qint64> listed(QWidget *w)
    {
        QList<qint64> out;
        for (int r = 0; r < grid(w)->rowCount(); ++r)
            out << grid(w)->cellValue(r, col(w, "Service ID")).toLongLong();
        return out;
    }
    // A missing id fails the assertion, which returns from tick before any cell is set.
    static void tick(QWidget *w, qint64 id)
    {
        const int row = int(listed(w).indexOf(id));
        ASSERT_GE(row, 0) << id;
        grid(w)->setCellValue(row, col(w, "Select"), true);
    }
    // Closes the next modal window that opens (the service screen, the quick find) after `act`.
    template <typename Window> static void whenShown(std::function<void(Window *)> act)
    {
        // The timer fires only once an event loop runs, such as the modal window's own, so this
        // must be queued before the call that opens the window. An ASSERT here leaves only the
        // lambda.
        QTimer::singleShot(0, [act] {
            auto *w = qobject_cast<Window *>(QApplication::activeModalWidget());
            ASSERT_NE(w, nullptr);
            act(w);
        });
    }
};

} // namespace

TEST_F(ServicesManagerTest, TheListsAndTheirExclusions)
{
    // With no exclusions, every library service is listed in key order.
    auto library = servicesList(ServiceListKind::Library, 0, {});
    ASSERT_TRUE(library.ok()) << library.error().description.toStdString();
    EXPECT_EQ(ids(library.value()), (QList<qint64>{101, 102, 103, 104, 105, 106, 107}));
    const QVariantList first = library.value().rows().first();
    EXPECT_EQ(first.at(1).toInt(), 1);
    EXPECT_EQ(first.at(3).toString(), "7   North");
    EXPECT_EQ(first.at(4).toString(), "Garage");
    // 101 renews on W and 102 on S; 103, on D, shows an empty column 6.
    EXPECT_EQ(first.at(6).toString(), "Work Order Completion");
    const QVariantList second = library.value().rows().at(1);
    EXPECT_TRUE(second.at(3).toString().isEmpty()) << "no crew, no crew text";
    EXPECT_EQ(second.at(6).toString(), "Service Original Scheduled");
    EXPECT_TRUE(library.value().rows().at(2).at(6).toString().isEmpty())
        << "renewal D shows nothing";

    // 101, 102, 103 and 260,000 unknown services: past what one statement binds on either engine
    // (65,535 values on the server, 250,000 in SQLite as many systems build it).
    QList<qint64> pastABound{101, 102, 103};
    // 260,003 ids in all, enough to pass either engine's binding limit.
    for (qint64 n = 0; n < 260000; ++n)
        pastABound << 1000 + n;
    const struct
    {
        ServiceListKind kind;
        qint32 unit;
        QList<qint64> excluded;
        QList<qint64> listed;
    } cases[] = {
        {ServiceListKind::Library, 0, {101, 102}, {103, 104, 105, 106, 107}},
        {ServiceListKind::Unit, kUnit, {}, {201, 202, 203}},
        {ServiceListKind::Unit, kUnit, {101, 102}, {202, 203}}, // by the library service copied
        {ServiceListKind::Unit, 99, {}, {}},
        {ServiceListKind::Unit, kUnit, pastABound, {203}},
    };
    for (const auto &c : cases) {
        auto r = servicesList(c.kind, c.unit, c.excluded);
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(ids(r.value()), c.listed) << serviceListKindText(c.kind).toStdString() << c.unit;
    }
}

// Blank text is an empty list and spaces around commas are allowed; an empty entry, quotes, a
// decimal or any other text fails the whole list.
TEST_F(ServicesManagerTest, ExclusionListsAreWholeNumbersOnly)
{
    const struct
    {
        const char *text;
        bool ok;
        QList<qint64> ids;
    } cases[] = {
        {"", true, {}},
        {"  ", true, {}},
        {"101,102", true, {101, 102}},
        {" 101 , 102 ", true, {101, 102}},
        {"101) OR (1=1", false, {}},
        {"101,,102", false, {}},
        {"'101'", false, {}},
        {"1.5", false, {}},
    };
    for (const auto &c : cases) {
        auto r = parseServiceIdList(c.text);
        EXPECT_EQ(r.ok(), c.ok) << c.text;
        if (r.ok()) {
            EXPECT_EQ(r.value(), c.ids) << c.text;
        }
    }
    // Ids are joined with a comma and a space.
    EXPECT_EQ((ServicesPick{{103, 107}, ServiceListKind::Library, 0}.idText()), "103, 107");

    // A malformed list opens nothing and hands back no ids.
    QString text = "101); DELETE FROM tblServices; --";
    qint32 unit = 0;
    QString kind = "SL";
    EXPECT_FALSE(frmServicesManager::ShowServiceManager(text, unit, kind, true, true));
    EXPECT_EQ(text, "");
    EXPECT_EQ(errors().size(), 1);
    EXPECT_EQ(RecordTest::count(gcnMain, "tblServices"), 7);
}

// Each case passes "101,102" as the exclusion, so the library shows 103 to 107. ShowServiceManager
// returns true in every case here, even for those that hand back no ids.
TEST_F(ServicesManagerTest, ThePickerHandsBackWhatWasLeftWithIt)
{
    enum class Leave { Process, Return, Close, UnitThenProcess, UnitCancelled };
    const struct
    {
        const char *name;
        Leave leave;
        QString text;
        QString kind;
        qint32 unit;
    } cases[] = {
        {"ticks then Process", Leave::Process, "103, 107", "SL", 0},
        {"ticks then Return", Leave::Return, "", "SL", 0},
        {"ticks then close box", Leave::Close, "", "SL", 0},
        {"another unit's list", Leave::UnitThenProcess, "202, 203", "EL", kUnit},
        {"unit search cancelled", Leave::UnitCancelled, "103", "SL", 0},
    };
    for (const auto &c : cases) {
        // Queued before ShowServiceManager, which blocks until the picker closes.
        whenShown<frmServicesManager>([&](frmServicesManager *w) {
            EXPECT_EQ(listed(w), (QList<qint64>{103, 104, 105, 106, 107})) << c.name;
            EXPECT_TRUE(grid(w)->isColumnVisible(col(w, "Select")));
            EXPECT_TRUE(shown(w, "fraServices"));
            if (c.leave == Leave::UnitThenProcess || c.leave == Leave::UnitCancelled) {
                const bool choose = c.leave == Leave::UnitThenProcess;
                // Queued before the radio click that opens the quick find.
                whenShown<frmQuickFind>([choose](frmQuickFind *finder) {
                    if (choose)
                        field(finder, "txtSearchText")->setText("T-5");
                    press(finder, choose ? "cmdSelect" : "cmdExit");
                });
                QTest::mouseClick(child<QRadioButton>(w, "optEquipmentService"), Qt::LeftButton);
                if (choose) {
                    EXPECT_EQ(child<QLabel>(w, "lblUnitNo")->text(), "T-5");
                    EXPECT_EQ(child<QLabel>(w, "lblEquipmentName")->text(), "Tipper");
                    EXPECT_EQ(listed(w), (QList<qint64>{202, 203}));
                    EXPECT_FALSE(enabled(w, "cmdAdd"));
                    EXPECT_FALSE(enabled(w, "cmdDelete")) << "unit-service ids are no library keys";
                    screenshot(w, "servicesmanager-unit");
                    tick(w, 203);
                    tick(w, 202);
                } else {
                    EXPECT_TRUE(child<QRadioButton>(w, "optServiceMaster")->isChecked());
                    EXPECT_EQ(listed(w), (QList<qint64>{103, 104, 105, 106, 107}));
                    tick(w, 103);
                }
                press(w, "cmdSelect");
                return;
            }
            tick(w, 107);
            tick(w, 103);
            if (c.leave == Leave::Process)
                screenshot(w, "servicesmanager-picker");
            if (c.leave == Leave::Close)
                w->close();
            else
                press(w, c.leave == Leave::Process ? "cmdSelect" : "cmdExit");
        });
        QString text = "101,102";
        qint32 unit = 0;
        QString kind = "SL";
        EXPECT_TRUE(frmServicesManager::ShowServiceManager(text, unit, kind, true, true)) << c.name;
        EXPECT_EQ(text, c.text) << c.name;
        EXPECT_EQ(kind, c.kind) << c.name;
        EXPECT_EQ(unit, c.unit) << c.name;
    }
}

TEST_F(ServicesManagerTest, TheWorkOrdersUnitListNeedsNoSearch)
{
    // The unit comes from the constructor, so clicking the unit option lists its copies without a
    // quick find; excluding 101 hides 201.
    frmServicesManager w({{101}, false, kUnit, ServiceListKind::Library, true, false});
    w.show();
    for (const char *shownColumn : {"Select", "Service No", "Name", "Labor Cost"})
        EXPECT_GT(grid(&w)->columnWidth(col(&w, shownColumn)), 0) << shownColumn;
    auto *option = child<QRadioButton>(&w, "optEquipmentService");
    EXPECT_EQ(option->text(), "This Equipment's Service List");
    QTest::mouseClick(option, Qt::LeftButton);
    EXPECT_EQ(listed(&w), (QList<qint64>{202, 203}));
    EXPECT_TRUE(grid(&w)->isColumnVisible(col(&w, "Service No")))
        << "a list built again shows its columns";
    EXPECT_FALSE(grid(&w)->isColumnVisible(col(&w, "Service ID")));
    tick(&w, 202);
    press(&w, "cmdSelect");
    EXPECT_EQ(w.pick().idText(), "202");
    EXPECT_EQ(w.pick().kind, ServiceListKind::Unit);
    EXPECT_EQ(w.pick().unitId, kUnit);
}

TEST_F(ServicesManagerTest, TheLibraryBrowserOpensServicesAndStaysOpen)
{
    // 101 gets period M and 102 gets lowercase h; 103 keeps no period, so its interval shows the
    // bare number.
    exec(gcnMain, "UPDATE tblServices SET Period = 'M' WHERE ServiceID = 101");
    exec(gcnMain, "UPDATE tblServices SET Period = 'h' WHERE ServiceID = 102");
    frmServicesManager w({{}, true, 0, ServiceListKind::Library, false, false});
    w.show();
    EXPECT_FALSE(grid(&w)->isColumnVisible(col(&w, "Select")));
    EXPECT_FALSE(grid(&w)->isColumnVisible(col(&w, "Service ID")));
    EXPECT_FALSE(shown(&w, "fraServices"));
    EXPECT_EQ(child<QPushButton>(&w, "cmdSelect")->text(), "Select");
    for (const char *shownColumn : {"Service No", "Name", "Labor Cost"})
        EXPECT_GT(grid(&w)->columnWidth(col(&w, shownColumn)), 0) << shownColumn;
    // 101's 1.5 hours shows with two decimals, and its 42.0 estimate shows as currency.
    EXPECT_EQ(grid(&w)->cellText(0, col(&w, "Budgeted Hrs")), "1.50");
    EXPECT_EQ(grid(&w)->cellText(0, col(&w, "Labor Cost")), "$42.00");
    // The interval with its period's word; the number alone without a period.
    EXPECT_EQ(grid(&w)->cellText(0, col(&w, "Interval")), "10 Months");
    EXPECT_EQ(grid(&w)->cellText(1, col(&w, "Interval")), "20 Hours");
    EXPECT_EQ(grid(&w)->cellText(2, col(&w, "Interval")), "30");
    EXPECT_FALSE(grid(&w)->isColumnVisible(col(&w, "Period")));
    screenshot(&w, "servicesmanager-library");

    // Row 2 is 103. Pressing Return opens its service screen, the browser stays open, and the same
    // row is focused again.
    grid(&w)->selectRow(2);
    qint32 opened = 0;
    whenShown<frmServices>([&](frmServices *screen) {
        opened = screen->shownKey();
        screen->reject();
    });
    grid(&w)->setFocus();
    QTest::keyClick(grid(&w), Qt::Key_Return);
    EXPECT_EQ(opened, 103);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(grid(&w)->focusedRow(), 2) << "positioned again on the service shown";

    press(&w, "cmdExit");
    // Leaving with Exit hands back no ids.
    EXPECT_TRUE(w.pick().ids.isEmpty());
}

TEST_F(ServicesManagerTest, DeletingNeedsTheRightAndAnUnusedService)
{
    frmServicesManager w({{}, true, 0, ServiceListKind::Library, false, false});
    w.show();
    // With both rights off, each press only shows the no-rights message, once for each button.
    gUserRights.SerDel = false;
    gUserRights.SerAdd = false;
    press(&w, "cmdDelete");
    press(&w, "cmdAdd");
    EXPECT_EQ(prompts().texts(), QStringList(2, kNoActionRightsMessage));
    gUserRights.SerDel = true;

    prompts().clear();
    // 101 is copied to unit 201, so deletion is refused even after a Yes.
    grid(&w)->selectRow(0); // 101, attached to a unit
    prompts().queueAnswer(Prompter::Answer::Yes);
    press(&w, "cmdDelete");
    EXPECT_EQ(prompts().texts().last(),
              "Deletion not allowed. Record is being used in Service Used.");
    grid(&w)->selectRow(1); // 102, unused
    // Answering No leaves all seven listed; a Yes removes 102 from both the grid and the table.
    prompts().queueAnswer(Prompter::Answer::No);
    press(&w, "cmdDelete");
    EXPECT_EQ(listed(&w).size(), 7);
    prompts().queueAnswer(Prompter::Answer::Yes);
    press(&w, "cmdDelete");
    EXPECT_EQ(listed(&w), (QList<qint64>{101, 103, 104, 105, 106, 107}));
    EXPECT_EQ(RecordTest::count(gcnMain, "tblServices", "ServiceID = 102"), 0);
}

TEST_F(ServicesManagerTest, AddingKeepsTheCallersTransactionOpen)
{
    // The equipment edit is made inside the caller's transaction. After Add, the transaction is
    // still open, and rolling it back restores 'Tipper', so the screen committed nothing.
    TransactionScope callersEdit;
    ASSERT_TRUE(callersEdit.started().ok());
    exec(
        gcnMain, "UPDATE tblEquipment SET EquipmentName = 'Edited' WHERE EquipmentID = ?", {kUnit});
    frmServicesManager w({{}, true, 0, ServiceListKind::Library, false, false});
    w.show();
    whenShown<frmServices>([](frmServices *screen) {
        press(screen, "cmdCancel");
        // Closes the screen if Cancel left it open.
        if (screen->isVisible())
            screen->reject();
    });
    press(&w, "cmdAdd");
    EXPECT_TRUE(gblnTransaction);
    callersEdit.rollback();
    EXPECT_EQ(RecordTest::value(
                  gcnMain, "SELECT EquipmentName FROM tblEquipment WHERE EquipmentID = ?", {kUnit})
                  .toString(),
              "Tipper");
}

TEST_F(ServicesManagerTest, AnEmptyLibraryOffersNothingToPick)
{
    // With no services, Select and Delete are disabled while Add stays enabled.
    exec(gcnMain, "DELETE FROM tblServices");
    frmServicesManager w({{}, false, 0, ServiceListKind::Library, true, true});
    w.show();
    EXPECT_FALSE(enabled(&w, "cmdSelect"));
    EXPECT_FALSE(enabled(&w, "cmdDelete"));
    EXPECT_TRUE(enabled(&w, "cmdAdd"));
}
