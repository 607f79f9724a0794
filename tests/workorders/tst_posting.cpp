#include "core/clock.h"
#include "core/rowclaims.h"
#include "core/statementfault.h"
#include "core/transaction.h"
#include "handheld/handheldimport.h"
#include "kit/datagrid.h"
#include "masterdata/employeerecords.h"
#include "parts/receiving.h"
#include "records/clsequipmentmanager.h"
#include "records/clsservicesmanager.h"
#include "reportfilters/rollforward.h"
#include "reports/pagemodel.h"
#include "reports/reportengine.h"
#include "reports/reportpainter.h"
#include "reports/reportprocedures.h"
#include "services/duereadings.h"
#include "support/reportcolumns.h"
#include "support/scriptedprompter.h"
#include "support/workstations.h"
#include "workorderfixture.h"
#include "workorders/frmworkorder.h"
#include "workorders/generation.h"
#include "workorders/postbutton.h"
#include "workorders/posting.h"
#include "workorders/recording.h"
#include "workorders/worklines.h"
#include "workorders/workorderlists.h"
#include "workorders/workorderscreen.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamWriter>
#include <cctype>
#include <memory>
#include <sqlite3.h>

using namespace WorkOrderPosting;

namespace {

const QDate kCompleted(2026, 3, 14);
const QDate kDue(2026, 3, 10);
constexpr qint64 kUnit = 1001;

// What a line of a work order holds; by default a completed monthly line of crew 1, due kDue.
struct Line
{
    qint64 service = 0;
    const char *period = "M";
    int completed = 1;
    int skip = 0;
    QVariant count;
    qint64 crew = 11;
    qint64 supplier = 0;
    qint64 costCentre = 0;
    QString note;
    QDate due = kDue;
};

struct PartLine
{
    const char *part;
    double used;
    int usedFlag = 1;
    double price = 10;
    qint64 supplier = 0;
};

// Holds a posting in a workstation's process at its read of the lines it posts, before that read
// or once it has run (at the next statement): it creates the file `reached` (when given) and
// waits until the file `until` exists or the other workstation waits for this posting's lock.
void holdAtLinesRead(bool afterRead, const QString &reached, const QString &until)
{
    enum class Step { BeforeRead, ReadRun, Done };
    auto step = std::make_shared<Step>(Step::BeforeRead);
    Sql::setStatementFault(
        [=](const QString &sql, const QVariantList &) -> std::optional<SqlError> {
            const bool linesRead = sql.contains(QLatin1String("(l.Skip <> 0 OR l.Completed <> 0)"));
            if (*step == Step::BeforeRead && linesRead && afterRead) {
                *step = Step::ReadRun;
                return std::nullopt;
            }
            if ((*step == Step::BeforeRead && linesRead) || *step == Step::ReadRun) {
                *step = Step::Done;
                if (!reached.isEmpty())
                    touch(reached);
                waitForWordOrWaiter(until);
            }
            return std::nullopt;
        });
}

// Holds a posting in a workstation's process before its first statement whose text holds `step`:
// it creates the file `reached` and waits until the file `until` exists or the other workstation
// waits for this posting's lock.
void holdBefore(const QString &step, const QString &reached, const QString &until)
{
    auto held = std::make_shared<bool>(false);
    Sql::setStatementFault(
        [=](const QString &sql, const QVariantList &) -> std::optional<SqlError> {
            if (!*held && sql.contains(step)) {
                *held = true;
                touch(reached);
                waitForWordOrWaiter(until);
            }
            return std::nullopt;
        });
}

// Holds a workstation before its `nth` statement whose text holds `step` (counting from 1): it
// creates the file `reached` and goes on once the other workstation waits for a lock (on the
// server for a row, on SQLite for the file's write lock).
void holdUntilAnotherWaits(const QString &step, int nth, const QString &reached)
{
    auto seen = std::make_shared<int>(0);
    Sql::setStatementFault(
        [=](const QString &sql, const QVariantList &) -> std::optional<SqlError> {
            if (sql.contains(step) && ++*seen == nth) {
                touch(reached);
                waitUntilAnotherWaits();
            }
            return std::nullopt;
        });
}

QString postedOrNot(QList<qint64> list)
{
    return PostWorkOrder(list) && !list.isEmpty() ? QStringLiteral("posted")
                                                  : QStringLiteral("not posted");
}

// What a writer's status comes to in a test's outcome: `done`, or the words it was refused with.
QString doneOrTold(const Status &s, const char *done)
{
    return s ? QLatin1String(done) : s.error().description;
}

// Once held before a statement whose text starts with `step`: makes the file `held`.
void touchBefore(const QString &step, const QString &held)
{
    auto once = std::make_shared<bool>(false);
    Sql::setStatementFault(
        [=](const QString &sql, const QVariantList &) -> std::optional<SqlError> {
            if (!*once && sql.startsWith(step)) {
                *once = true;
                touch(held);
            }
            return std::nullopt;
        });
}

// On the server, a change of a row of `table` that meets `condition` (over OLD and NEW) waits, its
// row locked, until another session of the test's database waits for a lock: a statement that
// changes many rows is held in the middle of them, where another writer's order bites. No waiter
// within a minute fails the change. (The sessions are read afresh each time: a transaction keeps
// its first read of them.)
void holdChangeUntilAnotherWaits(const char *table, const QString &condition)
{
    RecordTest::exec(
        gcnMain,
        QStringLiteral(
            "CREATE FUNCTION hold_change_fn() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN IF %1 "
            "THEN FOR i IN 1..6000 LOOP PERFORM pg_stat_clear_snapshot(); IF EXISTS (SELECT 1 "
            "FROM pg_stat_activity WHERE datname = current_database() AND wait_event_type = "
            "'Lock') THEN RETURN NEW; END IF; PERFORM pg_sleep(0.01); END LOOP; RAISE EXCEPTION "
            "'no other session waited for a lock'; END IF; RETURN NEW; END$$")
            .arg(condition));
    RecordTest::exec(gcnMain,
                     QStringLiteral("CREATE TRIGGER hold_change BEFORE UPDATE ON %1 FOR EACH ROW "
                                    "EXECUTE FUNCTION hold_change_fn()")
                         .arg(QLatin1String(table)));
}

// The other workstation, once `held` exists: on the server, once the change held by
// holdChangeUntilAnotherWaits waits in the middle of its rows.
void waitForTheHeldChange(const QString &held)
{
    waitFor(held);
    if (testsOnServer())
        waitForAnotherSession(QStringLiteral("wait_event = 'PgSleep'"));
}

// A round of a race, and the files by which its two workstations give each other their word: the
// writer that holds itself makes `held` once it holds what the other is to meet, and the other
// waits for it; the race makes `written` once the second writer has written, which a first writer
// held until then waits for.
struct RaceRound
{
    int number;
    QString held;
    QString written;
};

// One writer of a race: holds itself or waits for the other as its round's files say, writes, and
// tells what came of it.
using RaceWriter = std::function<QString(const RaceRound &)>;

// Two writers at one moment, round after round: before each round `fixture` makes the rows they
// meet, then `first` runs on one workstation and `second` on another, and `judge` checks what each
// came to (the first's outcome first) and what they left. Neither may fail a check of the test in
// its workstation or make an error report: what another workstation does at the same moment is
// told in plain words, if at all.
void race(int rounds,
          const std::function<void(int round)> &fixture,
          const RaceWriter &first,
          const RaceWriter &second,
          const std::function<void(const QList<Workstation> &, int round)> &judge)
{
    for (int number = 1; number <= rounds; ++number) {
        SCOPED_TRACE(QStringLiteral("round %1").arg(number).toStdString());
        fixture(number);
        QTemporaryDir marks;
        const RaceRound round{number, marks.filePath("held"), marks.filePath("written")};
        const QList<Workstation> outcomes = atOneMoment(2, [&](int n) {
            if (n == 0)
                return first(round);
            const QString outcome = second(round);
            touch(round.written);
            return outcome;
        });
        ASSERT_EQ(outcomes.size(), 2);
        for (const Workstation &w : outcomes) {
            EXPECT_FALSE(w.failed);
            EXPECT_TRUE(w.reported.isEmpty()) << w.reported.join('\n').toStdString();
        }
        judge(outcomes, number);
    }
}

// A race's first writer: in round n, held before its first statement whose text holds the n-th
// of `steps` until the other has written or waits for its lock, then `write`. A race of as many
// rounds as steps holds it before each in turn.
RaceWriter heldBeforeEach(const QStringList &steps, const std::function<QString()> &write)
{
    return [=](const RaceRound &round) {
        holdBefore(steps.at(round.number - 1), round.held, round.written);
        return write();
    };
}

// A race's first writer: held before its `nth` statement whose text holds `step` until the other
// waits (holdUntilAnotherWaits), then `write`.
RaceWriter heldUntilAnotherWaits(const char *step, int nth, const std::function<QString()> &write)
{
    return [=](const RaceRound &round) {
        holdUntilAnotherWaits(QLatin1String(step), nth, round.held);
        return write();
    };
}

// A race's second writer: `write` once the first holds.
RaceWriter onceHeld(const std::function<QString()> &write)
{
    return [=](const RaceRound &round) {
        waitFor(round.held);
        return write();
    };
}

// A race's first writer: `write`, which makes `held` as it sends its first statement that starts
// with `step`: a change that the server holds in the middle of its rows (a trigger of the test's,
// holdChangeUntilAnotherWaits).
RaceWriter heldInItsChange(const char *step, const std::function<QString()> &write)
{
    return [=](const RaceRound &round) {
        touchBefore(QLatin1String(step), round.held);
        return write();
    };
}

// A race's second writer: `write` once the first is held in the middle of its change
// (waitForTheHeldChange).
RaceWriter onceTheChangeIsHeld(const std::function<QString()> &write)
{
    return [=](const RaceRound &round) {
        waitForTheHeldChange(round.held);
        return write();
    };
}

// What a write of a workstation racing a posting returns: stored, or refused because the work
// order was posted meanwhile, or the refusal's own words.
QString storedOrPosted(const Status &s, qint64 wo)
{
    if (s)
        return QStringLiteral("stored");
    return wasPosted(wo).valueOr(false) ? QStringLiteral("posted there") : s.error().description;
}

// One workstation posted, the other did not and was told `told` (a part of its one message);
// neither reported an error.
void expectOnePostedOtherTold(const QList<Workstation> &outcomes, const QString &told)
{
    ASSERT_EQ(outcomes.size(), 2);
    QStringList results{outcomes[0].outcome, outcomes[1].outcome};
    results.sort();
    EXPECT_EQ(results, QStringList({"not posted", "posted"}));
    for (const Workstation &w : outcomes) {
        EXPECT_FALSE(w.failed);
        EXPECT_TRUE(w.reported.isEmpty()) << w.reported.join('\n').toStdString();
        if (w.outcome == QLatin1String("not posted")) {
            EXPECT_TRUE(w.told.size() == 1 && w.told[0].contains(told))
                << w.told.join('\n').toStdString();
        }
    }
}

// A return file of the records (each its kind and fields), put where the handheld import reads it.
void putReturnFile(const QList<std::pair<QString, QStringList>> &records,
                   const QString &name = QStringLiteral("Sy1.xml"))
{
    QDir().mkpath(HandheldImport::importFolder());
    QString text;
    QXmlStreamWriter xml(&text);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("Data"));
    for (const auto &[kind, fields] : records) {
        xml.writeStartElement(kind);
        for (int i = 0; i < fields.size(); ++i)
            xml.writeTextElement(QStringLiteral("f%1").arg(i), fields.at(i));
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    const QDir folder(HandheldImport::importFolder());
    QFile file(folder.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
    touch(folder.filePath(QLatin1String(HandheldImport::kReadyMarker)));
}

// A return file's record of a part line for the line `line`, used.
std::pair<QString, QStringList> partLineRecord(qint64 line, const char *part, double quantity)
{
    return {QStringLiteral("NewServicePart"),
            {QString::number(line),
             QLatin1String(part),
             QString::number(quantity),
             QStringLiteral("10"),
             QStringLiteral("True"),
             QString::number(quantity)}};
}

} // namespace

class PostingTest : public WorkOrderTest
{
protected:
    void SetUp() override
    {
        WorkOrderTest::SetUp();
        prompts().failMessagesWhileWriting();
        unit(kUnit, QStringLiteral("U-1"), crewKey(1));
        setNextDateConfirmation([this](const QDate &completed, qint32 service) -> Result<QDate> {
            confirmations
                << QStringLiteral("%1 %2").arg(completed.toString(Qt::ISODate)).arg(service);
            return QDate(2026, 4, 1);
        });
    }
    void TearDown() override
    {
        Sql::setStatementFault({});
        setNextDateConfirmation({});
        WorkOrderTest::TearDown();
    }

    // No open work and no posted history: each round of a test starts from the parts alone.
    static void clearWork()
    {
        for (const char *table : {"tblWoPartUsed",
                                  "tblWoServiceUsed",
                                  "tblWorkorder",
                                  "tblWOServiceUsedHistory",
                                  "tblWoPartHistory"})
            RecordTest::exec(gcnMain, QStringLiteral("DELETE FROM %1").arg(table));
    }

    // An attached service of the unit with every calendar slot allowed, last dates in February,
    // due kDue.
    void attached(qint64 id,
                  const char *period,
                  const char *rule,
                  const QVariant &interval,
                  const QVariant &nextCount = {})
    {
        const QStringList patternFlags{"Mon", "Tue",    "Wed",     "Thu",    "Fri",    "Sat",
                                       "Sun", "FirstW", "SecondW", "ThirdW", "ForthW", "LastW",
                                       "Jan", "Feb",    "Mar",     "Apr",    "May",    "Jun",
                                       "Jul", "Aug",    "Sep",     "Oct",    "Nov",    "Dece"};
        RecordTest::exec(
            gcnMain,
            QStringLiteral(
                "INSERT INTO tblServiceUsed (ServiceUsedID, EquipmentID, ServiceID, Name, Period, "
                "EInterval, RenewalOn, DOM, NextScheduledDate, NextScheduledCount, "
                "LastDateScheduled, LastDatePerformed, %1) VALUES (?, ?, ?, ?, ?, ?, ?, '0', ?, ?, "
                "?, ?%2)")
                .arg(patternFlags.join(','), QString(",'1'").repeated(patternFlags.size())),
            {id,
             kUnit,
             100 + id,
             QStringLiteral("Service %1").arg(id),
             QLatin1String(period),
             interval,
             QLatin1String(rule),
             kDue,
             nextCount,
             QDate(2026, 2, 1),
             QDate(2026, 2, 2)});
    }

    static qint64 insertKey(const Connection &c, const QString &sql, const QVariantList &binds)
    {
        const Result<qint64> key = Sql::insert(c.db(), sql, binds);
        EXPECT_TRUE(key.ok()) << (key.ok() ? "" : key.error().description.toStdString());
        return key.valueOr(0);
    }

    qint64 workOrder(const QDate &completed = kCompleted)
    {
        return insertKey(
            gcnMain,
            QStringLiteral(
                "INSERT INTO tblWorkorder (EquipmentID, WoDate, Complete, CompletedDate) "
                "VALUES (?, ?, 1, ?)"),
            {kUnit, QDate(2026, 3, 1), completed});
    }

    qint64 line(qint64 wo, const Line &l)
    {
        return insertKey(
            gcnMain,
            QStringLiteral(
                "INSERT INTO tblWoServiceUsed (WorkOrderNo, ServiceUsedID, ServiceID, EquipmentID, "
                "LastDateScheduled, LastDatePerformed, NextScheduledDate, Name, CrewID, "
                "CostCenterID, SeparateWo, LaborEstimate, CostEstimate, Note, Period, JobNo, "
                "Completed, Skip, StartTime, EndTime, Workhrs, CountValue, SupplierID) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '0', 1.5, 40, ?, ?, 7, ?, ?, '08:00', "
                "'09:30', '01:30', ?, ?)"),
            {wo,
             l.service,
             100 + l.service,
             kUnit,
             QDate(2026, 2, 1),
             QDate(2026, 2, 2),
             l.due,
             QStringLiteral("Line of %1").arg(l.service),
             l.crew,
             l.costCentre,
             l.note.isNull() ? QVariant() : QVariant(l.note),
             QLatin1String(l.period),
             l.completed,
             l.skip,
             l.count,
             l.supplier});
    }

