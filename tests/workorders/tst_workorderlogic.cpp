#include "workorderfixture.h"

#include "support/queryplans.h"
#include "support/workstations.h"

#include "core/options.h"
#include "core/statementfault.h"
#include "core/transaction.h"
#include "records/clsservicesmanager.h"
#include "records/openwork.h"
#include "reports/reportprocedures.h"
#include "schedules/servicehelpers.h"
#include "workorders/generation.h"
#include "workorders/recording.h"
#include "workorders/worklines.h"
#include "workorders/workorderlists.h"

#include <QDate>
#include <QRegularExpression>

using RecordTest::count;
using RecordTest::exec;

namespace {

const QString kDates = QStringLiteral("(NextScheduledDate >= ? and NextScheduledDate <= ?)");
const QVariantList kDateBinds{QStringLiteral("2026-03-01"), QStringLiteral("2026-03-31")};

struct FilterCase
{
    const char *serviceCrew;
    const char *assignCrew;
    bool withAssign;
    const char *sql;        // the crew part in front of the dates ("" for none)
    QVariantList crewBinds; // its values
    const char *field;      // the caller's field name after the call
    QList<int> crews;       // crew numbers of the fixture's services it selects
};

} // namespace

// The crew lists, as the user types or pastes them, into a condition with bound numbers (the
// ranges merged, single crews as one list); each
// also run over services of crews 1 to 6 (their units on crew 2).
TEST(FilterExpressionTest, CrewListsBecomeBoundConditions)
{
    const QList<FilterCase> cases{
        {"", "4", false, "", {}, "tblCrew.CrewNumber", {1, 2, 3, 4, 5, 6}},
        {"", "", true, "", {}, "Ecrew.CrewNumber", {1, 2, 3, 4, 5, 6}},
        {"5", "", true, "(tblCrew.CrewNumber IN (?)) And ", {5}, "Ecrew.CrewNumber", {5}},
        {"1,3-5",
         "",
         false,
         "((tblCrew.CrewNumber IN (?) OR (tblCrew.CrewNumber >= ? AND tblCrew.CrewNumber <= ?))) "
         "And ",
         {1, 3, 5},
         "tblCrew.CrewNumber",
         {1, 3, 4, 5}},
        {"",
         "2",
         true,
         "(Ecrew.CrewNumber IN (?)) And ",
         {2},
         "Ecrew.CrewNumber",
         {1, 2, 3, 4, 5, 6}},
        {"", "3", true, "(Ecrew.CrewNumber IN (?)) And ", {3}, "Ecrew.CrewNumber", {}},
        {"2",
         "2",
         true,
         "(Ecrew.CrewNumber IN (?)) And (tblCrew.CrewNumber IN (?)) And ",
         {2, 2},
         "Ecrew.CrewNumber",
         {2}},
        {"3-7",
         "",
         false,
         "((tblCrew.CrewNumber >= ? AND tblCrew.CrewNumber <= ?)) And ",
         {3, 7},
         "tblCrew.CrewNumber",
         {3, 4, 5, 6}},
        {"7-3", "", false, "((0 = 1)) And ", {}, "tblCrew.CrewNumber", {}},
        {"4-", "", false, "", {}, "tblCrew.CrewNumber", {1, 2, 3, 4, 5, 6}},
        {"4-,5", "", false, "(tblCrew.CrewNumber IN (?)) And ", {5}, "tblCrew.CrewNumber", {5}},
        {"1,,2", "", false, "(tblCrew.CrewNumber IN (?)) And ", {1}, "tblCrew.CrewNumber", {1}},
        {"1-2-3,4",
         "",
         false,
         "((tblCrew.CrewNumber >= ? AND tblCrew.CrewNumber <= ?)) And ",
         {1, 2},
         "tblCrew.CrewNumber",
         {1, 2}},
        {"",
         "1-2-3,4",
         true,
         "((Ecrew.CrewNumber >= ? AND Ecrew.CrewNumber <= ?)) And ",
         {1, 2},
         "Ecrew.CrewNumber",
         {1, 2, 3, 4, 5, 6}},
        {" 3 - 5 ",
         "",
         false,
         "((tblCrew.CrewNumber >= ? AND tblCrew.CrewNumber <= ?)) And ",
         {3, 5},
         "tblCrew.CrewNumber",
         {3, 4, 5}},
        {"6, 1",
         "",
         false,
         "(tblCrew.CrewNumber IN (?, ?)) And ",
         {1, 6},
         "tblCrew.CrewNumber",
         {1, 6}},
        {"   ", "  ", true, "", {}, "Ecrew.CrewNumber", {1, 2, 3, 4, 5, 6}},
    };
    for (const FilterCase &c : cases) {
        SCOPED_TRACE(std::string(c.serviceCrew) + " | " + c.assignCrew);
        QString field;
        const FilterExpression f = BuildFilterExpression({QLatin1String(c.serviceCrew),
                                                          QLatin1String(c.assignCrew),
                                                          QDate(2026, 3, 1),
                                                          QDate(2026, 3, 31)},
                                                         field,
                                                         c.withAssign);
        ASSERT_TRUE(f.ok()) << f.refusal.toStdString();
        EXPECT_EQ(f.sql, QLatin1String(c.sql) + kDates);
        QVariantList binds;
        for (const QVariant &v : c.crewBinds)
            binds << qlonglong(v.toInt());
        EXPECT_EQ(f.binds, binds + kDateBinds);
        EXPECT_EQ(field, QLatin1String(c.field));
    }
}

