#include "reportfixture.h"
#include "reports/designersamples.h"
#include "reports/layoutediting.h"
#include "reports/reportdesign.h"
#include "reports/reportlist.h"
#include "reports/reportprocedures.h"

#include "core/readonlyquery.h"

#include <QDirIterator>
#include <array>
#include <limits>
#include <optional>

using Kind = ReportDesign::Kind;
using Mode = ReportDesign::Mode;
using SaveStep = ReportDesign::SaveStep;

namespace {

QString folderOf(const char *name)
{
    return DataRoot::path(name);
}

QString fileIn(const char *folder, const QString &name)
{
    return QDir(folderOf(folder)).filePath(name);
}

// Every file of a folder with the layout name it holds ("" for a file that is not a layout).
QStringList contents(const char *folder)
{
    QStringList out;
    for (const QFileInfo &f : QDir(folderOf(folder)).entryInfoList(QDir::Files, QDir::Name))
        out << f.fileName() + QLatin1Char('=') +
                   loadReportLayout(f.absoluteFilePath()).valueOr({}).name;
    return out;
}

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class DesignerTest : public ReportTest
{
protected:
    // The entry of a case: a new report, or the file of that name in that folder.
    std::optional<ReportDesign> enter(const char *folder, const char *file)
    {
        if (!folder)
            return ReportDesign::createNew();
        auto opened = ReportDesign::open(folderOf(folder), QLatin1String(file));
        EXPECT_TRUE(opened.ok());
        if (!opened)
            return std::nullopt;
        return opened.value();
    }
};

// The designer's saves and closing, case by case: what the three folders hold afterwards.
TEST_F(DesignerTest, SavesAndClosingWriteTheFilesOfTheStateTable)
{
    struct Case
    {
        const char *what;
        const char *folder; // nullptr: a new report
        const char *file;
        int saves; // each save stores the layout named "v1", "v2", ...
        bool saveOnClosing;
        QString name; // typed for a new report's first save
        QStringList userDefined, custom;
    };
    const Case cases[] = {
        {"new, no save, No", nullptr, nullptr, 0, false, {}, {}, {}},
        {"new, saved once, No",
         nullptr,
         nullptr,
         1,
         false,
         QStringLiteral("Fleet"),
         {QStringLiteral("Fleet.rpt=v1")},
         {}},
        {"new, saved twice, No: the second save wins",
         nullptr,
         nullptr,
         2,
         false,
         QStringLiteral("Fleet"),
         {QStringLiteral("Fleet.rpt=v2")},
         {}},
        {"new, closed with Yes",
         nullptr,
         nullptr,
         0,
         true,
         QStringLiteral("Fleet"),
         {QStringLiteral("Fleet.rpt=at close")},
         {}},
        {"a name typed with .rpt",
         nullptr,
         nullptr,
         1,
         false,
         QStringLiteral("Fleet.rpt"),
         {QStringLiteral("Fleet.rpt.rpt=v1")},
         {}},
        {"shipped, saved, No: a custom copy",
         "Reports",
         "rptEquipmentList.rpt",
         1,
         false,
         {},
         {},
         {QStringLiteral("rptEquipmentList.rpt=v1")}},
        {"shipped, saved twice, Yes",
         "Reports",
         "rptEquipmentList.rpt",
         2,
         true,
         {},
         {},
         {QStringLiteral("rptEquipmentList.rpt=at close")}},
        {"shipped, not saved, No", "Reports", "rptEquipmentList.rpt", 0, false, {}, {}, {}},
    };
    const QByteArray shipped =
        bytesOf(fileIn(DataRoot::kReportsFolder, QStringLiteral("rptEquipmentList.rpt")));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(folderOf(DataRoot::kUserDefinedReportsFolder)).removeRecursively();
        QDir(folderOf(DataRoot::kCustomReportsFolder)).removeRecursively();
        auto design = enter(c.folder, c.file);
        ASSERT_TRUE(design);
        // Only a new report's first save asks its name.
        const auto save = [&] {
            const auto step = design->checkSave();
            EXPECT_EQ(step,
                      !c.folder && design->mode() == Mode::New ? SaveStep::AskName
                                                               : SaveStep::Write);
            if (step != SaveStep::AskName)
                return design->write();
            const ReportNameCheck name = design->checkName(c.name);
            EXPECT_TRUE(name.refusal.isEmpty());
            EXPECT_TRUE(name.replaceQuestion.isEmpty());
            return design->write(name.fileName);
        };
        for (int s = 1; s <= c.saves; ++s) {
            design->report().layout().name = QStringLiteral("v%1").arg(s);
            EXPECT_TRUE(save());
            EXPECT_EQ(design->mode(), Mode::Modify);
        }
        design->report().layout().name = QStringLiteral("at close");
        if (c.saveOnClosing) {
            EXPECT_TRUE(save());
        }
        design->close();
        EXPECT_EQ(design->mode(), Mode::None);
        EXPECT_EQ(contents(DataRoot::kUserDefinedReportsFolder), c.userDefined);
        EXPECT_EQ(contents(DataRoot::kCustomReportsFolder), c.custom);
        EXPECT_TRUE(prompts().messages().isEmpty());
        EXPECT_TRUE(errors().isEmpty());
    }
    EXPECT_EQ(bytesOf(fileIn(DataRoot::kReportsFolder, QStringLiteral("rptEquipmentList.rpt"))),
              shipped);
}