    void part(const char *id,
              const QString &description,
              const QVariant &stock,
              int untracked = 0,
              qint64 category = 0)
    {
        RecordTest::exec(
            gcnMain,
            "INSERT INTO tblPart (PartID, Description, PartCategoryID, Quantity, TrackInventory) "
            "VALUES (?, ?, ?, ?, ?)",
            {QLatin1String(id), description, category, stock, untracked});
    }

    void partLine(qint64 line, const PartLine &p)
    {
        RecordTest::exec(gcnMain,
                         "INSERT INTO tblWoPartUsed (ServiceUsedID, PartID, QuantityRequired, "
                         "QuantityUsed, Price, Used, "
                         "SupplierID) VALUES (?, ?, 5, ?, ?, ?, ?)",
                         {line, QLatin1String(p.part), p.used, p.price, p.usedFlag, p.supplier});
    }

    // What another workstation adds to the work order (a service) or under its line (a part, or
    // a return file's part line), as one outcome: "stored", or the words it was refused with.
    enum class Adds { Part, Service, ReturnFilePart };
    static QString add(Adds adds, qint64 wo, qint64 line)
    {
        const auto storedOrTold = [](const auto &added) {
            return added ? QStringLiteral("stored") : added.error().description;
        };
        switch (adds) {
        case Adds::Part:
            return storedOrTold(WorkOrderLines::AddPartRecord({{"OTHER", 2, 10, 0}}, line, 1));
        case Adds::Service:
            return storedOrTold(WorkOrderLines::AddServiceRecord(
                {5}, wo, kUnit, WorkOrderLines::ServiceOrigin::Unit, 1));
        case Adds::ReturnFilePart:
            putReturnFile({partLineRecord(line, "OTHER", 2)});
            // Refused, the file is offered to be set aside: it stays.
            static_cast<ScriptedPrompter &>(prompter()).queueAnswer(Prompter::Answer::No);
            return HandheldImport::Importdata() ? QStringLiteral("stored") : QString();
        }
        return QString();
    }

    // A race's work order: the open work cleared, every stock back at 10, and a work order with a
    // completed line that uses one of TRACK. The work order and the line.
    std::pair<qint64, qint64> workOrderUsingATrack()
    {
        clearWork();
        RecordTest::exec(gcnMain, "UPDATE tblPart SET Quantity = 10");
        const qint64 wo = workOrder();
        const qint64 used = line(wo, {});
        partLine(used, {"TRACK", 1});
        return {wo, used};
    }

    static void expectNoRowWithoutItsParent()
    {
        EXPECT_EQ(numbers("SELECT count(*) FROM tblWoPartUsed AS p WHERE NOT EXISTS (SELECT 1 "
                          "FROM tblWoServiceUsed AS l WHERE l.NServiceUsedID = p.ServiceUsedID)"),
                  QList<qint64>{0})
            << "no part line is left under a line that is gone";
        EXPECT_EQ(numbers("SELECT count(*) FROM tblWoServiceUsed AS l WHERE NOT EXISTS (SELECT 1 "
                          "FROM tblWorkorder AS w WHERE w.WorkorderNo = l.WorkOrderNo)"),
                  QList<qint64>{0})
            << "no line is left under a work order that is gone";
    }

    // Every table posting touches, each row's values joined and the rows sorted.
    static QStringList dump()
    {
        QStringList out;
        for (const char *table : {"tblWoPartUsed",
                                  "tblWoServiceUsed",
                                  "tblWorkorder",
                                  "tblWOServiceUsedHistory",
                                  "tblWoPartHistory",
                                  "tblServiceUsed",
                                  "tblEquipmentCount",
                                  "tblPart"}) {
            QStringList rows =
                screenRows(gcnMain, QStringLiteral("SELECT * FROM %1").arg(QLatin1String(table)));
            rows.sort();
            out << QLatin1String(table) << rows;
        }
        return out;
    }

    static bool post(QList<qint64> &workOrders) { return PostWorkOrder(workOrders); }

