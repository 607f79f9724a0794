#include "core/readonlyquery.h"
#include "core/worktick.h"
#include "golden.h"
#include "reportfixture.h"
#include "reports/reportprocedures.h"
#include "support/peakmemory.h"

#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QThread>

#include <condition_variable>
#include <csignal>
#include <functional>
#include <mutex>
#include <sys/stat.h>
#include <thread>

using namespace ReportPreview;

namespace {

const QString kQuestion = QStringLiteral("Incorrect filter. Show all Equipment Details?");

QStringList unitsOf(const Report &report)
{
    QStringList units;
    for (int r = 0; r < report.data().count(); ++r)
        units << report.data().valueAt(r, QStringLiteral("UnitNo")).toString();
    return units;
}

// A prompter that notes whether the wait pointer was still up when it was asked, then lets the
// test's scripted prompter answer.
class PointerWatchingPrompter final : public Prompter
{
public:
    explicit PointerWatchingPrompter(Prompter &inner)
        : m_inner(inner)
    {
    }
    Answer ask(const QString &text,
               Icon icon,
               Buttons buttons,
               const QString &title,
               Answer defaultAnswer) override
    {
        pointerUp = pointerUp || QGuiApplication::overrideCursor() != nullptr;
        return m_inner.ask(text, icon, buttons, title, defaultAnswer);
    }
    bool pointerUp = false;

private:
    Prompter &m_inner;
};

} // namespace

TEST_F(ReportTest, EquipmentListAndWorkOrdersAsTheGoldenDumps)
{
    ASSERT_TRUE(ShowEquipmentListDetail(ReportFilter()));
    ASSERT_TRUE(
        ShowWorkorderReport(workorderPrintStatement({woOil, woBrakes, woBare, woEmpty}), 0));
    ASSERT_TRUE(ShowWorkorderReport(workorderPrintStatement({woOil, woBrakes, woBare}, true), 1));
    ASSERT_EQ(shown.size(), 3);
    expectGolden(QStringLiteral("equipmentlist"), dumpPageModel(layOutReport(shown[0])));
    expectGolden(QStringLiteral("workorder"), dumpPageModel(layOutReport(shown[1])));
    expectGolden(QStringLiteral("workorderbycrew"), dumpPageModel(layOutReport(shown[2])));
    EXPECT_TRUE(prompts().messages().isEmpty());
    EXPECT_TRUE(errors().isEmpty()) << errorDescriptions().join(QLatin1Char('\n')).toStdString();
}

TEST_F(ReportTest, WorkOrderRowsLeaveOutSkippedAndCompletedLinesAndOrdersWithoutLines)
{
    ASSERT_TRUE(ShowWorkorderReport(workorderPrintStatement({woOil, woBrakes, woEmpty}), 0));
    ASSERT_EQ(shown.size(), 1);
    const RowSet &rows = shown[0].data();
    QStringList lines;
    for (int r = 0; r < rows.count(); ++r)
        lines << QStringLiteral("%1 %2 %3 %4 %5 %6")
                     .arg(rows.valueAt(r, QStringLiteral("WorkorderNo")).toString(),
                          rows.valueAt(r, QStringLiteral("Name")).toString(),
                          rows.valueAt(r, QStringLiteral("PartID")).toString(),
                          rows.valueAt(r, QStringLiteral("EquipmentMake")).toString(),
                          rows.valueAt(r, QStringLiteral("CrewNumber")).toString(),
                          rows.valueAt(r, QStringLiteral("ECrewNumber")).toString());
    const QString oil = QString::number(woOil), brakes = QString::number(woBrakes);
    EXPECT_EQ(lines,
              (QStringList{oil + " Oil change F-100 Kenmore 10   East yard 10   East yard",
                           brakes + " Brake service B-220  20   West yard 20   West yard",
                           brakes + " Brake service F-100  20   West yard 20   West yard"}));
    // A page per work order, the company name in its header.
    const PageModel model = layOutReport(shown[0]);
    ASSERT_EQ(model.pageCount(), 2);
    for (int page = 0; page < 2; ++page) {
        QStringList texts;
        for (const PageItem &item : model.pages[page])
            texts << item.text;
        EXPECT_TRUE(texts.contains(QStringLiteral("Harvenlode Test Fleet")));
        EXPECT_TRUE(texts.contains(page == 0 ? oil : brakes));
    }
}

// The print lists every open line once for each of its part lines (once when it has none) and
// nothing else: a join that multiplied rows would print a line or a part twice. What the lines
// and part lines of the orders hold is read table by table and compared with the print's rows.
TEST_F(ReportTest, WorkOrderPrintShowsEachLineAndPartOnce)
{
    const qint64 wo = workOrder(1);
    line(wo, 1, "Greasing", "2026-12-02", east, QString(), 0, 0);
    const qint64 full = line(wo, 1, "Full service", "2026-12-02", west, "Check the hoses.", 0, 0);
    partLine(full, "F-100", 1, 12.5);
    partLine(full, "B-220", 2, 80);
    partLine(full, "f-100", 3, 12.5); // the same part again, another line of parts
    const qint64 other = workOrder(2);
    partLine(line(other, 2, "Not printed", "2026-12-02", west, QString(), 0, 0), "F-100", 1, 12.5);

    const QList<qint64> printed{woOil, woBrakes, wo};
    QStringList expected;
    for (qint64 order : printed) {
        const auto lines =
            Sql::select(gcnMain.db(),
                        "SELECT NServiceUsedID FROM tblWoServiceUsed WHERE WorkOrderNo = ? "
                        "AND Skip = 0 AND Completed = 0",
                        {order});
        ASSERT_TRUE(lines.ok());
        for (const QVariantList &l : lines.value().rows()) {
            const auto parts = Sql::select(
                gcnMain.db(),
                "SELECT PartID, QuantityRequired FROM tblWoPartUsed WHERE ServiceUsedID = ?",
                {l.at(0)});
            ASSERT_TRUE(parts.ok());
            for (const QVariantList &p : parts.value().rows())
                expected << QStringLiteral("%1 %2 %3")
                                .arg(l.at(0).toString(),
                                     p.at(0).toString().toUpper(),
                                     p.at(1).toString());
            if (parts.value().isEmpty())
                expected << QStringLiteral("%1  ").arg(l.at(0).toString());
        }
    }

    const ReportStatement print = workorderPrintStatement(printed);
    const auto rows = Sql::select(gcnMain.db(), print.sql, print.binds);
    ASSERT_TRUE(rows.ok()) << rows.error().description.toStdString();
    QStringList got;
    for (int r = 0; r < rows.value().count(); ++r)
        got << QStringLiteral("%1 %2 %3")
                   .arg(rows.value().valueAt(r, "NServiceUsedID").toString(),
                        rows.value().valueAt(r, "PartID").toString().toUpper(),
                        rows.value().valueAt(r, "QuantityRequired").toString());
    expected.sort();
    got.sort();
    EXPECT_EQ(got.join('\n').toStdString(), expected.join('\n').toStdString());
    EXPECT_EQ(got.size(), 2 + 1 + 4)
        << "brakes' two parts, the oil change's one, greasing and three";
}