// What each name typed for a new report leads to: asked again without a word, refused with the
// reason, taken after the question whether to replace the report of that name, or taken.
TEST_F(DesignerTest, ANewReportsNameIsTakenOnlyWhenItCanBeAFileName)
{
    ASSERT_TRUE(QDir().mkpath(folderOf(DataRoot::kUserDefinedReportsFolder)));
    ASSERT_TRUE(
        saveReportLayout(shippedLayout(QStringLiteral("rptServiceList.rpt")),
                         fileIn(DataRoot::kUserDefinedReportsFolder, QStringLiteral("Fleet.rpt")))
            .ok());
    const QString separators = QStringLiteral(
        "A report name cannot hold \"/\", \"\\\" or \"..\". Please give another name.");
    const QString control =
        QStringLiteral("A report name cannot hold control characters. Please give another name.");
    const QString tooLong =
        QStringLiteral("The report name is too long. Please give a shorter name.");
    const struct
    {
        QString typed;
        ReportNameCheck check;
    } cases[] = {
        {QString(), {}},
        {QStringLiteral("   "), {}},
        {QStringLiteral("../Reports/rptEquipmentList"), {{}, separators, {}}},
        {QStringLiteral("a/b"), {{}, separators, {}}},
        {QStringLiteral("a\\b"), {{}, separators, {}}},
        {QStringLiteral("tab\there"), {{}, control, {}}},
        {QString(300, QLatin1Char('x')), {{}, tooLong, {}}},
        {QString(251, QLatin1Char('x')), {QString(251, QLatin1Char('x')) + ".rpt", {}, {}}},
        {QStringLiteral("Überprüfung Flotte"), {QStringLiteral("Überprüfung Flotte.rpt"), {}, {}}},
        {QStringLiteral("Fleet.rpt"), {QStringLiteral("Fleet.rpt.rpt"), {}, {}}},
        {QStringLiteral("Fleet"),
         {QStringLiteral("Fleet.rpt"),
          {},
          QStringLiteral("A report named \"Fleet\" exists already. Do you want to replace it?")}},
    };
    const ReportDesign design = ReportDesign::createNew();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        const ReportNameCheck check = design.checkName(c.typed);
        EXPECT_EQ(check.fileName, c.check.fileName);
        EXPECT_EQ(check.refusal, c.check.refusal);
        EXPECT_EQ(check.replaceQuestion, c.check.replaceQuestion);
    }
    EXPECT_TRUE(prompts().messages().isEmpty());
}