    QStringList confirmations;
};

// A race that the rows of a table make: each row is a test of its own (the parameter is the
// row's index), so that they run side by side.
class RowOfTableTest : public PostingTest, public ::testing::WithParamInterface<int>
{
};

// A race's name as a test's: its words run together ("the job-number carry": TheJobNumberCarry).
std::string testName(const char *race)
{
    std::string name;
    bool wordBegins = true;
    for (const char *c = race; *c; ++c) {
        if (std::isalnum(static_cast<unsigned char>(*c))) {
            name += wordBegins ? char(std::toupper(static_cast<unsigned char>(*c))) : *c;
            wordBegins = false;
        } else if (*c != '\'') {
            wordBegins = true;
        }
    }
    return name;
}

// The names of the tests of a table's rows: each row's name as a test's.
template <typename Row, std::size_t N>
std::function<std::string(const ::testing::TestParamInfo<int> &)> rowNames(const Row (&rows)[N])
{
    return [&rows](const ::testing::TestParamInfo<int> &row) {
        return testName(rows[row.param].name);
    };
}

TEST(PostingCount, WholeCountRoundsHalvesToEven)
{
    const struct
    {
        double count;
        qint64 whole;
    } cases[] = {
        {1500.5, 1500}, {1501.5, 1502}, {1500.49, 1500}, {1500.51, 1501}, {-0.5, 0}, {0, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(wholeCount(c.count), c.whole) << c.count;
}

// Each kind of line: what its attached service, the readings and the history row become.
TEST_F(PostingTest, LineKindsMoveTheirServicesOn)
{
    RecordTest::exec(gcnMain, "INSERT INTO tblSupplier (SupplierID, Name) VALUES (5, 'Acme')");
    RecordTest::exec(gcnIndicator,
                     "INSERT INTO tblCostCenter (CostCenterID, Description) VALUES (3, 'Fleet')");
    RecordTest::exec(gcnMain,
                     "INSERT INTO tblEquipmentCount (EquipmentID, ChangeDate, CountType, "
                     "CountValue) VALUES (?, ?, 'Miles', 77)",
                     {kUnit, kCompleted});
    attached(1, "D", "W", 10);        // calendar, from the completed date
    attached(2, "C", "W", 250, 1400); // meter, from the line's count
    attached(3, "H", "S", 250, 1400); // meter, from the stored next count
    attached(4, "D", "D", 10);        // calendar, not again
    attached(5, "K", "D", 100, 900);  // meter, not again
    attached(6, "D", "W", 10);        // skipped
    attached(7, "D", "S", 10);        // from a scheduled date long past: confirmed
    const qint64 wo = workOrder();
    QList<qint64> lines;
    lines << line(
        wo,
        {.service = 1, .period = "D", .supplier = 5, .costCentre = 3, .note = "O'Brien's note"});
    lines << line(wo, {.service = 2, .period = "C", .count = 1500});
    lines << line(wo, {.service = 3, .period = "H", .count = 1500});
    lines << line(wo, {.service = 4, .period = "D"});
    lines << line(wo, {.service = 5, .period = "K", .count = 950});
    lines << line(wo, {.service = 6, .period = "D", .completed = 0, .skip = 1});
    lines << line(wo, {.service = 7, .period = "D", .due = QDate(2026, 1, 1)});
    lines << line(
        wo,
        {.period = "I", .count = 77, .crew = 99, .supplier = 77, .costCentre = 42}); // gone rows
    lines << line(wo, {.period = "C", .count = 33});
    lines << line(wo, {.period = "M"});
    line(wo, {.service = 1, .period = "D", .completed = 0}); // open: stays

    QList<qint64> list{wo};
    ASSERT_TRUE(post(list));
    EXPECT_EQ(list, QList<qint64>{wo});
    EXPECT_TRUE(errors().isEmpty()) << errorDescriptions().join('\n').toStdString();

    // Last dates, Inactive, next date, next count.
    EXPECT_EQ(
        screenRows(
            gcnMain,
            "SELECT ServiceUsedID, LastDateScheduled, LastDatePerformed, Inactive, "
            "NextScheduledDate, NextScheduledCount FROM tblServiceUsed ORDER BY ServiceUsedID"),
        QStringList({"1|2026-03-10|2026-03-14|0|2026-03-24|",
                     "2|2026-03-10|2026-03-14|0||1750",
                     "3|2026-03-10|2026-03-14|0||1650",
                     "4|2026-03-10|2026-03-14|1|2026-03-10|",
                     "5|2026-03-10|2026-03-14|1|2026-03-10|1000",
                     "6|2026-03-10|2026-03-14|0|2026-03-24|",
                     "7|2026-01-01|2026-03-14|0|2026-04-01|"}));
    EXPECT_EQ(confirmations, QStringList{"2026-03-14 7"});
    EXPECT_EQ(
        prompts().texts(),
        QStringList{"You have chosen to reschedule this service based on the scheduled date \n"
                    "rather than on the completed date and the new date is already older than\n"
                    "the completed date."});
    // Readings: every attached meter line's count, an untied one's unless the unit holds it.
    EXPECT_EQ(screenRows(gcnMain,
                         "SELECT ChangeDate, CountType, CountValue FROM tblEquipmentCount "
                         "ORDER BY CountType, CountValue"),
              QStringList({"2026-03-14|Counts|33",
                           "2026-03-14|Counts|1500",
                           "2026-03-14|Hours|1500",
                           "2026-03-14|Kilometers|950",
                           "2026-03-14|Miles|77"}));
    // History: one row per completed or skipped line; names as text; rows that are gone empty.
    const QStringList history = screenRows(gcnMain,
                                           "SELECT ServiceUsedID, WorkorderNo, ServiceID, Skip, "
                                           "CrewID, CrewNumber, SupplierID, SupplierName, "
                                           "CostCenterID, Note, Period, CountValue, "
                                           "NextScheduleddate, StartDate, CompleteDate, Workhrs "
                                           "FROM tblWOServiceUsedHistory ORDER BY ServiceUsedID");
    const QString w = QString::number(wo);
    auto row = [&](int i, const QString &rest) {
        return QStringLiteral("%1|%2|%3").arg(lines[i]).arg(w, rest);
    };
    EXPECT_EQ(history.join('\n').toStdString(),
              QStringList({row(0,
                               "101|0|11|1|5|Acme|Fleet|O'Brien's "
                               "note|D||2026-03-10|2026-03-01|2026-03-14|01:30"),
                           row(1, "102|0|11|1|||||C|1500|2026-03-10|2026-03-01|2026-03-14|01:30"),
                           row(2, "103|0|11|1|||||H|1500|2026-03-10|2026-03-01|2026-03-14|01:30"),
                           row(3, "104|0|11|1|||||D||2026-03-10|2026-03-01|2026-03-14|01:30"),
                           row(4, "105|0|11|1|||||K|950|2026-03-10|2026-03-01|2026-03-14|01:30"),
                           row(5, "106|1|11|1|||||D||2026-03-10|2026-03-01|2026-03-14|01:30"),
                           row(6, "107|0|11|1|||||D||2026-01-01|2026-03-01|2026-03-14|01:30"),
                           row(7, "100|0|||||||I|77|2026-03-10|2026-03-01|2026-03-14|01:30"),
                           row(8, "100|0|11|1|||||C|33|2026-03-10|2026-03-01|2026-03-14|01:30"),
                           row(9, "100|0|11|1|||||M||2026-03-10|2026-03-01|2026-03-14|01:30")})
                  .join('\n')
                  .toStdString());
    // The open line stays on its work order, which is no longer complete.
    EXPECT_EQ(screenRows(gcnMain, "SELECT Completed FROM tblWoServiceUsed"), QStringList{"0"});
    EXPECT_EQ(screenRows(gcnMain, "SELECT WorkorderNo, Complete, CompletedDate FROM tblWorkorder"),
              QStringList{w + "|0|"});
}

// A service whose rule has no month left cannot be computed: the notice saying so comes after
// the posting's commit, not while its write holds the lock, and the service falls due tomorrow.
TEST_F(PostingTest, AnEmptyPatternIsToldAfterThePosting)
{
    attached(1, "D", "W", 10);
    RecordTest::exec(
        gcnMain,
        "UPDATE tblServiceUsed SET Jan = '0', Feb = '0', Mar = '0', Apr = '0', May = '0', "
        "Jun = '0', Jul = '0', Aug = '0', Sep = '0', Oct = '0', Nov = '0', Dece = '0', "
        "Sun = '0'");
    const qint64 wo = workOrder();
    line(wo, {.service = 1, .period = "D"});
    QList<qint64> list{wo};
    ASSERT_TRUE(post(list));
    ASSERT_EQ(prompts().texts().size(), 1);
    EXPECT_TRUE(prompts().texts()[0].contains("doesn't have any MOY(month of the year)"));
    EXPECT_EQ(screenRows(gcnMain, "SELECT NextScheduledDate FROM tblServiceUsed"),
              QStringList{Clock::today().addDays(1).toString(Qt::ISODate)});
}

// Part lines: history with names as text; stock lowered for used, tracked parts only.
TEST_F(PostingTest, PartLinesGoToHistoryAndLowerTrackedStock)
{
    RecordTest::exec(gcnMain, "INSERT INTO tblSupplier (SupplierID, Name) VALUES (5, 'Acme')");
    const qint64 filters =
        insertKey(gcnIndicator,
                  "INSERT INTO tblIndicator (ParentID, ItemName, Show) VALUES (10, 'Filters', 1)",
                  {});
    part("TRACK", "Oil filter 'long'", 10, 0, filters);
    part("FREE", "Rag", 10, 1);
    part("NOSTOCK", "Seal", QVariant());
    const qint64 wo = workOrder();
    const qint64 a = line(wo, {});
    const qint64 b = line(wo, {.completed = 0, .skip = 1});
    const qint64 c = line(wo, {});
    partLine(a, {"TRACK", 2, 1, 12.5, 5});
    partLine(c, {"TRACK", 3});
    partLine(a, {"FREE", 4});
    partLine(b, {"TRACK", 4, 0}); // skipped: not used
    partLine(a, {"NOSTOCK", 1});
    partLine(c, {"GONE", 6});
    partLine(c, {"FREE", 0});

    QList<qint64> list{wo};
    ASSERT_TRUE(post(list));
    EXPECT_TRUE(errors().isEmpty()) << errorDescriptions().join('\n').toStdString();
    EXPECT_EQ(screenRows(gcnMain, "SELECT PartID, Quantity FROM tblPart ORDER BY PartID"),
              QStringList({"FREE|10", "NOSTOCK|-1", "TRACK|5"}));
    QStringList history =
        screenRows(gcnMain,
                   "SELECT ServiceusedID, PartID, Description, PartCategoryID, Price, "
                   "SupplierID, QuantityRequired, QuantityUsed FROM tblWoPartHistory");
    history.sort();
    const auto r = [](qint64 line, const char *rest) {
        return QString::number(line) + QLatin1Char('|') + QLatin1String(rest);
    };
    QStringList expected{r(a, "TRACK|Oil filter 'long'|Filters|12.5|Acme|5|2"),
                         r(c, "TRACK|Oil filter 'long'|Filters|10||5|3"),
                         r(a, "FREE|Rag||10||5|4"),
                         r(b, "TRACK|Oil filter 'long'|Filters|10||5|0"),
                         r(a, "NOSTOCK|Seal||10||5|1"),
                         r(c, "GONE|||10||5|6"),
                         r(c, "FREE|Rag||10||5|0")};
    expected.sort();
    EXPECT_EQ(history, expected);
    EXPECT_EQ(screenRows(gcnMain, "SELECT count(*) FROM tblWoPartUsed"), QStringList{"0"});
}

// Work orders with a completed or skipped meter line without a count are held back whole.
TEST_F(PostingTest, UncountedMeterLinesHoldTheirWorkOrderBack)
{
    attached(2, "C", "W", 250, 1400);
    const qint64 posted = workOrder();
    line(posted, {.service = 2, .period = "C", .count = 1500});
    line(posted, {.period = "C", .completed = 0}); // open: no count needed
    const qint64 completed = workOrder();
    line(completed, {.period = "M"});
    line(completed, {.service = 2, .period = "C"});
    const qint64 skipped = workOrder();
    line(skipped, {.period = "H", .completed = 0, .skip = 1});

    QList<qint64> list{posted, completed, skipped};
    ASSERT_TRUE(post(list));
    EXPECT_EQ(list, QList<qint64>{posted});
    EXPECT_EQ(
        prompts().texts(),
        QStringList{QStringLiteral("Following Work Orders (%1, %2) aren't posted. Enter counts "
                                   "for these Work Orders.")
                        .arg(completed)
                        .arg(skipped)});
    EXPECT_EQ(numbers("SELECT WorkorderNo FROM tblWOServiceUsedHistory"), QList<qint64>{posted});
    // Held ones keep their lines, Complete and completed date; the posted one keeps its open line.
    EXPECT_EQ(
        screenRows(
            gcnMain,
            "SELECT WorkorderNo, Complete, CompletedDate FROM tblWorkorder ORDER BY WorkorderNo"),
        QStringList({QStringLiteral("%1|0|").arg(posted),
                     QStringLiteral("%1|1|2026-03-14").arg(completed),
                     QStringLiteral("%1|1|2026-03-14").arg(skipped)}));
    EXPECT_EQ(numbers("SELECT count(*) FROM tblWoServiceUsed"), QList<qint64>{4});

    // Every one held back: committed, nothing posted, the list comes back empty.
    prompts().clear();
    list = {completed, skipped};
    ASSERT_TRUE(post(list));
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(prompts().texts().size(), 1);
    EXPECT_EQ(numbers("SELECT count(*) FROM tblWOServiceUsedHistory"), QList<qint64>{1});
}

// Work orders that no longer exist are left out; with none left nothing is posted. One that is
// gone because it was posted (its lines are in the history) is told as posted elsewhere.
TEST_F(PostingTest, DeletedWorkOrdersAreLeftOut)
{
    const qint64 wo = workOrder();
    line(wo, {});
    QList<qint64> gone{wo + 50};
    EXPECT_FALSE(post(gone));
    EXPECT_TRUE(gone.isEmpty());
    QList<qint64> list{wo + 50, wo};
    ASSERT_TRUE(post(list));
    EXPECT_EQ(list, QList<qint64>{wo});
    EXPECT_EQ(numbers("SELECT count(*) FROM tblWorkorder"), QList<qint64>{0});
    EXPECT_TRUE(prompts().texts().isEmpty());

    const qint64 next = workOrder();
    line(next, {});
    list = {wo, next};
    ASSERT_TRUE(post(list));
    EXPECT_EQ(list, QList<qint64>{next});
    EXPECT_EQ(prompts().texts(), QStringList{postedElsewhereMessage({wo})});
    EXPECT_EQ(postedElsewhereMessage({wo}),
              QStringLiteral("Work order %1 was already posted on another workstation.").arg(wo));
    EXPECT_EQ(postedElsewhereMessage({17, 18}),
              "Work orders 17, 18 were already posted on another workstation.");
    EXPECT_EQ(numbers("SELECT count(*) FROM tblWOServiceUsedHistory"), QList<qint64>{2});
    EXPECT_TRUE(errors().isEmpty());
}

// A posting that cannot be completed leaves every table as it was and is reported once; a quantity
// used past the stock's bound, a fault of what was typed or transferred, is told in a plain
// message instead.
TEST_F(PostingTest, RefusedPostingsChangeNothing)
{
    const struct
    {
        const char *name;
        std::function<void(PostingTest &, qint64 line)> arrange;
        const char *error;
        bool told = false;
    } cases[] = {
        {"history holds the line",
         [](PostingTest &, qint64 l) {
             RecordTest::exec(gcnMain,
                              "INSERT INTO tblWOServiceUsedHistory (WorkorderNo, ServiceUsedID) "
                              "SELECT WorkOrderNo, NServiceUsedID FROM tblWoServiceUsed "
                              "WHERE NServiceUsedID = ?",
                              {l});
         },
         "is already in the service history"},
        {"meter service without interval",
         [](PostingTest &, qint64) {
             RecordTest::exec(gcnMain,
                              "UPDATE tblServiceUsed SET EInterval = NULL WHERE ServiceUsedID = 3");
         },
         "Invalid use of Null (EInterval"},
        {"meter service without next count",
         [](PostingTest &, qint64) {
             RecordTest::exec(
                 gcnMain,
                 "UPDATE tblServiceUsed SET NextScheduledCount = NULL WHERE ServiceUsedID = 3");
         },
         "Invalid use of Null (NextScheduledCount"},
        // A quantity used that no part could give (stored by an import before its quantities
        // were bounded) never takes the stock to -1e308.
        {"a quantity used past what a part may hold",
         [](PostingTest &, qint64 l) {
             RecordTest::exec(
                 gcnMain,
                 "UPDATE tblWoPartUsed SET QuantityUsed = 1e308 WHERE ServiceUsedID = ?",
                 {l});
         },
         "uses 1e+308 of the part TRACK: its stock of 10 would fall below -999999999. Nothing "
         "was posted.",
         true},
    };
    attached(3, "H", "S", 250, 1400);
    part("TRACK", "Filter", 10);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RecordTest::exec(gcnMain, "DELETE FROM tblWoPartUsed");
        RecordTest::exec(gcnMain, "DELETE FROM tblWoServiceUsed");
        RecordTest::exec(gcnMain, "DELETE FROM tblWorkorder");
        RecordTest::exec(gcnMain, "DELETE FROM tblWOServiceUsedHistory");
        RecordTest::exec(gcnMain,
                         "UPDATE tblServiceUsed SET EInterval = 250, NextScheduledCount = 1400");
        const qint64 wo = workOrder();
        const qint64 first = line(wo, {});
        partLine(first, {"TRACK", 2});
        line(wo, {.service = 3, .period = "H", .count = 1500});
        c.arrange(*this, first);
        const QStringList before = dump();
        const qsizetype reported = errors().size();
        prompts().clear();
        QList<qint64> list{wo};
        EXPECT_FALSE(post(list));
        EXPECT_TRUE(list.isEmpty());
        EXPECT_FALSE(gblnTransaction);
        EXPECT_EQ(dump(), before);
        if (c.told) {
            EXPECT_EQ(errors().size(), reported) << errorDescriptions().join('\n').toStdString();
            ASSERT_EQ(prompts().messages().size(), 1);
            EXPECT_TRUE(prompts().texts()[0].endsWith(QLatin1String(c.error)))
                << prompts().texts()[0].toStdString();
            EXPECT_EQ(prompts().messages()[0].icon, Prompter::Icon::Warning);
            continue;
        }
        ASSERT_EQ(errors().size(), reported + 1);
        EXPECT_EQ(errors().last().procedure, QStringLiteral("AddServiceHistoryRecord"));
        EXPECT_TRUE(errors().last().description.contains(QLatin1String(c.error)))
            << errors().last().description.toStdString();
    }
}

// A posting refused at a stock's bound names the line and the part that pass it, with the stock as
// it stood before the posting (less what the part's earlier lines used): never a line within the
// bound, nor a stock the posting's own update made.
TEST_F(PostingTest, ARefusalAtAStocksBoundNamesTheLineAndPartThatPassIt)
{
    const struct
    {
        const char *name;
        QList<std::pair<const char *, double>> uses; // a line each
        int named;
        const char *told;
    } cases[] = {
        {"two parts",
         {{"AAA", 6e8}, {"BBB", 2e9}},
         1,
         "uses 2000000000 of the part BBB: its stock of 0 would fall below -999999999. Nothing "
         "was posted."},
        {"one part on two lines",
         {{"AAA", 6e8}, {"AAA", 6e8}},
         1,
         "uses 600000000 of the part AAA: its stock of -600000000 would fall below -999999999. "
         "Nothing was posted."},
    };
    part("AAA", "First", 0);
    part("BBB", "Second", 0);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        clearWork();
        const qint64 wo = workOrder();
        QList<qint64> lines;
        for (const auto &[id, used] : c.uses) {
            lines << line(wo, {});
            partLine(lines.last(), {id, used});
        }
        const QStringList before = dump();
        prompts().clear();
        QList<qint64> list{wo};
        EXPECT_FALSE(post(list));
        EXPECT_EQ(dump(), before);
        EXPECT_TRUE(errors().isEmpty()) << errorDescriptions().join('\n').toStdString();
        EXPECT_EQ(prompts().texts(),
                  QStringList{QStringLiteral("Line %1 ").arg(lines.at(c.named)) + c.told});
    }
}

// Whichever statement of a posting fails, every table is as it was before Post.
TEST_F(PostingTest, FailureAtEveryStatementUndoesThePosting)
{
    part("TRACK", "Filter", 10);
    attached(1, "D", "W", 10);
    attached(2, "C", "W", 250, 1400);
    attached(7, "D", "S", 10);
    const qint64 wo = workOrder();
    partLine(line(wo, {.service = 1, .period = "D"}), {"TRACK", 2});
    partLine(line(wo, {.service = 2, .period = "C", .count = 1500}), {"TRACK", 1});
    line(wo, {.service = 7, .period = "D", .due = QDate(2026, 1, 1)});
    line(wo, {.period = "I", .count = 5});
    line(wo, {.completed = 0});
    const qint64 held = workOrder();
    line(held, {.period = "K"});
    const QStringList before = dump();

    static const QRegularExpression control(
        QStringLiteral("^\\s*(BEGIN|SAVEPOINT|RELEASE|ROLLBACK|COMMIT)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    bool armed = true;
    int seen = 0;
    int failAt = 0;
    Sql::setStatementFault(
        [&](const QString &sql, const QVariantList &) -> std::optional<SqlError> {
            if (!armed || control.match(sql).hasMatch())
                return std::nullopt;
            if (++seen == failAt)
                return SqlError{99, QStringLiteral("injected"), sql};
            return std::nullopt;
        });
    // Each statement in turn fails, until the posting has fewer statements than the fault waits
    // for and goes through (its questions are asked with no transaction open, so no outer
    // transaction may undo a dry run).
    for (failAt = 1;; ++failAt) {
        SCOPED_TRACE(failAt);
        seen = 0;
        armed = true;
        const qsizetype reported = errors().size();
        QList<qint64> list{wo, held};
        const bool posted = post(list);
        armed = false;
        EXPECT_FALSE(gblnTransaction);
        if (posted) {
            EXPECT_EQ(list, QList<qint64>{wo});
            EXPECT_EQ(seen, failAt - 1);
            break;
        }
        EXPECT_TRUE(list.isEmpty());
        ASSERT_EQ(errors().size(), reported + 1);
        EXPECT_EQ(errors().last().description, QStringLiteral("injected"));
        EXPECT_EQ(dump(), before);
    }
    EXPECT_GT(failAt, 15) << "every kind of statement of the posting failed in turn";
}

// Line numbers are never issued twice: a line added after a posting gets a greater number.
TEST_F(PostingTest, NewLinesAfterAPostingGetGreaterNumbers)
{
    const qint64 wo = workOrder();
    const qint64 posted = line(wo, {});
    QList<qint64> list{wo};
    ASSERT_TRUE(post(list));
    ASSERT_EQ(numbers("SELECT count(*) FROM tblWorkorder"), QList<qint64>{0});
    const qint64 next = workOrder();
    EXPECT_GT(next, wo);
    attached(1, "D", "W", 10);
    ASSERT_TRUE(
        WorkOrderLines::AddServiceRecord({1}, next, kUnit, WorkOrderLines::ServiceOrigin::Unit)
            .ok());
    const QList<qint64> added = numbers("SELECT NServiceUsedID FROM tblWoServiceUsed");
    ASSERT_EQ(added.size(), 1);
    EXPECT_GT(added[0], posted);
}

// Two workstations post at the same moment, round after round. The same work order is posted
// once: its line is in the service history once and its part leaves the stock once. Two work
// orders that each keep the stock within its bound never take it past the bound together. Either
// way the other workstation posts nothing and is told why in a plain message.
TEST_F(PostingTest, TwoWorkstationsPostingAtOnceNeverPostTwice)
{
    const struct
    {
        const char *name;
        double stock;
        double used;
        bool sameWorkOrder;
        qint64 stockAfter;
        const char *loserTold;
    } cases[] = {
        {"the same work order", 10, 2, true, 8, "already posted on another workstation"},
        {"two work orders within the bound",
         0,
         6e8,
         false,
         -600000000,
         "would fall below -999999999"},
    };
    part("TRACK", "Filter", 0);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QList<qint64> byWorkstation;
        const auto posting = [&](int n) {
            return [&, n](const RaceRound &) {
                return postedOrNot({byWorkstation.at(n)});
            };
        };
        race(
            8,
            [&](int) {
                clearWork();
                RecordTest::exec(gcnMain, "UPDATE tblPart SET Quantity = ?", {c.stock});
                byWorkstation = {workOrder()};
                partLine(line(byWorkstation.last(), {}), {"TRACK", c.used});
                if (c.sameWorkOrder) {
                    byWorkstation << byWorkstation.first();
                    return;
                }
                byWorkstation << workOrder();
                partLine(line(byWorkstation.last(), {}), {"TRACK", c.used});
            },
            posting(0),
            posting(1),
            [&](const QList<Workstation> &outcomes, int) {
                expectOnePostedOtherTold(outcomes, QLatin1String(c.loserTold));
                for (const Workstation &w : outcomes) {
                    if (w.outcome == QLatin1String("posted")) {
                        EXPECT_TRUE(w.told.isEmpty()) << w.told.join('\n').toStdString();
                    }
                }
                EXPECT_EQ(numbers("SELECT count(*) FROM tblWOServiceUsedHistory"),
                          QList<qint64>{1});
                EXPECT_EQ(numbers("SELECT count(*) FROM tblWoPartHistory"), QList<qint64>{1});
                EXPECT_EQ(numbers("SELECT Quantity FROM tblPart"), QList<qint64>{c.stockAfter});
            });
    }
}

// Work recorded on a line on another workstation while a posting holds the lines it read: the
// recording waits for the posting and is then refused (the line is gone), or it comes first and
// the posting posts what it recorded. Never is a recording told success and then lost, nor a line
// un-completed posted as done.
TEST_F(PostingTest, WorkRecordedWhileAPostingHoldsItsLinesIsNeverLost)
{
    const struct
    {
        const char *name;
        std::function<Status(qint64 line)> record;
        const char *historyWhenRecorded; // the line's count in history; empty: not posted
    } cases[] = {
        {"a count recorded",
         [](qint64 line) {
             return WorkOrderRecording::UpdateWorkorderService(
                 line, WorkOrderRecording::LineColumn::CountValue, 1600);
         },
         "1600"},
        {"the line reopened",
         [](qint64 line) { return WorkOrderRecording::setLineCompleted(line, false, {}); },
         ""},
    };
    attached(2, "C", "W", 250, 1400);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        qint64 wo = 0;
        qint64 posted = 0;
        race(
            1,
            [&](int) {
                clearWork();
                wo = workOrder();
                posted = line(wo, {.service = 2, .period = "C", .count = 1500});
            },
            [&](const RaceRound &round) {
                holdAtLinesRead(true, round.held, round.written);
                return postedOrNot({wo});
            },
            onceHeld([&] {
                return c.record(posted) ? QStringLiteral("recorded") : QStringLiteral("refused");
            }),
            [&](const QList<Workstation> &outcomes, int) {
                const QStringList history = screenRows(
                    gcnMain,
                    QStringLiteral(
                        "SELECT CountValue FROM tblWOServiceUsedHistory WHERE ServiceUsedID = %1")
                        .arg(posted));
                if (outcomes[1].outcome == QLatin1String("recorded")) {
                    EXPECT_EQ(history.join(','), QLatin1String(c.historyWhenRecorded))
                        << "the posting lost what the other workstation recorded";
                } else {
                    EXPECT_EQ(history, QStringList{"1500"});
                    EXPECT_EQ(outcomes[0].outcome, QStringLiteral("posted"));
                }
            });
    }
}

// A quantity used recorded on another workstation while a posting is at any of its steps: the
// recording either comes first and the posting writes what it recorded into both the part history
// and the stock, or it waits for the posting, finds the work order posted and is told so. Never is
// a recording told saved and then lost, nor the part history and the stock at odds.
TEST_F(PostingTest, APartQuantityRecordedDuringAPostingIsInTheHistoryAndTheStockOrTold)
{
    const QStringList steps{"INSERT INTO tblWOServiceUsedHistory",
                            "INSERT INTO tblWoPartHistory",
                            "UPDATE tblPart",
                            "DELETE FROM tblWoPartUsed"};
    part("TRACK", "Filter", 10);
    qint64 wo = 0;
    qint64 posted = 0;
    qint64 trackLine = 0;
    race(
        int(steps.size()),
        [&](int) {
            std::tie(wo, posted) = workOrderUsingATrack();
            trackLine = partLineKey(posted, QStringLiteral("TRACK"));
        },
        heldBeforeEach(steps, [&] { return postedOrNot({wo}); }),
        onceHeld([&] {
            return storedOrPosted(
                WorkOrderRecording::UpdateWorkorderPart(
                    posted, trackLine, WorkOrderRecording::PartColumn::QuantityUsed, 5.0),
                wo);
        }),
        [&](const QList<Workstation> &outcomes, int) {
            EXPECT_EQ(outcomes[0].outcome, QStringLiteral("posted"));
            const QString used = outcomes[1].outcome == QLatin1String("stored") ? "5" : "1";
            EXPECT_TRUE(outcomes[1].outcome == QLatin1String("stored") ||
                        outcomes[1].outcome == QLatin1String("posted there"))
                << outcomes[1].outcome.toStdString();
            EXPECT_EQ(screenRows(gcnMain, "SELECT QuantityUsed FROM tblWoPartHistory"),
                      QStringList{used});
            EXPECT_EQ(numbers("SELECT Quantity FROM tblPart"), QList<qint64>{10 - used.toInt()});
        });
}

namespace {

// The list of the work-order screen named `name`.
DataGrid *listOf(const frmWorkorder &screen, const char *name)
{
    return screen.findChild<DataGrid *>(QLatin1String(name));
}

// What a list shows in the column `caption`, row by row.
QStringList shownIn(const DataGrid *list, const char *caption)
{
    QStringList shown;
    for (int r = 0; r < list->rowCount(); ++r)
        shown << list->cellText(r, list->columnIndex(QLatin1String(caption)));
    return shown;
}

// The user's click on the row of a list whose cell in the column `caption` shows `text`: on the
// list's viewport, in that cell.
void clickRow(DataGrid *list, const char *caption, const QString &text)
{
    const int row = int(shownIn(list, caption).indexOf(text));
    ASSERT_GE(row, 0) << caption << " " << text.toStdString();
    const QModelIndex cell = list->model()->index(row, list->columnIndex(QLatin1String(caption)));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(cell).center());
}

} // namespace