TEST_F(ReportTest, FiltersSelectByBoundValues)
{
    const struct
    {
        const char *what;
        ReportFilter filter;
        QStringList units;
    } cases[] = {
        {"crew list",
         ReportFilter().in(
             QStringLiteral("tblCrew.CrewNumber"), {10, 20}, ReportFilter::Kind::Integer),
         {"101", "102"}},
        {"equals through an alias",
         ReportFilter().equals(QStringLiteral("tblIndicator_1.ItemName"),
                               QStringLiteral("kenmore")),
         {"101"}},
        {"a quote is a value",
         ReportFilter().equals(QStringLiteral("EquipmentName"), QStringLiteral("Loader 'B'")),
         {"102"}},
        {"range open at one end",
         ReportFilter().between(
             QStringLiteral("tblEquipment.UnitNo"), QStringLiteral("102"), QVariant()),
         {"103", "102"}},
        {"range",
         ReportFilter().between(
             QStringLiteral("tblEquipment.EquipmentID"), 1, 2, ReportFilter::Kind::Integer),
         {"101", "102"}},
    };
    for (const auto &c : cases) {
        shown.clear();
        EXPECT_TRUE(ShowEquipmentListDetail(c.filter)) << c.what;
        ASSERT_EQ(shown.size(), 1) << c.what;
        EXPECT_EQ(unitsOf(shown[0]), c.units) << c.what;
    }
    EXPECT_TRUE(prompts().messages().isEmpty());
}

// Lists longer than one statement binds on either engine select what their short forms do.
TEST_F(ReportTest, ListsOfAnyLengthSelectAsTheirShortFormsDo)
{
    QList<qint64> numbers;
    QVariantList crews{10, 20}, units{QStringLiteral("101")};
    for (int n = 0; n < 260000; ++n) {
        numbers << 900000 + n;
        crews << 900000 + n;
        units << QStringLiteral("X%1").arg(n);
    }
    const auto rowsOf = [this](bool ok) {
        EXPECT_TRUE(ok);
        QStringList rows;
        for (const Report &report : std::as_const(shown))
            for (const QVariantList &row : report.data().rows())
                rows << row.at(0).toString();
        shown.clear();
        return rows;
    };
    const QList<qint64> printed{woOil, woBrakes};
    EXPECT_EQ(rowsOf(ShowWorkorderReport(workorderPrintStatement(printed + numbers), 0)),
              rowsOf(ShowWorkorderReport(workorderPrintStatement(printed), 0)));
    EXPECT_EQ(
        rowsOf(ShowWorkorderHistoryReport(workorderHistoryStatement(printed + numbers, false))),
        rowsOf(ShowWorkorderHistoryReport(workorderHistoryStatement(printed, false))));
    EXPECT_TRUE(ShowEquipmentListDetail(ReportFilter().in(
        QStringLiteral("tblCrew.CrewNumber"), crews, ReportFilter::Kind::Integer)));
    EXPECT_TRUE(
        ShowEquipmentListDetail(ReportFilter().in(QStringLiteral("tblEquipment.UnitNo"), units)));
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(unitsOf(shown[0]), (QStringList{"101", "102"}));
    EXPECT_EQ(unitsOf(shown[1]), QStringList{"101"});
    EXPECT_TRUE(errors().isEmpty()) << errorDescriptions().join(QLatin1Char('\n')).toStdString();
}