TEST_F(DesignerTest, TheKindFollowsTheFolder)
{
    QDir().mkpath(folderOf(DataRoot::kUserDefinedReportsFolder));
    QDir().mkpath(folderOf(DataRoot::kCustomReportsFolder));
    const ReportLayout layout = shippedLayout(QStringLiteral("rptServiceList.rpt"));
    ASSERT_TRUE(saveReportLayout(
                    layout, fileIn(DataRoot::kUserDefinedReportsFolder, QStringLiteral("Mine.rpt")))
                    .ok());
    ASSERT_TRUE(
        saveReportLayout(
            layout, fileIn(DataRoot::kCustomReportsFolder, QStringLiteral("rptServiceList.rpt")))
            .ok());
    QTemporaryDir elsewhere;
    ASSERT_TRUE(
        saveReportLayout(layout, QDir(elsewhere.path()).filePath(QStringLiteral("Mine.rpt"))).ok());
    struct Case
    {
        QString folder, file;
        Kind kind;
    };
    const Case cases[] = {
        {folderOf(DataRoot::kUserDefinedReportsFolder) + QStringLiteral("/"),
         QStringLiteral("Mine.rpt"),
         Kind::NewReport},
        // The same folder spelled another way is the same folder.
        {folderOf(DataRoot::kReportsFolder) + QStringLiteral("/../User Defined Reports"),
         QStringLiteral("Mine.rpt"),
         Kind::NewReport},
        {folderOf(DataRoot::kCustomReportsFolder),
         QStringLiteral("rptServiceList.rpt"),
         Kind::DefaultReport},
        {folderOf(DataRoot::kReportsFolder),
         QStringLiteral("rptServiceList.rpt"),
         Kind::DefaultReport},
        {elsewhere.path(), QStringLiteral("Mine.rpt"), Kind::None},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        auto design = ReportDesign::open(c.folder, c.file);
        ASSERT_TRUE(design.ok());
        EXPECT_EQ(design.value().kind(), c.kind);
        EXPECT_EQ(design.value().mode(), Mode::Modify);
    }
    // A file from elsewhere cannot be saved: an error report, nothing written; closing goes on.
    auto foreign = ReportDesign::open(elsewhere.path(), QStringLiteral("Mine.rpt"));
    EXPECT_EQ(foreign.value().checkSave(), SaveStep::Refused);
    ASSERT_EQ(errors().size(), 1);
    EXPECT_EQ(errors()[0].module, QStringLiteral("frmReportModify"));
    EXPECT_EQ(errors()[0].procedure, QStringLiteral("cmdUpdate_Click"));
    EXPECT_FALSE(foreign.value().write());
    EXPECT_EQ(errors().size(), 2);
    foreign.value().close();
    EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::Files),
              QStringList{QStringLiteral("Mine.rpt")});
    // A file that is not a layout does not open.
    QFile stray(fileIn(DataRoot::kUserDefinedReportsFolder, QStringLiteral("notes.txt")));
    ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
    stray.write("shopping list");
    stray.close();
    auto refused = ReportDesign::open(folderOf(DataRoot::kUserDefinedReportsFolder),
                                      QStringLiteral("notes.txt"));
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().number, kReportFileError);
}

// A save that fails is reported and keeps everything: the mode stays, the earlier file is whole.
TEST_F(DesignerTest, AFailedSaveKeepsTheDesign)
{
    // A folder where the "@" file should go cannot be written over.
    ASSERT_TRUE(QDir().mkpath(
        fileIn(DataRoot::kCustomReportsFolder, QStringLiteral("@rptServiceList.rpt"))));
    auto design = enter("Reports", "rptServiceList.rpt");
    ASSERT_TRUE(design);
    design->report().layout().name = QStringLiteral("edited");
    EXPECT_EQ(design->checkSave(), SaveStep::Write);
    EXPECT_FALSE(design->write());
    EXPECT_EQ(errors().size(), 1);
    EXPECT_EQ(design->mode(), Mode::Modify);
    EXPECT_EQ(design->fileName(), QStringLiteral("rptServiceList.rpt"));
    EXPECT_EQ(design->report().layout().name, QStringLiteral("edited"));
    EXPECT_FALSE(QFileInfo::exists(
        fileIn(DataRoot::kCustomReportsFolder, QStringLiteral("rptServiceList.rpt"))));

    // A layout the engine would refuse to open again is not written.
    auto unnamed = enter("Reports", "rptServiceList.rpt");
    ReportObject blank;
    blank.type = ReportObject::Type::Field;
    blank.width = blank.height = 10;
    LayoutEditing::addObject(unnamed->report().layout(), 0, blank);
    EXPECT_EQ(unnamed->checkSave(), SaveStep::Refused);
    EXPECT_EQ(errors().size(), 2);
    EXPECT_TRUE(QDir(folderOf(DataRoot::kCustomReportsFolder)).entryList(QDir::Files).isEmpty());

    // A new report whose first save fails keeps its mode and has no name yet.
    auto fresh = ReportDesign::createNew();
    ASSERT_EQ(fresh.checkSave(), SaveStep::AskName);
    ASSERT_TRUE(
        QDir().mkpath(fileIn(DataRoot::kUserDefinedReportsFolder, QStringLiteral("Dir.rpt"))));
    EXPECT_FALSE(fresh.write(QStringLiteral("Dir.rpt")));
    EXPECT_EQ(errors().size(), 3);
    EXPECT_EQ(fresh.mode(), Mode::New);
    EXPECT_TRUE(fresh.fileName().isEmpty());

    // A new report whose name is taken replaces that report (after Yes to the question).
    const QString taken = fileIn(DataRoot::kUserDefinedReportsFolder, QStringLiteral("Fleet.rpt"));
    ASSERT_TRUE(saveReportLayout(shippedLayout(QStringLiteral("rptServiceList.rpt")), taken).ok());
    const QByteArray before = bytesOf(taken);
    const ReportNameCheck name = fresh.checkName(QStringLiteral("Fleet"));
    EXPECT_FALSE(name.replaceQuestion.isEmpty());
    EXPECT_EQ(bytesOf(taken), before);
    EXPECT_TRUE(fresh.write(name.fileName));
    EXPECT_EQ(fresh.fileName(), QStringLiteral("Fleet.rpt"));
    EXPECT_NE(bytesOf(taken), before);
}