// Remove Part answered Yes on a workstation whose screen shows the part line (Record Work or the
// print tab) while another workstation posts its work order, held before another of its statements
// each round: the removal either comes first, and the posting posts the line without that part,
// or it finds the part line posted and says so in the words Remove Service uses, and the screen
// reads its list again. Never is a part told removed from the job while the part history and the
// stock say it was used.
TEST_F(PostingTest, RemovePartOfALinePostedMeanwhileIsToldAndTheListReadAgain)
{
    const QStringList steps{"(l.Skip <> 0 OR l.Completed <> 0)",
                            "FROM (((tblWoPartUsed AS p",
                            "INSERT INTO tblWoPartHistory",
                            "DELETE FROM tblWoPartUsed",
                            "COMMIT"};
    const struct
    {
        const char *name;
        bool recordTab;
        const char *lines; // the tab's lists: its lines, its part lines
        const char *parts;
        const char *remove; // its Remove Part button
    } tabs[] = {
        {"Record Work", true, "grdRecordService", "grdRecordPart", "cmdRecordRemovePart"},
        {"the print tab", false, "grdPrintService", "grdPrintPart", "cmdPrintRemovePart"},
    };
    part("TRACK", "Filter", 10);
    part("OTHER", "Seal", 10);
    storeWorkOrderOptions({QDate(2026, 3, 1), QDate(2026, 3, 31), {}, {}, false});
    for (const auto &tab : tabs) {
        SCOPED_TRACE(tab.name);
        qint64 wo = 0;
        race(
            int(steps.size()),
            [&](int) {
                qint64 posted = 0;
                std::tie(wo, posted) = workOrderUsingATrack();
                partLine(posted, {"OTHER", 2});
            },
            heldBeforeEach(steps, [&] { return postedOrNot({wo}); }),
            [&](const RaceRound &round) {
                frmWorkorder screen;
                screen.show();
                if (tab.recordTab) {
                    screen.ShowCompleteWorkorder(true, wo);
                } else {
                    screen.ShowPrintWorkorder(true);
                    clickRow(listOf(screen, "grdPrintWO"), "WorkOrderNo", QString::number(wo));
                }
                clickRow(listOf(screen, tab.lines), "Service Name", QStringLiteral("Line of 0"));
                clickRow(listOf(screen, tab.parts), "Part Number", QStringLiteral("OTHER"));
                waitFor(round.held);
                static_cast<ScriptedPrompter &>(prompter()).queueAnswer(Prompter::Answer::Yes);
                QTest::mouseClick(screen.findChild<QPushButton *>(QLatin1String(tab.remove)),
                                  Qt::LeftButton);
                QCoreApplication::processEvents(); // Record Work reads its list after the click
                return shownIn(listOf(screen, tab.parts), "Part Number").join(QLatin1Char(','));
            },
            [&](const QList<Workstation> &outcomes, int) {
                EXPECT_EQ(outcomes[0].outcome, QStringLiteral("posted"));
                EXPECT_TRUE(outcomes[0].told.isEmpty())
                    << outcomes[0].told.join('\n').toStdString();
                const bool used =
                    numbers("SELECT count(*) FROM tblWoPartHistory WHERE PartID = 'OTHER'") ==
                    QList<qint64>{1};
                QStringList told{WorkOrderScreen::kDeleteQuestion};
                if (used)
                    told << postedOnAnotherWorkstation(wo);
                EXPECT_EQ(outcomes[1].told.join('\n').toStdString(), told.join('\n').toStdString());
                EXPECT_FALSE(outcomes[1].outcome.contains(QLatin1String("OTHER")))
                    << "the part list read again shows " << outcomes[1].outcome.toStdString();
                EXPECT_EQ(numbers("SELECT Quantity FROM tblPart WHERE PartID = 'OTHER'"),
                          QList<qint64>{used ? 8 : 10});
                expectNoRowWithoutItsParent();
            });
    }
}

class AddedDuringAPostingTest : public RowOfTableTest
{
public:
    struct Case
    {
        const char *name;
        Adds adds;
        bool openLineKept; // the work order keeps an open line, so only its posted line goes
    };
    inline static const Case kCases[] = {
        {"Add Part, the work order posted whole", Adds::Part, false},
        {"Add Part, the work order keeps an open line", Adds::Part, true},
        {"Add Service", Adds::Service, false},
        {"a return file's part line", Adds::ReturnFilePart, true},
    };
};

// A part or a service added on another workstation while a posting is at any of its statements
// (Add Part and Add Service of the record tab, the part line of a handheld's return file): the
// addition either comes first and is posted with its work order, in the part history and off the
// stock, or waits for the posting and is told the work order was posted there. Never is an
// addition told saved and then lost: no part line is left under a line that is gone, no line
// under a work order that is gone, and a service that was not posted is generated again.
TEST_P(AddedDuringAPostingTest, APartOrServiceAddedDuringAPostingIsPostedOrTold)
{
    const QStringList steps{"FROM tblWorkorder WHERE WorkorderNo IN",
                            "(l.Skip <> 0 OR l.Completed <> 0)",
                            "FROM (((tblWoPartUsed AS p",
                            "INSERT INTO tblWOServiceUsedHistory",
                            "INSERT INTO tblWoPartHistory",
                            "UPDATE tblPart",
                            "DELETE FROM tblWoPartUsed",
                            "DELETE FROM tblWoServiceUsed",
                            "DELETE FROM tblWorkorder",
                            "COMMIT"};
    part("TRACK", "Filter", 10);
    part("OTHER", "Seal", 10);
    attached(5, "D", "W", 10);
    RecordTest::exec(gcnMain, "UPDATE tblServiceUsed SET SeparateWo = '0', Inactive = 0");
    const Case &c = kCases[GetParam()];
    SCOPED_TRACE(c.name);
    qint64 wo = 0;
    qint64 posted = 0;
    race(
        int(steps.size()),
        [&](int) {
            std::tie(wo, posted) = workOrderUsingATrack();
            if (c.openLineKept)
                line(wo, {.completed = 0});
        },
        heldBeforeEach(steps, [&] { return postedOrNot({wo}); }),
        onceHeld([&] { return add(c.adds, wo, posted); }),
        [&](const QList<Workstation> &outcomes, int) {
            EXPECT_EQ(outcomes[0].outcome, QStringLiteral("posted"));
            const bool stored = outcomes[1].outcome == QLatin1String("stored");
            if (!stored) {
                const QString told = outcomes[1].outcome + outcomes[1].told.join('\n');
                EXPECT_TRUE(told.contains(postedOnAnotherWorkstation(wo))) << told.toStdString();
            }
            expectNoRowWithoutItsParent();
            if (c.adds == Adds::Service) {
                const qint64 onWork = numbers("SELECT count(*) FROM tblWoServiceUsed WHERE "
                                              "ServiceUsedID = 5")
                                          .value(0);
                const qint64 inHistory = numbers("SELECT count(*) FROM "
                                                 "tblWOServiceUsedHistory WHERE ServiceID = 105")
                                             .value(0);
                EXPECT_EQ(onWork + inHistory, stored ? 1 : 0);
                if (!stored) {
                    const auto made = WorkOrderGeneration::generateWorkorders({kUnit}, filter());
                    ASSERT_TRUE(made.ok());
                    EXPECT_EQ(numbers("SELECT count(*) FROM tblWoServiceUsed WHERE "
                                      "ServiceUsedID = 5"),
                              QList<qint64>{1})
                        << "the service not posted is generated again";
                }
                return;
            }
            const QString used = stored ? QStringLiteral("2") : QString();
            EXPECT_EQ(screenRows(gcnMain,
                                 "SELECT QuantityUsed FROM tblWoPartHistory WHERE PartID = "
                                 "'OTHER'")
                          .join(','),
                      used);
            EXPECT_EQ(numbers("SELECT Quantity FROM tblPart WHERE PartID = 'OTHER'"),
                      QList<qint64>{stored ? 8 : 10});
        });
}

INSTANTIATE_TEST_SUITE_P(EachAddition,
                         AddedDuringAPostingTest,
                         ::testing::Range(0, int(std::size(AddedDuringAPostingTest::kCases))),
                         rowNames(AddedDuringAPostingTest::kCases));

// A part or a service added on another workstation while Delete removes its work order, or Remove
// Service its line, held before each statement of the removal (Add Part and Add Service of the
// record tab, the part line of a handheld's return file): the addition either comes first and is
// removed with what it went under, or waits for the removal and is told that it no longer exists.
// Never is an addition told saved and left under a work order or line that is gone.
TEST_F(PostingTest, APartOrServiceAddedDuringARemovalGoesWithItOrIsTold)
{
    enum class Removes { WorkOrder, Line };
    const struct
    {
        const char *name;
        Removes removes;
        Adds adds;
    } cases[] = {
        {"Delete against Add Part", Removes::WorkOrder, Adds::Part},
        {"Delete against Add Service", Removes::WorkOrder, Adds::Service},
        {"Delete against a return file's part line", Removes::WorkOrder, Adds::ReturnFilePart},
        {"Remove Service against Add Part", Removes::Line, Adds::Part},
        {"Remove Service against a return file's part line", Removes::Line, Adds::ReturnFilePart},
    };
    part("OTHER", "Seal", 10);
    attached(5, "D", "W", 10);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Remove Service deletes no work order.
        QStringList steps{"DELETE FROM tblWoPartUsed", "DELETE FROM tblWoServiceUsed"};
        if (c.removes == Removes::WorkOrder)
            steps << QStringLiteral("DELETE FROM tblWorkorder");
        steps << QStringLiteral("COMMIT");
        qint64 wo = 0;
        qint64 removed = 0;
        qint64 kept = 0;
        race(
            int(steps.size()),
            [&](int) {
                clearWork();
                wo = workOrder();
                removed = line(wo, {});
                kept = line(wo, {.completed = 0});
            },
            heldBeforeEach(steps,
                           [&] {
                               return doneOrTold(c.removes == Removes::WorkOrder
                                                     ? WorkOrderLists::deleteWorkOrder(wo)
                                                     : WorkOrderLines::DeleteServiceRecord(removed),
                                                 "removed");
                           }),
            onceHeld([&] { return add(c.adds, wo, c.removes == Removes::Line ? removed : kept); }),
            [&](const QList<Workstation> &outcomes, int) {
                EXPECT_EQ(outcomes[0].outcome, QStringLiteral("removed"));
                if (outcomes[1].outcome != QLatin1String("stored")) {
                    const QString told = outcomes[1].outcome + outcomes[1].told.join('\n');
                    EXPECT_TRUE(told.contains("no longer exists")) << told.toStdString();
                }
                expectNoRowWithoutItsParent();
                const qint64 left = c.removes == Removes::WorkOrder
                                        ? numbers("SELECT count(*) FROM tblWoServiceUsed").value(0)
                                        : numbers("SELECT count(*) FROM tblWoPartUsed").value(0);
                EXPECT_EQ(left, 0) << "what was added went with what it was added under";
            });
    }
}

// Each writer of a line against Delete, one or the other held, is a test of its own.
class LineWriterTest : public PostingTest,
                       public ::testing::WithParamInterface<std::tuple<int, bool>>
{
public:
    struct Writer
    {
        const char *name;
        const char *afterTake; // the writer's first statement after its take
        std::function<Status(qint64 line)> write;
    };
    inline static const Writer kWriters[] = {
        {"Remove Service",
         "DELETE FROM tblWoPartUsed",
         [](qint64 line) {
             return WorkOrderLines::DeleteServiceRecord(line);
         }},
        {"the line's Completed ticked",
         "UPDATE tblWoPartUsed",
         [](qint64 line) {
             return WorkOrderRecording::setLineCompleted(line, true, {});
         }},
        {"the line's Skip ticked",
         "UPDATE tblWoPartUsed",
         [](qint64 line) {
             return WorkOrderRecording::skipLine(line, QStringLiteral("Rained off"), {});
         }},
    };
    // A race's name: the writer's, and which of the two is held.
    static std::string nameOf(const ::testing::TestParamInfo<ParamType> &race)
    {
        const auto [row, deleteHeld] = race.param;
        return testName(kWriters[row].name) + (deleteHeld ? "DeleteHeld" : "WriterHeld");
    }
};

// A writer of a line and Delete of the line's work order at one moment, round after round:
// Remove Service, and Record Work's tick of one line (completed or skipped, without the header's
// tick), each change the line and then its part lines, while Delete takes the work order and
// removes the part lines of all its lines before the lines. Both take the work order first (the
// line's writer its key, with the line), so they meet there. Either is held after its take until
// the other waits: the line's writer held goes on and Delete then removes what it left; Delete
// held goes on and the line's writer is then told that its line no longer exists. Neither is
// broken off as a deadlock, nothing is reported and no row is left without its parent.
TEST_P(LineWriterTest, ALineWriterAndADeleteOfItsWorkOrderMeetAtTheWorkOrder)
{
    const auto [row, deleteHeld] = GetParam();
    const Writer &w = kWriters[row];
    part("TRACK", "Filter", 10);
    SCOPED_TRACE(QStringLiteral("%1 against Delete, %2 held")
                     .arg(w.name, deleteHeld ? "Delete" : "the writer")
                     .toStdString());
    qint64 wo = 0;
    qint64 written = 0;
    const auto writes = [&] {
        return doneOrTold(w.write(written), "written");
    };
    const auto deletes = [&] {
        return doneOrTold(WorkOrderLists::deleteWorkOrder(wo), "deleted");
    };
    race(
        20,
        [&](int) {
            clearWork();
            wo = workOrder();
            written = line(wo, {.completed = 0});
            partLine(written, {"TRACK", 1, 0});
            partLine(line(wo, {}), {"TRACK", 2});
        },
        deleteHeld ? onceHeld(writes) : heldUntilAnotherWaits(w.afterTake, 1, writes),
        deleteHeld ? heldUntilAnotherWaits("DELETE FROM tblWoPartUsed", 1, deletes)
                   : onceHeld(deletes),
        [&](const QList<Workstation> &outcomes, int) {
            EXPECT_EQ(outcomes[1].outcome, QStringLiteral("deleted"));
            if (deleteHeld)
                EXPECT_TRUE(outcomes[0].outcome.contains(QLatin1String("no longer exists")))
                    << outcomes[0].outcome.toStdString();
            else
                EXPECT_EQ(outcomes[0].outcome, QStringLiteral("written"));
            expectNothingToldOrReported(outcomes);
            expectNoRowWithoutItsParent();
            EXPECT_EQ(numbers("SELECT count(*) FROM tblWorkorder"), QList<qint64>{0})
                << "the work order went with everything under it";
        });
}