// The common mechanism, case by case: which file, which rows, which messages, which result.
TEST_F(ReportTest, TheCommonProcedure)
{
    ReportLayout custom = shippedLayout(QStringLiteral("rptEquipmentList.rpt"));
    custom.bands[0].objects[0].text = QStringLiteral("Custom list");
    ReportLayout noLabel = shippedLayout(QStringLiteral("rptEquipmentList.rpt"));
    noLabel.bands[1].objects.removeFirst();
    const ReportFilter none;
    const ReportFilter unknownColumn =
        ReportFilter().equals(QStringLiteral("tblEquipment.NoSuchColumn"), 1);
    const ReportFilter injected = ReportFilter().equals(QStringLiteral("UnitNo = UnitNo --"), 1);
    const ReportFilter badNumber = ReportFilter().equals(
        QStringLiteral("tblCrew.CrewNumber"), QStringLiteral("ten"), ReportFilter::Kind::Integer);
    const ReportFilter nothing =
        ReportFilter().equals(QStringLiteral("tblEquipment.UnitNo"), QStringLiteral("999"));
    const QString noRows = QLatin1String(kNoRecordsMetMessage);
    const QString fleet = QStringLiteral("Harvenlode Test Fleet");
    enum Prep { Plain, CustomFile, NoLabel, NoCompany, NoFile, TruncatedCustom };
    const struct
    {
        const char *what;
        Prep prep;
        ReportFilter filter;
        QList<Prompter::Answer> answers;
        bool result;
        QStringList messages;
        QStringList units; // of the report shown, none when nothing is shown
        QString title;
        QString company;
        int errors;
    } cases[] = {
        {"blank filter",
         Plain,
         none,
         {},
         true,
         {},
         {"103", "101", "102"},
         "Equipment List",
         fleet,
         0},
        {"custom file wins",
         CustomFile,
         none,
         {},
         true,
         {},
         {"103", "101", "102"},
         "Custom list",
         fleet,
         0},
        {"unknown column, Yes",
         Plain,
         unknownColumn,
         {Prompter::Answer::Yes},
         true,
         {kQuestion},
         {"103", "101", "102"},
         "Equipment List",
         fleet,
         0},
        {"unknown column, No",
         Plain,
         unknownColumn,
         {Prompter::Answer::No},
         false,
         {kQuestion},
         {},
         {},
         {},
         0},
        {"text as a column, No",
         Plain,
         injected,
         {Prompter::Answer::No},
         false,
         {kQuestion},
         {},
         {},
         {},
         0},
        {"value not a number, Yes",
         Plain,
         badNumber,
         {Prompter::Answer::Yes},
         true,
         {kQuestion},
         {"103", "101", "102"},
         "Equipment List",
         fleet,
         0},
        {"no rows", Plain, nothing, {}, false, {noRows}, {}, {}, {}, 0},
        {"missing company label",
         NoLabel,
         none,
         {},
         true,
         {},
         {"103", "101", "102"},
         "Equipment List",
         {},
         0},
        {"empty company name",
         NoCompany,
         none,
         {},
         true,
         {},
         {"103", "101", "102"},
         "Equipment List",
         {},
         0},
        {"missing file", NoFile, none, {}, false, {}, {}, {}, {}, 1},
        {"truncated custom file", TruncatedCustom, none, {}, false, {}, {}, {}, {}, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        shown.clear();
        prompts().clear();
        QDir(DataRoot::path(DataRoot::kCustomReportsFolder)).removeRecursively();
        ASSERT_EQ(installReportLayouts().toStdString(), "");
        SetOption(
            QLatin1String(OptionKey::CompanyName), c.prep == NoCompany ? QString() : fleet, false);
        if (c.prep == CustomFile)
            customLayout(QStringLiteral("rptEquipmentList.rpt"), custom);
        if (c.prep == NoLabel)
            customLayout(QStringLiteral("rptEquipmentList.rpt"), noLabel);
        if (c.prep == TruncatedCustom) {
            customLayout(QStringLiteral("rptEquipmentList.rpt"), custom);
            QFile file(reportFilePath(QStringLiteral("rptEquipmentList.rpt")));
            ASSERT_TRUE(file.resize(file.size() / 2));
        }
        if (c.prep == NoFile) {
            ASSERT_TRUE(QFile::remove(QDir(DataRoot::path(DataRoot::kReportsFolder))
                                          .filePath(QStringLiteral("rptEquipmentList.rpt"))));
        }
        for (auto answer : c.answers)
            prompts().queueAnswer(answer);
        const int errorsBefore = int(errors().size());

        EXPECT_EQ(ShowEquipmentListDetail(c.filter), c.result);

        EXPECT_EQ(prompts().texts(), c.messages);
        EXPECT_EQ(int(errors().size()) - errorsBefore, c.errors);
        ASSERT_EQ(shown.size(), c.units.isEmpty() ? 0 : 1);
        if (shown.isEmpty())
            continue;
        EXPECT_EQ(unitsOf(shown[0]), c.units);
        const QStringList texts = this->texts(shown[0]);
        EXPECT_TRUE(texts.contains(c.title));
        EXPECT_EQ(texts.contains(fleet), !c.company.isEmpty());
        EXPECT_FALSE(texts.contains(QStringLiteral("Company Name")) && c.prep != NoLabel &&
                     c.prep != NoCompany);
    }
    const ErrorReport &missing = errors().last();
    EXPECT_EQ(missing.module, QStringLiteral("frmReportPreview"));
    EXPECT_EQ(missing.procedure, QStringLiteral("ShowEquipmentListDetail"));
    EXPECT_EQ(missing.number, kReportFileError);
}

// A layout file is looked at before it is read: a link to a device, a pipe or a huge file in a
// report folder is refused at once with the report file error naming it; a link to a layout is
// read as the layout.
TEST_F(ReportTest, ALayoutFileIsLookedAtBeforeItIsRead)
{
    const QString shipped = QDir(DataRoot::path(DataRoot::kReportsFolder))
                                .filePath(QStringLiteral("rptEquipmentList.rpt"));
    const QString elsewhere = root() + QStringLiteral("/elsewhere.rpt");
    ASSERT_TRUE(QFile::copy(shipped, elsewhere));
    const struct
    {
        const char *what;
        std::function<void()> make;
        QString why; // empty: the report is shown
    } cases[] = {
        {"a link to a device",
         [&] { ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), shipped)); },
         QStringLiteral("is not a regular file")},
        {"a pipe",
         [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(shipped).constData(), 0600), 0); },
         QStringLiteral("is not a regular file")},
        {"a huge file",
         [&] {
             QFile huge(shipped);
             ASSERT_TRUE(huge.open(QIODevice::WriteOnly) && huge.resize(300'000'000))
                 << "sparse on disk";
         },
         QStringLiteral("is too large")},
        {"a link to a layout", [&] { ASSERT_TRUE(QFile::link(elsewhere, shipped)); }, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        shown.clear();
        ASSERT_EQ(installReportLayouts().toStdString(), "");
        ASSERT_TRUE(QFile::remove(shipped));
        c.make();
        const int errorsBefore = int(errors().size());

        EXPECT_EQ(ShowEquipmentListDetail(ReportFilter()), c.why.isEmpty());

        EXPECT_EQ(shown.size(), c.why.isEmpty() ? 1 : 0);
        ASSERT_EQ(int(errors().size()) - errorsBefore, c.why.isEmpty() ? 0 : 1);
        if (c.why.isEmpty())
            continue;
        EXPECT_EQ(errors().last().number, kReportFileError);
        EXPECT_TRUE(errors().last().description.contains(shipped))
            << errors().last().description.toStdString();
        EXPECT_TRUE(errors().last().description.contains(c.why))
            << errors().last().description.toStdString();
    }
}

TEST_F(ReportTest, WorkOrdersWithoutRowsSayNoRecordsFoundAndReturnTrue)
{
    EXPECT_TRUE(ShowWorkorderReport(workorderPrintStatement({woEmpty}), 0));
    EXPECT_TRUE(ShowWorkorderReport(workorderPrintStatement({}), 2));
    EXPECT_EQ(prompts().texts(),
              (QStringList{QLatin1String(kNoRecordsFoundMessage),
                           QLatin1String(kNoRecordsFoundMessage)}));
    EXPECT_TRUE(shown.isEmpty());
    // A statement the database refuses has no question here: an error report, False.
    EXPECT_FALSE(ShowWorkorderReport(
        ReportStatement{QStringLiteral("SELECT NoSuchColumn FROM tblWorkorder"), {}}, 0));
    EXPECT_EQ(errors().size(), 1);
}