// The designer's sample rows: every known name gives a statement that runs on this engine and
// whose columns are the fields its layout prints; any other name, letter case included, none.
TEST_F(DesignerTest, QueryStringKnowsTheShippedNamesExactly)
{
    const QStringList known{"rptEmployeeReport.rpt",
                            "rptEquipmentCount.rpt",
                            "rptEquipmentCrewHistory.rpt",
                            "rptEquipmentDetail.rpt",
                            "rptEquipmentExpense.rpt",
                            "rptEquipmentList.rpt",
                            "rptEquipmentServices.rpt",
                            "rptErrorReport.rpt",
                            "rptInventoryOrder_UpCommingServices.rpt",
                            "rptInventoryPartHistory.rpt",
                            "rptInventoryPartHistoryCDate.rpt",
                            "rptInventoryPartUsage.rpt",
                            "rptInventoryReorderReport.rpt",
                            "rptInventoryReport.rpt",
                            "rptServiceHistory.rpt",
                            "rptServiceHistoryTimes.rpt",
                            "rptServiceHistoryTimesCDate.rpt",
                            "rptServiceList.rpt",
                            "rptSupplierReport.rpt",
                            "rptWorkorder.rpt",
                            "rptWorkOrderByCrew.rpt"};
    ASSERT_EQ(known.size(), 21);
    for (const QString &name : known) {
        SCOPED_TRACE(name.toStdString());
        const ReportStatement sample = QueryString(name);
        ASSERT_FALSE(sample.sql.isEmpty());
        auto rows = Sql::select(gcnMain.db(), sample.sql, sample.binds);
        ASSERT_TRUE(rows.ok()) << rows.error().description.toStdString();
        if (name.startsWith(QLatin1String("rptWorkOrder")) ||
            name == QLatin1String("rptWorkorder.rpt")) {
            EXPECT_EQ(rows.value().count(), 0);
        }
        // The count sheet's column for the new reading is written in by hand.
        for (const ReportBand &band : shippedLayout(name).bands)
            for (const ReportObject &o : band.objects)
                if (o.type == ReportObject::Type::Field && o.field != QLatin1String("NewCount")) {
                    EXPECT_GE(rows.value().columnIndex(o.field), 0) << o.field.toStdString();
                }
    }
    for (const char *other : {"RPTEQUIPMENTLIST.rpt",
                              "rptEquipmentList.RPT",
                              "rptEquipmentList",
                              "rptWorkOrder.rpt",
                              "rptInventoryPartHistorySummary.rpt",
                              "rptEquipmentInspectionDate.rpt",
                              "Fleet.rpt",
                              ""})
        EXPECT_TRUE(QueryString(QLatin1String(other)).sql.isEmpty()) << other;
}