INSTANTIATE_TEST_SUITE_P(
    EachWriter,
    LineWriterTest,
    ::testing::Combine(::testing::Range(0, int(std::size(LineWriterTest::kWriters))),
                       ::testing::Bool()),
    LineWriterTest::nameOf);

// Skip All and a posting of the same work order at one moment, round after round: Skip All takes
// the work order with the lock Record Work's update of it takes and then its lines, so a posting,
// which locks its work orders before their lines, meets it at the work order. Skip All is held
// after it has skipped the lines until the posting waits: it goes on, and the posting then posts
// both lines skipped. Neither is broken off, nothing is told or reported, and the end is that of
// one after the other: a posting that met Skip All only at the completed line would post that
// line skipped and leave the other, skipped too, behind.
TEST_F(PostingTest, SkipAllAndAPostingOfItsLinesMeetAtTheWorkOrder)
{
    part("TRACK", "Filter", 10);
    qint64 wo = 0;
    qint64 done = 0;
    qint64 open = 0;
    race(
        20,
        [&](int) {
            std::tie(wo, done) = workOrderUsingATrack();
            open = line(wo, {.completed = 0});
        },
        heldUntilAnotherWaits("UPDATE tblWoPartUsed",
                              1,
                              [&] {
                                  return doneOrTold(WorkOrderRecording::skipAllLines(
                                                        wo, QStringLiteral("Fleet's off")),
                                                    "skipped");
                              }),
        onceHeld([&] { return postedOrNot({wo}); }),
        [&](const QList<Workstation> &outcomes, int) {
            EXPECT_EQ(outcomes[0].outcome, QStringLiteral("skipped"));
            EXPECT_EQ(outcomes[1].outcome, QStringLiteral("posted"));
            expectNothingToldOrReported(outcomes);
            EXPECT_EQ(
                screenRows(gcnMain,
                           "SELECT ServiceUsedID, Skip FROM tblWOServiceUsedHistory ORDER BY "
                           "ServiceUsedID"),
                QStringList({QStringLiteral("%1|1").arg(done), QStringLiteral("%1|1").arg(open)}))
                << "both lines posted skipped";
            EXPECT_EQ(numbers("SELECT count(*) FROM tblWoServiceUsed"), QList<qint64>{0});
            EXPECT_EQ(numbers("SELECT Quantity FROM tblPart"), QList<qint64>{10})
                << "a skipped line uses no part";
        });
}

// The Complete tick of a work order and the job-number carry of its lines' library service at one
// moment, round after round (the carry, as labour repricing, holds the lines' work orders by their
// keys and then takes the lines in ascending key order). The tick updates the work order and then
// claims its lines in key order as it changes them, whatever order the table gives them in: here
// the higher line stands first in the table and, on the server, the tick's change of it is held
// until the carry waits. The carry waits at the lower line; neither is broken off as a deadlock,
// and both are stored.
TEST_F(PostingTest, TheCompleteTickAndAWriterOfItsLinesInKeyOrderNeverDeadlock)
{
    constexpr qint64 kLower = 900001;
    constexpr qint64 kHigher = 900002;
    if (testsOnServer())
        holdChangeUntilAnotherWaits("tblWoServiceUsed",
                                    QStringLiteral("NEW.NServiceUsedID = %1 AND NEW.Completed <> "
                                                   "OLD.Completed")
                                        .arg(kHigher));
    qint64 wo = 0;
    race(
        20,
        [&](int) {
            clearWork();
            wo = workOrder(QDate());
            for (const qint64 key : {kHigher, kLower})
                RecordTest::exec(gcnMain,
                                 "INSERT INTO tblWoServiceUsed (NServiceUsedID, WorkOrderNo, "
                                 "EquipmentID, ServiceID, Completed, Skip) VALUES (?, ?, ?, 7, 0, "
                                 "0)",
                                 {key, wo, kUnit});
        },
        heldInItsChange("UPDATE tblWoServiceUsed",
                        [&] {
                            return doneOrTold(WorkOrderRecording::UpdateWorkorder(wo, kCompleted),
                                              "ticked");
                        }),
        onceTheChangeIsHeld([] {
            return clsServicesManager().UpdateJobNoForAllService(7, 9)
                       ? QStringLiteral("numbered")
                       : QStringLiteral("not numbered");
        }),
        [&](const QList<Workstation> &outcomes, int) {
            EXPECT_EQ(outcomes[0].outcome, QStringLiteral("ticked"));
            EXPECT_EQ(outcomes[1].outcome, QStringLiteral("numbered"));
            expectNothingToldOrReported(outcomes);
            EXPECT_EQ(screenRows(gcnMain,
                                 "SELECT NServiceUsedID, Completed, JobNo FROM tblWoServiceUsed "
                                 "ORDER BY NServiceUsedID"),
                      QStringList({QStringLiteral("%1|1|9").arg(kLower),
                                   QStringLiteral("%1|1|9").arg(kHigher)}));
        });
}

// The printed mark of work orders and a posting of the same work orders at one moment, round after
// round: a posting locks its work orders in ascending number, and the mark claims them in
// ascending number as it changes them, whatever order the table gives them in: here the higher
// work order stands first in the table and, on the server, the mark's change of it is held until
// the posting waits. The posting waits at the lower work order; neither is broken off as a
// deadlock, and both are done.
TEST_F(PostingTest, ThePrintedMarkAndAPostingOfItsWorkOrdersNeverDeadlock)
{
    constexpr qint64 kLower = 800001;
    constexpr qint64 kHigher = 800002;
    if (testsOnServer())
        holdChangeUntilAnotherWaits(
            "tblWorkorder",
            QStringLiteral("NEW.WorkorderNo = %1 AND NEW.Printed <> OLD.Printed").arg(kHigher));
    race(
        20,
        [&](int) {
            clearWork();
            for (const qint64 key : {kHigher, kLower}) {
                RecordTest::exec(gcnMain,
                                 "INSERT INTO tblWorkorder (WorkorderNo, EquipmentID, WoDate, "
                                 "Complete, CompletedDate, Printed) VALUES (?, ?, '2026-03-01', "
                                 "1, ?, 0)",
                                 {key, kUnit, kCompleted});
                line(key, {});
            }
        },
        heldInItsChange("UPDATE tblWorkorder",
                        [] {
                            return doneOrTold(
                                WorkOrderLines::UpdatePrintColInWorkOrder({kLower, kHigher}),
                                "marked");
                        }),
        onceTheChangeIsHeld([] {
            return postedOrNot({kLower, kHigher});
        }),
        [&](const QList<Workstation> &outcomes, int) {
            EXPECT_EQ(outcomes[0].outcome, QStringLiteral("marked"));
            EXPECT_EQ(outcomes[1].outcome, QStringLiteral("posted"));
            expectNothingToldOrReported(outcomes);
            EXPECT_EQ(numbers("SELECT count(*) FROM tblWOServiceUsedHistory"), QList<qint64>{2});
            EXPECT_EQ(numbers("SELECT count(*) FROM tblWorkorder"), QList<qint64>{0});
        });
}

// What a change of open work sends (each statement a round trip to the server), its transaction's
// statements included: the removals and Record Work's ticks take their work order and line first
// with one statement at most beyond their writes, and only on the server (SQLite's write
// transaction holds the whole file); a line's tick takes them in its update of the line, with
// none. The bounds are what each sent before it took its work order first, and as many more on
// the server as its own claim sends.
TEST_F(PostingTest, TakingTheWorkOrderFirstSendsOneStatementMoreAtMost)
{
    const struct
    {
        const char *name;
        std::function<Status(qint64 wo, qint64 line)> write;
        int before;
        int claimOnServer = 1;
    } actions[] = {
        {"Remove Service",
         [](qint64, qint64 line) { return WorkOrderLines::DeleteServiceRecord(line); },
         5},
        {"Delete", [](qint64 wo, qint64) { return WorkOrderLists::deleteWorkOrder(wo); }, 6},
        {"a line's Completed ticked",
         [](qint64, qint64 line) { return WorkOrderRecording::setLineCompleted(line, true, {}); },
         4,
         0},
        {"a line's Completed ticked with the header's",
         [](qint64 wo, qint64 line) {
             return WorkOrderRecording::setLineCompleted(
                 line, true, WorkOrderRecording::HeaderTick{wo, kCompleted});
         },
         7,
         0},
        {"a line's Skip ticked",
         [](qint64, qint64 line) {
             return WorkOrderRecording::skipLine(line, QStringLiteral("Rained off"), {});
         },
         4,
         0},
        {"the work order's Complete ticked",
         [](qint64 wo, qint64) { return WorkOrderRecording::UpdateWorkorder(wo, kCompleted); },
         5},
        {"Skip All",
         [](qint64 wo, qint64) {
             return WorkOrderRecording::skipAllLines(wo, QStringLiteral("Fleet's off"));
         },
         5},
    };
    part("TRACK", "Filter", 10);
    for (const auto &a : actions) {
        SCOPED_TRACE(a.name);
        clearWork();
        const qint64 wo = workOrder(QDate());
        const qint64 open = line(wo, {.completed = 0});
        partLine(open, {"TRACK", 1, 0});
        partLine(line(wo, {}), {"TRACK", 2});
        QStringList sent;
        Sql::setStatementFault(
            [&](const QString &sql, const QVariantList &) -> std::optional<SqlError> {
                sent << sql.simplified();
                return std::nullopt;
            });
        const Status written = a.write(wo, open);
        Sql::setStatementFault({});
        ASSERT_TRUE(written) << written.error().description.toStdString();
        EXPECT_LE(sent.size(), testsOnServer() ? a.before + a.claimOnServer : a.before)
            << sent.join('\n').toStdString();
        RecordProperty(a.name, int(sent.size()));
    }
}

// A handheld's record of a unit's crew, in a return file; `note` tells files apart.
std::pair<QString, QStringList> crewRecord(qint64 unit, qint64 crew, const QString &note)
{
    return {QStringLiteral("RecordCrew"),
            {QStringLiteral("tblEquipment"),
             QStringLiteral("EquipmentID"),
             QString::number(unit),
             QStringLiteral("N"),
             QStringLiteral("CrewID"),
             QStringLiteral("N"),
             QString::number(crew),
             QStringLiteral("2"),
             note}};
}

// Units are taken in one order by every writer of several of them: a generation claims its units
// in key order, and so do a date roll-forward (whatever order its grid shows) and a return file
// that moves units to another crew (whatever order the file gives). Each writer, held after its
// first change of a unit until the generation waits for one, then goes on: round after round,
// neither is broken off as a deadlock, nothing is told and nothing reported.
TEST_F(PostingTest, AGenerationAndAnotherWriterOfItsUnitsNeverDeadlock)
{
    const QList<qint64> units{2001, 2002, 2003};
    for (const qint64 u : units) {
        unit(u, QStringLiteral("U-%1").arg(u), crewKey(1));
        service(u, u, crewKey(1), QDate(2026, 3, 10));
    }
    const struct
    {
        const char *name;
        std::function<QString(int round)> write;
    } writers[] = {
        {"Date Roll-Forward, the grid's last unit first",
         [&](int) {
             QList<NewDate> dates;
             for (auto u = units.crbegin(); u != units.crend(); ++u)
                 dates << NewDate{*u, QDate(2027, 1, 1), 0};
             const auto refused = saveRollForward(rollForwardKind(RollDate::Inspection), dates);
             return refused && refused.value().isEmpty() ? QStringLiteral("stored")
                                                         : QStringLiteral("not stored");
         }},
        {"a return file's crews, the last unit first",
         [&](int round) {
             QList<std::pair<QString, QStringList>> records;
             for (auto u = units.crbegin(); u != units.crend(); ++u)
                 records << crewRecord(*u, crewKey(2), QStringLiteral("Round %1").arg(round));
             putReturnFile(records);
             return HandheldImport::Importdata() ? QStringLiteral("stored")
                                                 : QStringLiteral("not stored");
         }},
    };
    for (const auto &w : writers) {
        SCOPED_TRACE(w.name);
        race(
            20,
            [&](int) {
                clearWork();
                RecordTest::exec(gcnMain, "UPDATE tblEquipment SET RowVersion = 0");
            },
            [&](const RaceRound &round) {
                holdUntilAnotherWaits(QStringLiteral("UPDATE tblEquipment"), 2, round.held);
                return w.write(round.number);
            },
            onceHeld([&] {
                const auto made = WorkOrderGeneration::generateWorkorders(units, filter());
                return made ? QStringLiteral("%1 generated").arg(made.value().created.size())
                            : made.error().description;
            }),
            [&](const QList<Workstation> &outcomes, int) {
                EXPECT_EQ(outcomes[0].outcome, QStringLiteral("stored"));
                EXPECT_EQ(outcomes[1].outcome, QStringLiteral("3 generated"));
                expectNothingToldOrReported(outcomes);
            });
    }
}

// A batch of readings typed for several units and a return file's readings of the same units at
// one moment: each reading dates its unit's meter services that have no date. The batch takes
// every unit's services before its first reading, in key order, as the import does: held after
// its first service's date until the import waits, the batch goes on, and neither is broken off
// as a deadlock, round after round (the batch's grid lists its units last first, and without the
// claim it dated them unit by unit in that order). Each unit ends with both readings.
TEST_F(PostingTest, ABatchOfReadingsAndAReturnFilesReadingsNeverDeadlock)
{
    const QList<qint64> units{2001, 2002, 2003};
    for (const qint64 u : units)
        unit(u, QStringLiteral("U-%1").arg(u));
    race(
        20,
        [&](int) {
            RecordTest::exec(gcnMain, "DELETE FROM tblServiceUsed");
            RecordTest::exec(gcnMain, "DELETE FROM tblEquipmentCount");
            // Two undated meter services a unit, due by their kilometres, the first unit's first.
            for (const qint64 u : units) {
                for (int n = 0; n < 2; ++n)
                    RecordTest::exec(gcnMain,
                                     "INSERT INTO tblServiceUsed (ServiceUsedID, EquipmentID, "
                                     "Name, Period, EInterval, RenewalOn, NextScheduledCount) "
                                     "VALUES (?, ?, 'Greasing', 'K', 250, 'W', 1400)",
                                     {10 * u + n, u});
                RecordTest::exec(gcnMain,
                                 "INSERT INTO tblEquipmentCount (EquipmentID, ChangeDate, "
                                 "CountType, CountValue) VALUES (?, '2026-03-10', 'Kilometers', "
                                 "1500)",
                                 {u});
            }
        },
        heldUntilAnotherWaits("UPDATE tblServiceUsed",
                              2,
                              [&] {
                                  QList<BatchReading> batch;
                                  for (auto u = units.crbegin(); u != units.crend(); ++u)
                                      batch.append({qint32(*u), QStringLiteral("Hours"), 500});
                                  const Result<QList<int>> stored =
                                      storeBatchReadings(batch, QDate(2026, 3, 14));
                                  return stored ? QStringLiteral("stored")
                                                : stored.error().description;
                              }),
        [&](const RaceRound &round) {
            waitFor(round.held);
            QList<std::pair<QString, QStringList>> records;
            for (const qint64 u : units)
                records.append({QStringLiteral("CountReading"),
                                {QString::number(u),
                                 QStringLiteral("3/15/2026"),
                                 QStringLiteral("Hours"),
                                 QString::number(600 + round.number)}});
            putReturnFile(records, QStringLiteral("Count%1.xml").arg(round.number));
            return HandheldImport::Importdata() ? QStringLiteral("stored")
                                                : QStringLiteral("not imported");
        },
        [&](const QList<Workstation> &outcomes, int) {
            EXPECT_EQ(outcomes[0].outcome, QStringLiteral("stored"));
            EXPECT_EQ(outcomes[1].outcome, QStringLiteral("stored"));
            expectNothingToldOrReported(outcomes);
            EXPECT_EQ(numbers("SELECT count(*) FROM tblEquipmentCount WHERE CountType = 'Hours'"),
                      QList<qint64>{6});
            EXPECT_EQ(
                numbers("SELECT count(*) FROM tblServiceUsed WHERE NextScheduledDate IS NULL"),
                QList<qint64>{0});
        });
}