TEST_F(ReportTest, OnlyGroupWoOneChoosesTheByCrewLayout)
{
    ReportLayout marked = shippedLayout(QStringLiteral("rptWorkOrderByCrew.rpt"));
    marked.bands[1].objects[0].text = QStringLiteral("By crew");
    customLayout(QStringLiteral("rptWorkOrderByCrew.rpt"), marked);
    for (int groupWo : {0, 1, 2}) {
        shown.clear();
        ASSERT_TRUE(ShowWorkorderReport(workorderPrintStatement({woOil}, groupWo == 1), groupWo));
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(texts(shown[0]).contains(QStringLiteral("By crew")), groupWo == 1) << groupWo;
    }
}

TEST_F(ReportTest, TheWaitPointerIsGoneBeforeEveryMessageAndTheWindow)
{
    auto watcher = std::make_unique<PointerWatchingPrompter>(prompts());
    PointerWatchingPrompter *watch = watcher.get();
    auto scripted = installPrompter(std::move(watcher));
    prompts().queueAnswer(Prompter::Answer::Yes);
    ShowEquipmentListDetail(ReportFilter().equals(QStringLiteral("tblEquipment.Nothing"), 1));
    ShowEquipmentListDetail(
        ReportFilter().equals(QStringLiteral("tblEquipment.UnitNo"), QStringLiteral("999")));
    ShowWorkorderReport(workorderPrintStatement({woEmpty}), 0);
    const bool up = watch->pointerUp;
    installPrompter(std::move(scripted));
    EXPECT_EQ(prompts().messages().size(), 3);
    EXPECT_FALSE(up);
    EXPECT_FALSE(pointerWhenShown);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// Set-up (re)places the shipped layouts in "Reports" and never touches "Custom Reports".
TEST_F(ReportTest, InstallingReplacesShippedLayoutsAndLeavesCustomOnes)
{
    const QString shippedPath =
        QDir(DataRoot::path(DataRoot::kReportsFolder)).filePath(QStringLiteral("rptWorkorder.rpt"));
    const QString customPath = QDir(DataRoot::path(DataRoot::kCustomReportsFolder))
                                   .filePath(QStringLiteral("rptWorkorder.rpt"));
    QFile changed(shippedPath);
    ASSERT_TRUE(changed.open(QIODevice::WriteOnly | QIODevice::Truncate));
    changed.write("edited by hand");
    changed.close();
    ReportLayout custom = shippedLayout(QStringLiteral("rptWorkorder.rpt"));
    custom.name = QStringLiteral("mine");
    customLayout(QStringLiteral("rptWorkorder.rpt"), custom);

    ASSERT_EQ(installReportLayouts().toStdString(), "");

    QFile original(QStringLiteral(":/reports/rptWorkorder.rpt"));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    ASSERT_TRUE(changed.open(QIODevice::ReadOnly));
    EXPECT_EQ(changed.readAll(), original.readAll());
    EXPECT_EQ(loadReportLayout(customPath).valueOr({}).name, QStringLiteral("mine"));
    EXPECT_EQ(reportFilePath(QStringLiteral("rptWorkorder.rpt")), customPath);
    EXPECT_EQ(reportFilePath(QStringLiteral("rptEquipmentList.rpt")),
              QDir(DataRoot::path(DataRoot::kReportsFolder))
                  .filePath(QStringLiteral("rptEquipmentList.rpt")));
    EXPECT_EQ(QDir(DataRoot::path(DataRoot::kReportsFolder)).entryList(QDir::Files).size(),
              37); // no leftovers
}

// A user's layout runs its stored query where it can change nothing: one read-only query on a
// connection of its own; anything else is refused before it runs.
TEST_F(ReportTest, AStoredQueryRunsOnlyAsOneQueryThatReads)
{
    struct Case
    {
        const char *sql;
        QStringList firstColumn; // the rows' first column; empty: refused
    };
    const QStringList units{QStringLiteral("101"), QStringLiteral("102"), QStringLiteral("103")};
    const Case cases[] = {
        // Both files' tables, as in every other statement.
        {"SELECT UnitNo, CrewNumber FROM tblEquipment LEFT JOIN tblCrew ON tblEquipment.CrewID = "
         "tblCrew.CrewID "
         "ORDER BY UnitNo",
         units},
        {"SELECT UnitNo FROM tblEquipment ORDER BY UnitNo;  \n", units},
        {"SELECT 'x; DELETE FROM tblCrew' AS Words", {QStringLiteral("x; DELETE FROM tblCrew")}},
        {"DELETE FROM tblEquipment", {}},
        {"SELECT 1; DELETE FROM tblEquipment", {}},
        {"SELECT UnitNo FROM tblEquipment; DELETE FROM tblCrew", {}},
        {"DELETE FROM tblEquipment RETURNING UnitNo", {}},
        {"UPDATE tblCrew SET Description = 'x' RETURNING CrewID", {}},
        {"INSERT INTO tblCrew (CrewNumber, Description) SELECT 99, 'x' RETURNING CrewID", {}},
        {"WITH one AS (SELECT 1) DELETE FROM tblEquipment", {}},
        {"CREATE TABLE tblStray (Word TEXT)", {}},
        {"", {}},
        {"  \n ", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql);
        auto rows = selectReadOnly(gcnMain, QString::fromUtf8(c.sql));
        ASSERT_EQ(rows.ok(), !c.firstColumn.isEmpty())
            << (rows ? "" : rows.error().description.toStdString());
        if (rows) {
            QStringList first;
            for (int r = 0; r < rows.value().count(); ++r)
                first << rows.value().rows().at(r).value(0).toString();
            EXPECT_EQ(first, c.firstColumn);
        } else if (QByteArray(c.sql).contains("DELETE") ||
                   QByteArray(c.sql).contains("RETURNING")) {
            EXPECT_EQ(rows.error().number, kReadOnlyQueryRefused)
                << rows.error().description.toStdString();
        }
        EXPECT_EQ(
            Sql::selectValue(gcnMain.db(), QStringLiteral("SELECT count(*) FROM tblEquipment"))
                .valueOr(0)
                .toInt(),
            3);
        EXPECT_EQ(Sql::selectValue(
                      gcnMain.db(),
                      QStringLiteral("SELECT count(*) FROM tblCrew WHERE Description <> 'x'"))
                      .valueOr(0)
                      .toInt(),
                  2);
        EXPECT_EQ(Sql::selectValue(gcnMain.db(), QStringLiteral("SELECT count(*) FROM tblCrew"))
                      .valueOr(0)
                      .toInt(),
                  2);
        EXPECT_FALSE(Sql::isTable(gcnMain.db(), QStringLiteral("tblStray")));
    }
    // The program's own connections go on as before.
    EXPECT_TRUE(
        Sql::execute(gcnMain.db(),
                     QStringLiteral("UPDATE tblEquipment SET Notes = ? WHERE EquipmentID = 3"),
                     {QStringLiteral("still writable")})
            .ok());
}

// Small bounds for the stored queries of one test, the usual ones again after it.
class QueryLimits
{
public:
    explicit QueryLimits(const ReadOnlyQueryLimits &limits) { setReadOnlyQueryLimits(limits); }
    ~QueryLimits() { setReadOnlyQueryLimits({}); }
    QueryLimits(const QueryLimits &) = delete;
    QueryLimits &operator=(const QueryLimits &) = delete;
};

const char *const kEndlessRows =
    "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) SELECT n FROM r";
const char *const kEndlessCount =
    "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) SELECT count(*) FROM r";

// A stored query cannot reach other workstations, the password hashes or anything but reads of
// the program's tables, and one that never ends is stopped at its bounds.
TEST_F(ReportTest, AStoredQueryCannotHarmOtherWorkstationsNorReadPasswords)
{
    enum class Outcome { Rows, Refused, Stopped, Fails };
    struct Case
    {
        const char *sqlite; // the statement on each engine
        const char *server;
        Outcome sqliteOutcome;
        Outcome serverOutcome;
    };
    const Case cases[] = {
        // Other sessions: the server refuses the signal, and the role cannot switch itself back.
        {"SELECT pg_terminate_backend(1)",
         "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE pid <> pg_backend_pid()",
         Outcome::Fails,
         Outcome::Refused},
        {"SELECT set_config('role', 'none', 1)",
         "SELECT set_config('role', 'none', true), pg_terminate_backend(pid) FROM pg_stat_activity "
         "WHERE pid <> pg_backend_pid()",
         Outcome::Fails,
         Outcome::Refused},
        {"SELECT zeroblob(1000000000)",
         "SELECT pg_read_file('/etc/passwd')",
         Outcome::Refused,
         Outcome::Refused},
        {"SELECT name FROM sqlite_master",
         "SELECT rolname FROM pg_authid",
         Outcome::Refused,
         Outcome::Refused},
        // tblUser without its password hashes; the table itself only without them.
        {"SELECT Password FROM tblUser",
         "SELECT Password FROM tblUser",
         Outcome::Fails,
         Outcome::Fails},
        {"SELECT Password FROM main.tblUser",
         "SELECT Password FROM public.tblUser",
         Outcome::Refused,
         Outcome::Refused},
        {"SELECT * FROM main.tblUser",
         "SELECT * FROM public.tblUser",
         Outcome::Refused,
         Outcome::Refused},
        {"SELECT * FROM tblUser", "SELECT * FROM tblUser", Outcome::Rows, Outcome::Rows},
        // Endless: rows without end, and a count that never comes.
        {kEndlessRows, kEndlessRows, Outcome::Stopped, Outcome::Stopped},
        {kEndlessCount, kEndlessCount, Outcome::Stopped, Outcome::Stopped},
        // An ordinary report query.
        {"SELECT UnitNo, CrewNumber FROM tblEquipment LEFT JOIN tblCrew ON tblEquipment.CrewID = "
         "tblCrew.CrewID "
         "WHERE UnitNo <> '103' ORDER BY UnitNo",
         "SELECT UnitNo, CrewNumber FROM tblEquipment LEFT JOIN tblCrew ON tblEquipment.CrewID = "
         "tblCrew.CrewID "
         "WHERE UnitNo <> '103' ORDER BY UnitNo",
         Outcome::Rows,
         Outcome::Rows},
    };
    ASSERT_TRUE(
        Sql::execute(
            gcnMain.db(),
            QStringLiteral("UPDATE tblUser SET Password = 'secret-hash' WHERE UserName = 'admin'"))
            .ok());
    const int timeMs = 1500;
    const QueryLimits limits({timeMs, 50000, 64LL << 20});
    const bool server = testsOnServer();
    std::optional<TestSql::OtherSession> other; // another workstation's session on the server
    if (server) {
        other.emplace(gcnMain);
        ASSERT_TRUE(other->connected());
    }
    for (const Case &c : cases) {
        const QString sql = QString::fromUtf8(server ? c.server : c.sqlite);
        const Outcome expected = server ? c.serverOutcome : c.sqliteOutcome;
        SCOPED_TRACE(sql.toStdString());
        QElapsedTimer clock;
        clock.start();
        auto rows = selectReadOnly(gcnMain, sql);
        EXPECT_LT(clock.elapsed(), timeMs + 3000);
        EXPECT_EQ(rows.ok(), expected == Outcome::Rows)
            << (rows ? "" : rows.error().description.toStdString());
        if (rows) {
            EXPECT_FALSE(
                rows.value().columns().contains(QStringLiteral("Password"), Qt::CaseInsensitive));
            for (const QVariantList &row : rows.value().rows())
                EXPECT_FALSE(row.contains(QStringLiteral("secret-hash")));
            EXPECT_EQ(rows.value().count(), 2 - (QByteArray(c.sqlite).contains("tblUser") ? 1 : 0));
        } else if (expected == Outcome::Refused) {
            EXPECT_EQ(rows.error().number, kReadOnlyQueryRefused)
                << rows.error().description.toStdString();
        } else if (expected == Outcome::Stopped) {
            EXPECT_EQ(rows.error().number, kReadOnlyQueryStopped)
                << rows.error().description.toStdString();
            EXPECT_TRUE(rows.error().description.startsWith(
                QStringLiteral("The stored query was stopped: ")));
        } else {
            EXPECT_FALSE(isStoredQueryStop(rows.error()));
        }
        // Every other session goes on.
        EXPECT_EQ(
            Sql::selectValue(gcnMain.db(), QStringLiteral("SELECT count(*) FROM tblEquipment"))
                .valueOr(0)
                .toInt(),
            3);
        if (server) {
            EXPECT_EQ(Sql::selectValue(other->db(), QStringLiteral("SELECT 1")).valueOr(0).toInt(),
                      1);
        }
    }
}

// A stored query stays inside its bounds however its result comes: a value larger than the
// memory bound is read no further than the bound, nor is a value still arriving when the time
// bound passes (a workstation slow to take it: its busy window ticks slowly), nor one just under
// the bound, which would take more than the bound once read (the engine's copy and two bytes a
// character of text), so the memory the run takes stays near the bound and never doubles it; and
// on a server a sort that needs more temporary files than their bound is stopped there.
TEST_F(ReportTest, AStoredQueryStaysInsideItsBoundsOfMemoryTimeAndTemporaryFiles)
{
    struct Case
    {
        const char *what;
        const char *sqlite; // the statement on each engine; none: not on that engine
        const char *server;
        ReadOnlyQueryLimits limits;
        int tickMs; // how long each tick of the busy window takes
        const char *message;
    };
    const Case cases[] = {
        {"one value larger than the memory bound",
         "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 6) "
         "SELECT group_concat(printf('%1048576s', n), '') FROM r",
         "SELECT repeat('x', 67108864)",
         {60000, 1000000, 4LL << 20},
         0,
         "The stored query was stopped: its rows took more than 4 MB."},
        {"one value still arriving at the time bound",
         nullptr,
         "SELECT repeat('x', 67108864)",
         {3000, 1000000, 1LL << 30},
         20,
         "The stored query was stopped: it ran longer than 3 seconds."},
        {"one value just under the memory bound",
         "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 16) "
         "SELECT group_concat(printf('%1043750s', n), '') FROM r",
         "SELECT repeat('x', 16700000)",
         {60000, 1000000, 16LL << 20},
         0,
         "The stored query was stopped: its rows took more than 16 MB."},
        {"a sort larger than the bound of temporary files",
         nullptr,
         "SELECT count(DISTINCT md5(g::text)) FROM generate_series(1, 500000) g",
         {60000, 1000000, 256LL << 20, 1LL << 20},
         0,
         "The stored query was stopped: it needed more than 1 MB of temporary files on the "
         "server."},
    };
    for (const Case &c : cases) {
        const char *sql = testsOnServer() ? c.server : c.sqlite;
        if (!sql)
            continue;
        SCOPED_TRACE(c.what);
        const QueryLimits limits(c.limits);
        ASSERT_NO_FATAL_FAILURE(resetPeakMemory());
        const qint64 before = peakMemory();
        QElapsedTimer clock;
        clock.start();
        {
            const WorkTick::Scope ticks([&] { QThread::msleep(c.tickMs); });
            auto rows = selectReadOnly(gcnMain, QString::fromUtf8(sql));
            ASSERT_FALSE(rows.ok());
            EXPECT_EQ(rows.error().number, kReadOnlyQueryStopped);
            EXPECT_EQ(rows.error().description.toStdString(), c.message);
        }
        EXPECT_LT(clock.elapsed(), c.limits.timeMs + 3000);
        if (kPeakIsTheRuns) {
            EXPECT_LT(peakMemory() - before, 32LL << 20) << "bytes the run took";
        }
        EXPECT_EQ(
            Sql::selectValue(gcnMain.db(), QStringLiteral("SELECT count(*) FROM tblEquipment"))
                .valueOr(0)
                .toInt(),
            3);
    }
}

// A stored query whose rows come slowly, for as long as a test needs.
const QString kSlowRows =
    QStringLiteral("SELECT n, pg_sleep(0.01) FROM generate_series(1, 100000) n");

// The server process that runs a stored query of this text (0 while none does).
qint64 serverProcessOf(const QString &sql)
{
    return Sql::selectValue(gcnMain.db(),
                            QStringLiteral("SELECT pid FROM pg_stat_activity WHERE query = ? AND "
                                           "state = 'active' AND pid <> pg_backend_pid()"),
                            {sql})
        .valueOr(0)
        .toLongLong();
}

// The descriptors this process holds.
qsizetype openDescriptors()
{
    return QDir(QStringLiteral("/proc/self/fd"))
        .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
        .size();
}

// What a stored query's relay takes for granted of libpq, over a Unix socket and over TLS: every
// byte of the session passes it (the rows arrive whole, encrypted where the settings ask for it),
// a value beyond the memory bound is read no further, and a server that ends the session midway
// (libpq then closes its descriptor itself) leaves no descriptor behind, run after run.
TEST_F(ReportTest, AStoredQueryReadsThroughItsRelayOverASocketAndOverTls)
{
    if (!testsOnServer())
        GTEST_SKIP() << "PostgreSQL only: the relay between the server and libpq";
    const QString tlsHost = qEnvironmentVariable("HARVENLODE_PG_TLS_HOST");
    if (tlsHost.isEmpty())
        GTEST_SKIP() << "the server's TLS address (scripts/pg-cluster.sh gives it)";
    DatabaseSettings tls = serverSettings();
    tls.host = tlsHost;
    tls.sslMode = QStringLiteral("require");
    Connection overTls(QStringLiteral("storedQueryTls"), DbFile::Main);
    ASSERT_TRUE(overTls.open(tls).ok());
    const struct
    {
        const char *what;
        const Connection &source;
        int encrypted;
    } transports[] = {{"a Unix socket", gcnMain, 0}, {"TLS", overTls, 1}};
    for (const auto &t : transports) {
        SCOPED_TRACE(t.what);
        auto rows = selectReadOnly(
            t.source, QStringLiteral("SELECT n FROM generate_series(1, 3) n ORDER BY n"));
        ASSERT_TRUE(rows.ok()) << rows.error().description.toStdString();
        ASSERT_EQ(rows.value().count(), 3);
        EXPECT_EQ(rows.value().valueAt(2, QStringLiteral("n")).toInt(), 3);
        {
            const QueryLimits limits({60000, 1000000, 4LL << 20});
            ASSERT_NO_FATAL_FAILURE(resetPeakMemory());
            const qint64 before = peakMemory();
            auto value = selectReadOnly(t.source, QStringLiteral("SELECT repeat('x', 67108864)"));
            ASSERT_FALSE(value.ok());
            EXPECT_EQ(value.error().number, kReadOnlyQueryStopped);
            if (kPeakIsTheRuns) {
                EXPECT_LT(peakMemory() - before, 32LL << 20);
            }
        }
        const qsizetype descriptors = openDescriptors();
        for (int run = 0; run < 5; ++run) {
            QList<int> encrypted;
            bool ended = false;
            const WorkTick::Scope ticks([&] {
                const qint64 backend = ended ? 0 : serverProcessOf(kSlowRows);
                if (!backend)
                    return;
                encrypted << Sql::selectValue(gcnMain.db(),
                                              QStringLiteral("SELECT ssl::int FROM pg_stat_ssl "
                                                             "WHERE pid = ?"),
                                              {backend})
                                 .valueOr(-1)
                                 .toInt();
                ended = Sql::selectValue(gcnMain.db(),
                                         QStringLiteral("SELECT pg_terminate_backend(?)"),
                                         {backend})
                            .valueOr(false)
                            .toBool();
            });
            auto endedRun = selectReadOnly(t.source, kSlowRows);
            ASSERT_TRUE(ended);
            EXPECT_EQ(encrypted, QList<int>{t.encrypted});
            ASSERT_FALSE(endedRun.ok());
            EXPECT_FALSE(isStoredQueryStop(endedRun.error()))
                << endedRun.error().description.toStdString();
        }
        EXPECT_EQ(openDescriptors(), descriptors);
    }
    overTls.close();
}

// Stops server processes for as long as it lives, or for `most` at the latest: a run that waits
// for the frozen server still ends then, late.
class FrozenServer
{
public:
    explicit FrozenServer(std::chrono::milliseconds most)
        : m_thaw([this, most] {
            std::unique_lock lock(m_mutex);
            m_gone.wait_for(lock, most, [this] { return m_going; });
            for (const qint64 pid : std::as_const(m_stopped))
                ::kill(pid_t(pid), SIGCONT);
        })
    {
    }
    ~FrozenServer()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_going = true;
        }
        m_gone.notify_all();
        m_thaw.join();
    }
    FrozenServer(const FrozenServer &) = delete;
    FrozenServer &operator=(const FrozenServer &) = delete;

    void stop(qint64 pid)
    {
        const std::lock_guard lock(m_mutex);
        ::kill(pid_t(pid), SIGSTOP);
        m_stopped << pid;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_gone;
    bool m_going = false;
    QList<qint64> m_stopped;
    std::thread m_thaw;
};