TEST(FilterExpressionTest, ItemsThatAreNoNumbersAreRefusedByName)
{
    const QList<std::pair<const char *, const char *>> cases{
        {"1; x", "\"1; x\""},
        {"-5", "\"-5\""},
        {"2,a", "\"a\""},
        {"1-b", "\"1-b\""},
        {"1 2", "\"1 2\""},
        {"3,'; DROP TABLE tblCrew --", "\"'; DROP TABLE tblCrew --\""}};
    for (const auto &[text, named] : cases) {
        for (const bool assign : {false, true}) {
            QString field;
            const FilterExpression f =
                BuildFilterExpression({assign ? QString() : QLatin1String(text),
                                       assign ? QLatin1String(text) : QString(),
                                       QDate(2026, 3, 1),
                                       QDate(2026, 3, 31)},
                                      field,
                                      true);
            EXPECT_FALSE(f.ok()) << text;
            EXPECT_TRUE(f.refusal.contains(QLatin1String(named))) << f.refusal.toStdString();
            EXPECT_TRUE(f.sql.isEmpty());
        }
    }
    QString field;
    EXPECT_FALSE(BuildFilterExpression({{}, {}, QDate(), QDate(2026, 3, 31)}, field).ok());
}

TEST(FilterExpressionTest, CrewBoxKeys)
{
    struct Key
    {
        const char *text;
        char key;
        bool accepted;
    };
    const QList<Key> keys{{"", '1', true},
                          {"", '-', false},
                          {"", ',', false},
                          {" ", ',', false},
                          {"1", '-', true},
                          {"1", ',', true},
                          {"1-", '-', false},
                          {"1-", ',', false},
                          {"1,", ',', false},
                          {"1-2", '-', true},
                          {"1", 'a', false},
                          {"1", ' ', false},
                          {"1", '\b', true}};
    for (const Key &k : keys)
        EXPECT_EQ(crewRangeKeyAccepted(QLatin1String(k.text), k.key), k.accepted)
            << k.text << " + " << k.key;
}

class WorkOrderLogic : public WorkOrderTest
{
protected:
    // Units 3 "B2", 1 "b2" and 2 "A9", each with services due of the crews given; service 4 is the
    // one a test puts on work order 61.
    void threeUnitsWithDueServices()
    {
        unit(3, "B2", crewKey(2));
        service(1, 3, crewKey(1), QDate(2026, 3, 10));
        service(2, 3, crewKey(3), QDate(2026, 3, 12));
        unit(1, "b2", crewKey(4));
        service(3, 1, crewKey(1), QDate(2026, 3, 11));
        unit(2, "A9", crewKey(2));
        service(4, 2, crewKey(2), QDate(2026, 3, 10));
    }
};

TEST_F(WorkOrderLogic, CrewListsSelectTheCrewsOnTheDatabase)
{
    for (int n = 1; n <= 6; ++n) {
        unit(n, QStringLiteral("U%1").arg(n), crewKey(2));
        service(n, n, crewKey(n), QDate(2026, 3, 10));
    }
    const QList<std::tuple<const char *, const char *, QList<qint64>>> cases{
        {"1,3-5", "", {1, 3, 4, 5}},
        {"7-3", "", {}},
        {"4-,5", "", {5}},
        {"1,,2", "", {1}},
        {"1-2-3,4", "", {1, 2}},
        {"", "2", {1, 2, 3, 4, 5, 6}},
        {"", "3", {}},
        {" 3 - 5 ", "2", {3, 4, 5}}};
    for (const auto &[crews, assign, expected] : cases) {
        SCOPED_TRACE(std::string(crews) + " | " + assign);
        const FilterExpression f = filter(QLatin1String(crews), QLatin1String(assign), true);
        ASSERT_TRUE(f.ok());
        EXPECT_EQ(
            numbers(
                QStringLiteral(
                    "SELECT tblCrew.CrewNumber FROM tblServiceUsed "
                    "JOIN tblEquipment ON tblEquipment.EquipmentID = tblServiceUsed.EquipmentID "
                    "LEFT JOIN tblCrew ON tblServiceUsed.CrewID = tblCrew.CrewID "
                    "LEFT JOIN tblCrew AS ECrew ON tblEquipment.CrewID = ECrew.CrewID "
                    "WHERE ") +
                    f.sql + QStringLiteral(" ORDER BY 1"),
                f.binds),
            expected);
    }
}

// Units with due services on no work order; work orders with a line in the filter, a dateless
// line or no line at all.
TEST_F(WorkOrderLogic, PrintListMembership)
{
    unit(1, "A1");
    service(1, 1, crewKey(1), QDate(2026, 3, 10));
    unit(2, "B2"); // its only due service is on a work order
    service(2, 2, crewKey(1), QDate(2026, 3, 10));
    unit(3, "C3"); // due outside the range, inactive service, no date
    service(3, 3, crewKey(1), QDate(2026, 4, 10));
    service(4, 3, crewKey(1), QDate(2026, 3, 10), "0", {}, 1);
    service(5, 3, crewKey(1), QDate());
    unit(4, "D4", 0, "1"); // an inactive unit
    service(6, 4, crewKey(1), QDate(2026, 3, 10));
    exec(gcnMain,
         "INSERT INTO tblWorkorder (WorkorderNo, EquipmentID) VALUES (50, 2), (51, 3), (52, 3), "
         "(53, 1)");
    exec(gcnMain,
         "INSERT INTO tblWoServiceUsed (NServiceUsedID, WorkOrderNo, ServiceUsedID, "
         "NextScheduledDate, CrewID) "
         "VALUES (500, 50, 2, '2026-03-10', 11), (510, 51, 0, '2026-05-01', 11), (511, 51, 0, "
         "NULL, 11), "
         "(520, 52, 0, '2026-05-01', 11)");
    // 53 has no lines.
    const auto read = WorkOrderLists::printList(filter());
    ASSERT_TRUE(read.ok()) << read.error().description.toStdString();
    const RowSet rows = read.value().toRowSet();
    QStringList listed;
    for (const QVariantList &row : rows.rows())
        listed << (row.at(1).isNull() ? QStringLiteral("unit ") + row.at(2).toString()
                                      : QStringLiteral("wo %1").arg(row.at(1).toLongLong()));
    listed.sort();
    EXPECT_EQ(listed, (QStringList{"unit A1", "wo 50", "wo 51", "wo 53"}));
    EXPECT_EQ(rows.columns(),
              (QStringList{"EquipmentId",
                           "WorkOrderNo",
                           "Unit No",
                           "Equipment Name",
                           "Equipment Type",
                           "Printed"}));

    // The lines of 51: only the dateless one meets the filter; a crew range keeps it too.
    const auto lines = WorkOrderLists::printServiceLines(51, filter(QStringLiteral("2")));
    ASSERT_TRUE(lines.ok()) << lines.error().description.toStdString();
    ASSERT_EQ(lines.value().count(), 1);
    EXPECT_EQ(lines.value().valueAt(0, "NServiceUsedID").toLongLong(), 511);
    EXPECT_EQ(lines.value().valueAt(0, "Service Crew").toString(), QStringLiteral("1   Crew 1"));
}