// A unit deleted while a return file stores a reading of it (which dates the unit's meter
// services) and moves it to another crew: the deletion takes the unit's services before the unit,
// as the import does (services, then units). Held once it holds them until the import waits, the
// deletion goes on and the import, finding the unit gone, is told so and imports nothing; neither
// is broken off as a deadlock, round after round (the deletion took the unit first, and the
// import then waited for it while holding the services the deletion wanted).
TEST_F(PostingTest, AUnitDeletedWhileAReturnFileChangesItNeverDeadlocks)
{
    constexpr qint64 kGone = 2001;
    race(
        20,
        [&](int) {
            unit(kGone, QStringLiteral("U-%1").arg(kGone), crewKey(1));
            for (int n = 0; n < 2; ++n)
                RecordTest::exec(gcnMain,
                                 "INSERT INTO tblServiceUsed (EquipmentID, Name, Period, "
                                 "EInterval, RenewalOn, NextScheduledCount) VALUES (?, "
                                 "'Greasing', 'K', 250, 'W', 1400)",
                                 {kGone});
        },
        heldUntilAnotherWaits("DELETE FROM tblEquipmentDepreciation",
                              1,
                              [] {
                                  return clsEquipment_Manager().DeleteRecord(qint32(kGone))
                                             ? QStringLiteral("deleted")
                                             : QStringLiteral("not deleted");
                              }),
        [](const RaceRound &round) {
            waitFor(round.held);
            putReturnFile({{QStringLiteral("CountReading"),
                            {QString::number(kGone),
                             QStringLiteral("3/15/2026"),
                             QStringLiteral("Hours"),
                             QString::number(600 + round.number)}}},
                          QStringLiteral("Count%1.xml").arg(round.number));
            putReturnFile(
                {crewRecord(kGone, crewKey(2), QStringLiteral("Round %1").arg(round.number))},
                QStringLiteral("Sy%1.xml").arg(round.number));
            // Told the unit is gone, the file is offered to be set aside: it stays.
            static_cast<ScriptedPrompter &>(prompter()).queueAnswer(Prompter::Answer::No);
            return HandheldImport::Importdata() ? QStringLiteral("imported")
                                                : QStringLiteral("not imported");
        },
        [&](const QList<Workstation> &outcomes, int) {
            EXPECT_EQ(outcomes[0].outcome, QStringLiteral("deleted"));
            EXPECT_EQ(outcomes[1].outcome, QStringLiteral("not imported"));
            for (const Workstation &w : outcomes)
                EXPECT_TRUE(w.told.filter("Another workstation").isEmpty())
                    << w.told.join('\n').toStdString();
            EXPECT_FALSE(outcomes[1].told.isEmpty()) << "the import tells why it imported nothing";
            EXPECT_EQ(numbers("SELECT count(*) FROM tblServiceUsed"), QList<qint64>{0});
            EXPECT_EQ(numbers("SELECT count(*) FROM tblEquipmentCount"), QList<qint64>{0});
            QDir(HandheldImport::importFolder()).removeRecursively();
        });
}

// A return file's meter reading and a posting at one moment: the reading dates the unit's meter
// services that have no date (of any meter) and the file changes a part's stock, while the
// posting moves on the service of the line it posts (of another meter) and then takes the stock of
// that line's part. The import takes the services before the parts, as the posting does: held
// before its claim of the parts until the import waits, the posting goes on, and neither is
// broken off as a deadlock; the stock holds both changes.
TEST_F(PostingTest, AReturnFilesReadingAndAPostingNeverDeadlock)
{
    part("TRACK", "Filter", 10);
    attached(2, "K", "W", 250, 1400);
    RecordTest::exec(gcnMain, "UPDATE tblServiceUsed SET NextScheduledDate = NULL");
    RecordTest::exec(gcnMain,
                     "INSERT INTO tblEquipmentCount (EquipmentID, ChangeDate, CountType, "
                     "CountValue) VALUES (?, '2026-03-10', 'Kilometers', 1500)",
                     {kUnit});
    const qint64 wo = workOrder();
    partLine(line(wo, {.service = 2, .period = "K", .count = 1500}), {"TRACK", 1});
    QTemporaryDir marks;
    const QString held = marks.filePath("held");
    const QList<Workstation> outcomes = atOneMoment(2, [&](int n) {
        if (n == 0) {
            holdUntilAnotherWaits(QStringLiteral("FROM tblPart AS p JOIN"), 1, held);
            return postedOrNot({wo});
        }
        waitFor(held);
        putReturnFile({{QStringLiteral("CountReading"),
                        {QString::number(kUnit),
                         QStringLiteral("3/14/2026"),
                         QStringLiteral("Hours"),
                         QStringLiteral("500")}}},
                      QStringLiteral("Count1.xml"));
        putReturnFile({{QStringLiteral("RecordPart"),
                        {QStringLiteral("tblPart"),
                         QStringLiteral("PartID"),
                         QStringLiteral("TRACK"),
                         QStringLiteral("C"),
                         QStringLiteral("Quantity"),
                         QStringLiteral("N"),
                         QStringLiteral("5")}}});
        return HandheldImport::Importdata() ? QStringLiteral("imported")
                                            : QStringLiteral("not imported");
    });
    ASSERT_EQ(outcomes.size(), 2);
    EXPECT_EQ(outcomes[0].outcome, QStringLiteral("posted"));
    EXPECT_EQ(outcomes[1].outcome, QStringLiteral("imported"));
    for (const Workstation &w : outcomes) {
        EXPECT_FALSE(w.failed);
        EXPECT_TRUE(w.reported.isEmpty()) << w.reported.join('\n').toStdString();
        EXPECT_TRUE(w.told.filter("Another workstation").isEmpty())
            << w.told.join('\n').toStdString();
    }
    EXPECT_EQ(numbers("SELECT Quantity FROM tblPart"), QList<qint64>{14});
    EXPECT_EQ(numbers("SELECT count(*) FROM tblEquipmentCount WHERE CountType = 'Hours'"),
              QList<qint64>{1});
}

namespace {

// The employee's save on the employee screen with `value` typed into `field`, the question
// whether to recompute the labour estimates answered Yes: "stored" or "not stored".
QString saveEmployee(const QString &number, const char *field, const QString &value)
{
    RecordMachine shown(RecordMachine::Variant::Form, std::make_unique<EmployeeSource>());
    shown.RefreshRecordSet(number);
    RecordValues typed = shown.values();
    typed[QLatin1String(field)] = value;
    EmployeeWriter writer;
    writer.setShownValues(shown.values());
    writer.setLoadedVersion(shown.storedValue(QStringLiteral("RowVersion")).toLongLong());
    const std::optional<RecordCheck> question = writer.validate(RecordMode::Modify, typed, {});
    writer.setAnswers(question ? QStringList{question->message.text} : QStringList{}, {});
    return question && writer.SaveRecord(RecordMode::Modify, typed, number)
               ? QStringLiteral("stored")
               : QStringLiteral("not stored");
}

} // namespace

// A posting of 400 meter lines and a return file's reading of their unit at one moment, round
// after round: the import claims the unit's meter services in ascending key order before it
// stores the reading (which dates them), while the posting moves the services of its lines on in
// one update. Among 10,000 services the server's plan of that update hashes the posted services
// and reads the table in the order its rows lie, here the reverse of their keys: the posting
// claims them in key order first, so the two meet at the first service they share. On the server
// the posting's update is held at a service in the middle until the import waits for a lock;
// neither is broken off as a deadlock, nothing is told or reported, and each ends as if it ran
// alone. Each round posts services of its own, every 25th, which nothing has moved in the table.
TEST_F(PostingTest, AReturnFilesReadingAndAPostingOfHundredsOfLinesNeverDeadlock)
{
    constexpr int kServices = 10000;
    constexpr int kWorkOrders = 40;
    constexpr int kLinesEach = 10;
    constexpr int kApart = kServices / (kWorkOrders * kLinesEach);
    RecordTest::exec(
        gcnMain,
        QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
            "INSERT INTO tblServiceUsed (ServiceUsedID, EquipmentID, ServiceID, Name, Period, "
            "EInterval, RenewalOn, NextScheduledDate, NextScheduledCount, LastDateScheduled, "
            "LastDatePerformed) SELECT i, %2, 100 + i, 'Service', 'K', 250, 'W', '2026-03-10', "
            "1400, '2026-02-01', '2026-02-02' FROM n ORDER BY i DESC")
            .arg(kServices)
            .arg(kUnit));
    if (testsOnServer()) {
        RecordTest::exec(gcnMain, "ANALYZE tblServiceUsed");
        holdChangeUntilAnotherWaits("tblServiceUsed",
                                    QStringLiteral("OLD.ServiceUsedID BETWEEN %1 AND %2 AND "
                                                   "NEW.LastDatePerformed IS DISTINCT FROM "
                                                   "OLD.LastDatePerformed")
                                        .arg(kServices / 2)
                                        .arg(kServices / 2 + kApart - 1));
    }
    QList<qint64> list;
    race(
        20,
        [&](int round) {
            clearWork();
            list.clear();
            for (int w = 0; w < kWorkOrders; ++w) {
                list << workOrder();
                for (int l = 0; l < kLinesEach; ++l)
                    line(list.last(),
                         {.service = (w * kLinesEach + l) * kApart + round,
                          .period = "K",
                          .count = 1500});
            }
        },
        heldInItsChange("UPDATE tblServiceUsed", [&] { return postedOrNot(list); }),
        [](const RaceRound &round) {
            waitForTheHeldChange(round.held);
            putReturnFile({{QStringLiteral("CountReading"),
                            {QString::number(kUnit),
                             QStringLiteral("3/14/2026"),
                             QStringLiteral("Hours"),
                             QString::number(500 + round.number)}}},
                          QStringLiteral("Count1.xml"));
            return HandheldImport::Importdata() ? QStringLiteral("imported")
                                                : QStringLiteral("not imported");
        },
        [&](const QList<Workstation> &outcomes, int round) {
            EXPECT_EQ(outcomes[0].outcome, QStringLiteral("posted"));
            EXPECT_EQ(outcomes[1].outcome, QStringLiteral("imported"));
            for (const Workstation &w : outcomes)
                EXPECT_TRUE(w.told.filter("Another workstation").isEmpty())
                    << w.told.join('\n').toStdString();
            EXPECT_EQ(numbers("SELECT count(*) FROM tblWOServiceUsedHistory"),
                      QList<qint64>{kWorkOrders * kLinesEach});
            EXPECT_EQ(
                numbers("SELECT count(*) FROM tblServiceUsed WHERE NextScheduledCount = 1750"),
                QList<qint64>{kWorkOrders * kLinesEach * round});
            EXPECT_EQ(numbers("SELECT CountValue FROM tblEquipmentCount WHERE CountType = 'Hours' "
                              "ORDER BY CountValue DESC LIMIT 1"),
                      QList<qint64>{500 + round});
        });
}

class LinesWriterTest : public RowOfTableTest
{
public:
    struct Writer
    {
        const char *name;
        bool lineHeld;      // on the server, the change of the later work order's line is held
        int laterLinesCrew; // the crew number of the later work order's line
        RaceWriter write;
        const char *posted; // what the history shows of the change, work order by work order
        QList<qint64> values;
    };
    inline static const Writer kWriters[] = {
        {"the job-number carry",
         true,
         1,
         heldInItsChange("UPDATE tblWoServiceUsed",
                         [] {
                             TransactionScope scope;
                             const bool carried =
                                 scope.started() &&
                                 clsServicesManager().UpdateJobNoForAllService(101, 77) &&
                                 scope.commit();
                             return carried ? QStringLiteral("stored")
                                            : QStringLiteral("not stored");
                         }),
         "jobNo",
         {77, 77}},
        {"labour repricing of the crew of an employee whose labour cost changed",
         true,
         1,
         heldInItsChange("UPDATE tblWoServiceUsed",
                         [] {
                             return saveEmployee(
                                 QStringLiteral("E1"), "txtLaborCost", QStringLiteral("20.00"));
                         }),
         "CostEstimate",
         {30, 30}},
        {"labour repricing of the crews an employee joined and left",
         false,
         2,
         heldUntilAnotherWaits("UPDATE tblServiceUsed",
                               1,
                               [] {
                                   return saveEmployee(QStringLiteral("E1"),
                                                       "cboCrew",
                                                       QString::number(WorkOrderTest::crewKey(2)));
                               }),
         "CostEstimate",
         {0, 15}},
    };
};

// A change of every line and service of a library service or of a crew and a posting of two of
// those lines at one moment, round after round: the job-number carry of the service screen's save,
// and the labour repricing of an employee's save (its labour cost changed: its crew; its crew
// changed: the crew it joined, then the crew it left). Each takes the lines' work orders before
// the lines, as the posting does, so the two meet at the first work order. The line of the later
// work order lies first in the table, so a change of the lines in the order they lie takes it
// before the line the posting claims first. On the server the writer is held in the middle of its
// lines until the posting waits for a lock, or, over two crews, after the lines of the crew it
// joined: neither is broken off as a deadlock, nothing is told or reported, and the posting
// writes the lines as the writer left them.
TEST_P(LinesWriterTest, AJobNumberCarryOrALabourRepricingAndAPostingOfItsLinesNeverDeadlock)
{
    attached(1, "M", "W", 1);
    RecordTest::exec(gcnMain, "UPDATE tblServiceUsed SET CrewID = ?", {crewKey(1)});
    if (testsOnServer())
        holdChangeUntilAnotherWaits("tblWoServiceUsed", QStringLiteral("OLD.Note = 'held'"));
    const Writer &w = kWriters[GetParam()];
    SCOPED_TRACE(w.name);
    qint64 earlier = 0;
    qint64 later = 0;
    const auto posts = [&] {
        return postedOrNot({earlier, later});
    };
    race(
        20,
        [&](int) {
            clearWork();
            RecordTest::exec(gcnMain, "DELETE FROM tblEmployee");
            RecordTest::exec(gcnMain,
                             "INSERT INTO tblEmployee (EmployeeID, FirstName, Crew, "
                             "LaborCost, Inactive, IncludeWoList) VALUES ('E1', 'Al', ?, 10, "
                             "'0', '1')",
                             {crewKey(1)});
            earlier = workOrder();
            later = workOrder();
            line(later,
                 {.service = 1,
                  .crew = crewKey(w.laterLinesCrew),
                  .note = w.lineHeld ? QStringLiteral("held") : QString()});
            line(earlier, {.service = 1});
        },
        w.write,
        w.lineHeld ? onceTheChangeIsHeld(posts) : onceHeld(posts),
        [&](const QList<Workstation> &outcomes, int) {
            EXPECT_EQ(outcomes[0].outcome, QStringLiteral("stored"));
            EXPECT_EQ(outcomes[1].outcome, QStringLiteral("posted"));
            expectNothingToldOrReported(outcomes);
            EXPECT_EQ(numbers(QStringLiteral("SELECT %1 FROM tblWOServiceUsedHistory ORDER BY "
                                             "WorkorderNo")
                                  .arg(QLatin1String(w.posted))),
                      w.values);
        });
}

INSTANTIATE_TEST_SUITE_P(EachWriter,
                         LinesWriterTest,
                         ::testing::Range(0, int(std::size(LinesWriterTest::kWriters))),
                         rowNames(LinesWriterTest::kWriters));

// A completed date set on a work order while another workstation posts it: the posting holds the
// work order before its lines, as the date's change does, so the two never wait for each other.
// The date waits for the posting and is told the work order was posted there; the posting tells
// nothing and reports nothing.
TEST_F(PostingTest, ACompletedDateSetDuringAPostingWaitsAndIsTold)
{
    const qint64 wo = workOrder();
    line(wo, {});
    race(
        1,
        [](int) {},
        [&](const RaceRound &round) {
            holdAtLinesRead(true, round.held, round.written);
            return postedOrNot({wo});
        },
        onceHeld([&] {
            return storedOrPosted(
                WorkOrderRecording::UpdateWorkorder(wo, QDate(2026, 3, 13), false), wo);
        }),
        [&](const QList<Workstation> &outcomes, int) {
            EXPECT_EQ(outcomes[0].outcome, QStringLiteral("posted"));
            EXPECT_TRUE(outcomes[0].told.isEmpty()) << outcomes[0].told.join('\n').toStdString();
            EXPECT_EQ(outcomes[1].outcome, QStringLiteral("posted there"));
            EXPECT_EQ(numbers("SELECT count(*) FROM tblWOServiceUsedHistory"), QList<qint64>{1});
        });
}