// A server that freezes while a stored query reads (its process and the postmaster stopped, as
// a machine that hangs) is left at the time bound, or at once on Cancel, without a word to it:
// the busy window goes on ticking and the run ends without waiting for the server to wake.
TEST_F(ReportTest, AStoredQueryLeavesAFrozenServerWithoutWaitingForIt)
{
    if (!testsOnServer())
        GTEST_SKIP() << "PostgreSQL only: a server that stops answering";
    QFile pids(Sql::selectValue(gcnMain.db(),
                                QStringLiteral("SELECT setting FROM pg_settings WHERE name = "
                                               "'data_directory'"))
                   .value()
                   .toString() +
               QStringLiteral("/postmaster.pid"));
    ASSERT_TRUE(pids.open(QIODevice::ReadOnly));
    const qint64 postmaster = pids.readLine().trimmed().toLongLong();
    ASSERT_GT(postmaster, 0);
    const int timeMs = 2000;
    const QueryLimits limits({timeMs, 1000000, 256LL << 20});
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "Cancel" : "the time bound");
        ReadOnlyQuery query(gcnMain, kSlowRows);
        QElapsedTimer clock;
        QElapsedTimer frozen;
        qint64 longestTick = 0;
        qint64 lastTick = 0;
        clock.start();
        auto rows = [&] {
            FrozenServer server(std::chrono::seconds(10));
            const WorkTick::Scope ticks([&] {
                longestTick = qMax(longestTick, clock.elapsed() - lastTick);
                lastTick = clock.elapsed();
                if (frozen.isValid())
                    return;
                if (const qint64 backend = serverProcessOf(kSlowRows)) {
                    server.stop(backend);
                    server.stop(postmaster);
                    frozen.start();
                    if (cancel)
                        query.cancel();
                }
            });
            return query.run();
        }();
        ASSERT_TRUE(frozen.isValid());
        ASSERT_FALSE(rows.ok());
        EXPECT_EQ(rows.error().number, cancel ? kReadOnlyQueryCancelled : kReadOnlyQueryStopped)
            << rows.error().description.toStdString();
        EXPECT_LT(clock.elapsed(), timeMs + 1000);
        if (cancel) {
            EXPECT_LT(frozen.elapsed(), 1000);
        }
        EXPECT_LT(longestTick, 500);
    }
    // The server, running again, serves the next query.
    EXPECT_TRUE(selectReadOnly(gcnMain, QStringLiteral("SELECT 1")).ok());
}