// The list's order on both engines: by unit number without regard to case, then by the unit's
// key, a unit's own row before its work orders; a unit with two due services and a work order
// with two lines in the filter are listed once. Unit 1 is "b2" and unit 3 "B2".
TEST_F(WorkOrderLogic, PrintListOrderAndTies)
{
    threeUnitsWithDueServices(); // service 4 on work order 61
    service(5, 2, crewKey(5), QDate(2026, 3, 20));
    exec(gcnMain,
         "INSERT INTO tblWorkorder (WorkorderNo, EquipmentID) VALUES (60, 2), (61, 2), (62, 1), "
         "(63, 3), (64, 3)");
    exec(gcnMain,
         "INSERT INTO tblWoServiceUsed (NServiceUsedID, WorkOrderNo, ServiceUsedID, "
         "NextScheduledDate, CrewID) "
         "VALUES (600, 60, 0, '2026-03-10', 11), (601, 60, 0, '2026-03-15', 12), "
         "(610, 61, 4, '2026-03-10', 12), (630, 63, 0, NULL, 16), (640, 64, 0, '2026-05-01', 11)");
    // Rows as unit key / work order ("-": the unit's own row).
    const QList<std::tuple<const char *, const char *, const char *>> cases{
        {"", "", "2/- 2/60 2/61 1/- 1/62 3/- 3/63"},
        {"1", "", "2/60 1/- 1/62 3/- 3/63"},
        {"", "2", "2/- 2/60 2/61 1/62 3/- 3/63"},
        {"3", "2", "1/62 3/- 3/63"}};
    for (const auto &[crews, assign, expected] : cases) {
        SCOPED_TRACE(std::string(crews) + " | " + assign);
        const auto read =
            WorkOrderLists::printList(filter(QLatin1String(crews), QLatin1String(assign), true));
        ASSERT_TRUE(read.ok()) << read.error().description.toStdString();
        const RowSet rows = read.value().toRowSet();
        QStringList listed;
        for (const QVariantList &row : rows.rows())
            listed << row.at(0).toString() + QLatin1Char('/') +
                          (row.at(1).isNull() ? QStringLiteral("-") : row.at(1).toString());
        EXPECT_EQ(listed.join(QLatin1Char(' ')).toStdString(), expected);
    }
}

// A crew list of any length filters as its crews do: with 40,000 crews more in each box (none a
// crew of the fleet), more than a statement binds, the print list (which binds the filter twice),
// a work order's lines and generation give what the short list gives. A unit whose due services
// of the crews all stand on work orders is told, whatever the list.
TEST_F(WorkOrderLogic, ACrewListOfAnyLengthFiltersAsItsCrewsDo)
{
    threeUnitsWithDueServices(); // service 4 on work order 61
    exec(gcnMain, "INSERT INTO tblWorkorder (WorkorderNo, EquipmentID) VALUES (60, 2), (61, 2)");
    exec(gcnMain,
         "INSERT INTO tblWoServiceUsed (NServiceUsedID, WorkOrderNo, ServiceUsedID, "
         "NextScheduledDate, CrewID) VALUES (600, 60, 0, '2026-03-10', 11), (601, 60, 0, "
         "'2026-03-15', 12), (610, 61, 4, '2026-03-10', 12)");
    QStringList others;
    for (int n = 0; n < 40000; ++n)
        others << QString::number(1000001 + 2 * n);
    const QString longer = QLatin1Char(',') + others.join(QLatin1Char(','));
    const auto listed = [](const QString &crews, const QString &assign) {
        const auto read = WorkOrderLists::printList(filter(crews, assign, true));
        EXPECT_TRUE(read.ok()) << read.error().description.toStdString();
        QStringList rows;
        for (const QVariantList &row : read.valueOr({}).toRowSet().rows())
            rows << row.at(0).toString() + QLatin1Char('/') + row.at(1).toString();
        return rows.join(QLatin1Char(' ')).toStdString();
    };
    const QList<std::pair<QString, QString>> cases{{"1", ""}, {"3", "2"}, {"1-2,5", "2,4"}};
    for (const auto &[crews, assign] : cases) {
        SCOPED_TRACE((crews + " | " + assign).toStdString());
        EXPECT_EQ(listed(crews + longer, assign.isEmpty() ? assign : assign + longer),
                  listed(crews, assign));
    }
    const auto lines = WorkOrderLists::printServiceLines(60, filter(QStringLiteral("2") + longer));
    ASSERT_TRUE(lines.ok()) << lines.error().description.toStdString();
    ASSERT_EQ(lines.value().count(), 1);
    EXPECT_EQ(lines.value().valueAt(0, "NServiceUsedID").toLongLong(), 601);
    // Unit 2 has nothing due: its service of crew 2 stands on work order 61.
    for (const QString &crews : {QStringLiteral("2"), QStringLiteral("2") + longer}) {
        const auto none = WorkOrderGeneration::generateWorkorders({2}, filter(crews));
        ASSERT_TRUE(none.ok()) << none.error().description.toStdString();
        EXPECT_EQ(none.value().alreadyOnWorkOrders, QList<qint64>{2});
    }
    const auto made =
        WorkOrderGeneration::generateWorkorders({1, 2, 3}, filter(QStringLiteral("1") + longer));
    ASSERT_TRUE(made.ok()) << made.error().description.toStdString();
    EXPECT_EQ(
        numbers("SELECT ServiceUsedID FROM tblWoServiceUsed WHERE WorkOrderNo NOT IN (60, 61) "
                "ORDER BY ServiceUsedID"),
        QList<qint64>({1, 3}));
}