// A listed work order whose Complete another workstation clears while the posting asks about a
// next date (no transaction held then) is not posted, not even its skipped line: the posting takes
// only the work orders still complete when it claims them, posts the others and tells which it
// left out.
TEST_F(PostingTest, AWorkOrderUntickedDuringThePostingsQuestionIsLeftOutAndTold)
{
    attached(1, "D", "S", 10);
    const qint64 unticked = workOrder();
    line(unticked, {.service = 1, .period = "D", .due = QDate(2026, 1, 1)});
    const qint64 skipped = line(unticked, {.completed = 0, .skip = 1, .note = "no time"});
    const qint64 kept = workOrder();
    const qint64 keptLine = line(kept, {});
    QTemporaryDir marks;
    const QString asked = marks.filePath("asked");
    const QString cleared = marks.filePath("cleared");
    setNextDateConfirmation([&](const QDate &, qint32) -> Result<QDate> {
        touch(asked);
        waitFor(cleared);
        return QDate(2026, 4, 1);
    });
    const QList<Workstation> outcomes = atOneMoment(2, [&](int n) {
        if (n == 0)
            return postedOrNot({unticked, kept});
        waitFor(asked);
        const Status s = WorkOrderRecording::UpdateWorkorder(unticked, QDate(), false);
        touch(cleared);
        return s ? QStringLiteral("cleared") : s.error().description;
    });
    ASSERT_EQ(outcomes.size(), 2);
    EXPECT_FALSE(outcomes[0].failed || outcomes[1].failed);
    EXPECT_EQ(outcomes[1].outcome, QStringLiteral("cleared"));
    EXPECT_EQ(outcomes[0].outcome, QStringLiteral("posted"));
    EXPECT_TRUE(outcomes[0].reported.isEmpty()) << outcomes[0].reported.join('\n').toStdString();
    EXPECT_EQ(outcomes[0].told.filter(noLongerCompleteMessage({unticked})).size(), 1)
        << outcomes[0].told.join('\n').toStdString();
    EXPECT_EQ(numbers("SELECT ServiceUsedID FROM tblWOServiceUsedHistory"),
              QList<qint64>{keptLine});
    EXPECT_EQ(numbers("SELECT count(*) FROM tblWoServiceUsed WHERE WorkOrderNo = ?", {unticked}),
              QList<qint64>{2});
    EXPECT_EQ(numbers("SELECT Skip FROM tblWoServiceUsed WHERE NServiceUsedID = ?", {skipped}),
              QList<qint64>{1});
}

// A posting clears Complete and the completed date of the work orders it was given, never of one
// it was not: another workstation may have completed that one since this list was read.
TEST_F(PostingTest, APostingLeavesWorkOrdersItWasNotGivenComplete)
{
    const qint64 listed = workOrder();
    line(listed, {});
    line(listed, {.completed = 0});
    const qint64 other = workOrder();
    line(other, {});
    QList<qint64> list{listed};
    ASSERT_TRUE(post(list));
    EXPECT_EQ(screenRows(gcnMain,
                         "SELECT WorkorderNo, Complete, substr(CompletedDate, 1, 10) FROM "
                         "tblWorkorder ORDER BY WorkorderNo"),
              QStringList({QStringLiteral("%1|0|").arg(listed),
                           QStringLiteral("%1|1|2026-03-14").arg(other)}));
}

// Two workstations post the same two work orders at one moment, listed in opposite orders, each
// holding its posting once it has read its lines: the postings meet in one order, so one posts
// both and the other is told they were posted, no error on either.
TEST_F(PostingTest, PostingsOfOneListInOppositeOrdersMeetInOneOrder)
{
    part("TRACK", "Filter", 10);
    const qint64 first = workOrder();
    partLine(line(first, {}), {"TRACK", 1});
    const qint64 second = workOrder();
    partLine(line(second, {}), {"TRACK", 1});
    QTemporaryDir marks;
    const QList<Workstation> outcomes = atOneMoment(2, [&](int n) {
        holdAtLinesRead(
            true, marks.filePath(QString::number(n)), marks.filePath(QString::number(1 - n)));
        return postedOrNot(n == 0 ? QList<qint64>{first, second} : QList<qint64>{second, first});
    });
    expectOnePostedOtherTold(outcomes,
                             QStringLiteral("were already posted on another workstation"));
    EXPECT_EQ(numbers("SELECT count(*) FROM tblWOServiceUsedHistory"), QList<qint64>{2});
    EXPECT_EQ(numbers("SELECT Quantity FROM tblPart"), QList<qint64>{8});
}

// A posting that reads the work order's lines after another workstation's posting of it was
// committed finds nothing left to post: it is told so, not given success. The work order keeps an
// open line, so it is still there to be listed.
TEST_F(PostingTest, APostingAfterAnotherOfTheSameWorkOrderIsTold)
{
    const qint64 wo = workOrder();
    line(wo, {});
    line(wo, {.completed = 0});
    QTemporaryDir marks;
    const QString done = marks.filePath("posted");
    const QList<Workstation> outcomes = atOneMoment(2, [&](int n) {
        if (n == 1) {
            holdAtLinesRead(false, {}, done);
            return postedOrNot({wo});
        }
        const QString outcome = postedOrNot({wo});
        touch(done);
        return outcome;
    });
    expectOnePostedOtherTold(outcomes, postedElsewhereMessage({wo}));
    EXPECT_EQ(numbers("SELECT count(*) FROM tblWOServiceUsedHistory"), QList<qint64>{1});
}

// A long delivery booked and a posting of two of its parts at one moment, round after round, on
// two workstations: both take the parts' rows in one order (ascending part number) before either
// changes a stock, so neither waits for a part the other holds while holding one the other wants,
// and both are saved. The 20,000 parts stand in the table in descending order and, on the server,
// the delivery's update of 3,000 is held in the middle until the posting, which changes its
// stocks meanwhile, waits for a lock: an update that locked rows in the order its plan meets them
// would take the delivery's (over the table's heap) in the opposite order to the posting's (over
// its list), and the server would break the deadlock.
TEST_F(PostingTest, AReceivingAndAPostingOverSharedPartsNeverDeadlock)
{
    RecordTest::exec(gcnMain,
                     "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
                     "20000) INSERT INTO tblPart (PartID, Description, PartCategoryID, Quantity, "
                     "TrackInventory) SELECT 'P' || (10000 + i), 'Part', 0, 0, 0 FROM n ORDER BY "
                     "i DESC");
    QList<Receipt> delivery;
    for (int i = 1; i <= 3000; ++i)
        delivery.append({QStringLiteral("P%1").arg(10000 + i), 1});
    if (testsOnServer()) {
        holdChangeUntilAnotherWaits("tblPart", QStringLiteral("NEW.PartID = 'P11500'"));
        RecordTest::exec(gcnMain, "ANALYZE tblPart");
    }
    qint64 wo = 0;
    race(
        20,
        [&](int) {
            clearWork();
            wo = workOrder();
            const qint64 l = line(wo, {});
            partLine(l, {"P10001", 1});
            partLine(l, {"P13000", 1});
        },
        heldInItsChange("UPDATE tblPart",
                        [&] { return doneOrTold(saveReceipts(delivery), "saved"); }),
        [&](const RaceRound &round) {
            if (testsOnServer()) {
                auto held = std::make_shared<bool>(false);
                Sql::setStatementFault(
                    [=](const QString &sql, const QVariantList &) -> std::optional<SqlError> {
                        if (!*held && sql.contains(QLatin1String("INSERT INTO tblWoPartHistory"))) {
                            *held = true;
                            waitForTheHeldChange(round.held);
                        }
                        return std::nullopt;
                    });
            }
            return postedOrNot({wo});
        },
        [&](const QList<Workstation> &outcomes, int round) {
            EXPECT_EQ(outcomes[0].outcome, QStringLiteral("saved"));
            EXPECT_EQ(outcomes[1].outcome, QStringLiteral("posted"));
            expectNothingToldOrReported(outcomes);
            EXPECT_EQ(numbers("SELECT Quantity FROM tblPart WHERE PartID IN ('P10001', 'P11500', "
                              "'P13000', 'P13001') ORDER BY PartID"),
                      QList<qint64>({0, round, 0, 0}));
        });
}

// A return file that adds a part line under a line being posted and changes the stock of a part
// that line uses, imported while another workstation posts the work order, round after round: the
// import holds the work orders it names before it claims any part, in the order a posting takes
// them, so neither waits for a row the other holds while holding one the other wants. On the
// server the import is held before its part line's own hold until the posting waits for a lock:
// an import that claimed its parts first would then wait for the work order the posting holds,
// while the posting waits for the part, and the server would break the deadlock.
TEST_F(PostingTest, AReturnFileImportAndAPostingOfItsWorkOrderNeverDeadlock)
{
    part("TRACK", "Filter", 10);
    part("OTHER", "Seal", 10);
    qint64 wo = 0;
    race(
        5,
        [&](int) {
            qint64 posted = 0;
            std::tie(wo, posted) = workOrderUsingATrack();
            putReturnFile({partLineRecord(posted, "OTHER", 2),
                           {QStringLiteral("RecordPart"),
                            {"tblPart", "PartID", "TRACK", "", "Quantity", "", "-3"}}});
        },
        [](const RaceRound &round) {
            if (testsOnServer())
                holdUntilAnotherWaits(QStringLiteral("SELECT l.NServiceUsedID FROM tblWorkorder "
                                                     "AS w JOIN tblWoServiceUsed AS l"),
                                      1,
                                      round.held);
            // Told the work order was posted, the file is offered to be set aside: it stays.
            static_cast<ScriptedPrompter &>(prompter()).queueAnswer(Prompter::Answer::No);
            return HandheldImport::Importdata() ? QStringLiteral("imported")
                                                : QStringLiteral("not imported");
        },
        [&](const RaceRound &round) {
            if (testsOnServer())
                waitFor(round.held);
            return postedOrNot({wo});
        },
        [&](const QList<Workstation> &outcomes, int) {
            EXPECT_EQ(outcomes[1].outcome, QStringLiteral("posted"));
            EXPECT_TRUE(outcomes[1].told.isEmpty()) << outcomes[1].told.join('\n').toStdString();
            // The import came first (always on the server): its part line was posted with the line
            // and both stocks moved. Or it came after the posting (SQLite may let the posting go
            // first) and was told so, importing nothing.
            const bool imported = outcomes[0].outcome == QLatin1String("imported");
            EXPECT_TRUE(imported || !testsOnServer());
            if (imported) {
                EXPECT_EQ(outcomes[0].told, QStringList());
            } else {
                ASSERT_EQ(outcomes[0].told.size(), 2) << outcomes[0].told.join('\n').toStdString();
                EXPECT_TRUE(outcomes[0].told[0].startsWith(
                    QStringLiteral("File Sy1.xml, NewServicePart record 1 (line 1), field 0: %1\n\n"
                                   "File Sy1.xml can never be imported as it is")
                        .arg(postedOnAnotherWorkstation(wo))))
                    << outcomes[0].told[0].toStdString();
                EXPECT_EQ(
                    outcomes[0].told[1],
                    QStringLiteral("Nothing was imported; the files stay in the import folder."));
            }
            EXPECT_EQ(numbers("SELECT Quantity FROM tblPart WHERE PartID IN ('OTHER', 'TRACK') "
                              "ORDER BY PartID"),
                      imported ? QList<qint64>({8, 6}) : QList<qint64>({10, 9}));
            EXPECT_EQ(numbers("SELECT count(*) FROM tblWoPartHistory"),
                      QList<qint64>{imported ? 2 : 1});
            EXPECT_EQ(numbers("SELECT count(*) FROM tblWoPartUsed"), QList<qint64>{0});
        });
}

// A return file's record that sets a column of a row of the open work by its key.
std::pair<QString, QStringList>
recordOf(const char *table, const char *key, qint64 row, const char *column)
{
    return {QStringLiteral("Record"),
            {QLatin1String(table),
             QLatin1String(key),
             QString::number(row),
             QStringLiteral("N"),
             QLatin1String(column),
             QStringLiteral("T"),
             QStringLiteral("-1")}};
}

// A return file that completes a line and then its work order, imported while another
// workstation ticks the work order Complete with a date on the record tab (the work order, then
// its lines), round after round: the import claims the work orders it changes, with the lock an
// update takes, before its lines and before any record, so the tick waits for the import at the
// work order, holding nothing the import wants, and then goes on. On the server the import is held
// before its change of the work order until the tick waits for a lock: an import that held only
// the work order's key would let the tick change the work order and wait for the line the import
// changed, while the import waits for the work order, and the server would break the deadlock.
TEST_F(PostingTest, AReturnFileCompletingALineAndItsWorkOrderAndACompleteTickNeverDeadlock)
{
    qint64 wo = 0;
    race(
        20,
        [&](int) {
            clearWork();
            wo = workOrder();
            RecordTest::exec(gcnMain, "UPDATE tblWorkorder SET Complete = 0, CompletedDate = NULL");
            const qint64 done = line(wo, {.completed = 0});
            putReturnFile({recordOf("tblWoServiceUsed", "NServiceUsedID", done, "Completed"),
                           recordOf("tblWorkorder", "WorkorderNo", wo, "Complete")});
        },
        heldUntilAnotherWaits("UPDATE tblWorkorder SET Complete = ?",
                              1,
                              [] {
                                  return HandheldImport::Importdata()
                                             ? QStringLiteral("imported")
                                             : QStringLiteral("not imported");
                              }),
        onceHeld([&] {
            return doneOrTold(WorkOrderRecording::UpdateWorkorder(wo, kCompleted), "ticked");
        }),
        [&](const QList<Workstation> &outcomes, int round) {
            EXPECT_EQ(outcomes[0].outcome.toStdString(), "imported");
            EXPECT_EQ(outcomes[1].outcome.toStdString(), "ticked");
            expectNothingToldOrReported(outcomes);
            // Each change is there once, the tick's date after the import's.
            EXPECT_EQ(numbers("SELECT count(*) FROM tblWorkorder WHERE Complete = 1 AND "
                              "CompletedDate = ? AND RowVersion = 2",
                              {kCompleted}),
                      QList<qint64>{1});
            EXPECT_EQ(numbers("SELECT count(*) FROM tblWoServiceUsed WHERE Completed = 1 AND "
                              "RowVersion = 2"),
                      QList<qint64>{1});
            EXPECT_EQ(numbers("SELECT count(*) FROM tblHandheldImport"), QList<qint64>{round});
        });
}

// A deadlock the server still breaks (another workstation holds a part whose stock the posting
// lowers and then waits for a work order the posting holds) undoes the posting, which is told in
// words that fit it: not as another workstation posting these work orders, nor as an error report.
TEST_F(PostingTest, ADeadlockTheServerBreaksIsToldInWordsThatFit)
{
    if (!testsOnServer())
        GTEST_SKIP() << "SQLite's write transaction holds the whole file: nothing waits in turn";
    part("TRACK", "Filter", 10);
    const qint64 wo = workOrder();
    partLine(line(wo, {}), {"TRACK", 1});
    QTemporaryDir marks;
    const QString partHeld = marks.filePath("part");
    const QString postingWaits = marks.filePath("posting");
    const QList<Workstation> outcomes = atOneMoment(2, [&](int n) {
        if (n == 0) {
            holdBefore(QStringLiteral("INSERT INTO tblWoPartHistory"), postingWaits, partHeld);
            return postedOrNot({wo});
        }
        // The server breaks a deadlock in the session whose check, made once a while after it
        // began to wait, finds one: the posting's, which waits first, well before this one's.
        EXPECT_TRUE(Sql::execute(gcnMain.db(), "SET deadlock_timeout = '10s'").ok());
        TransactionScope scope;
        (void)Sql::select(gcnMain.db(),
                          "SELECT PartID FROM tblPart WHERE PartID = 'TRACK' FOR UPDATE");
        touch(partHeld);
        waitFor(postingWaits);
        waitUntilAnotherWaits();
        const Result<int> printed = Sql::execute(
            gcnMain.db(), "UPDATE tblWorkorder SET Printed = 1 WHERE WorkorderNo = ?", {wo});
        if (!printed)
            return printed.error().description;
        const Status committed = scope.commit();
        return committed ? QStringLiteral("stored") : committed.error().description;
    });
    ASSERT_EQ(outcomes.size(), 2);
    EXPECT_EQ(outcomes[0].outcome, QStringLiteral("not posted"));
    EXPECT_EQ(outcomes[0].told,
              QStringList{"Another workstation was changing some of the same records at the same "
                          "moment. Nothing was posted; please choose Post again."});
    EXPECT_TRUE(outcomes[0].reported.isEmpty()) << outcomes[0].reported.join('\n').toStdString();
    EXPECT_EQ(outcomes[1].outcome, QStringLiteral("stored"));
    EXPECT_EQ(numbers("SELECT Quantity FROM tblPart"), QList<qint64>{10});
}