TEST_F(ReportTest, AUserDefinedReportShowsTheRowsOfItsStoredQueryWithoutTheCompanyName)
{
    const QString folder = DataRoot::path(DataRoot::kUserDefinedReportsFolder);
    ASSERT_TRUE(QDir().mkpath(folder));
    ReportLayout layout = shippedLayout(QStringLiteral("rptEquipmentList.rpt"));
    layout.query = QStringLiteral(
        "SELECT UnitNo, EquipmentName FROM tblEquipment WHERE UnitNo <> '103' ORDER BY UnitNo");
    const QString mine = QDir(folder).filePath(QStringLiteral("Fleet.rpt"));
    ASSERT_TRUE(saveReportLayout(layout, mine).ok());

    ShowUserDefinedReport(mine);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(unitsOf(shown[0]), (QStringList{QStringLiteral("101"), QStringLiteral("102")}));
    EXPECT_FALSE(texts(shown[0]).contains(QStringLiteral("Harvenlode Test Fleet")));
    EXPECT_TRUE(errors().isEmpty());
    EXPECT_FALSE(pointerWhenShown);

    // Without a query the layout is shown as it is; a query that writes, and a file that is not
    // there, go to the error report and show nothing.
    layout.query.clear();
    ASSERT_TRUE(saveReportLayout(layout, mine).ok());
    ShowUserDefinedReport(mine);
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[1].data().count(), 0);

    // A refused query and one stopped at its time bound are each told in a plain message.
    const QueryLimits limits({1000, 1000000, 64LL << 20});
    for (const char *query : {"SELECT 1; DELETE FROM tblEquipment", kEndlessCount}) {
        layout.query = QString::fromUtf8(query);
        ASSERT_TRUE(saveReportLayout(layout, mine).ok());
        ShowUserDefinedReport(mine);
    }
    ShowUserDefinedReport(QDir(folder).filePath(QStringLiteral("Missing.rpt")));
    EXPECT_EQ(shown.size(), 2);
    EXPECT_EQ(prompts().texts(),
              (QStringList{
                  QStringLiteral(
                      "The stored query cannot be run: it holds more than one statement. Only one "
                      "SELECT statement is run, and only to read the program's tables."),
                  QStringLiteral("The stored query was stopped: it ran longer than 1 second.")}));
    ASSERT_EQ(errors().size(), 1) << errorDescriptions().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(errors()[0].number, kReportFileError);
    EXPECT_EQ(errors()[0].procedure, QStringLiteral("ShowUserDefinedReport"));
    EXPECT_EQ(Sql::selectValue(gcnMain.db(), QStringLiteral("SELECT count(*) FROM tblEquipment"))
                  .valueOr(0)
                  .toInt(),
              3);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// A user's own report holding a stored query of the test's choosing.