// A and B (crew 3), C (crew 5), D (separate), E (SeparateWo "2"), F (a crew that is no crew row).
TEST_F(WorkOrderLogic, GroupingByCrewAndSeparateServices)
{
    unit(1, "A1");
    const QDate due(2026, 3, 10);
    service(1, 1, crewKey(3), due, "0", QStringLiteral("A"));
    service(2, 1, crewKey(5), due, "0", QStringLiteral("C"));
    service(3, 1, crewKey(3), due, "0", QStringLiteral("B"));
    service(4, 1, crewKey(3), due, "1", QStringLiteral("D"));
    service(5, 1, crewKey(3), due, "2", QStringLiteral("E"));
    QList<qint64> made;
    {
        TransactionScope scope;
        WorkOrderGeneration::Generated generated;
        ASSERT_TRUE(WorkOrderGeneration::AddGenerateWo({1}, filter(), generated).ok());
        ASSERT_TRUE(scope.commit().ok());
        made = generated.created;
    }
    ASSERT_EQ(made.size(), 3);
    const auto names = [&](qint64 wo) {
        QStringList out;
        const RowSet r = Sql::select(gcnMain.db(),
                                     "SELECT Name FROM tblWoServiceUsed WHERE WorkOrderNo = ? "
                                     "ORDER BY NServiceUsedID",
                                     {wo})
                             .value();
        for (const QVariantList &row : r.rows())
            out << row.at(0).toString();
        return out;
    };
    EXPECT_EQ(names(made.at(0)), (QStringList{"A", "B"}));
    EXPECT_EQ(names(made.at(1)), (QStringList{"C"}));
    EXPECT_EQ(names(made.at(2)), (QStringList{"D"}));
    EXPECT_EQ(
        count(gcnMain, "tblWorkorder", "EquipmentID = 1 AND Printed = 0 AND WoDate = '2026-03-15'"),
        3);
    EXPECT_EQ(count(gcnMain, "tblWoServiceUsed", "ServiceUsedID = 5"), 0);

    // A service whose crew is no crew row adds a work order of its own; generating again adds
    // nothing more, the others being on work orders.
    service(6, 1, 99, due, "0", QStringLiteral("F"));
    service(7, 1, 0, due, "0", QStringLiteral("G"));
    QList<qint64> more;
    {
        TransactionScope scope;
        WorkOrderGeneration::Generated generated;
        ASSERT_TRUE(WorkOrderGeneration::AddGenerateWo({1}, filter(), generated).ok());
        ASSERT_TRUE(scope.commit().ok());
        more = generated.created;
    }
    ASSERT_EQ(more.size(), 1);
    EXPECT_GT(more.at(0), made.at(2));
    EXPECT_EQ(names(more.at(0)), (QStringList{"F", "G"}));
    EXPECT_TRUE(
        RecordTest::value(gcnMain, "SELECT CrewID FROM tblWoServiceUsed WHERE ServiceUsedID = 6")
            .isNull());
}

// What generating units' work orders sends: a statement per kind of row it writes, as many for
// twelve units as for one (three work orders, four lines, eight part lines each, beside a unit
// whose due service stands on a work order already), not a statement per unit or row (each one a
// round trip to the server).
TEST_F(WorkOrderLogic, GeneratingUnitsSendsAStatementPerKindOfRowWhateverTheirNumber)
{
    for (qint64 u = 1; u <= 13; ++u) {
        unit(u, QStringLiteral("U%1").arg(u));
        for (qint64 s = 1; s <= 4; ++s) { // crews 3 and 5, the fourth service separate
            const qint64 id = u * 10 + s;
            service(id, u, crewKey(s % 2 == 0 ? 5 : 3), QDate(2026, 3, 10), s == 4 ? "1" : "0");
            servicePart(id, QStringLiteral("P1"), 1, 2, 3);
            servicePart(id, QStringLiteral("P2"), 1, 2, 3);
        }
    }
    unit(20, "Taken");
    service(200, 20, crewKey(3), QDate(2026, 3, 10));
    exec(gcnMain, "INSERT INTO tblWorkorder (WorkorderNo, EquipmentID) VALUES (900, 20)");
    exec(gcnMain,
         "INSERT INTO tblWoServiceUsed (NServiceUsedID, WorkOrderNo, ServiceUsedID) "
         "VALUES (9000, 900, 200)");
    const auto generate = [&](const QList<qint64> &units) {
        int sent = 0;
        Sql::setStatementFault([&](const QString &, const QVariantList &) {
            ++sent;
            return std::optional<SqlError>();
        });
        const auto made = WorkOrderGeneration::generateWorkorders(units, filter());
        Sql::setStatementFault({});
        if (!made) {
            ADD_FAILURE() << made.error().description.toStdString();
            return sent;
        }
        EXPECT_EQ(made.value().created.size(), 3 * (units.size() - 1));
        EXPECT_EQ(made.value().alreadyOnWorkOrders, QList<qint64>{20});
        return sent;
    };
    const int forOne = generate({1, 20});
    EXPECT_EQ(count(gcnMain, "tblWoServiceUsed", "WorkOrderNo <> 900"), 4);
    EXPECT_EQ(count(gcnMain, "tblWoPartUsed"), 8);
    const int forTwelve = generate({2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 20});
    EXPECT_EQ(count(gcnMain, "tblWoServiceUsed", "WorkOrderNo <> 900"), 52);
    EXPECT_EQ(count(gcnMain, "tblWoPartUsed"), 104);
    EXPECT_LE(forOne, 9);
    EXPECT_EQ(forTwelve, forOne);
    RecordProperty("statements", forTwelve);
}

