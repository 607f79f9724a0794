// Two workstations saving the same unit, service, part or work-order row: a copy read before
// the other workstation's save is refused with the stale-save message and never counted over.
// A unit's date rolled forward counts in days.

#include "equipment/equipmentrecords.h"
#include "equipment/equipmentservices.h"
#include "masterdata/recordmachine.h"
#include "parts/partrecords.h"
#include "records/clsequipmentmanager.h"
#include "records/clspartmanager.h"
#include "records/clsservicesmanager.h"
#include "records/managersupport.h"
#include "reportfilters/rollforward.h"
#include "services/servicerecords.h"
#include "workorderfixture.h"
#include "workorders/recording.h"

#include <functional>

using RecordTest::exec;
using RecordTest::value;
using Loaded = std::optional<qint64>;

namespace {

// A failed write told as the screens tell it.
bool told(const Status &s)
{
    if (!s)
        ManagerSupport::report(QStringLiteral("Test"), QStringLiteral("save"), s.error());
    return s.ok();
}

// The service screen's save of a library service or of a unit's copy (which is due next month).
bool saveService(qint32 key, const char *table, qint64 n, Loaded loaded)
{
    clsServices s;
    s.setServiceID(key);
    s.setJobNo(7);
    s.setName(QStringLiteral("Oil"));
    s.setRenewalPeriod(QStringLiteral("M"));
    s.setBudgetedLabor(double(n));
    s.setRowVersion(loaded);
    return clsServicesManager().SaveRecord(
        s, QStringLiteral("M"), QLatin1String(table), QDate(2026, 4, 1), 1);
}

// The day a date column counts from.
const QDate kDayZero(2026, 1, 1);

// The roll-forward's save of unit 1's inspection date, `days` after day zero; a unit refused as
// changed meanwhile is told as the window tells it.
bool rollForward(qint64 days, Loaded loaded)
{
    const auto saved = saveRollForward(rollForwardKind(RollDate::Inspection),
                                       {NewDate{1, kDayZero.addDays(days), loaded.value_or(0)}});
    if (!saved)
        return told(saved.error());
    if (!saved.value().isEmpty())
        prompter().inform(QLatin1String(ManagerSupport::kRecordChangedMessage),
                          Prompter::Icon::Warning);
    return saved.value().isEmpty();
}

// One kind of row: where it is, the number each workstation counts up in it (a date column: its
// days after day zero), and the save path that a screen or list takes for it (the value to
// store, the version the copy was read at).
struct Kind
{
    const char *table;
    const char *where;
    const char *column;
    std::function<bool(qint64 number, Loaded loaded)> save;
    bool dated = false;
};

QVariant storedValue(const Kind &k, qint64 number)
{
    return k.dated ? QVariant(kDayZero.addDays(number).toString(Qt::ISODate)) : QVariant(number);
}

qint64 numberOf(const Kind &k, const QVariant &stored)
{
    return k.dated ? kDayZero.daysTo(QDate::fromString(stored.toString(), Qt::ISODate))
                   : stored.toLongLong();
}

const Kind kKinds[] = {
    {"tblEquipment",
     "EquipmentID = 1",
     "LifeYears",
     [](qint64 n, Loaded loaded) {
         clsEquipment e;
         e.setEquipmentID(1);
         e.setUnitNo(QStringLiteral("U1"));
         e.setInactive(QStringLiteral("0"));
         e.setLifeYear(qint16(n));
         e.setRowVersion(loaded);
         return clsEquipment_Manager().SaveRecord(e, QStringLiteral("M"));
     }},
    {"tblServices",
     "ServiceID = 7",
     "LaborEstimate",
     [](qint64 n, Loaded loaded) {
         return saveService(7, "tblServices", n, loaded);
     }},
    {"tblServiceUsed",
     "ServiceUsedID = 3",
     "LaborEstimate", // the service screen on a unit's copy
     [](qint64 n, Loaded loaded) {
         return saveService(3, "tblServiceUsed", n, loaded);
     }},
    {"tblServiceUsed",
     "ServiceUsedID = 3",
     "LaborEstimate", // the equipment screen's services list
     [](qint64 n, Loaded loaded) {
         return told(
             EquipmentServices::update(3, EquipmentServices::Column::BudgetedHours, n, loaded));
     }},
    {"tblPart",
     "PartID = 'P1'",
     "Quantity",
     [](qint64 n, Loaded loaded) {
         clsPart p;
         p.setPartOldID(QStringLiteral("P1"));
         p.setPartID(QStringLiteral("P1"));
         p.setInactive(QStringLiteral("0"));
         p.setTrackInventory(QStringLiteral("0"));
         p.setQuantity(double(n));
         p.setRowVersion(loaded);
         return clsPartManager().SaveRecord(p, QStringLiteral("M"));
     }},
    {"tblWoServiceUsed",
     "NServiceUsedID = 5",
     "CountValue",
     [](qint64 n, Loaded loaded) {
         using namespace WorkOrderRecording;
         return told(UpdateWorkorderService(5, LineColumn::CountValue, n, loaded));
     }},
    {"tblWoPartUsed",
     "ServiceUsedID = 5 AND PartID = 'P1'",
     "QuantityUsed",
     [](qint64 n, Loaded loaded) {
         using namespace WorkOrderRecording;
         return told(UpdateWorkorderPart(
             5, partLineKey(5, QStringLiteral("P1")), PartColumn::QuantityUsed, n, loaded));
     }},
    {"tblEquipment", "EquipmentID = 1", "InspectionDate", rollForward, true},
};

struct Copy
{
    qint64 number;
    qint64 version;
};

} // namespace