class StoredQueryTest : public ReportTest
{
protected:
    // A user's report whose layout holds `query`, in the folder of the users' reports.
    QString userReport(const QString &query)
    {
        const QString folder = DataRoot::path(DataRoot::kUserDefinedReportsFolder);
        EXPECT_TRUE(QDir().mkpath(folder));
        ReportLayout layout = shippedLayout(QStringLiteral("rptEquipmentList.rpt"));
        layout.query = query;
        const QString path = QDir(folder).filePath(QStringLiteral("Mine.rpt"));
        EXPECT_TRUE(saveReportLayout(layout, path).ok());
        return path;
    }
};

// Every row a stored query gives is kept within the memory bound, however many there are: the
// report holds them packed, as the run reads them, and the bound counts them so.
TEST_F(StoredQueryTest, AStoredQueryOfManyRowsIsHeldInsideItsMemoryBound)
{
    const qint64 bound = readOnlyQueryLimits().bytes;
    // 999,999 rows of ten short texts (either engine).
    const QString path = userReport(QStringLiteral(
        "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 999999) "
        "SELECT t AS t1, t AS t2, t AS t3, t AS t4, t AS t5, t AS t6, t AS t7, t AS t8, t AS t9, "
        "t AS t10 FROM (SELECT 'unit ' || n AS t FROM r) s"));
    ASSERT_NO_FATAL_FAILURE(resetPeakMemory());
    const qint64 before = peakMemory();
    ShowUserDefinedReport(path);
    const qint64 taken = peakMemory() - before;
    EXPECT_EQ(prompts().texts().join(QLatin1Char('\n')).toStdString(), "");
    ASSERT_EQ(shown.size(), 1);
    const PackedRows &rows = shown[0].rows();
    ASSERT_EQ(rows.count(), 999999);
    EXPECT_EQ(rows.value(999998, 9).toString().toStdString(), "unit 999999");
    EXPECT_LE(rows.heldBytes(), bound);
    if (kPeakIsTheRuns) {
        EXPECT_LT(taken, bound + (32LL << 20)) << "bytes the run took";
    }
}