// Every copied column arrives unchanged, quotes included; part lines keep NULL quantities and
// prices, a NULL supplier becomes 0, a part line without a part stays behind.
TEST_F(WorkOrderLogic, LinesAndPartsAreCopied)
{
    unit(1, "A1");
    service(1, 1, crewKey(2), QDate(2026, 3, 10), "0", QStringLiteral("O'Brien's \"check\""));
    exec(gcnMain,
         "UPDATE tblServiceUsed SET Note = ? WHERE ServiceUsedID = 1",
         {QStringLiteral("it's; --'")});
    servicePart(1, QStringLiteral("P'1"), 2.5, 10.25, 7);
    servicePart(1, QStringLiteral("P2"), QVariant(), QVariant(), QVariant());
    servicePart(1, QVariant(), 1, 1, 1);
    const auto made = WorkOrderGeneration::generateWorkorders({1}, filter());
    ASSERT_TRUE(made.ok()) << made.error().description.toStdString();
    ASSERT_EQ(made.value().created.size(), 1);
    const QString columns = QStringLiteral(
        "ServiceUsedID, ServiceID, EquipmentID, LastDateScheduled, LastDatePerformed, "
        "NextScheduledDate, Name, "
        "CostCenterID, SeparateWo, LaborEstimate, CostEstimate, Note, Period, JobNo");
    const RowSet source =
        Sql::select(gcnMain.db(), "SELECT " + columns + " FROM tblServiceUsed").value();
    const RowSet line = Sql::select(gcnMain.db(),
                                    "SELECT " + columns +
                                        ", CrewID, WorkOrderNo, NServiceUsedID "
                                        "FROM tblWoServiceUsed")
                            .value();
    ASSERT_EQ(line.count(), 1);
    for (int c = 0; c < source.columns().size(); ++c)
        EXPECT_EQ(line.rows().at(0).at(c).toString(), source.rows().at(0).at(c).toString()) << c;
    EXPECT_EQ(line.valueAt(0, "CrewID").toLongLong(), crewKey(2));
    EXPECT_EQ(line.valueAt(0, "WorkOrderNo").toLongLong(), made.value().created.at(0));
    const qint64 key = line.valueAt(0, "NServiceUsedID").toLongLong();
    const RowSet parts =
        Sql::select(gcnMain.db(),
                    "SELECT PartID, QuantityRequired, QuantityUsed, Price, SupplierID "
                    "FROM tblWoPartUsed WHERE ServiceUsedID = ? ORDER BY PartID",
                    {key})
            .value();
    ASSERT_EQ(parts.count(), 2);
    EXPECT_EQ(parts.rows().at(0), (QVariantList{"P'1", 2.5, 2.5, 10.25, 7}));
    EXPECT_EQ(parts.rows().at(1).at(0).toString(), QStringLiteral("P2"));
    EXPECT_TRUE(parts.rows().at(1).at(1).isNull());
    EXPECT_TRUE(parts.rows().at(1).at(2).isNull());
    EXPECT_TRUE(parts.rows().at(1).at(3).isNull());
    EXPECT_EQ(parts.rows().at(1).at(4).toLongLong(), 0);
}

// Numbers repeat from the same data; a refused write on the third unit leaves nothing of any.
TEST_F(WorkOrderLogic, GenerationIsAllOrNothing)
{
    for (int n = 1; n <= 3; ++n) {
        unit(n, QStringLiteral("U%1").arg(n));
        service(n * 10, n, crewKey(1), QDate(2026, 3, 10));
        service(n * 10 + 1, n, crewKey(2), QDate(2026, 3, 11));
    }
    servicePart(30, QStringLiteral("P3"), 1, 1, 1);
    TestSql::refuse(gcnMain, "no_parts", "INSERT", "tblWoPartUsed", "parts refused");
    const auto failed = WorkOrderGeneration::generateWorkorders({1, 2, 3}, filter());
    ASSERT_FALSE(failed.ok());
    EXPECT_TRUE(failed.error().description.contains("parts refused"))
        << failed.error().description.toStdString();
    EXPECT_FALSE(gblnTransaction);
    EXPECT_EQ(count(gcnMain, "tblWorkorder"), 0);
    EXPECT_EQ(count(gcnMain, "tblWoServiceUsed"), 0);
    TestSql::allow(gcnMain, "no_parts", "tblWoPartUsed");

    const auto made = WorkOrderGeneration::generateWorkorders({3, 1, 2}, filter());
    ASSERT_TRUE(made.ok()) << made.error().description.toStdString();
    const QList<qint64> &created = made.value().created;
    ASSERT_EQ(created.size(), 6);
    for (int i = 1; i < 6; ++i)
        EXPECT_GT(created.at(i), created.at(i - 1));
    EXPECT_EQ(numbers("SELECT EquipmentID FROM tblWorkorder ORDER BY WorkorderNo"),
              (QList<qint64>{3, 3, 1, 1, 2, 2}));
    EXPECT_EQ(numbers("SELECT ServiceUsedID FROM tblWoServiceUsed ORDER BY NServiceUsedID"),
              (QList<qint64>{30, 31, 10, 11, 20, 21}));
}