TEST_F(DesignerTest, TheSampleRowsReachTheLayoutAndAUsersReportKeepsItsOwnQuery)
{
    // The shipped list shows the units; a custom copy of it too, by its name.
    auto shipped = enter("Reports", "rptEquipmentList.rpt");
    ASSERT_TRUE(shipped->loadSampleRows().ok());
    EXPECT_EQ(shipped->report().data().count(), 3);
    EXPECT_TRUE(texts(shipped->report()).contains(QStringLiteral("Loader 'B'")));
    // A user's report reads its stored query, read-only.
    ReportLayout mine = shippedLayout(QStringLiteral("rptEquipmentList.rpt"));
    mine.query = QStringLiteral("SELECT EquipmentName FROM tblEquipment WHERE UnitNo = '101'");
    ASSERT_TRUE(QDir().mkpath(folderOf(DataRoot::kUserDefinedReportsFolder)));
    ASSERT_TRUE(saveReportLayout(
                    mine, fileIn(DataRoot::kUserDefinedReportsFolder, QStringLiteral("Mine.rpt")))
                    .ok());
    auto own = enter("User Defined Reports", "Mine.rpt");
    ASSERT_TRUE(own->loadSampleRows().ok());
    EXPECT_EQ(own->report().data().count(), 1);
    mine.query = QStringLiteral("DELETE FROM tblEquipment");
    ASSERT_TRUE(saveReportLayout(
                    mine, fileIn(DataRoot::kUserDefinedReportsFolder, QStringLiteral("Mine.rpt")))
                    .ok());
    auto writing = enter("User Defined Reports", "Mine.rpt");
    EXPECT_EQ(writing->loadSampleRows().error().number, kReadOnlyQueryRefused);
    EXPECT_EQ(Sql::selectValue(gcnMain.db(), QStringLiteral("SELECT count(*) FROM tblEquipment"))
                  .valueOr(0)
                  .toInt(),
              3);
}

// A field added and moved in the designer is where it was put after a save and a new open.
TEST_F(DesignerTest, AnEditedLayoutComesBackAsSaved)
{
    auto design = enter("Reports", "rptEquipmentList.rpt");
    ReportLayout &layout = design->report().layout();
    int detail = 0;
    while (layout.bands[detail].kind != ReportBand::Kind::Detail)
        ++detail;
    ReportObject field;
    field.type = ReportObject::Type::Field;
    field.field = QStringLiteral("VehicleColor");
    field.width = 60;
    field.height = 11;
    const int added = LayoutEditing::addObject(layout, detail, field);
    LayoutEditing::moveObject(layout, detail, added, 400, 1);
    // Kept inside its band and the page's printable width.
    LayoutEditing::moveObject(layout, detail, added, 10000, 10000);
    const ReportObject placed = layout.bands[detail].objects[added];
    EXPECT_DOUBLE_EQ(placed.x + placed.width, LayoutEditing::printableWidth(layout));
    EXPECT_LE(placed.y + placed.height, layout.bands[detail].height);
    LayoutEditing::addGroup(layout, QStringLiteral("SiteID"), true);
    const bool hadFooter =
        std::any_of(layout.bands.begin(), layout.bands.end(), [](const ReportBand &b) {
            return b.kind == ReportBand::Kind::ReportFooter;
        });
    EXPECT_EQ(LayoutEditing::addBand(layout, ReportBand::Kind::ReportFooter) < 0, hadFooter);
    EXPECT_LT(LayoutEditing::addBand(layout, ReportBand::Kind::ReportFooter), 0);
    ASSERT_TRUE(design->write());
    const ReportLayout saved = layout;
    // Closing with Yes: saved again, then put in place.
    ASSERT_TRUE(design->write());
    design->close();
    auto reopened = ReportDesign::open(folderOf(DataRoot::kCustomReportsFolder),
                                       QStringLiteral("rptEquipmentList.rpt"));
    ASSERT_TRUE(reopened.ok());
    EXPECT_EQ(reopened.value().report().layout(), saved);
    // The engine takes the group's bands where they belong.
    EXPECT_TRUE(parseReportLayout(serializeReportLayout(saved)).ok());
    LayoutEditing::removeGroup(layout, 1);
    EXPECT_TRUE(parseReportLayout(serializeReportLayout(layout)).ok());
    EXPECT_TRUE(layout.groups.isEmpty());
}