// The test cluster's log (scripts/pg-cluster.sh writes it beside the cluster's data).
QString serverLogPath()
{
    const QString cluster = qEnvironmentVariable("HARVENLODE_PG_CLUSTER");
    return cluster.isEmpty() ? QString() : cluster + QStringLiteral("/server.log");
}

// The clients' sessions on the test's database besides this one (an autovacuum worker of the
// database is listed there too).
QSet<qint64> otherSessions()
{
    QSet<qint64> pids;
    const auto rows = Sql::select(gcnMain.db(),
                                  QStringLiteral("SELECT pid FROM pg_stat_activity WHERE datname = "
                                                 "current_database() AND pid <> pg_backend_pid() "
                                                 "AND backend_type = 'client backend'"));
    for (const QVariantList &row : rows.valueOr({}).rows())
        pids << row.value(0).toLongLong();
    return pids;
}

// A stored query that the server answers to the end (rows, none, a statement it refuses, a
// failure while it runs) ends its transaction and says goodbye before its connection closes:
// the server's log tells of no client that went without a word.
TEST_F(StoredQueryTest, AStoredQueryEndsItsSessionOnTheServerAsAClientShould)
{
    if (!testsOnServer())
        GTEST_SKIP() << "PostgreSQL only: the server's sessions";
    QFile log(serverLogPath());
    if (!log.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "the test cluster's log (scripts/pg-cluster.sh)";
    const qint64 logged = log.size();
    const QSet<qint64> before = otherSessions();
    QSet<qint64> runs; // the stored queries' sessions
    {
        const WorkTick::Scope ticks([&] { runs |= otherSessions() - before; });
        for (const char *query : {"SELECT UnitNo FROM tblEquipment ORDER BY UnitNo",
                                  "SELECT UnitNo FROM tblEquipment WHERE UnitNo = 'none'",
                                  "SELECT 1; DELETE FROM tblEquipment",
                                  "SELECT 1 / (SELECT count(*) - 3 FROM tblEquipment)"})
            ShowUserDefinedReport(userReport(QString::fromUtf8(query)));
    }
    EXPECT_EQ(shown.size(), 2);
    EXPECT_EQ(prompts().texts().size(), 1);
    EXPECT_EQ(errors().size(), 1);
    EXPECT_EQ(runs.size(), 4);
    QElapsedTimer clock;
    clock.start();
    while (otherSessions().intersects(runs) && clock.elapsed() < 5000)
        QThread::msleep(20);
    EXPECT_FALSE(otherSessions().intersects(runs));
    ASSERT_TRUE(log.seek(logged));
    QStringList endings;
    for (const QByteArray &line : log.readAll().split('\n')) {
        for (const qint64 pid : std::as_const(runs)) {
            if (line.contains("[" + QByteArray::number(pid) + "]") &&
                (line.contains("unexpected EOF") || line.contains(" client")))
                endings << QString::fromUtf8(line);
        }
    }
    EXPECT_EQ(endings.join(QLatin1Char('\n')).toStdString(), "");
}