class RowVersionTest : public WorkOrderTest
{
protected:
    void SetUp() override
    {
        WorkOrderTest::SetUp();
        unit(1, QStringLiteral("U1"));
        service(3, 1, crewKey(1), QDate(2026, 4, 1));
        exec(gcnMain,
             "INSERT INTO tblServices (ServiceID, JobNo, Name, Period) VALUES (7, 7, 'Oil', 'M')");
        exec(gcnMain,
             "INSERT INTO tblPart (PartID, Quantity, Inactive, TrackInventory) VALUES ('P1', 0, 0, "
             "0)");
        exec(gcnMain,
             "UPDATE tblEquipment SET InspectionDate = ? WHERE EquipmentID = 1",
             {kDayZero.toString(Qt::ISODate)});
        exec(gcnMain, "INSERT INTO tblWorkorder (WorkorderNo, EquipmentID) VALUES (1, 1)");
        exec(gcnMain,
             "INSERT INTO tblWoServiceUsed (NServiceUsedID, WorkOrderNo, ServiceUsedID, "
             "EquipmentID, "
             "Period, CountValue) VALUES (5, 1, 3, 1, 'M', 0)");
        exec(gcnMain,
             "INSERT INTO tblWoPartUsed (ServiceUsedID, PartID, QuantityUsed) VALUES (5, 'P1', 0)");
    }

    // A workstation reads the row as its screen or list shows it.
    static Copy read(const Kind &k)
    {
        const QString where = QLatin1String(k.where);
        return {
            numberOf(
                k,
                value(gcnMain,
                      QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(k.column, k.table, where))),
            value(gcnMain, QStringLiteral("SELECT RowVersion FROM %1 WHERE %2").arg(k.table, where))
                .toLongLong()};
    }
};

