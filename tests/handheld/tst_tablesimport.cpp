#include "core/paths.h"
#include "core/statementfault.h"
#include "core/transaction.h"
#include "handheld/frmimportxml.h"
#include "handheld/frmtmlog.h"
#include "handheld/handheldimport.h"
#include "handheld/tablesimport.h"
#include "handheldfixture.h"
#include "kit/datagrid.h"
#include "parts/receiving.h"
#include "support/peakmemory.h"
#include "support/queryplans.h"
#include "support/scriptedprompter.h"
#include "support/workstations.h"
#include "workorders/posting.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <functional>
#include <sys/stat.h>

namespace {

using namespace TablesImport;

QString record(const QList<std::pair<const char *, QString>> &attributes)
{
    QString out = "<record";
    for (const auto &[name, value] : attributes)
        out += QStringLiteral(" %1=\"%2\"").arg(QLatin1String(name), value.toHtmlEscaped());
    return out + " />";
}

QString section(const char *name, const QStringList &records)
{
    return QStringLiteral("<%1>%2</%1>").arg(QLatin1String(name), records.join(""));
}

QByteArray tables(const QStringList &sections)
{
    return ("<?xml version=\"1.0\"?>\n<tables>\n" + sections.join("\n") + "\n</tables>").toUtf8();
}

// Holds an import in a workstation's process on the server once it has changed a part's row, at
// its next statement, until another session waits for a lock; it makes the file `held` first,
// the other workstation's word to begin.
void holdAfterFirstPartChange(const QString &held)
{
    enum class Step { BeforeChange, Changed, Done };
    auto step = std::make_shared<Step>(Step::BeforeChange);
    Sql::setStatementFault([=](const QString &sql, const QVariantList &) {
        if (*step == Step::Changed) {
            *step = Step::Done;
            touch(held);
            waitForAnotherSession(QStringLiteral("wait_event_type = 'Lock'"));
        } else if (*step == Step::BeforeChange && sql.startsWith(QLatin1String("UPDATE tblPart"))) {
            *step = Step::Changed;
        }
        return std::optional<SqlError>();
    });
}

Document parsed(const QByteArray &bytes)
{
    auto p = parse(bytes);
    EXPECT_TRUE(std::holds_alternative<Document>(p));
    return std::holds_alternative<Document>(p) ? std::get<Document>(p) : Document{};
}

const QString kCountFailure = " Equipment Count\r\n"
                              "        Failed to Import Equipment Count Record\r\n"
                              "        EquipmentID=17\r\n"
                              "        Reson:- Equipment has been deleted or modified\r\n";
const QString kPartFailure = "\r\n Part\r\n"
                             "        Failed to Import Part Record\r\n"
                             "        Part No=NOPE\r\n"
                             "        Reson:- Part has been deleted or modified\r\n";
const QString kWorkOrderFailure =
    " WorkOrder\r\n"
    "        Failed to Import Work Order Record\r\n"
    "        Work Order No=999\r\n"
    "        EquipmentID=1001\r\n"
    "        Reson:- Either Work Order or Equipment has been deleted or modified\r\n";

class TablesImportTest : public HandheldTest
{
protected:
    void SetUp() override
    {
        HandheldTest::SetUp();
        m_crew = crew(7, "North's");
        unit(1001, "U1", "Dump truck", QVariant(), "A1");
        unit(1002, "U2", "Loader", QVariant(), "B1");
        part("P1", "Filter", 5, 2, "A1");
        part("P2", "Belt", 1, 2, "X9");
        m_workOrder = workOrder(1001);
        m_line = line(m_workOrder, 1001, "H");
        exec(gcnMain,
             "INSERT INTO tblWoPartUsed (ServiceUsedID, PartID, QuantityUsed, Used) VALUES (?, "
             "'P1', 0, 0)",
             {m_line});
        exec(gcnMain,
             "INSERT INTO tblWoPartUsed (ServiceUsedID, PartID, QuantityUsed, Used) VALUES (?, "
             "'P2', 0, 0)",
             {m_line});
    }
    QString lineRecord(const QString &completed,
                       const QString &start = "8:05",
                       const QString &hours = "1.5")
    {
        return record({{"ServiceUsedID", QString::number(m_line)},
                       {"ServiceID", "5"},
                       {"WorkOrderNo", QString::number(m_workOrder)},
                       {"Completed", completed},
                       {"StarTime", "7:00"},
                       {"StartTime", start},
                       {"EndTime", "9:40 PM"},
                       {"Mhrs", hours},
                       {"Notes", "it's done"}});
    }
    QString partLine(const char *part, const char *used, const char *quantity, qint64 lineNo = -1)
    {
        return record({{"ServiceUsedID", QString::number(lineNo < 0 ? m_line : lineNo)},
                       {"PartID", part},
                       {"Used", used},
                       {"QtyUsed", quantity}});
    }
    qint32 m_crew = 0;
    qint64 m_workOrder = 0;
    qint64 m_line = 0;
};

TEST_F(TablesImportTest, EverySectionIsApplied)
{
    const QByteArray file = tables({
        section("tblEquipment",
                {record({{"EquipmentID", "1002"},
                         {"CrewID", QString::number(m_crew)},
                         {"Equip_BarCode", "A1"}})}),
        section("tblWorkorder",
                {record({{"CompletedDate", "06/14/2024"},
                         {"EquipmentID", "1001"},
                         {"WorkorderNo", QString::number(m_workOrder)}})}),
        section("TBLEQUIPMENTCOUNT",
                {record({{"EquipmentID", "1001"},
                         {"ChangeDate", "06/14/2024"},
                         {"CountType", "Hours"},
                         {"LastCount", "0"},
                         {"CurrentCount", "250"}})}),
        section("tblServiceUsed", {lineRecord("Y")}),
        section("tblServiceUsedParts",
                {partLine("P1", "True", "2.5"),
                 partLine("P2", "False", "9"),
                 partLine("P2", "True", "7", m_line + 1)}),
        section("tblParts",
                {record({{"PartID", "P2"}, {"QtyReceived", "2"}, {"Part_BarCode", "A1"}})}),
        section("tblPart", {record({{"PartID", "P1"}, {"QtyReceived", "100"}})}),
    });
    const Outcome outcome = apply(parsed(file), "a.xml");
    ASSERT_FALSE(outcome.error.has_value()) << outcome.error->description.toStdString();
    EXPECT_FALSE(outcome.log.anyFailed());
    const struct
    {
        const char *sql;
        const char *value;
    } expected[] = {
        {"SELECT count(*) FROM tblEquipment WHERE EquipmentID = 1002 AND CrewID = (SELECT "
         "max(CrewID) FROM tblCrew)",
         "1"},
        {"SELECT CrewNumber || '/' || CrewDescription FROM tblEquipmentCrewHistory", "7/North's"},
        // The bar code moves to the unit that reads it; the part with the same code keeps it
        // until a part takes it.
        {"SELECT Bar_Code FROM tblEquipment WHERE EquipmentID = 1001", ""},
        {"SELECT Bar_Code FROM tblEquipment WHERE EquipmentID = 1002", "A1"},
        {"SELECT Bar_Code FROM tblPart WHERE PartID = 'P1'", ""},
        {"SELECT Bar_Code FROM tblPart WHERE PartID = 'P2'", "A1"},
        {"SELECT Quantity FROM tblPart WHERE PartID = 'P2'", "3"},
        {"SELECT Quantity FROM tblPart WHERE PartID = 'P1'", "5"}, // tblPart is not a section read
        {"SELECT Complete || '/' || CompletedDate FROM tblWorkorder", "1/2024-06-14"},
        {"SELECT CountValue || '/' || ChangeDate FROM tblEquipmentCount", "250/2024-06-14"},
        {"SELECT Completed || '/' || Skip || '/' || StartTime || '/' || EndTime || '/' || Workhrs "
         "|| '/' || Note "
         "FROM tblWoServiceUsed",
         "1/0/08:05/21:40/01:30/it's done"},
        {"SELECT QuantityUsed FROM tblWoPartUsed WHERE PartID = 'P1'", "2.5"},
        {"SELECT Used FROM tblWoPartUsed WHERE PartID = 'P1'", "1"},
        {"SELECT Used FROM tblWoPartUsed WHERE PartID = 'P2'", "0"},
    };
    for (const auto &e : expected)
        EXPECT_EQ(text(e.sql), QLatin1String(e.value)) << e.sql;
    ASSERT_TRUE(writeLogFile(outcome.log).ok());
    QFile log(logFilePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll(), QByteArray(kAllImportedText));
}

TEST_F(TablesImportTest, FailedRecordsAreLoggedToTheByte)
{
    const QString missingReading = record({{"EquipmentID", "17"},
                                           {"ChangeDate", "06/14/2024"},
                                           {"CountType", "Hours"},
                                           {"CurrentCount", "5"}});
    const QString missingPart = record({{"PartID", "NOPE"}, {"QtyReceived", "1"}});
    const QString missingWorkOrder =
        record({{"WorkorderNo", "999"}, {"EquipmentID", "1001"}, {"CompletedDate", "06/14/2024"}});
    const struct
    {
        const char *what;
        QStringList sections;
        QString log;
    } cases[] = {
        {"a reading of unit 17, then a part",
         {section("tblEquipmentCount", {missingReading}), section("tblParts", {missingPart})},
         kCountFailure + kPartFailure},
        // With a work-order section the readings wait for the work orders.
        {"readings before work orders",
         {section("tblEquipmentCount", {missingReading}),
          section("tblWorkorder", {missingWorkOrder})},
         kWorkOrderFailure + "\r\n" + kCountFailure},
        {"readings where they stand without work orders",
         {section("tblEquipmentCount", {missingReading}),
          section("tblParts", {missingPart}),
          section("tblEquipmentCount", {missingReading})},
         kCountFailure + kPartFailure +
             "\r\n        Failed to Import Equipment Count Record\r\n"
             "        EquipmentID=17\r\n"
             "        Reson:- Equipment has been deleted or modified\r\n"},
        // A unit's block gets its heading only as the first entry of the log.
        {"a unit after a part",
         {section("tblParts", {missingPart}),
          section("tblEquipment", {record({{"EquipmentID", "55"}, {"CrewID", "0"}})})},
         kPartFailure.mid(2) + "\r\n        Failed to Import Equipment Record\r\n"
                               "        EquipmentID=55\r\n"
                               "        Reson:- Equipment has been deleted or modified\r\n"},
    };
    for (const auto &c : cases) {
        const Outcome outcome = apply(parsed(tables(c.sections)), c.what);
        ASSERT_FALSE(outcome.error.has_value()) << c.what;
        EXPECT_TRUE(outcome.log.anyFailed()) << c.what;
        EXPECT_EQ(outcome.log.text(), c.log) << c.what;
    }
}

TEST_F(TablesImportTest, AReadingIsStoredOnlyFromTheHighestOn)
{
    reading(1001, "Hours", 100, "2024-06-01");
    for (const char *value : {"0", "99", "100", "120"}) {
        apply(parsed(tables({section("tblEquipmentCount",
                                     {record({{"EquipmentID", "1001"},
                                              {"ChangeDate", "2024-06-14"},
                                              {"CountType", "Hours"},
                                              {"CurrentCount", value}})})})),
              QString("r%1.xml").arg(value));
    }
    EXPECT_EQ(text("SELECT count(*) FROM tblEquipmentCount"), "3");
    EXPECT_EQ(text("SELECT count(*) FROM tblEquipmentCount WHERE CountValue = 100"), "2");
    EXPECT_EQ(text("SELECT max(CountValue) FROM tblEquipmentCount"), "120");
}

TEST_F(TablesImportTest, ARetryOfAKeptFileAppliesNothingTwice)
{
    const QByteArray file =
        tables({section("tblParts",
                        {record({{"PartID", "P1"}, {"QtyReceived", "2"}, {"Part_BarCode", ""}}),
                         record({{"PartID", "P1"}, {"QtyReceived", "2"}, {"Part_BarCode", ""}}),
                         record({{"PartID", "P9"}, {"QtyReceived", "4"}})})});
    Outcome first = apply(parsed(file), "kept.xml");
    EXPECT_TRUE(first.log.anyFailed());
    EXPECT_EQ(first.applied, 2);
    EXPECT_EQ(text("SELECT Quantity FROM tblPart WHERE PartID = 'P1'"), "9");
    part("P9", "New", 0, 0);
    Outcome second = apply(parsed(file), "kept.xml");
    EXPECT_FALSE(second.log.anyFailed());
    EXPECT_EQ(second.applied, 1);
    EXPECT_EQ(second.alreadyApplied, 2);
    EXPECT_EQ(text("SELECT Quantity FROM tblPart WHERE PartID = 'P1'"), "9");
    EXPECT_EQ(text("SELECT Quantity FROM tblPart WHERE PartID = 'P9'"), "4");
}

TEST_F(TablesImportTest, AnErrorRollsTheWholeFileBackAndTheNextFileStartsAfresh)
{
    const Outcome broken = apply(
        parsed(tables({section("tblParts", {record({{"PartID", "P1"}, {"QtyReceived", "2"}})}),
                       section("tblEquipment", {record({{"EquipmentID", "x1"}})})})),
        "broken.xml");
    ASSERT_TRUE(broken.error.has_value());
    EXPECT_TRUE(broken.error->description.contains("EquipmentID \"x1\" is not a whole number"));
    EXPECT_EQ(text("SELECT Quantity FROM tblPart WHERE PartID = 'P1'"), "5");
    EXPECT_FALSE(gblnTransaction);
    const Outcome next =
        apply(parsed(tables(
                  {section("tblEquipment", {record({{"EquipmentID", "1002"}, {"CrewID", "0"}})}),
                   section("tblParts", {record({{"PartID", "P1"}, {"QtyReceived", "2"}})})})),
              "next.xml");
    EXPECT_FALSE(next.error.has_value());
    EXPECT_EQ(next.applied, 2);
    EXPECT_EQ(text("SELECT Quantity FROM tblPart WHERE PartID = 'P1'"), "7");
}

// What came of a file's import in a workstation: applied (some records logged as failed, or
// none), or the error that rolled it back.
QString appliedOrNot(const Document &document, const QString &fileName)
{
    const Outcome outcome = apply(document, fileName);
    if (outcome.error)
        return outcome.error->description;
    return outcome.log.anyFailed() ? QStringLiteral("applied, some logged")
                                   : QStringLiteral("applied");
}

// Two workstations at one moment: the first imports the document, on the server held after its
// first part change until the second, which begins then, waits for a lock; the second runs
// `write`. Their outcomes: appliedOrNot's, and what `write` returned.
QList<Workstation> importWhileAnotherWrites(const Document &document,
                                            const QString &fileName,
                                            const std::function<QString()> &write)
{
    QTemporaryDir marks;
    const QString held = marks.filePath("held");
    return atOneMoment(2, [&](int n) {
        if (n == 0) {
            if (testsOnServer())
                holdAfterFirstPartChange(held);
            return appliedOrNot(document, fileName);
        }
        if (testsOnServer())
            waitFor(held);
        return write();
    });
}

// Received amounts that no office could mean are refused with the file, as in return files:
// stock never becomes infinite, nor less than nothing by taking away.
TEST_F(TablesImportTest, ReceivedAmountsBeyondAnyStockAreRefused)
{
    const char *const amounts[][2] = {{"1e308", "1e308"}, {"-6", "0"}, {"999999990", "10"}};
    for (const auto &[first, second] : amounts) {
        const Outcome refused =
            apply(parsed(tables({section("tblParts",
                                         {record({{"PartID", "P1"}, {"QtyReceived", first}}),
                                          record({{"PartID", "P1"}, {"QtyReceived", second}})})})),
                  QStringLiteral("stock-%1.xml").arg(first));
        ASSERT_TRUE(refused.error.has_value()) << first;
        EXPECT_TRUE(refused.error->description.contains("QtyReceived")) << first;
        EXPECT_EQ(text("SELECT Quantity FROM tblPart WHERE PartID = 'P1'"), "5") << first;
    }
}

// A part named by one bar code is found by the bar code's index, as the code written out is.
// (SQLite's plan; the server's over the tests' few rows is not the fleet's.)
TEST_F(TablesImportTest, OneBarCodeIsSearchedByItsIndex)
{
    if (testsOnServer())
        GTEST_SKIP() << "the server plans a table of a few rows by scanning it";
    const QueryPlans::Ran read = QueryPlans::statementHolding(
        QueryPlans::statementsOf([&] {
            apply(
                parsed(tables({section(
                    "tblParts",
                    {record({{"PartID", "P1"}, {"QtyReceived", "1"}, {"Part_BarCode", "B7"}})})})),
                QStringLiteral("barcode.xml"));
        }),
        QStringLiteral("WHERE Bar_Code IN"));
    const QString plan = QueryPlans::planOf(gcnMain, read);
    EXPECT_TRUE(plan.contains(QLatin1String("idx_tblPart_Bar_Code"))) << plan.toStdString();
    EXPECT_EQ(plan, QueryPlans::planOf(gcnMain, QueryPlans::writtenOut(read)));
}

// Two workstations receive stock of one part from tables files at one moment, together past its
// bound. The first holds its receipt written, not committed, until the second has read the part
// and tries its own receipt, which on the server waits for the first's commit and is refused
// then (on SQLite the second begins only after that commit). The refusal names the stock as it
// is when refused, the first receipt counted, not as the second read it before.
TEST_F(TablesImportTest, ARefusedReceiptNamesTheStockAsItIsWhenRefused)
{
    exec(gcnMain, "UPDATE tblPart SET Quantity = 0 WHERE PartID = 'P1'");
    const QByteArray file =
        tables({section("tblParts", {record({{"PartID", "P1"}, {"QtyReceived", "600000000"}})})});
    QTemporaryDir marks;
    const QString written = marks.filePath("written");
    const QString tried = marks.filePath("tried");
    const QList<Workstation> outcomes = atOneMoment(2, [&](int n) {
        enum class Step { BeforeReceipt, ReceiptRun, Done };
        auto step = std::make_shared<Step>(Step::BeforeReceipt);
        Sql::setStatementFault([=](const QString &sql, const QVariantList &) {
            const bool receipt = sql.startsWith(QLatin1String("UPDATE tblPart SET Quantity"));
            if (n == 1 && receipt) {
                touch(tried);
            } else if (n == 0 && *step == Step::ReceiptRun) {
                *step = Step::Done;
                touch(written);
                waitForWordOrWaiter(tried);
            } else if (n == 0 && *step == Step::BeforeReceipt && receipt) {
                *step = Step::ReceiptRun;
            }
            return std::optional<SqlError>();
        });
        if (n == 1)
            waitFor(written);
        const Outcome outcome = apply(parsed(file), QStringLiteral("ws%1.xml").arg(n));
        return outcome.error ? outcome.error->description : QStringLiteral("applied");
    });
    ASSERT_EQ(outcomes.size(), 2);
    for (const Workstation &w : outcomes)
        EXPECT_FALSE(w.failed);
    EXPECT_EQ(outcomes[0].outcome.toStdString(), "applied");
    EXPECT_EQ(outcomes[1].outcome.toStdString(),
              "File ws1.xml: tblParts record at line 3: QtyReceived \"600000000\" would take the "
              "stock of the part P1 from 600000000 to 1200000000");
    EXPECT_EQ(text("SELECT Quantity FROM tblPart WHERE PartID = 'P1'").toDouble(), 6e8);
}

// A tables file that changes parts in another order than part number (the later part first; the
// earlier part taking a bar code the later one holds, which gives it up first; the later part
// changed, then another taking the bar code the earlier one holds), imported while another
// workstation books receipts of the first two, round after round: the import claims the parts
// it changes and those that give up a bar code to it in ascending part number before it changes
// any, as the booking does, so neither waits for a part the other holds while holding one the
// other wants, and both are saved. On the server the import is held after its first part change
// until the booking waits for a lock: an import that changed its parts in file order would then
// hold the later part and wait for the earlier one the booking holds, and the server would break
// the deadlock.
TEST_F(TablesImportTest, AnImportAndAReceivingOverSharedPartsNeverDeadlock)
{
    part("P3", "Seal", 0, 2);
    const struct
    {
        const char *what;
        QStringList parts;
        const char *stocks;   // P1, P2, P3 after both
        const char *barCodes; // P1, P2, P3 after both
    } cases[] = {
        {"the later part first",
         {record({{"PartID", "P2"}, {"QtyReceived", "-1"}}),
          record({{"PartID", "P1"}, {"QtyReceived", "-1"}})},
         "9 5 0",
         "  "},
        {"a bar code the later part holds",
         {record({{"PartID", "P1"}, {"QtyReceived", "-1"}, {"Part_BarCode", "X9"}})},
         "9 6 0",
         "X9  "},
        {"a bar code the earlier part holds",
         {record({{"PartID", "P2"}, {"QtyReceived", "-1"}}),
          record({{"PartID", "P3"}, {"QtyReceived", "1"}, {"Part_BarCode", "A1"}})},
         "10 5 1",
         "  A1"},
    };
    int file = 0;
    for (const auto &c : cases) {
        for (int round = 1; round <= 2; ++round) {
            SCOPED_TRACE(QStringLiteral("%1, round %2").arg(c.what).arg(round).toStdString());
            exec(gcnMain, "UPDATE tblPart SET Quantity = 5, Bar_Code = 'A1' WHERE PartID = 'P1'");
            exec(gcnMain, "UPDATE tblPart SET Quantity = 1, Bar_Code = 'X9' WHERE PartID = 'P2'");
            exec(gcnMain, "UPDATE tblPart SET Quantity = 0, Bar_Code = NULL WHERE PartID = 'P3'");
            const Document document = parsed(tables({section("tblParts", c.parts)}));
            const QString name = QStringLiteral("parts%1.xml").arg(++file);
            const QList<Workstation> outcomes = importWhileAnotherWrites(document, name, [] {
                const Status saved = saveReceipts({{"P1", 5}, {"P2", 5}});
                return saved ? QStringLiteral("saved") : saved.error().description;
            });
            ASSERT_EQ(outcomes.size(), 2);
            EXPECT_EQ(outcomes[0].outcome.toStdString(), "applied");
            EXPECT_EQ(outcomes[1].outcome.toStdString(), "saved");
            expectNothingToldOrReported(outcomes);
            const auto ofEachPart = [](const char *column) {
                QStringList values;
                for (const char *part : {"P1", "P2", "P3"})
                    values << text(QStringLiteral("SELECT %1 FROM tblPart WHERE PartID = ?")
                                       .arg(QLatin1String(column)),
                                   {QLatin1String(part)});
                return values.join(' ').toStdString();
            };
            EXPECT_EQ(ofEachPart("Quantity"), c.stocks);
            EXPECT_EQ(ofEachPart("Bar_Code"), c.barCodes);
        }
    }
}

// A tables file whose parts section stands before the work order it completes (or before the
// line of it that it completes), imported while another workstation posts that work order, whose
// line uses the part the file receives, round after round: the import holds the work orders it
// names (and those of its lines) before it changes anything and changes the parts last, in the
// order a posting takes them, so neither waits for a row the other holds while holding one the
// other wants. On the server the import is held after its part change until the posting waits
// for a lock: an import that changed the part where the file puts it would then need the work
// order (or the line) the posting holds, while the posting waits for the part, and the server
// would break the deadlock.
TEST_F(TablesImportTest, AnImportAndAPostingOfItsWorkOrderNeverDeadlock)
{
    for (int round = 1; round <= 4; ++round) {
        const char *completed = round % 2 ? "tblWorkorder" : "tblServiceUsed";
        SCOPED_TRACE(QStringLiteral("%1, round %2").arg(completed).arg(round).toStdString());
        exec(gcnMain, "UPDATE tblPart SET Quantity = 5 WHERE PartID = 'P1'");
        const qint64 wo = workOrder(1001, true);
        exec(gcnMain,
             "UPDATE tblWorkorder SET CompletedDate = '2024-06-14' WHERE WorkorderNo = ?",
             {wo});
        const qint64 posted = line(wo, 1001, "M", 0, true);
        exec(gcnMain,
             "INSERT INTO tblWoPartUsed (ServiceUsedID, PartID, QuantityUsed, Used) VALUES (?, "
             "'P1', 1, 1)",
             {posted});
        const QString completion = QLatin1String(completed) == QLatin1String("tblWorkorder")
                                       ? record({{"WorkorderNo", QString::number(wo)},
                                                 {"EquipmentID", "1001"},
                                                 {"CompletedDate", "06/14/2024"}})
                                       : record({{"ServiceUsedID", QString::number(posted)},
                                                 {"ServiceID", "5"},
                                                 {"WorkOrderNo", QString::number(wo)},
                                                 {"Completed", "Y"}});
        const Document document =
            parsed(tables({section("tblParts", {record({{"PartID", "P1"}, {"QtyReceived", "2"}})}),
                           section(completed, {completion})}));
        const QString name = QStringLiteral("posted%1.xml").arg(round);
        const QList<Workstation> outcomes = importWhileAnotherWrites(document, name, [wo] {
            QList<qint64> list{wo};
            return WorkOrderPosting::PostWorkOrder(list) && !list.isEmpty()
                       ? QStringLiteral("posted")
                       : QStringLiteral("not posted");
        });
        ASSERT_EQ(outcomes.size(), 2);
        EXPECT_EQ(outcomes[1].outcome.toStdString(), "posted");
        expectNothingToldOrReported(outcomes);
        // The import came first (always on the server) and the posting posted the work order it
        // completed; or the posting came first (SQLite may let it), and the import logged the
        // work order as gone. Either way the part received 2 and gave 1.
        EXPECT_TRUE(
            outcomes[0].outcome == QLatin1String("applied") ||
            (outcomes[0].outcome == QLatin1String("applied, some logged") && !testsOnServer()))
            << outcomes[0].outcome.toStdString();
        EXPECT_EQ(text("SELECT Quantity FROM tblPart WHERE PartID = 'P1'"), "6");
        EXPECT_EQ(text("SELECT count(*) FROM tblWoPartHistory"), QString::number(round));
    }
}

// A line may hold one part twice (a return file added a part line for a part it plans), and the
// file names a part line by its line and part only: each of its records of that part takes the
// next of those part lines, in the order the export lists them, and a part the line holds once
// takes every record of it. Neither quantity is written into both part lines.
TEST_F(TablesImportTest, EachRecordOfAPartHeldTwiceTakesItsOwnPartLine)
{
    exec(gcnMain,
         "INSERT INTO tblWoPartUsed (ServiceUsedID, PartID, QuantityUsed, Used) VALUES (?, 'P1', "
         "0, 0)",
         {m_line});
    apply(parsed(tables({section("tblServiceUsed", {lineRecord("Y")}),
                         section("tblServiceUsedParts",
                                 {partLine("P1", "Y", "3"),
                                  partLine("P2", "Y", "1"),
                                  partLine("P1", "Y", "4"),
                                  partLine("P2", "Y", "2")})})),
          "twice.xml");
    EXPECT_EQ(partLinesInKeyOrder().toStdString(), "P1 0 3, P2 0 2, P1 0 4");
}

TEST_F(TablesImportTest, ALineNeitherDoneNorSkippedKeepsItsStateButTakesItsTimes)
{
    apply(parsed(tables({section("tblServiceUsed", {lineRecord("N", "", "0")})})), "a.xml");
    EXPECT_EQ(text("SELECT Completed || '/' || Skip || '/' || StartTime || '/' || EndTime || '/' "
                   "|| coalesce(Workhrs, '-') "
                   "FROM tblWoServiceUsed"),
              "0/0/08:00/21:40/-"); // the later, empty start time wins
    // The work order of a line is completed with today's date.
    EXPECT_EQ(text("SELECT Complete || '/' || CompletedDate FROM tblWorkorder"), "1/2024-06-15");
    apply(parsed(tables({section("tblServiceUsed", {lineRecord("S")})})), "b.xml");
    EXPECT_EQ(text("SELECT Skip FROM tblWoServiceUsed"), "1");
}

// Hours worked, written as a number, are a time of day to the nearest minute: the day's last
// half minute is its last minute, never "24:00", and 24 hours or more is not a time.
TEST_F(TablesImportTest, HoursAsANumberStayWithinTheDay)
{
    const struct
    {
        const char *hours;
        const char *workHours; // "-" when the record is refused
    } cases[] = {
        {"0.0083", "00:00"},
        {"0.0084", "00:01"},
        {"1.5", "01:30"},
        {"23.9833", "23:59"},
        {"23.9917", "23:59"},
        {"23.99999", "23:59"},
        {"24", "-"},
        {"-0.5", "-"},
    };
    int file = 0;
    for (const auto &c : cases) {
        exec(gcnMain, "UPDATE tblWoServiceUsed SET Workhrs = NULL");
        const Outcome outcome =
            apply(parsed(tables({section("tblServiceUsed", {lineRecord("Y", "8:05", c.hours)})})),
                  QStringLiteral("%1.xml").arg(++file));
        EXPECT_EQ(text("SELECT coalesce(Workhrs, '-') FROM tblWoServiceUsed"),
                  QLatin1String(c.workHours))
            << c.hours;
        EXPECT_EQ(outcome.error.has_value(), QLatin1String(c.workHours) == "-") << c.hours;
    }
}

TEST_F(TablesImportTest, FilesThatCannotBeReadTellWhy)
{
    auto failure = [](const QByteArray &bytes) {
        auto p = parse(bytes);
        return std::holds_alternative<ParseError>(p) ? std::get<ParseError>(p).message()
                                                     : QString();
    };
    EXPECT_TRUE(failure("not xml at all")
                    .contains("LINE: 1  not xml at all\r\nData Import process Failed "));
    EXPECT_TRUE(failure("<?xml version=\"1.0\"?><!DOCTYPE t [<!ENTITY a \"b\">]><tables/>")
                    .contains("document type"));
    EXPECT_TRUE(parsed("<tables></tables>").sections.isEmpty());

    // An element of more attributes than the bound is refused before the reader meets them (it
    // takes time in their square: two million took hours); "=" in a value does not count.
    const auto record = [](int count, const char *value) {
        QByteArray out = "<?xml version=\"1.0\"?>\n<tables><tblParts>\n<record";
        for (int i = 0; i < count; ++i)
            out += " a" + QByteArray::number(i) + '=' + value;
        return out + "/></tblParts></tables>";
    };
    EXPECT_TRUE(failure(record(2000000, "\"1\""))
                    .startsWith("An element has more than 256 attributes, more than any file of "
                                "the handheld holds.\r\n\r\nLINE: 3  <record a0=\"1\""));
    const Document document = parsed(record(256, "'a=\"=\">'"));
    ASSERT_EQ(document.sections.size(), 1);
    ASSERT_EQ(document.sections.first().records.size(), 1);
    EXPECT_EQ(document.sections.first().records.first().value("a255"), "a=\"=\">");
}

// A tables file of one long line, refused at its end, is read without a copy of it whole: the
// XML reader decodes it a buffer at a time, and the refusal decodes only the start of the line it
// shows. Beyond the file's bytes the reading takes a bounded amount, but for a line that is one
// long text, which Qt's reader holds whole (in UTF-16, twice its bytes). It took 7 times the
// file: the file decoded whole, split into lines, and the line decoded whole for the message.
TEST(TablesFile, OneLongLineIsReadWithoutCopiesOfTheWhole)
{
    constexpr qsizetype kSize = 24 << 20;
    const QByteArray head = "<?xml version=\"1.0\"?>\n<tables><tblParts><record PartID=\"P1\">";
    const struct
    {
        const char *what;
        QByteArray repeated;
        qint64 mostMemory; // beyond the file's bytes
    } cases[] = {
        {"elements the import does not read", "<x/>", 16 << 20},
        {"blanks", " ", 2 * kSize + (16 << 20)},
    };
    for (const auto &c : cases) {
        const QByteArray bytes = head + c.repeated.repeated(kSize / c.repeated.size()) +
                                 "</record></tblParts><"; // ends inside a tag
        ASSERT_NO_FATAL_FAILURE(resetPeakMemory());
        const qint64 before = peakMemory();
        const auto parsed = parse(bytes);
        const qint64 taken = peakMemory() - before;
        const auto *refused = std::get_if<ParseError>(&parsed);
        ASSERT_NE(refused, nullptr) << c.what;
        EXPECT_EQ(refused->line, 2) << c.what;
        EXPECT_EQ(refused->source, QString::fromUtf8(bytes.sliced(bytes.indexOf('\n') + 1, 200)))
            << c.what;
        if (kPeakIsTheRuns) {
            EXPECT_LT(taken, c.mostMemory) << c.what << ": bytes the reading took";
        }
    }
}

class ImportScreenTest : public TablesImportTest
{
protected:
    static void put(const QString &name, const QByteArray &bytes)
    {
        QDir().mkpath(DataRoot::path(DataRoot::kXmlInFolder));
        QFile f(QDir(DataRoot::path(DataRoot::kXmlInFolder)).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    static bool inFolder(const QString &name)
    {
        return QFile::exists(QDir(DataRoot::path(DataRoot::kXmlInFolder)).filePath(name));
    }
    // Clicks a button of the screen as the user does, answering the screen's question with Yes.
    void click(frmImportXML &screen, const char *button, bool answerYes = false)
    {
        if (answerYes)
            prompts().queueAnswer(Prompter::Answer::Yes);
        auto *b = screen.findChild<QPushButton *>(QLatin1String(button));
        ASSERT_NE(b, nullptr) << button;
        QTest::mouseClick(b, Qt::LeftButton);
    }
};

TEST_F(ImportScreenTest, ImportsTheChosenFileAndShowsTheLog)
{
    put("a.xml", tables({section("tblParts", {record({{"PartID", "P1"}, {"QtyReceived", "2"}})})}));
    put("b.xml", "not xml");
    frmImportXML screen;
    int viewed = 0;
    screen.setLogViewer([&] { ++viewed; });
    ASSERT_EQ(screen.grid()->rowCount(), 2);
    // No: nothing happens, no copy is made.
    prompts().queueAnswer(Prompter::Answer::No);
    screen.cmdImport_Click();
    EXPECT_FALSE(QFile::exists(DataRoot::path(DataRoot::kXmlInFolder) + "/XML_IN_BackUP/Last.xml"));
    prompts().clear();
    prompts().queueAnswer(Prompter::Answer::Yes);
    screen.cmdImport_Click();
    EXPECT_EQ(prompts().texts().mid(1), QStringList{kImportedMessage});
    EXPECT_EQ(text("SELECT Quantity FROM tblPart WHERE PartID = 'P1'"), "7");
    EXPECT_FALSE(inFolder("a.xml"));
    EXPECT_TRUE(QFile::exists(DataRoot::path(DataRoot::kXmlInFolder) + "/XML_IN_BackUP/Last.xml"));
    EXPECT_EQ(viewed, 1);
    frmTM_Log viewer;
    EXPECT_EQ(viewer.shownText(), kAllImportedText);
    // The file that is not XML: the reader's reason, the file stays.
    ASSERT_EQ(screen.grid()->rowCount(), 1);
    prompts().clear();
    prompts().queueAnswer(Prompter::Answer::Yes);
    screen.cmdImport_Click();
    ASSERT_EQ(prompts().messages().size(), 2);
    EXPECT_EQ(prompts().messages().at(1).icon, Prompter::Icon::Critical);
    EXPECT_TRUE(prompts().texts().at(1).endsWith("Data Import process Failed "));
    EXPECT_TRUE(inFolder("b.xml"));
}

// A quantity used that no part could give is refused with the record named, like a received one:
// posting the line would otherwise take the part's stock to -1e308. Nothing of the file is kept.
TEST_F(ImportScreenTest, QuantitiesUsedBeyondAnyStockAreRefusedWithTheRecordNamed)
{
    for (const char *amount : {"1e308", "-1e308", "1000000000"}) {
        put("used.xml",
            tables({section("tblServiceUsed", {lineRecord("Y")}),
                    section("tblServiceUsedParts", {partLine("P1", "True", amount)})}));
        frmImportXML screen;
        screen.setLogViewer([] {});
        screen.show();
        const qsizetype reported = errors().size();
        click(screen, "cmdImport", true);
        ASSERT_EQ(errors().size(), reported + 1) << amount;
        const QString told = errors().last().description;
        EXPECT_TRUE(told.contains("tblServiceUsedParts record at line 4") &&
                    told.contains(QStringLiteral("QtyUsed \"%1\" is not a quantity from "
                                                 "-999999999 to 999999999")
                                      .arg(amount)))
            << told.toStdString();
        EXPECT_EQ(
            text("SELECT count(*) FROM tblWoPartUsed WHERE PartID = 'P1' AND QuantityUsed = 0 "
                 "AND Used = 0"),
            "1")
            << amount;
        EXPECT_EQ(text("SELECT Completed FROM tblWoServiceUsed"), "0") << amount;
        EXPECT_TRUE(inFolder("used.xml")) << amount;
    }
}

// The chosen file is read only when it is a regular file of at most 64 MB: one that became a
// pipe, a link to a device, a folder or a huge file after the list was shown is refused with
// what it is, and nothing is read from it, copied or imported.
TEST_F(ImportScreenTest, WhatIsNoRegularFileIsRefusedWithAClearMessage)
{
    const QString path = QDir(DataRoot::path(DataRoot::kXmlInFolder)).filePath("a.xml");
    const struct
    {
        const char *what;
        std::function<void()> make;
        const char *told;
    } cases[] = {
        {"a pipe",
         [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(path), 0600), 0); },
         "a.xml is not a regular file"},
        {"a link to /dev/zero",
         [&] { ASSERT_TRUE(QFile::link("/dev/zero", path)); },
         "a.xml is a link, not a file"},
        {"a folder", [&] { ASSERT_TRUE(QDir().mkdir(path)); }, "a.xml is not a regular file"},
        {"a file larger than 64 MB",
         [&] {
             put("a.xml", "<tables/>");
             ASSERT_TRUE(QFile(path).resize(HandheldImport::kMaxFileSize + 1));
         },
         "a.xml is too large (67108865 bytes)"},
    };
    for (const auto &c : cases) {
        put("a.xml",
            tables({section("tblParts", {record({{"PartID", "P1"}, {"QtyReceived", "2"}})})}));
        frmImportXML screen;
        screen.show();
        ASSERT_EQ(screen.grid()->rowCount(), 1) << c.what;
        QFile::remove(path);
        c.make();
        prompts().clear();
        click(screen, "cmdImport", true);
        ASSERT_EQ(prompts().messages().size(), 2) << c.what;
        EXPECT_EQ(prompts().messages().at(1).icon, Prompter::Icon::Critical) << c.what;
        const QString told = prompts().texts().at(1);
        EXPECT_TRUE(told.startsWith(QLatin1String(c.told)) &&
                    told.endsWith("Data Import process Failed "))
            << c.what << ": " << told.toStdString();
        EXPECT_EQ(text("SELECT Quantity FROM tblPart WHERE PartID = 'P1'"), "5") << c.what;
        EXPECT_FALSE(
            QFile::exists(DataRoot::path(DataRoot::kXmlInFolder) + "/XML_IN_BackUP/Last.xml"))
            << c.what;
        QFile::remove(path);
        QDir().rmdir(path);
    }
}

// A kept file imported again applies only what was not applied before; when that is nothing,
// the screen says so and why instead of "Harvenlode data has been imported.".
TEST_F(ImportScreenTest, ImportingAKeptFileAgainSaysWhenNothingWasApplied)
{
    put("kept.xml",
        tables({section("tblParts",
                        {record({{"PartID", "P1"}, {"QtyReceived", "2"}}),
                         record({{"PartID", "NOPE"}, {"QtyReceived", "1"}})})}));
    frmImportXML screen;
    screen.setLogViewer([] {});
    screen.show();
    click(screen, "cmdImport", true);
    EXPECT_EQ(prompts().texts().last(), kImportedMessage);
    EXPECT_EQ(text("SELECT Quantity FROM tblPart WHERE PartID = 'P1'"), "7");
    ASSERT_TRUE(inFolder("kept.xml")); // a record failed
    prompts().clear();
    click(screen, "cmdImport", true);
    EXPECT_EQ(prompts().texts().last(),
              "Nothing was imported from kept.xml: an earlier import applied 1 of its records, "
              "and records are never applied twice. The others failed again; the log names them.");
    EXPECT_EQ(text("SELECT Quantity FROM tblPart WHERE PartID = 'P1'"), "7");
}

// A deadlock the server still breaks during an import (another workstation holds a part the file
// receives and then waits for one the import claimed) undoes the file, which the screen tells in
// words that fit, not as an error report; the file stays for another import.
TEST_F(ImportScreenTest, ADeadlockTheServerBreaksIsToldInWordsThatFit)
{
    if (!testsOnServer())
        GTEST_SKIP() << "SQLite's write transaction holds the whole file: nothing waits in turn";
    put("parts.xml",
        tables({section("tblParts",
                        {record({{"PartID", "P1"}, {"QtyReceived", "2"}}),
                         record({{"PartID", "P2"}, {"QtyReceived", "2"}})})}));
    QTemporaryDir marks;
    const QString partHeld = marks.filePath("part");
    const QList<Workstation> outcomes = atOneMoment(2, [&](int n) {
        // The server breaks a deadlock in the session whose check, made once a while after it
        // began to wait, finds one. The import waits first and checks after 3 s, when the other
        // workstation is waiting too even on a slow machine, well before the other checks.
        if (n == 0) {
            EXPECT_TRUE(Sql::execute(gcnMain.db(), "SET deadlock_timeout = '3s'").ok());
            waitFor(partHeld);
            frmImportXML screen;
            screen.setLogViewer([] {});
            screen.show();
            static_cast<ScriptedPrompter &>(prompter()).queueAnswer(Prompter::Answer::Yes);
            QTest::mouseClick(screen.findChild<QPushButton *>(QStringLiteral("cmdImport")),
                              Qt::LeftButton);
            return QStringLiteral("clicked");
        }
        EXPECT_TRUE(Sql::execute(gcnMain.db(), "SET deadlock_timeout = '10s'").ok());
        TransactionScope scope;
        (void)Sql::select(gcnMain.db(),
                          "SELECT PartID FROM tblPart WHERE PartID = 'P2' FOR UPDATE");
        touch(partHeld);
        waitForAnotherSession(QStringLiteral("wait_event_type = 'Lock'"));
        const Result<int> changed =
            Sql::execute(gcnMain.db(), "UPDATE tblPart SET Price = 3 WHERE PartID = 'P1'");
        if (!changed)
            return changed.error().description;
        const Status committed = scope.commit();
        return committed ? QStringLiteral("stored") : committed.error().description;
    });
    ASSERT_EQ(outcomes.size(), 2);
    EXPECT_FALSE(outcomes[0].failed);
    EXPECT_EQ(outcomes[0].told.mid(1),
              QStringList{"Another workstation was changing some of the same records at the same "
                          "moment. Nothing was imported; the file stays in the import folder. "
                          "Please import it again."});
    EXPECT_TRUE(outcomes[0].reported.isEmpty()) << outcomes[0].reported.join('\n').toStdString();
    EXPECT_EQ(outcomes[1].outcome, QStringLiteral("stored"));
    EXPECT_EQ(text("SELECT Quantity FROM tblPart WHERE PartID = 'P1'"), "5");
    EXPECT_EQ(text("SELECT Quantity FROM tblPart WHERE PartID = 'P2'"), "1");
    EXPECT_TRUE(inFolder("parts.xml"));
}

TEST_F(ImportScreenTest, TheFixedFolderRoutineReadsOnlyItsOwnFiles)
{
    const QDir folder(HandheldImport::fixedImportFolder());
    folder.mkpath(".");
    auto write = [&](const char *name, const QByteArray &bytes) {
        QFile f(folder.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    const QByteArray work =
        "<d><Record><a>tblPart</a><b>PartID</b><c>P1</c><d>T</d><e>Bar_Code</e><f>C</f><g>Z'1</"
        "g></Record>"
        "<RecordTwoID><a>tblWoPartUsed</a><b>ServiceUsedID</b><c>" +
        QByteArray::number(m_line) +
        "</c><d>C</d><e>PartID</e><f>P1</f><g>T</g><h>QuantityUsed</h><i>N</i><j>4</j></"
        "RecordTwoID>"
        "<NewWorkOrder><a>W1</a><b/><c>06/14/2024</c><d>1001</d><e>06/14/2024</e></"
        "NewWorkOrder></d>";
    write("TM1.xml", work);
    write("Count1.xml",
          "<d><CountReading><a>1001</a><b>06/14/2024</b><c>Hours</c><d>300</d></CountReading></d>");
    write("Sy1.xml", "<d/>");
    frmImportXML screen;
    screen.show();
    screen.cmdImportData_Click();
    EXPECT_EQ(prompts().texts(), QStringList{HandheldImport::kNoMarkerMessage});
    write("done.txt", "");
    prompts().clear();
    screen.cmdImportData_Click();
    EXPECT_EQ(prompts().texts().last(), HandheldImport::kDoneMessage);
    EXPECT_EQ(text("SELECT Bar_Code FROM tblPart WHERE PartID = 'P1'"), "Z'1");
    EXPECT_EQ(text("SELECT QuantityUsed FROM tblWoPartUsed WHERE PartID = 'P1'"), "4");
    EXPECT_EQ(text("SELECT count(*) FROM tblWorkorder"), "1"); // no work orders from this routine
    // The reading is stored although a meter line of the unit is on a work order, without notice.
    EXPECT_EQ(text("SELECT CountValue FROM tblEquipmentCount"), "300");
    EXPECT_EQ(folder.entryList(QDir::Files), QStringList{"Sy1.xml"});

    // The same file delivered again: it is set aside into the imported files' folder unasked,
    // nothing is applied again, and the screen tells no success.
    write("TM1.xml", work);
    write("done.txt", "");
    prompts().clear();
    click(screen, "cmdImportData");
    ASSERT_FALSE(prompts().texts().isEmpty());
    EXPECT_FALSE(prompts().texts().contains(HandheldImport::kDoneMessage));
    EXPECT_TRUE(prompts().texts().first().startsWith(
        "File TM1.xml was imported on 06/15/2024 10:00 AM and left in the import folder; it was "
        "moved to "))
        << prompts().texts().first().toStdString();
    EXPECT_EQ(text("SELECT QuantityUsed FROM tblWoPartUsed WHERE PartID = 'P1'"), "4");
    EXPECT_EQ(folder.entryList(QDir::Files), QStringList{"Sy1.xml"});
    EXPECT_EQ(QDir(folder.filePath(HandheldImport::kSetAsideFolder)).entryList(QDir::Files),
              QStringList{"TM1.xml"});
}

} // namespace