// Two workstations generate the work orders of one unit at the same moment, round after round:
// each due service goes onto one work order. The workstation that comes second finds the unit's
// services on work orders already and makes none.
TEST_F(WorkOrderLogic, TwoWorkstationsGeneratingAtOnceMakeOneWorkOrderOfEachService)
{
    unit(1, "A1");
    service(1, 1, crewKey(1), QDate(2026, 3, 10));
    service(2, 1, crewKey(2), QDate(2026, 3, 11));
    servicePart(1, QStringLiteral("P1"), 1, 1, 1);
    for (int round = 1; round <= 8; ++round) {
        SCOPED_TRACE(round);
        exec(gcnMain, "DELETE FROM tblWoPartUsed");
        exec(gcnMain, "DELETE FROM tblWoServiceUsed");
        exec(gcnMain, "DELETE FROM tblWorkorder");
        const QList<Workstation> outcomes = atOneMoment(2, [](int) {
            const auto made = WorkOrderGeneration::generateWorkorders({1}, filter());
            return made ? QStringLiteral("%1 made, units on work orders already: %2")
                              .arg(made.value().created.size())
                              .arg(made.value().alreadyOnWorkOrders.size())
                        : made.error().description;
        });
        ASSERT_EQ(outcomes.size(), 2);
        QStringList made{outcomes[0].outcome, outcomes[1].outcome};
        made.sort();
        EXPECT_EQ(made,
                  QStringList({"0 made, units on work orders already: 1",
                               "2 made, units on work orders already: 0"}))
            << made.join(" | ").toStdString();
        EXPECT_EQ(numbers("SELECT ServiceUsedID FROM tblWoServiceUsed ORDER BY ServiceUsedID"),
                  (QList<qint64>{1, 2}));
        EXPECT_EQ(count(gcnMain, "tblWorkorder"), 2);
        EXPECT_EQ(count(gcnMain, "tblWoPartUsed"), 1);
    }
}

// Delete takes the part lines, lines and header; the unit's services are due again.
TEST_F(WorkOrderLogic, DeleteRemovesTheWholeWorkOrder)
{
    unit(1, "A1");
    service(1, 1, crewKey(1), QDate(2026, 3, 10));
    servicePart(1, QStringLiteral("P1"), 1, 1, 1);
    unit(2, "B2");
    service(2, 2, crewKey(1), QDate(2026, 3, 10));
    servicePart(2, QStringLiteral("P1"), 1, 1, 1);
    const auto made = WorkOrderGeneration::generateWorkorders({1, 2}, filter());
    ASSERT_TRUE(made.ok());
    ASSERT_EQ(WorkOrderLists::printList(filter()).value().count(), 2); // two work orders, no units
    ASSERT_TRUE(WorkOrderLists::deleteWorkOrder(made.value().created.at(0)).ok());
    EXPECT_EQ(count(gcnMain, "tblWorkorder"), 1);
    EXPECT_EQ(count(gcnMain, "tblWoServiceUsed"), 1);
    EXPECT_EQ(count(gcnMain, "tblWoPartUsed"), 1);
    const RowSet list = WorkOrderLists::printList(filter()).value().toRowSet();
    ASSERT_EQ(list.count(), 2);
    EXPECT_TRUE(list.rows().at(0).at(1).isNull());
    EXPECT_EQ(list.rows().at(0).at(2).toString(), QStringLiteral("A1"));
    EXPECT_EQ(list.rows().at(1).at(1).toLongLong(), made.value().created.at(1));
}

TEST_F(WorkOrderLogic, OptionsReadAndWritten)
{
    WorkOrderOptions first = loadWorkOrderOptions();
    EXPECT_EQ(first.from, kToday);
    EXPECT_EQ(first.to, kToday);
    EXPECT_TRUE(first.crewRange.isEmpty());
    EXPECT_TRUE(first.assignCrew.isEmpty());
    EXPECT_FALSE(first.group.has_value());

    storeWorkOrderOptions(
        {QDate(2026, 1, 2), QDate(2026, 2, 3), QStringLiteral("1,3-5"), QStringLiteral("2"), true});
    const WorkOrderOptions back = loadWorkOrderOptions();
    EXPECT_EQ(back.from, QDate(2026, 1, 2));
    EXPECT_EQ(back.to, QDate(2026, 2, 3));
    EXPECT_EQ(back.crewRange, QStringLiteral("1,3-5"));
    EXPECT_EQ(back.assignCrew, QStringLiteral("2"));
    EXPECT_EQ(back.group, std::optional<bool>(true));

    // A stored date that is no date reads as today; the other options still load. The to-date is
    // the same option under either spelling.
    SetOption(QStringLiteral("WoDateFrom"), QStringLiteral("31/02/2026"), true);
    SetOption(QStringLiteral("WodateTo"), QStringLiteral("2026-02-20"), true);
    const WorkOrderOptions odd = loadWorkOrderOptions();
    EXPECT_EQ(odd.from, kToday);
    EXPECT_EQ(odd.to, QDate(2026, 2, 20));
    EXPECT_EQ(odd.crewRange, QStringLiteral("1,3-5"));
}

TEST(WorkOrderButtonsTest, EachSectionFollowsItsLists)
{
    using namespace WorkOrderButtons;
    const auto on = [](const Counts &c) {
        QStringList out;
        for (const Rule &r : rules())
            if (r.section != Section::Record && enabled(r.needs, c))
                out << QLatin1String(r.button);
        return out;
    };
    EXPECT_TRUE(on({0, 3, 3}).isEmpty());
    EXPECT_EQ(on({2, 0, 0}),
              (QStringList{"cmdPrintSelect",
                           "cmdPrintUnSelect",
                           "cmdDelete",
                           "cmdPrintAddService",
                           "cmdGenrateWo",
                           "cmdGenAddService"}));
    EXPECT_EQ(on({2, 1, 0}).size(), 10);
    EXPECT_EQ(on({2, 1, 1}).size(), 12);
}