// Each round both workstations read the row, then both count it up: the second save was read
// before the first and is refused; read again, it counts. Nothing saved is lost.
TEST_F(RowVersionTest, TwoWorkstationsCountingUpLoseNoSave)
{
    constexpr int kRounds = 10;
    for (const Kind &k : kKinds) {
        SCOPED_TRACE(std::string(k.table) + "." + k.column);
        prompts().clear();
        const qint64 start = read(k).number;
        int saved = 0;
        int refused = 0;
        for (int round = 0; round < kRounds; ++round) {
            const Copy first = read(k);
            const Copy second = read(k);
            saved += k.save(first.number + 1, first.version);
            if (!k.save(second.number + 1, second.version)) {
                ++refused;
                const Copy again = read(k);
                saved += k.save(again.number + 1, again.version);
            } else {
                ++saved;
            }
        }
        EXPECT_EQ(read(k).number - start, saved) << "saves reported as saved but lost";
        EXPECT_EQ(saved, 2 * kRounds);
        EXPECT_EQ(refused, kRounds);
        EXPECT_EQ(prompts().texts(),
                  QStringList(kRounds, QString::fromLatin1(ManagerSupport::kRecordChangedMessage)));
    }
    EXPECT_TRUE(errors().isEmpty()) << errorDescriptions().join('\n').toStdString();
}

// The work order's header and a line's skip and completion ticked on a stale copy are refused
// as well, and write nothing of their work order.
TEST_F(RowVersionTest, StaleTicksOfAWorkOrderAreRefused)
{
    using namespace WorkOrderRecording;
    const auto version = [](const char *table, const char *where) {
        return value(gcnMain,
                     QStringLiteral("SELECT RowVersion FROM %1 WHERE %2").arg(table, where))
            .toLongLong();
    };
    const qint64 header = version("tblWorkorder", "WorkorderNo = 1");
    const qint64 line = version("tblWoServiceUsed", "NServiceUsedID = 5");
    ASSERT_TRUE(UpdateWorkorder(1, kToday, false, header));
    ASSERT_TRUE(storeLineNote(5, QStringLiteral("by the other workstation")));

    const Status reopened = UpdateWorkorder(1, QDate(), false, header);
    const Status skipped = skipLine(5, QStringLiteral("stale"), std::nullopt, line);
    const Status completed = setLineCompleted(5, false, HeaderTick{1, kToday}, line);
    for (const Status *s : {&reopened, &skipped, &completed}) {
        ASSERT_FALSE(*s);
        EXPECT_EQ(s->error().number, ManagerSupport::kRecordChanged);
    }
    EXPECT_EQ(value(gcnMain, "SELECT Complete FROM tblWorkorder WHERE WorkorderNo = 1").toInt(), 1);
    EXPECT_EQ(
        value(gcnMain, "SELECT Completed FROM tblWoServiceUsed WHERE NServiceUsedID = 5").toInt(),
        1);
    EXPECT_EQ(
        value(gcnMain, "SELECT Note FROM tblWoServiceUsed WHERE NServiceUsedID = 5").toString(),
        "by the other workstation");
}