// What each of an object's place and size can be given is what the layout keeps as given: at
// either end of its span the object holds the four numbers as the designer's boxes give them; a
// point past its largest, the layout moves or cuts the object.
TEST_F(DesignerTest, AnObjectsSpansAreWhatTheLayoutKeepsAsGiven)
{
    auto design = enter("Reports", "rptEquipmentList.rpt");
    ReportLayout &layout = design->report().layout();
    ASSERT_EQ(LayoutEditing::printableWidth(layout), 540);
    layout.bands[0].height = 20;
    constexpr double kNoBound = std::numeric_limits<double>::infinity();
    using Place = std::array<double, 4>;
    const char *const kNames[] = {"left", "top", "width", "height"};
    const struct
    {
        Place place;
        std::array<LayoutEditing::Span, 4> spans;
    } cases[] = {
        {{30, 4, 100, 10}, {{{0, 440}, {0, 10}, {1, 510}, {1, 16}}}},
        // Taller than its band at the band's top: its height has no bound but the box's.
        {{0, 0, 540, 40}, {{{0, 0}, {0, 0}, {1, 540}, {1, kNoBound}}}},
        // At the page's right edge and the band's foot: no room to grow.
        {{500, 19, 40, 1}, {{{0, 500}, {0, 19}, {1, 40}, {1, 1}}}},
    };
    const auto give = [&](const Place &p) {
        ReportObject &o = layout.bands[0].objects[0];
        o.x = p[0];
        o.y = p[1];
        LayoutEditing::resizeObject(layout, 0, 0, p[2], p[3]);
        const ReportObject &held = layout.bands[0].objects[0];
        return Place{held.x, held.y, held.width, held.height};
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.place));
        ASSERT_EQ(give(c.place), c.place);
        const LayoutEditing::ObjectSpans spans = LayoutEditing::objectSpans(layout, 0, 0);
        const LayoutEditing::Span got[] = {spans.x, spans.y, spans.width, spans.height};
        for (int p = 0; p < 4; ++p) {
            SCOPED_TRACE(kNames[p]);
            EXPECT_EQ(got[p].minimum, c.spans[p].minimum);
            EXPECT_EQ(got[p].maximum, c.spans[p].maximum);
            for (const double end : {got[p].minimum, std::min(got[p].maximum, 2000.0)}) {
                Place given = c.place;
                given[p] = end;
                EXPECT_EQ(give(given), given) << end;
                give(c.place);
            }
            if (got[p].maximum < kNoBound) {
                Place beyond = c.place;
                beyond[p] = got[p].maximum + 1;
                EXPECT_NE(give(beyond), beyond);
                give(c.place);
            }
        }
    }
}

// A change of the page names the objects it left outside, each with where it stands: not one that
// stood outside before it, nor one it left inside. A measure given to an object changes none of
// its other three, also for an object outside; the measure itself stays within its span.
TEST(LayoutEditingTest, AChangeNamesTheObjectsItLeftOutsideAndAMeasureMovesNothingElse)
{
    using LayoutEditing::Measure;
    using LayoutEditing::ObjectAt;
    const auto object = [](ReportObject::Type type, const QString &field, double x, double width) {
        ReportObject o;
        o.type = type;
        o.field = field;
        o.x = x;
        o.width = width;
        o.height = 10;
        return o;
    };
    ReportLayout layout; // Letter, margins of 36: 540 points wide
    layout.bands = {ReportBand{ReportBand::Kind::PageHeader, 0, 20, {}},
                    ReportBand{ReportBand::Kind::Detail, 0, 14, {}}};
    layout.bands[0].objects = {object(ReportObject::Type::Field, "UnitNo", 300, 100),
                               object(ReportObject::Type::Field, "Beyond", 600, 10)};
    layout.bands[1].objects = {object(ReportObject::Type::Line, {}, 450, 60),
                               object(ReportObject::Type::Box, {}, 10, 50)};
    const QList<ObjectAt> before = LayoutEditing::objectsOutside(layout);
    ASSERT_EQ(before, QList<ObjectAt>{(ObjectAt{0, 1})});

    layout.margins.setRight(196); // 380 points wide
    EXPECT_EQ(LayoutEditing::leftOutsideMessage(layout, before),
              QStringLiteral(
                  "This change leaves 2 elements outside the page or their band:\n\nField "
                  "\"UnitNo\" in Page header: Left 300 pt and Width 100 pt end at 400 pt, past the "
                  "printable width of 380 pt.\nLine in Detail: Left 450 pt and Width 60 pt end at "
                  "510 pt, past the printable width of 380 pt.\n\nMove or size them to bring them "
                  "back in."));
    EXPECT_EQ(LayoutEditing::leftOutsideMessage(layout, LayoutEditing::objectsOutside(layout)),
              QString())
        << "nothing new left outside";

    LayoutEditing::setObjectMeasure(layout, 1, 0, Measure::Top, 2);
    LayoutEditing::setObjectMeasure(layout, 1, 0, Measure::Height, 3);
    const ReportObject &line = layout.bands[1].objects[0];
    EXPECT_EQ((std::array{line.x, line.y, line.width, line.height}),
              (std::array<double, 4>{450, 2, 60, 3}));
    LayoutEditing::setObjectMeasure(layout, 1, 0, Measure::Left, 500);
    EXPECT_EQ(line.x, 380 - 60) << "the nearer end of its span";
}