// Every list the work orders read by keeps the plan its values written out have: one crew, one
// work order or one line is searched by its key or index (the print list's crews, the printed
// statement, the printed mark, the work orders claimed before a change of their lines). (SQLite's
// plans; the server's over the tests' few rows are not the fleet's.)
TEST_F(WorkOrderLogic, ListsKeepThePlansOfTheirValuesWrittenOut)
{
    if (testsOnServer())
        GTEST_SKIP() << "the server plans a table of a few rows by scanning it";
    threeUnitsWithDueServices();
    exec(gcnMain, "INSERT INTO tblWorkorder (WorkorderNo, EquipmentID) VALUES (60, 2), (61, 2)");
    exec(gcnMain,
         "INSERT INTO tblWoServiceUsed (NServiceUsedID, WorkOrderNo, ServiceUsedID, "
         "NextScheduledDate, CrewID) VALUES (600, 60, 0, '2026-03-10', 11), (610, 61, 4, "
         "'2026-03-10', 12)");
    QueryPlans::useFleetStatistics(gcnMain);
    const ReportStatement printed = ReportPreview::workorderPrintStatement({60});
    const ReportStatement posted = ReportPreview::workorderHistoryStatement({60}, false);
    const struct
    {
        const char *name;
        std::function<void()> run;
        const char *read;  // a part of the statement's text
        QStringList steps; // steps its plan must hold
    } cases[] = {
        {"the print list of one crew",
         [] { EXPECT_TRUE(WorkOrderLists::printList(filter(QStringLiteral("1"))).ok()); },
         "tblCrew.CrewNumber",
         {}},
        {"the print list of ten crews and a range",
         [] {
             EXPECT_TRUE(
                 WorkOrderLists::printList(filter(QStringLiteral("1,3,5,7,9,11,13,15,17,19,20-30")))
                     .ok());
         },
         "tblCrew.CrewNumber",
         {}},
        {"the printed statement of one work order",
         [&] { EXPECT_TRUE(Sql::select(gcnMain.db(), printed.sql, printed.binds).ok()); },
         "tblWorkorder.WorkorderNo IN",
         {"SEARCH tblWorkorder USING INTEGER PRIMARY KEY"}},
        {"the posted history of one work order",
         [&] { EXPECT_TRUE(Sql::select(gcnMain.db(), posted.sql, posted.binds).ok()); },
         "tblWOServiceUsedHistory.WorkorderNo IN",
         {}},
        {"the printed mark of one work order",
         [] { EXPECT_TRUE(WorkOrderLines::UpdatePrintColInWorkOrder({60}).ok()); },
         "SET Printed",
         {"SEARCH tblWorkorder USING INTEGER PRIMARY KEY"}},
        {"the work orders of a change of a work order and a line",
         [] {
             // Claimed on the server only (OpenWork::claimWorkOrdersAndLines): its condition read.
             const Sql::ListPart named = OpenWork::workOrdersNamed({60}, {610});
             EXPECT_TRUE(Sql::select(gcnMain.db(),
                                     "SELECT WorkorderNo FROM tblWorkorder WHERE " + named.sql,
                                     named.binds)
                             .ok());
         },
         "NServiceUsedID",
         {"SEARCH tblWorkorder USING INTEGER PRIMARY KEY",
          "SEARCH tblWoServiceUsed USING INTEGER PRIMARY KEY"}},
    };
    for (const auto &c : cases) {
        const QueryPlans::Ran read =
            QueryPlans::statementHolding(QueryPlans::statementsOf(c.run), QLatin1String(c.read));
        const QString plan = QueryPlans::planOf(gcnMain, read);
        EXPECT_EQ(plan, QueryPlans::planOf(gcnMain, QueryPlans::writtenOut(read))) << c.name;
        for (const QString &step : c.steps) {
            EXPECT_TRUE(plan.contains(step)) << c.name << "\n" << plan.toStdString();
        }
        if (!c.steps.isEmpty()) {
            EXPECT_FALSE(plan.contains(QLatin1String("SCAN tblWorkorder"))) << c.name;
        }
    }
}