// A posting larger than one statement binds (11,250 lines of as many services, each moving on
// with six values, on 2,250 work orders): it posts all of it in one transaction, on SQLite built
// with its usual limit of bound values as on the server.
TEST_F(PostingTest, APostingOfAnySizePostsEveryLine)
{
    if (sqlite3 *handle = Sql::nativeHandle(gcnMain.db()))
        sqlite3_limit(handle, SQLITE_LIMIT_VARIABLE_NUMBER, 32766);
    constexpr int kWorkOrders = 2250;
    constexpr int kLines = 5 * kWorkOrders;
    const QString numbersTo = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT "
                                             "i + 1 FROM n WHERE i < %1) ");
    const QString flags = QStringLiteral("Mon, Tue, Wed, Thu, Fri, Sat, Sun, FirstW, SecondW, "
                                         "ThirdW, ForthW, LastW, Jan, Feb, Mar, Apr, May, Jun, "
                                         "Jul, Aug, Sep, Oct, Nov, Dece");
    RecordTest::exec(gcnMain,
                     QStringLiteral("INSERT INTO tblServiceUsed (ServiceUsedID, EquipmentID, "
                                    "ServiceID, Name, Period, EInterval, RenewalOn, DOM, "
                                    "NextScheduledDate, LastDateScheduled, LastDatePerformed, %1) ")
                             .arg(flags) +
                         numbersTo.arg(kLines) +
                         QStringLiteral("SELECT i, %1, 100 + i, 'Service', 'D', 10, 'W', '0', "
                                        "'2026-03-10', '2026-02-01', '2026-02-02'%2 FROM n")
                             .arg(kUnit)
                             .arg(QStringLiteral(", '1'").repeated(24)));
    RecordTest::exec(
        gcnMain,
        QStringLiteral("INSERT INTO tblWorkorder (EquipmentID, WoDate, Complete, "
                       "CompletedDate) ") +
            numbersTo.arg(kWorkOrders) +
            QStringLiteral("SELECT %1, '2026-03-01', 1, '2026-03-14' FROM n").arg(kUnit));
    RecordTest::exec(
        gcnMain,
        QStringLiteral("INSERT INTO tblWoServiceUsed (WorkOrderNo, ServiceUsedID, ServiceID, "
                       "EquipmentID, NextScheduledDate, Name, Period, Completed, Skip) SELECT "
                       "w.WorkorderNo, s.ServiceUsedID, s.ServiceID, s.EquipmentID, "
                       "s.NextScheduledDate, s.Name, 'D', 1, 0 FROM tblServiceUsed AS s JOIN "
                       "tblWorkorder AS w ON (s.ServiceUsedID - 1) / 5 + 1 = w.WorkorderNo"));
    QList<qint64> list = numbers("SELECT WorkorderNo FROM tblWorkorder ORDER BY WorkorderNo");
    ASSERT_EQ(list.size(), kWorkOrders);
    ASSERT_TRUE(post(list));
    EXPECT_TRUE(errors().isEmpty()) << errorDescriptions().join('\n').toStdString();
    EXPECT_EQ(list.size(), kWorkOrders);
    EXPECT_EQ(numbers("SELECT count(*) FROM tblWOServiceUsedHistory"), QList<qint64>{kLines});
    EXPECT_EQ(numbers("SELECT count(*) FROM tblServiceUsed WHERE LastDatePerformed = "
                      "'2026-03-14' AND NextScheduledDate > '2026-03-14'"),
              QList<qint64>{kLines});
    EXPECT_EQ(numbers("SELECT count(*) FROM tblWoServiceUsed"), QList<qint64>{0});
    EXPECT_EQ(numbers("SELECT count(*) FROM tblWorkorder"), QList<qint64>{0});
}

// What a posting of ten work orders of ten lines with two part lines each sends: a statement per
// kind of row it reads or writes, not one per row (each one a round trip to the server), however
// many lines and calendar services it moves on; a next date asked about is asked before anything
// is written, so no write runs twice.
TEST_F(PostingTest, APostingSendsAStatementPerKindOfRow)
{
    part("P1", "Filter", 1000);
    part("P2", "Seal", 1000);
    QList<qint64> list;
    for (int w = 0; w < 10; ++w) {
        const qint64 wo = workOrder();
        list << wo;
        for (qint64 s = 10 * w + 1; s <= 10 * w + 10; ++s) {
            const bool meter = s % 2 == 0;
            if (meter)
                attached(s, "C", "W", 250, 1400);
            else
                attached(s, "D", s == 1 ? "S" : "W", 10);
            const qint64 l =
                meter
                    ? line(wo, {.service = s, .period = "C", .count = 1500})
                    : line(wo,
                           {.service = s, .period = "D", .due = s == 1 ? QDate(2026, 1, 1) : kDue});
            partLine(l, {"P1", 1});
            partLine(l, {"P2", 2});
        }
    }
    QStringList sent;
    Sql::setStatementFault(
        [&](const QString &sql, const QVariantList &) -> std::optional<SqlError> {
            sent << sql.simplified();
            return std::nullopt;
        });
    ASSERT_TRUE(post(list));
    Sql::setStatementFault({});
    EXPECT_TRUE(errors().isEmpty()) << errorDescriptions().join('\n').toStdString();
    EXPECT_EQ(list.size(), 10);
    EXPECT_EQ(numbers("SELECT count(*) FROM tblWOServiceUsedHistory"), QList<qint64>{100});
    EXPECT_EQ(numbers("SELECT count(*) FROM tblWoPartHistory"), QList<qint64>{200});
    EXPECT_EQ(numbers("SELECT Quantity FROM tblPart ORDER BY PartID"), QList<qint64>({900, 800}));
    EXPECT_EQ(confirmations.size(), 1) << "the date of the service due long ago was asked";
    const QStringList writes =
        sent.filter(QRegularExpression(QStringLiteral("^(INSERT|UPDATE|DELETE)")));
    EXPECT_EQ(QSet<QString>(writes.cbegin(), writes.cend()).size(), writes.size())
        << "no write ran twice";
    // On the server the services moved on and dated again are claimed in one statement, after
    // the part lines' claim and before the first write of a service: 25 statements there, 24 on
    // SQLite, whose write transaction holds them already.
    const auto first = [&](const char *statement) {
        return sent.indexOf(QRegularExpression(QLatin1String(statement)));
    };
    const char *servicesClaim =
        "SELECT ServiceUsedID FROM tblServiceUsed WHERE .* FOR NO KEY UPDATE";
    EXPECT_EQ(sent.filter(QRegularExpression(QLatin1String(servicesClaim))).size(),
              testsOnServer() ? 1 : 0);
    if (testsOnServer()) {
        const qsizetype partLinesClaim = first("SELECT .* FOR UPDATE OF p");
        ASSERT_GE(partLinesClaim, 0);
        EXPECT_GT(first(servicesClaim), partLinesClaim);
        EXPECT_LT(first(servicesClaim), first("UPDATE tblServiceUsed .*"));
    }
    EXPECT_LE(sent.size(), 30) << sent.join('\n').toStdString();
    RecordProperty("statements", int(sent.size()));
}

// The print questions of a posting: each answer's question or reports, for every way through.
TEST(PostedPrintoutsTest, EachAnswerGivesTheNextQuestionOrTheReports)
{
    using Printout = PostedPrintouts::Report;
    const QString list = QStringLiteral("Do you want to print a list of Work Orders posted?");
    const QString each = QStringLiteral("Do you want to print out each individual Work Order");
    const PostedPrintouts::Outcome over;
    const PostedPrintouts::Outcome askEach{each, {}};
    const PostedPrintouts::Outcome summary{{}, {Printout::Summary}};
    const PostedPrintouts::Outcome both{{}, {Printout::Detail, Printout::Summary}};
    const struct
    {
        QList<bool> answers;
        QList<PostedPrintouts::Outcome> outcomes; // after each answer
    } cases[] = {
        {{false}, {over}},
        {{true, false}, {askEach, summary}},
        {{true, true}, {askEach, both}},
    };
    for (const auto &c : cases) {
        PostedPrintouts printouts;
        EXPECT_EQ(printouts.Start(), (PostedPrintouts::Outcome{list, {}}));
        for (int i = 0; i < c.answers.size(); ++i)
            EXPECT_EQ(printouts.Answer(c.answers[i]), c.outcomes[i]) << "answer " << i;
        // Once the questions are over, a stray answer previews nothing more.
        EXPECT_EQ(printouts.Answer(true), over);
    }
}

// The printouts: which previews the answers give, and the summary's totals.
class PostingPrintTest : public PostingTest
{
protected:
    void SetUp() override
    {
        PostingTest::SetUp();
        ASSERT_EQ(installReportLayouts().toStdString(), "");
        setReportWindow([this](Report &report) { shown << report; });
    }
    void TearDown() override
    {
        setReportWindow({});
        PostingTest::TearDown();
    }
    QList<Report> shown;
};

TEST_F(PostingPrintTest, AnswersChooseThePreviews)
{
    using A = Prompter::Answer;
    const struct
    {
        QList<A> answers;
        QList<int> rowsShown; // detail rows, then summary rows
    } cases[] = {{{A::No}, {}}, {{A::Yes, A::No}, {1}}, {{A::Yes, A::Yes}, {2, 1}}};
    const qint64 wo = workOrder();
    part("TRACK", "Filter", 10);
    partLine(line(wo, {}), {"TRACK", 1});
    partLine(line(wo, {}), {"TRACK", 1});
    QList<qint64> list{wo};
    ASSERT_TRUE(post(list));
    for (const auto &c : cases) {
        shown.clear();
        for (A a : c.answers)
            prompts().queueAnswer(a);
        PostButton::printPostedWorkOrders(list);
        QList<int> rows;
        for (const Report &r : shown)
            rows << int(r.data().rows().size());
        EXPECT_EQ(rows, c.rowsShown);
    }
}

// Two work orders posted for real; the summary counts each line's labour once and its parts'
// price x quantity used; both reports paint to PDF.
TEST_F(PostingPrintTest, PostedReportsSumAndRenderToPdf)
{
    part("A", "Belt", 10);
    part("B", "Hose", 10);
    const qint64 first = workOrder();
    const qint64 l1 = line(first, {}); // labour 40, parts 2 x 12.5 + 1 x 3
    partLine(l1, {"A", 2, 1, 12.5});
    partLine(l1, {"B", 1, 1, 3});
    line(first, {}); // labour 40, no parts
    const qint64 second = workOrder();
    partLine(line(second, {}), {"A", 4, 0, 12.5}); // labour 40, part not used
    QList<qint64> list{first, second};
    ASSERT_TRUE(post(list));

    prompts().queueAnswer(Prompter::Answer::Yes);
    prompts().queueAnswer(Prompter::Answer::Yes);
    PostButton::printPostedWorkOrders(list);
    ASSERT_EQ(shown.size(), 2);
    const RowSet &summary = shown[1].data();
    ASSERT_EQ(summary.rows().size(), 2);
    const int labour = summary.columns().indexOf(QStringLiteral("SumOfCostEstimate"));
    const int parts = summary.columns().indexOf(QStringLiteral("SumOfPrice"));
    ASSERT_GE(labour, 0);
    ASSERT_GE(parts, 0);
    EXPECT_DOUBLE_EQ(summary.rows()[0].at(labour).toDouble(), 80);
    EXPECT_DOUBLE_EQ(summary.rows()[0].at(parts).toDouble(), 28);
    EXPECT_DOUBLE_EQ(summary.rows()[1].at(labour).toDouble(), 40);
    EXPECT_DOUBLE_EQ(summary.rows()[1].at(parts).toDouble(), 0);

    QTemporaryDir dir;
    for (int i = 0; i < shown.size(); ++i) {
        const QString path = dir.filePath(QStringLiteral("posted%1.pdf").arg(i));
        ASSERT_TRUE(writeReportPdf(layOutReport(shown[i]), path).ok());
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
        ASSERT_TRUE(text.waitForFinished(60000));
        const QString printed = QString::fromUtf8(text.readAllStandardOutput());
        EXPECT_TRUE(printed.contains(QStringLiteral("U-1"))) << printed.toStdString();
        EXPECT_TRUE(printed.contains(QString::number(second))) << printed.toStdString();
    }
}

namespace {

// The text printed right after each of the report's items reading `label` ("Labor:" "$40.00").
QStringList printedAfter(const Report &report, const QString &label)
{
    QStringList after;
    for (const QList<PageItem> &page : layOutReport(report).pages) {
        for (int i = 0; i + 1 < page.size(); ++i) {
            if (page[i].kind == PageItem::Kind::Text && page[i].text == label)
                after << page[i + 1].text;
        }
    }
    return after;
}

} // namespace

// A skipped line is posted as it stood, estimate and all, but work not done costs nothing and
// uses nothing: the part a handheld marked used on it stays in stock and is posted unused, and
// the posted summary, Expense On Equipment, Service History, the posted work order's detail and
// the part history give the one answer: no labour, no parts, "Skipped" "Yes".
TEST_F(PostingPrintTest, ASkippedLineCostsNothingInTheSums)
{
    part("A", "Belt", 10);
    part("B", "Hose", 10);
    const qint64 wo = workOrder();
    partLine(line(wo, {}), {"A", 2, 1, 12.5}); // labour 40, parts 25
    Line skipped;
    skipped.completed = 0;
    skipped.skip = 1;
    skipped.note = QStringLiteral("Not needed");
    partLine(line(wo, skipped), {"B", 1, 1, 3}); // labour 40 and a part marked used, not spent
    QList<qint64> list{wo};
    ASSERT_TRUE(post(list));
    EXPECT_EQ(numbers("SELECT CostEstimate FROM tblWOServiceUsedHistory WHERE Skip <> 0"),
              QList<qint64>{40});
    EXPECT_EQ(numbers("SELECT Quantity FROM tblPart ORDER BY PartID"), (QList<qint64>{8, 10}));
    EXPECT_EQ(numbers("SELECT QuantityUsed FROM tblWoPartHistory ORDER BY PartID"),
              (QList<qint64>{2, 0}));

    prompts().queueAnswer(Prompter::Answer::Yes);
    prompts().queueAnswer(Prompter::Answer::Yes);
    PostButton::printPostedWorkOrders(list);
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(printedAfter(shown[0], QStringLiteral("Labor:")),
              (QStringList{QStringLiteral("$40.00"), QStringLiteral("$0.00")}));
    EXPECT_EQ(printedAfter(shown[0], QStringLiteral("Labor hrs:")),
              (QStringList{QStringLiteral("1.50"), QStringLiteral("0.00")}));
    EXPECT_EQ(printedAfter(shown[0], QStringLiteral("Skipped:")),
              (QStringList{QStringLiteral("No"), QStringLiteral("Yes")}));
    EXPECT_DOUBLE_EQ(columnSum(shown[0], "PartCost"), 25);
    EXPECT_DOUBLE_EQ(columnSum(shown[1], "SumOfCostEstimate"), 40);
    EXPECT_DOUBLE_EQ(columnSum(shown[1], "SumOfPrice"), 25);

    shown.clear();
    ASSERT_TRUE(ReportPreview::ShowEquipmentExpense(ReportFilter()));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_DOUBLE_EQ(columnSum(shown[0], "Labor Cost"), 40);
    EXPECT_DOUBLE_EQ(columnSum(shown[0], "Part Cost"), 25);

    shown.clear();
    ASSERT_TRUE(ReportPreview::ShowServiceHistory(ReportFilter()));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].data().rows().size(), 2); // the skipped line stays in the history
    EXPECT_DOUBLE_EQ(columnSum(shown[0], "CostEstimate"), 40);
    EXPECT_DOUBLE_EQ(columnSum(shown[0], "PartCost"), 25);
    QStringList skips;
    for (int row = 0; row < shown[0].data().count(); ++row)
        skips << shown[0].data().valueAt(row, QStringLiteral("Skip")).toString();
    skips.sort();
    EXPECT_EQ(skips, (QStringList{QStringLiteral("No"), QStringLiteral("Yes")}));

    shown.clear();
    ASSERT_TRUE(ReportPreview::ShowInventoryPartHistorySummary(ReportFilter()));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_DOUBLE_EQ(columnSum(shown[0], "Qty"), 2);
}