TEST_F(DesignerTest, ANewReportsDataSourceJoinsItsTablesOnTheirKeys)
{
    using LayoutEditing::DataSourceColumn;
    struct Case
    {
        QList<DataSourceColumn> columns;
        QString sql; // empty: refused
    };
    const Case cases[] = {
        {{{"tblEquipment", "UnitNo"}}, "SELECT tblEquipment.UnitNo AS UnitNo FROM tblEquipment"},
        {{{"tblWorkorder", "WorkorderNo"}, {"tblEquipment", "UnitNo"}},
         "SELECT tblWorkorder.WorkorderNo AS WorkorderNo, tblEquipment.UnitNo AS UnitNo FROM "
         "tblWorkorder "
         "LEFT JOIN tblEquipment ON tblEquipment.EquipmentID = tblWorkorder.EquipmentID"},
        // The tables between are joined as well; a name two tables give is told apart.
        {{{"tblEquipment", "UnitNo"}, {"tblPart", "Description"}, {"tblServiceUsed", "Name"}},
         "SELECT tblEquipment.UnitNo AS UnitNo, tblPart.Description AS Description, "
         "tblServiceUsed.Name AS Name "
         "FROM tblEquipment LEFT JOIN tblServiceUsed ON tblEquipment.EquipmentID = "
         "tblServiceUsed.EquipmentID "
         "LEFT JOIN tblServiceUsedPart ON tblServiceUsed.ServiceUsedID = "
         "tblServiceUsedPart.ServiceUsedID "
         "LEFT JOIN tblPart ON tblPart.PartID = tblServiceUsedPart.PartID"},
        {{{"tblServices", "Name"}, {"tblServiceUsed", "Name"}},
         "SELECT tblServices.Name AS tblServices_Name, tblServiceUsed.Name AS tblServiceUsed_Name "
         "FROM tblServices "
         "LEFT JOIN tblServiceUsed ON tblServices.ServiceID = tblServiceUsed.ServiceID"},
        {{{"tblEquipment", "NoSuchColumn"}}, {}},
        {{{"tblUser", "Password"}}, {}},
        {{{"tblEquipment", "UnitNo; DELETE FROM tblEquipment"}}, {}},
        {{}, {}},
    };
    for (const Case &c : cases) {
        auto sql = LayoutEditing::dataSourceQuery(gcnMain.db(), c.columns);
        SCOPED_TRACE(c.sql.toStdString());
        ASSERT_EQ(sql.ok(), !c.sql.isEmpty());
        if (!sql)
            continue;
        EXPECT_EQ(sql.value(), c.sql);
        EXPECT_TRUE(selectReadOnly(gcnMain, sql.value()).ok());
    }
}