// The unit, part and service screens read the version with the row: a save of a row that another
// workstation saved since it was shown is refused with the message, offers the saved row, and
// leaves the other workstation's value.
TEST_F(RowVersionTest, ARecordScreenRefusesASaveOfAStaleRow)
{
    const auto library = std::make_shared<Services::Target>(Services::Target{false, 7, 0});
    struct Screen
    {
        const char *table;
        const char *where;
        const char *column;
        const char *field;
        QVariant key;
        std::function<std::unique_ptr<RecordMachine>()> make;
    };
    const Screen screens[] = {
        {"tblEquipment",
         "EquipmentID = 1",
         "EquipmentName",
         "txtName",
         1,
         [] {
             return std::make_unique<RecordMachine>(RecordMachine::Variant::Form,
                                                    std::make_unique<EquipmentSource>(),
                                                    std::make_unique<EquipmentWriter>());
         }},
        {"tblPart",
         "PartID = 'P1'",
         "Description",
         "txtDescription",
         QStringLiteral("P1"),
         [] {
             return std::make_unique<RecordMachine>(RecordMachine::Variant::Form,
                                                    std::make_unique<PartSource>(),
                                                    std::make_unique<PartWriter>());
         }},
        {"tblServices",
         "ServiceID = 7",
         "Name",
         "txtName",
         7,
         [&] {
             auto m = std::make_unique<RecordMachine>(
                 RecordMachine::Variant::Form,
                 std::make_unique<Services::ServiceSource>(library),
                 std::make_unique<Services::ServiceWriter>(library));
             m->setLookupItems(QStringLiteral("cboCostCenter"),
                               {{QStringLiteral("4"), QStringLiteral("Roads")}});
             m->setLookupItems(QStringLiteral("cboCrew"),
                               {{QString::number(crewKey(1)), QStringLiteral("Crew 1")}});
             return m;
         }},
    };
    exec(gcnMain,
         "UPDATE tblServices SET CostCenterID = 4, CrewID = ?, EInterval = 1, Mon = '1', FirstW = "
         "'1', "
         "Jan = '1' WHERE ServiceID = 7",
         {crewKey(1)});
    for (const Screen &screen : screens) {
        SCOPED_TRACE(screen.table);
        prompts().clear();
        const auto stored = [&] {
            return value(gcnMain,
                         QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                             .arg(screen.column, screen.table, screen.where))
                .toString();
        };
        const std::unique_ptr<RecordMachine> m = screen.make();
        m->setHoldsEditTransaction(true);
        m->RefreshRecordSet(screen.key);
        ASSERT_EQ(m->currentKey(), screen.key);
        exec(gcnMain,
             QStringLiteral(
                 "UPDATE %1 SET %2 = 'saved elsewhere', RowVersion = RowVersion + 1 WHERE %3")
                 .arg(screen.table, screen.column, screen.where));
        m->FieldEdited(QLatin1String(screen.field), QStringLiteral("typed here"));
        EXPECT_TRUE(m->Save().messages.isEmpty());
        EXPECT_EQ(prompts().texts(),
                  QStringList{QString::fromLatin1(ManagerSupport::kRecordChangedMessage)});
        EXPECT_TRUE(m->isAsking()) << "the row as saved now is offered";
        m->Answer(true);
        EXPECT_EQ(m->value(QLatin1String(screen.field)), "saved elsewhere");
        EXPECT_EQ(stored(), "saved elsewhere");
    }
    EXPECT_TRUE(errors().isEmpty()) << errorDescriptions().join('\n').toStdString();
}

// On the server two workstations each hold a transaction: both read the row, the first saves
// and commits, then the second saves inside its transaction begun before that commit. The
// second save is refused for every kind, and the first one's count stands.
TEST_F(RowVersionTest, ASaveInATransactionBegunBeforeAnothersCommitIsRefused)
{
    if (!testsOnServer())
        GTEST_SKIP() << "SQLite begins every write transaction with the file's write lock";
    TestSql::OtherSession other(gcnMain);
    ASSERT_TRUE(other.connected());
    const QSqlDatabase second = other.db();
    for (const Kind &k : kKinds) {
        SCOPED_TRACE(std::string(k.table) + "." + k.column);
        const ManagerSupport::RowKey row{QLatin1String(k.where), {}};
        const QString assignment = QLatin1String(k.column) + QStringLiteral(" = ?");
        ASSERT_TRUE(Sql::execute(second, QStringLiteral("BEGIN")).ok());
        const Copy first = read(k);
        const Copy stale = read(k);
        {
            TransactionScope scope;
            ASSERT_TRUE(ManagerSupport::updateLoaded(gcnMain.db(),
                                                     QLatin1String(k.table),
                                                     row,
                                                     assignment,
                                                     {storedValue(k, first.number + 1)},
                                                     first.version));
            ASSERT_TRUE(scope.commit());
        }
        const Status late = ManagerSupport::updateLoaded(second,
                                                         QLatin1String(k.table),
                                                         row,
                                                         assignment,
                                                         {storedValue(k, stale.number + 1)},
                                                         stale.version);
        ASSERT_TRUE(Sql::execute(second, QStringLiteral("COMMIT")).ok());
        ASSERT_FALSE(late);
        EXPECT_EQ(late.error().number, ManagerSupport::kRecordChanged);
        EXPECT_EQ(read(k).number, first.number + 1);
    }
}