namespace {

// The open work and the units' services of a fleet `scale` times the benchmark fleet's (600 work
// orders of three lines, 50,000 services), the library services and crews growing with it, so that
// each library service and crew holds as many lines and services at every scale; the planner's
// statistics gathered, as an office's server gathers them.
void openWorkAndServices(int scale)
{
    for (const char *table :
         {"tblWoPartUsed", "tblWoServiceUsed", "tblWorkorder", "tblServiceUsed"})
        exec(gcnMain, QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
    const int services = 200 * scale;
    const int crews = 40 * scale;
    // The rows are the fixture's own: the trigger that stores 0 for a yes/no value given none
    // would only slow their making.
    exec(gcnMain, "ALTER TABLE tblServiceUsed DISABLE TRIGGER USER");
    exec(gcnMain,
         "INSERT INTO tblWorkorder (WorkorderNo, EquipmentID, Printed, Complete) "
         "SELECT i, i, 0, 0 FROM generate_series(1, ?) AS i",
         {600 * scale});
    exec(gcnMain,
         "INSERT INTO tblWoServiceUsed (NServiceUsedID, WorkOrderNo, EquipmentID, ServiceID, "
         "CrewID, LaborEstimate, Completed, Skip, Note) SELECT i, (i + 2) / 3, (i + 2) / 3, "
         "100 + i % ?, i % ?, 1.5, 0, 0, 'Line' FROM generate_series(1, ?) AS i",
         {services, crews, 1800 * scale});
    exec(gcnMain,
         "INSERT INTO tblServiceUsed (ServiceUsedID, EquipmentID, ServiceID, CrewID, Name, "
         "LaborEstimate) SELECT i, i / 10, 100 + i % ?, i % ?, 'Service', 1.5 "
         "FROM generate_series(1, ?) AS i",
         {services, crews, 50000 * scale});
    exec(gcnMain, "ALTER TABLE tblServiceUsed ENABLE TRIGGER USER");
    exec(gcnMain, "ANALYZE tblWorkorder, tblWoServiceUsed, tblServiceUsed");
}

} // namespace

// A line's tick holds its work order's key in its update of the line: the server runs the locking
// subquery as it reads the line by its key, before it locks the line, and reaches the work order
// by its key too, so a Delete or a posting, which take the work order first, meet the tick there.
// A join would lock the rows in the planner's order, and a subquery drawn up into a join would
// hold nothing.
TEST_F(WorkOrderLogic, ALinesTickHoldsItsWorkOrderAsItReadsTheLine)
{
    if (!testsOnServer())
        GTEST_SKIP() << "SQLite's write transaction holds the whole file";
    openWorkAndServices(16);
    const QList<QueryPlans::Ran> ran = QueryPlans::statementsOf(
        [] { EXPECT_TRUE(WorkOrderRecording::setLineCompleted(40, true, {}).ok()); });
    const QString plan =
        QueryPlans::planOf(gcnMain,
                           QueryPlans::writtenOut(QueryPlans::statementHolding(
                               ran, QStringLiteral("UPDATE tblWoServiceUsed SET"))));
    const QRegularExpression lineThenItsWorkOrder(QStringLiteral(
        "Index Scan using tblwoserviceused_pkey on tblwoserviceused [^\\n]*\\n +Index Cond: "
        "\\(nserviceusedid = [^\\n]*\\n +Filter: [^\\n]*SubPlan[^\\n]*\\n +SubPlan \\d+\\n +->  "
        "LockRows[^\\n]*\\n +->  Index Scan using tblworkorder_pkey on tblworkorder w"));
    EXPECT_TRUE(lineThenItsWorkOrder.match(plan).hasMatch()) << plan.toStdString();
    EXPECT_FALSE(plan.contains(QLatin1String("Join"))) << plan.toStdString();
    EXPECT_EQ(numbers("SELECT Completed FROM tblWoServiceUsed WHERE NServiceUsedID = 40"),
              QList<qint64>{1});
}

// A change of the rows a condition picks, claimed in ascending key order inside the change (the
// printed mark, Record Work's Complete tick and Skip All, the job-number carry, labour repricing),
// reaches the rows it changes by their key's index, and its plan is the same over the benchmark
// fleet's open work and services and over sixteen times as many: what it reads follows the rows
// it changes, never the size of the table. No table is hashed whole; the open lines, which have no
// index on a library service or a crew, are read once by the carry and repricing, for their work
// orders and lines together. (The server's plans; on SQLite each is a plain update of the rows its
// condition picks, the plan tests above.)
TEST_F(WorkOrderLogic, AClaimedChangeReachesItsRowsByTheirKeyAtEverySize)
{
    if (!testsOnServer())
        GTEST_SKIP() << "SQLite changes the rows a condition picks with a plain update";
    const struct
    {
        const char *name;
        std::function<void()> run;
        QStringList changes; // how each claimed update's text begins
        int openLinesRead;   // the open lines read whole, for a condition without an index
    } writers[] = {
        {"the printed mark of 100 work orders",
         [] {
             QList<qint64> printed;
             for (qint64 w = 1; w <= 100; ++w)
                 printed << w * 5;
             EXPECT_TRUE(WorkOrderLines::UpdatePrintColInWorkOrder(printed).ok());
         },
         {"UPDATE tblWorkorder SET Printed"},
         0},
        {"the Complete tick of a work order",
         [] { EXPECT_TRUE(WorkOrderRecording::UpdateWorkorder(5, kToday).ok()); },
         {"UPDATE tblWoServiceUsed SET Completed"},
         0},
        {"Skip All",
         [] { EXPECT_TRUE(WorkOrderRecording::skipAllLines(6, QStringLiteral("Rain")).ok()); },
         {"UPDATE tblWoServiceUsed SET Skip"},
         0},
        {"the job-number carry of a library service",
         [] { EXPECT_TRUE(clsServicesManager().UpdateJobNoForAllService(107, 9)); },
         {"UPDATE tblWoServiceUsed SET JobNo", "UPDATE tblServiceUsed SET JobNo"},
         1},
        {"labour repricing of a crew",
         [] { EXPECT_TRUE(ChangeServiceLabourEstimate({7})); },
         {"UPDATE tblWoServiceUsed SET CostEstimate", "UPDATE tblServiceUsed SET CostEstimate"},
         1},
    };
    for (const int scale : {1, 16}) {
        openWorkAndServices(scale);
        for (const auto &w : writers) {
            const QList<QueryPlans::Ran> ran = QueryPlans::statementsOf(w.run);
            for (const QString &change : w.changes) {
                SCOPED_TRACE(
                    QStringLiteral("%1, %2, %3x").arg(w.name, change).arg(scale).toStdString());
                const QString table = change.section(QLatin1Char(' '), 1, 1).toLower();
                const QString plan = QueryPlans::planOf(
                    gcnMain, QueryPlans::writtenOut(QueryPlans::statementHolding(ran, change)));
                // The rows it writes are those of the claimed keys, read once as one array: by the
                // key's index, or on a table of a few pages (600 work orders) read whole.
                const QRegularExpression claimedKeys(
                    QStringLiteral("\\n  ->  (Index Scan using %1_pkey|Seq Scan) on %1  [^\\n]*\\n "
                                   "+(Index Cond|Filter): \\(\\w+ = ANY \\(\\$\\d+\\)\\)")
                        .arg(table));
                const QRegularExpressionMatch reached = claimedKeys.match(plan);
                EXPECT_TRUE(reached.hasMatch()) << plan.toStdString();
                EXPECT_FALSE(plan.contains(QLatin1String("Hash"))) << plan.toStdString();
                const int linesRead =
                    table == QLatin1String("tblwoserviceused") ? w.openLinesRead : 0;
                EXPECT_EQ(plan.count(QLatin1String("Seq Scan on tblwoserviceused")), linesRead)
                    << plan.toStdString();
                if (scale == 1)
                    continue;
                EXPECT_EQ(reached.captured(1),
                          QStringLiteral("Index Scan using %1_pkey").arg(table));
                EXPECT_EQ(plan.count(QLatin1String("Seq Scan")), linesRead) << plan.toStdString();
            }
        }
    }
}