// The report list: the files of one folder, each row with the file it came from.
TEST_F(DesignerTest, TheReportListKeepsEachRowsFile)
{
    EXPECT_TRUE(listReportFiles(ReportListFolder::UserDefined).isEmpty());
    const QList<ReportListRow> shipped = listReportFiles(ReportListFolder::Shipped);
    EXPECT_EQ(shipped.size(), 37 - 3);
    QStringList names;
    for (const ReportListRow &row : shipped)
        names << row.display;
    EXPECT_FALSE(names.contains(QStringLiteral("Error Report")));
    EXPECT_FALSE(names.contains(QStringLiteral("Service History Times C Date")));
    EXPECT_FALSE(names.contains(QStringLiteral("Inventory Part History C Date")));
    // The shipped names are shown in words.
    for (const char *name : {"Equipment List",
                             "Service History Crew Wise",
                             "Work Order By Crew",
                             "Equipment Utilization Single"})
        EXPECT_TRUE(names.contains(QLatin1String(name))) << name;
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    EXPECT_EQ(names, sorted);

    // A changed copy takes the shipped file's place; a name with "rpt" inside and a stray file
    // still lead to their own files.
    customLayout(QStringLiteral("rptEquipmentList.rpt"),
                 shippedLayout(QStringLiteral("rptEquipmentList.rpt")));
    QFile odd(fileIn(DataRoot::kReportsFolder, QStringLiteral("rptExcerptList.rpt")));
    ASSERT_TRUE(odd.open(QIODevice::WriteOnly));
    odd.close();
    ASSERT_TRUE(QDir().mkpath(folderOf(DataRoot::kUserDefinedReportsFolder)));
    for (const char *name : {"notes.txt", "Fleet.rpt.rpt", "Zebra.rpt", "alpha.rpt"}) {
        QFile f(fileIn(DataRoot::kUserDefinedReportsFolder, QLatin1String(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    auto pathOf = [](const QList<ReportListRow> &rows, const QString &display) {
        for (const ReportListRow &row : rows)
            if (row.display == display)
                return row.path;
        return QString();
    };
    const auto withCopy = listReportFiles(ReportListFolder::Shipped);
    EXPECT_EQ(withCopy.size(), 37 - 3 + 1);
    EXPECT_EQ(
        pathOf(withCopy, QStringLiteral("Equipment List")),
        QFileInfo(fileIn(DataRoot::kCustomReportsFolder, QStringLiteral("rptEquipmentList.rpt")))
            .absoluteFilePath());
    EXPECT_EQ(pathOf(withCopy, QStringLiteral("Exce List")),
              QFileInfo(fileIn(DataRoot::kReportsFolder, QStringLiteral("rptExcerptList.rpt")))
                  .absoluteFilePath());
    const auto own = listReportFiles(ReportListFolder::UserDefined);
    QStringList ownNames;
    for (const ReportListRow &row : own)
        ownNames << row.display;
    EXPECT_EQ(ownNames, (QStringList{"alpha", "Fleet", "notes", "Zebra"}));
    EXPECT_EQ(pathOf(own, QStringLiteral("notes")),
              QFileInfo(fileIn(DataRoot::kUserDefinedReportsFolder, QStringLiteral("notes.txt")))
                  .absoluteFilePath());
    EXPECT_EQ(
        pathOf(own, QStringLiteral("Fleet")),
        QFileInfo(fileIn(DataRoot::kUserDefinedReportsFolder, QStringLiteral("Fleet.rpt.rpt")))
            .absoluteFilePath());
}

// A report run after the designer saved and closed its layout shows the saved layout, even when
// the file put in place has the size and modification time of the one the report read before.
TEST_F(DesignerTest, AReportShowsTheLayoutTheDesignerSaved)
{
    const QString name = QStringLiteral("rptEquipmentList.rpt");
    customLayout(name, shippedLayout(name));
    const QString path = fileIn(DataRoot::kCustomReportsFolder, name);
    const QDateTime anHourAgo = QDateTime::currentDateTime().addSecs(-3600);
    const auto setModified = [&path](const QDateTime &when) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
    };
    setModified(anHourAgo);
    ASSERT_TRUE(ReportPreview::ShowEquipmentListDetail(ReportFilter()));
    ASSERT_EQ(shown.size(), 1);

    auto design = enter(DataRoot::kCustomReportsFolder, "rptEquipmentList.rpt");
    ASSERT_TRUE(design);
    QString changed;
    for (ReportBand &band : design->report().layout().bands)
        for (ReportObject &o : band.objects)
            if (changed.isEmpty() && o.type == ReportObject::Type::Text && !o.text.isEmpty())
                o.text = changed = QString(o.text.size(), QLatin1Char('Q'));
    ASSERT_FALSE(changed.isEmpty());
    ASSERT_FALSE(texts(shown[0]).contains(changed));
    const qint64 size = QFileInfo(path).size();
    ASSERT_TRUE(design->write());
    design->close();
    ASSERT_EQ(QFileInfo(path).size(), size);
    setModified(anHourAgo);

    ASSERT_TRUE(ReportPreview::ShowEquipmentListDetail(ReportFilter()));
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(texts(shown[1]).contains(changed));
}
