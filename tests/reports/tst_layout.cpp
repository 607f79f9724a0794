#include "golden.h"
#include "reports/pagemodel.h"
#include "reports/reportengine.h"
#include "reports/reportpainter.h"
#include "support/testdataroot.h"

#include <QDate>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

namespace {

ReportObject text(const char *name, double x, double y, double w, double h, const char *t)
{
    ReportObject o;
    o.name = QLatin1String(name);
    o.x = x, o.y = y, o.width = w, o.height = h;
    o.text = QLatin1String(t);
    return o;
}

ReportObject
field(const char *column, double x, double w, const char *format = "", bool grow = false)
{
    ReportObject o;
    o.type = ReportObject::Type::Field;
    o.name = QStringLiteral("fld") + QLatin1String(column);
    o.field = QLatin1String(column);
    o.x = x, o.width = w, o.height = 12;
    o.format = QLatin1String(format);
    o.grow = grow;
    return o;
}

ReportObject
typed(ReportObject::Type type, const char *fieldName, double x, double w, const char *format = "")
{
    ReportObject o = field(fieldName, x, w, format);
    o.type = type;
    o.align = Qt::AlignRight;
    return o;
}

// A small page (content 300 x 192 points) with every kind of band: a group per crew with its
// sum and count, a page break per crew, a growing note, page numbers in the page footer.
ReportLayout crewLayout(bool pageBreak)
{
    ReportLayout l;
    l.name = QStringLiteral("rptTest");
    l.margins = QMarginsF(156, 300, 156, 300);
    l.groups = {{QStringLiteral("Crew"), pageBreak}};
    ReportObject line;
    line.type = ReportObject::Type::Line;
    line.y = 14, line.width = 300;
    ReportObject box;
    box.type = ReportObject::Type::Box;
    box.width = 300, box.height = 16;
    ReportObject formula = text("fmlTitle", 150, 0, 150, 14, "");
    formula.type = ReportObject::Type::Formula;
    ReportObject pageNo = text("PageNumber", 150, 0, 150, 12, "Page {page} of {pages}");
    pageNo.type = ReportObject::Type::PageNumber;
    pageNo.align = Qt::AlignRight;
    l.bands = {
        {ReportBand::Kind::ReportHeader,
         0,
         16,
         {text("lblTitle", 0, 0, 150, 14, "Crew costs"), formula}},
        {ReportBand::Kind::PageHeader,
         0,
         16,
         {text("lblCompanyName", 0, 0, 300, 14, "Company"), line}},
        {ReportBand::Kind::GroupHeader, 1, 16, {box, field("Crew", 4, 200)}},
        {ReportBand::Kind::Detail,
         0,
         12,
         {field("Unit", 10, 60),
          field("Installed", 70, 70, "date:MM/dd/yyyy"),
          field("Cost", 140, 60, "money"),
          field("Note", 200, 100, "", true)}},
        {ReportBand::Kind::GroupFooter,
         1,
         14,
         {typed(ReportObject::Type::Count, "Unit", 10, 50),
          typed(ReportObject::Type::Sum, "Cost", 140, 60, "money")}},
        {ReportBand::Kind::ReportFooter,
         0,
         14,
         {typed(ReportObject::Type::Sum, "Cost", 140, 60, "money")}},
        {ReportBand::Kind::PageFooter, 0, 12, {pageNo}},
    };
    l.bands[3].objects[2].align = Qt::AlignRight;
    return l;
}

RowSet crewRows()
{
    const QStringList columns{QStringLiteral("Crew"),
                              QStringLiteral("Unit"),
                              QStringLiteral("Installed"),
                              QStringLiteral("Cost"),
                              QStringLiteral("Note")};
    return RowSet(
        columns,
        {
            {"10 East", "E-1", "2024-03-05", 1250.5, QVariant()},
            {"10 East", "E-2", QVariant(), 99.99, "Brakes worn, replace pads and check the discs"},
            {"10 East", "E-3", "2025-11-30", QVariant(), QVariant()},
            {"20 West", "W-1", "2026-01-02", 10, "short"},
            {"20 West", "W-2", "2026-01-03", -3.5, QVariant()},
        });
}

PageModel layOut(const ReportLayout &layout, RowSet rows)
{
    Report report(layout);
    report.setData(std::move(rows));
    return layOutReport(report);
}

QStringList pageTexts(const PageModel &model, int page)
{
    QStringList texts;
    for (const PageItem &item : model.pages.value(page))
        if (item.kind == PageItem::Kind::Text)
            texts << item.text;
    return texts;
}

QStringList shippedLayouts()
{
    QStringList names;
    QDirIterator it(QStringLiteral(":/reports"), {QStringLiteral("*.rpt")});
    while (it.hasNext())
        names << it.next();
    names.sort();
    return names;
}

} // namespace

// Line breaks must not depend on whichever font the machine finds: the layouts name DejaVu Sans.
TEST(ReportFonts, DejaVuSansIsInstalled)
{
    const QFont font = reportQFont(ReportFont());
    EXPECT_EQ(QFontInfo(font).family().toStdString(), "DejaVu Sans")
        << "install the package fonts-dejavu-core (scripts/install-deps.sh)";
}

TEST(ReportLayoutFile, ShippedAndBuiltLayoutsSurviveASaveAndLoad)
{
    QTemporaryDir dir;
    ReportLayout built = crewLayout(true);
    built.query = QStringLiteral("SELECT UnitNo FROM tblEquipment");
    built.orientation = QPageLayout::Landscape;
    built.pageSize = QPageSize::A4;
    built.margins = QMarginsF(20, 30, 40, 50);
    built.sort = {{QStringLiteral("Crew"), false}, {QStringLiteral("Cost"), true}};
    built.bands[0].objects[0].font = ReportFont{QStringLiteral("DejaVu Sans"), 14, true, true};
    QList<ReportLayout> layouts{built};
    for (const QString &path : shippedLayouts()) {
        auto loaded = loadReportLayout(path);
        ASSERT_TRUE(loaded.ok()) << path.toStdString() << ": "
                                 << loaded.error().description.toStdString();
        layouts << loaded.value();
    }
    ASSERT_EQ(layouts.size(), 38);
    for (const ReportLayout &layout : layouts) {
        const QString path = dir.filePath(QStringLiteral("copy.rpt"));
        ASSERT_TRUE(saveReportLayout(layout, path).ok());
        auto again = loadReportLayout(path);
        ASSERT_TRUE(again.ok()) << again.error().description.toStdString();
        EXPECT_TRUE(again.value() == layout) << layout.name.toStdString();
    }
}

// Column heads never run together: in every shipped layout each fixed text that does not wrap
// fits its box, and two fixed texts side by side leave a gap of ink between them that reads as
// two heads ("Max Qty" right-aligned against "Category" reads "Max Qty Category").
TEST(ReportLayoutFile, ShippedTextsFitTheirBoxesWithoutRunningTogether)
{
    constexpr double kGap = 6; // points of blank between two heads
    QStringList faults;
    for (const QString &path : shippedLayouts()) {
        auto loaded = loadReportLayout(path);
        ASSERT_TRUE(loaded.ok()) << path.toStdString();
        const QString name = QFileInfo(path).fileName();
        for (const ReportBand &band : loaded.value().bands) {
            QList<QPair<const ReportObject *, QRectF>> inked;
            for (const ReportObject &o : band.objects) {
                if (o.type != ReportObject::Type::Text || o.text.trimmed().isEmpty())
                    continue;
                const double needed = reportFontMetrics(o.font).horizontalAdvance(o.text);
                if (!o.grow && needed > o.width + 0.5)
                    faults << QStringLiteral("%1: \"%2\" needs %3 pt, has %4")
                                  .arg(name, o.text)
                                  .arg(needed, 0, 'f', 1)
                                  .arg(o.width);
                double left = o.x;
                if (o.align & Qt::AlignRight)
                    left = o.x + o.width - needed;
                else if (o.align & Qt::AlignHCenter)
                    left = o.x + (o.width - needed) / 2;
                inked.append({&o, QRectF(left, o.y, qMin(needed, o.width), o.height)});
            }
            for (int i = 0; i < inked.size(); ++i)
                for (int j = 0; j < inked.size(); ++j) {
                    const QRectF &a = inked[i].second;
                    const QRectF &b = inked[j].second;
                    const bool sameLine = a.top() < b.bottom() && b.top() < a.bottom();
                    if (i != j && sameLine && a.left() <= b.left() && b.left() - a.right() < kGap)
                        faults << QStringLiteral("%1: \"%2\" and \"%3\" run together")
                                      .arg(name, inked[i].first->text, inked[j].first->text);
                }
        }
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

TEST(ReportLayoutFile, FilesThatAreNoLayoutAreRefusedWithTheReportFileError)
{
    QTemporaryDir dir;
    QFile shipped(QStringLiteral(":/reports/rptEquipmentList.rpt"));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    const QByteArray whole = shipped.readAll();
    const QByteArray wrongOrder = QByteArray(whole).replace("\"pageHeader\"", "\"pageFooterX\"");
    QJsonObject root = QJsonDocument::fromJson(whole).object();
    QJsonObject page = root["page"].toObject();
    page["margins"] = QJsonArray{300, 36, 312, 36}; // 612 points wide
    root["page"] = page;
    const QByteArray noRoom = QJsonDocument(root).toJson();
    const struct
    {
        const char *what;
        QByteArray content;
        bool write;
    } cases[] = {
        {"missing", {}, false},
        {"empty", {}, true},
        {"blank", "  \n", true},
        {"truncated", whole.left(whole.size() / 2), true},
        {"foreign json", R"({"name": "rptEquipmentList", "bands": []})", true},
        {"foreign binary", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), true},
        {"later version", QByteArray(whole).replace("\"version\": 1", "\"version\": 2"), true},
        {"unknown band", wrongOrder, true},
        {"no room inside the margins", noRoom, true},
        {"bands out of order",
         R"({"format": "harvenlode-report", "version": 1, "bands": [{"kind": "detail"}, {"kind": "pageHeader"}]})",
         true},
        {"group band of no group",
         R"({"format": "harvenlode-report", "version": 1, "bands": [{"kind": "groupHeader", "level": 1}]})",
         true},
    };
    for (const auto &c : cases) {
        const QString path = dir.filePath(QLatin1String(c.what) + QStringLiteral(".rpt"));
        if (c.write) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.content);
        }
        auto report = gcrxApp().openReport(path);
        ASSERT_FALSE(report.ok()) << c.what;
        EXPECT_EQ(report.error().number, kReportFileError) << c.what;
        EXPECT_TRUE(report.error().description.contains(path)) << c.what;
    }
}

TEST(ReportSections, AreTheBandsFromOneAndAMissingSectionOrObjectIsAResult)
{
    Report report(crewLayout(false));
    EXPECT_EQ(report.sectionCount(), 7);
    EXPECT_TRUE(
        report.setText(2, QStringLiteral("lblCompanyName"), QStringLiteral("Acme Haulage")));
    EXPECT_EQ(report.layout().bands[1].objects[0].text, QStringLiteral("Acme Haulage"));
    EXPECT_TRUE(report.setText(1, QStringLiteral("LBLTITLE"), QStringLiteral("Costs")));
    EXPECT_FALSE(
        report.setText(3, QStringLiteral("lblCompanyName"), QStringLiteral("x"))); // other section
    EXPECT_FALSE(report.setText(0, QStringLiteral("lblTitle"), QStringLiteral("x")));
    EXPECT_FALSE(report.setText(8, QStringLiteral("lblTitle"), QStringLiteral("x")));
    EXPECT_FALSE(report.setText(
        3, QStringLiteral("fldCrew"), QStringLiteral("x"))); // a field is no text object

    EXPECT_TRUE(report.setFormula(QStringLiteral("formula=\"Fleet \"\"A\"\"\"")));
    EXPECT_EQ(report.layout().bands[0].objects[1].text, QStringLiteral("Fleet \"A\""));
    EXPECT_FALSE(report.setFormula(QStringLiteral("Fleet")));
    EXPECT_FALSE(gcrxApp().newReport()->setFormula(QStringLiteral("formula=\"x\"")));
}

TEST(ReportFormats, DatesNumbersMoneyAndNull)
{
    const struct
    {
        QVariant value;
        const char *format;
        const char *expected;
    } cases[] = {
        {"2026-12-01", "date:MM/dd/yyyy", "12/01/2026"},
        {"2026-12-01T13:45:00", "date:MM/dd/yyyy", "12/01/2026"},
        {QDate(2024, 2, 29), "date:MM/dd/yyyy", "02/29/2024"},
        {"not a date", "date:MM/dd/yyyy", "not a date"},
        {"2026-12-09 07:15:00", "date:MM/dd/yyyy hh:mm AP", "12/09/2026 07:15 AM"},
        {QDateTime(QDate(2026, 12, 9), QTime(19, 5)),
         "date:MM/dd/yyyy hh:mm AP",
         "12/09/2026 07:05 PM"},
        {1234567.5, "money", "$1,234,567.50"},
        {-0.004, "money", "$0.00"},
        {-12.5, "money", "-$12.50"},
        {"12", "money", "$12.00"},
        {"n/a", "money", "n/a"},
        {2.345, "number:2", "2.35"},
        {7, "number:0", "7"},
        {0.1 + 0.2, "", "0.3"},
        {qlonglong(42), "", "42"},
        {QVariant(), "money", ""},
        {QVariant(), "date:MM/dd/yyyy", ""},
        {QVariant(), "", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(formatReportValue(c.value, QLatin1String(c.format)).toStdString(), c.expected)
            << c.value.toString().toStdString() << " " << c.format;
}

TEST(ReportLayoutPass, GroupsSumsAndPageBreaksAsTheGoldenDump)
{
    expectGolden(QStringLiteral("crews_pagebreak"),
                 dumpPageModel(layOut(crewLayout(true), crewRows())));
    expectGolden(QStringLiteral("crews_flowing"),
                 dumpPageModel(layOut(crewLayout(false), crewRows())));
}

TEST(ReportLayoutPass, PageHeaderAndFooterRepeatOnEveryPage)
{
    const PageModel model = layOut(crewLayout(true), crewRows());
    ASSERT_EQ(model.pageCount(), 2);
    for (int page = 0; page < 2; ++page) {
        const QStringList texts = pageTexts(model, page);
        EXPECT_TRUE(texts.contains(QStringLiteral("Company"))) << page;
        EXPECT_TRUE(texts.contains(QStringLiteral("Page %1 of 2").arg(page + 1))) << page;
    }
    EXPECT_TRUE(pageTexts(model, 0).contains(QStringLiteral("Crew costs")));
    EXPECT_FALSE(pageTexts(model, 1).contains(QStringLiteral("Crew costs"))); // report header once
    EXPECT_TRUE(pageTexts(model, 0).contains(QStringLiteral("$1,350.49"))); // group sum, NULL as 0
    EXPECT_TRUE(pageTexts(model, 1).contains(QStringLiteral("$6.50")));
    EXPECT_TRUE(pageTexts(model, 1).contains(QStringLiteral("$1,356.99"))); // report total
}

// A column the rows lack and NULL in every column print nothing, and so do the sums of nothing
// but NULL: no total under blank rows.
TEST(ReportLayoutPass, AMissingColumnAndNullInEveryColumnPrintEmpty)
{
    ReportLayout layout = crewLayout(false);
    layout.bands[3].objects << field("NoSuchColumn", 0, 10);
    RowSet nulls(crewRows().columns(), {QVariantList(5), QVariantList(5)});
    const PageModel model = layOut(layout, nulls);
    ASSERT_EQ(model.pageCount(), 1);
    const QStringList texts = pageTexts(model, 0);
    EXPECT_EQ(texts,
              (QStringList{QStringLiteral("Crew costs"),
                           QStringLiteral("Company"),
                           QStringLiteral("2"),
                           QStringLiteral("Page 1 of 1")}));
}

// A layout that sorts orders the rows itself, after its groups' field: numbers by value, NULL
// first, text without regard to case, rows equal on every key in the statement's order.
TEST(ReportLayoutPass, ALayoutSortsTheRowsItself)
{
    ReportLayout layout = crewLayout(false);
    layout.sort = {{QStringLiteral("Crew"), false}, {QStringLiteral("Cost"), true}};
    const RowSet rows(crewRows().columns(),
                      {
                          {"20 West", "W-1", QVariant(), 10, QVariant()},
                          {"10 east", "E-9", QVariant(), 9, QVariant()},
                          {"10 East", "E-1", QVariant(), 100, QVariant()},
                          {"20 West", "W-2", QVariant(), QVariant(), QVariant()},
                          {"20 West", "W-3", QVariant(), 10, QVariant()},
                      });
    QStringList units;
    for (const QString &t : pageTexts(layOut(layout, rows), 0))
        if (t.size() == 3 && t[1] == QLatin1Char('-'))
            units << t;
    EXPECT_EQ(units, (QStringList{"E-1", "E-9", "W-1", "W-3", "W-2"}));
}

// One sort key holding every kind of value: NULL first, numbers by value and before the texts,
// texts without regard to case, those with letters beyond ASCII among them by their characters.
TEST(ReportLayoutPass, ALayoutSortsMixedValuesOfOneKey)
{
    ReportLayout layout = crewLayout(false);
    layout.sort = {{QStringLiteral("Note"), false}};
    const QVariantList notes{"Zoë", "alpha", QVariant(), "Ábaco", 40, "Beta", 5, "zeta"};
    QList<QVariantList> rows;
    for (int i = 0; i < notes.size(); ++i)
        rows << QVariantList{"10 East", QStringLiteral("A-%1").arg(i + 1), QVariant(), 1, notes[i]};
    QStringList units;
    for (const QString &t : pageTexts(layOut(layout, RowSet(crewRows().columns(), rows)), 0))
        if (t.size() == 3 && t[1] == QLatin1Char('-'))
            units << t;
    EXPECT_EQ(units, (QStringList{"A-3", "A-7", "A-5", "A-2", "A-6", "A-8", "A-1", "A-4"}));
}

// A 2,000-character note makes its band taller than a page: it goes on over the next pages, line
// by line, and the layout ends.
TEST(ReportLayoutPass, ANoteLongerThanAPageIsSplitBetweenPages)
{
    QString note;
    for (int i = 0; note.size() < 2000; ++i)
        note += QStringLiteral("word%1 ").arg(i);
    note = note.left(2000);
    RowSet rows(crewRows().columns(),
                {{"10 East", "E-1", "2024-03-05", 1.0, note},
                 {"10 East", "E-2", QVariant(), 2.0, "after"}});
    const PageModel model = layOut(crewLayout(false), rows);
    ASSERT_GT(model.pageCount(), 2);
    QString printed;
    const double bottom = model.pageLayout.fullRect(QPageLayout::Point).height() - 300;
    for (int page = 0; page < model.pageCount(); ++page) {
        for (const PageItem &item : model.pages[page]) {
            EXPECT_LE(item.rect.bottom(), bottom + 0.01)
                << "page " << page + 1 << " " << item.text.toStdString();
            if (item.kind == PageItem::Kind::Text && item.rect.x() == 156 + 200)
                printed += item.text + QLatin1Char(' ');
        }
    }
    EXPECT_EQ(printed.simplified(), (note + QStringLiteral(" after")).simplified());
    EXPECT_TRUE(pageTexts(model, model.pageCount() - 1).contains(QStringLiteral("$3.00")));
}

// Also a single line taller than the page must not loop.
TEST(ReportLayoutPass, ABandObjectTallerThanThePageStillEnds)
{
    ReportLayout layout = crewLayout(false);
    layout.bands[3].objects[0].font.size = 400;
    layout.bands[3].objects[0].grow = true;
    const PageModel model = layOut(layout, crewRows());
    EXPECT_GE(model.pageCount(), 5);
    EXPECT_LT(model.pageCount(), 40);
}

TEST(ReportLayoutPass, TenThousandRowsFillEveryPageAndCountThem)
{
    QList<QVariantList> rows;
    for (int i = 0; i < 10000; ++i)
        rows << QVariantList{
            "10 East", QStringLiteral("U-%1").arg(i), "2026-01-01", 1.0, QVariant()};
    ReportLayout layout = crewLayout(false);
    const PageModel model = layOut(layout, RowSet(crewRows().columns(), rows));
    // 192 points less header (16 + 16 on the first page, 16 after) and footer (12): 13 rows a
    // page after the first page's group header.
    const int units = [&] {
        int n = 0;
        for (const auto &page : model.pages)
            for (const PageItem &item : page)
                n += item.text.startsWith(QStringLiteral("U-"));
        return n;
    }();
    EXPECT_EQ(units, 10000);
    EXPECT_EQ(model.pageCount(), 770);
    EXPECT_TRUE(pageTexts(model, 769).contains(QStringLiteral("Page 770 of 770")));
    EXPECT_TRUE(pageTexts(model, 769).contains(QStringLiteral("$10,000.00")));

    Report report(layout);
    report.setData(RowSet(crewRows().columns(), rows));
    const PageModel first = layOutReport(report, 1);
    EXPECT_EQ(first.pageCount(), 1);
    EXPECT_EQ(dumpPageModel(first).toStdString(),
              dumpPageModel(model)
                  .section(QStringLiteral("page 2"), 0, 0)
                  .replace(QStringLiteral("of 770"), QStringLiteral("of 1"))
                  .toStdString());
}

// A report laid out page by page, the pages asked for last first and then in turn, gives what
// one pass over the rows gives: the same pages, page breaks and page numbers. Cases: groups with
// and without page breaks, a sorting layout, a note split over pages, many pages.
TEST(ReportDocument, PagesLaidOutOneByOneAreThePagesOfOnePass)
{
    QString note;
    for (int i = 0; note.size() < 2000; ++i)
        note += QStringLiteral("word%1 ").arg(i);
    QList<QVariantList> many;
    for (int i = 0; i < 3000; ++i)
        many << QVariantList{i % 7 ? "10 East" : "20 West",
                             QStringLiteral("U-%1").arg(i),
                             "2026-01-01",
                             1.0,
                             QVariant()};
    ReportLayout sorted = crewLayout(false);
    sorted.sort = {{QStringLiteral("Cost"), true}};
    const struct
    {
        const char *name;
        ReportLayout layout;
        RowSet rows;
    } cases[] = {
        {"page break per crew", crewLayout(true), crewRows()},
        {"flowing groups", crewLayout(false), crewRows()},
        {"sorted by cost", sorted, crewRows()},
        {"split note",
         crewLayout(false),
         RowSet(crewRows().columns(),
                {{"10 East", "E-1", "2024-03-05", 1.0, note},
                 {"10 East", "E-2", QVariant(), 2.0, "after"}})},
        {"many pages", crewLayout(true), RowSet(crewRows().columns(), many)},
        {"no rows", crewLayout(false), RowSet(crewRows().columns(), {})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Report report(c.layout);
        report.setData(c.rows);
        const PageModel onePass = layOutReport(report);
        ReportDocument document(report);
        PageModel byPage;
        byPage.pageLayout = document.pageLayout();
        byPage.fonts = document.fonts();
        const int pages = document.pageCount();
        ASSERT_EQ(pages, onePass.pageCount());
        byPage.pages.resize(pages);
        for (int page = pages - 1; page >= 0; page -= std::max(1, pages / 7))
            byPage.pages[page] = document.page(page);
        for (int page = 0; page < pages; ++page)
            byPage.pages[page] = document.page(page);
        EXPECT_EQ(dumpPageModel(byPage).toStdString(), dumpPageModel(onePass).toStdString());
        EXPECT_EQ(document.laidOutPages(), pages);
        EXPECT_TRUE(document.page(pages).isEmpty());
    }
}

// The first page is laid out alone: the page breaks after it are found later, and until then
// its page count reads "...".
TEST(ReportDocument, TheFirstPageNeedsNoOtherPage)
{
    QList<QVariantList> rows;
    for (int i = 0; i < 10000; ++i)
        rows << QVariantList{
            "10 East", QStringLiteral("U-%1").arg(i), "2026-01-01", 1.0, QVariant()};
    Report report(crewLayout(false));
    report.setData(RowSet(crewRows().columns(), rows));
    ReportDocument document(report);
    const PageModel first{document.pageLayout(), document.fonts(), {document.page(0)}};
    EXPECT_EQ(document.laidOutPages(), 1);
    EXPECT_EQ(document.knownPages(), 1);
    EXPECT_FALSE(document.isComplete());
    EXPECT_TRUE(pageTexts(first, 0).contains(QStringLiteral("Page 1 of ...")));
    EXPECT_TRUE(pageTexts(first, 0).contains(QStringLiteral("U-0")));

    EXPECT_FALSE(document.findPagesFor(0)); // one slice of steps, then back to the caller
    EXPECT_GT(document.knownPages(), 1);
    EXPECT_EQ(document.pageCount(), 770);
    EXPECT_TRUE(document.isComplete());
    EXPECT_EQ(document.laidOutPages(), 1);
    const PageModel again{document.pageLayout(), document.fonts(), {document.page(0)}};
    EXPECT_TRUE(pageTexts(again, 0).contains(QStringLiteral("Page 1 of 770")));
}

TEST(ReportPainter, PaintsTheTextsOfAPageOnAnImage)
{
    const PageModel model = layOut(crewLayout(true), crewRows());
    const QImage image = renderReportPage(model, 0, 72);
    ASSERT_EQ(image.size(), QSize(612, 792));
    // Something dark where the company name stands, white in the margin.
    bool dark = false;
    for (int x = 156; x < 200 && !dark; ++x)
        for (int y = 318; y < 330 && !dark; ++y)
            dark = qGray(image.pixel(x, y)) < 128;
    EXPECT_TRUE(dark);
    EXPECT_EQ(image.pixel(20, 20), qRgb(255, 255, 255));
}

namespace {

// QPainter's own text drawing by the painter's rules, each text shaped by Qt as it is drawn: a
// text that fits its box at its baseline, a wider one laid out in its box and clipped to it.
void paintWithQtTextDrawing(QPainter &painter, const PageModel &model, double dpi)
{
    painter.save();
    painter.scale(dpi / 72.0, dpi / 72.0);
    painter.setBrush(Qt::NoBrush);
    for (const PageItem &item : model.pages[0]) {
        const QFontMetricsF metrics = reportFontMetrics(model.fonts[item.font]);
        painter.setFont(reportQFont(model.fonts[item.font], dpi));
        painter.setPen(Qt::black);
        const double width = metrics.horizontalAdvance(item.text);
        if (width > item.rect.width() + 0.01) {
            painter.drawText(
                item.rect, int(item.align | Qt::AlignVCenter | Qt::TextSingleLine), item.text);
            continue;
        }
        double x = item.rect.left();
        if (item.align & Qt::AlignRight)
            x = item.rect.right() - width;
        else if (item.align & Qt::AlignHCenter)
            x += (item.rect.width() - width) / 2;
        painter.drawText(QPointF(x,
                                 item.rect.top() + (item.rect.height() - metrics.height()) / 2 +
                                     metrics.ascent()),
                         item.text);
    }
    painter.restore();
}

// What a PDF draws on its pages: each page's content, uncompressed.
QList<QByteArray> pdfPageDrawings(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray pdf = file.readAll();
    QList<QByteArray> pages;
    const QByteArray start("/FlateDecode\n>>\nstream\n");
    for (qsizetype at = pdf.indexOf(start); at >= 0; at = pdf.indexOf(start, at)) {
        at += start.size();
        const QByteArray deflated = pdf.mid(at, pdf.indexOf("endstream", at) - at);
        // qUncompress wants the size first; it grows a hint that is too small.
        const QByteArray content = qUncompress(QByteArray("\0\0\1\0", 4) + deflated);
        if (content.contains("BT\n"))
            pages << content;
    }
    return pages;
}

// White paper of the model's size on a device of `deviceDpi`, the page seen at `zoom`.
QImage blankPage(const PageModel &model, double deviceDpi, double zoom = 1)
{
    const QSizeF points = model.pageLayout.fullRect(QPageLayout::Point).size();
    QImage image((points * deviceDpi * zoom / 72.0).toSize(), QImage::Format_RGB32);
    image.setDotsPerMeterX(qRound(deviceDpi / 0.0254));
    image.setDotsPerMeterY(qRound(deviceDpi / 0.0254));
    image.fill(Qt::white);
    return image;
}

QImage imageOf(const PageModel &model, double dpi, bool qtTextDrawing)
{
    if (!qtTextDrawing)
        return renderReportPage(model, 0, dpi);
    QImage image = blankPage(model, dpi);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paintWithQtTextDrawing(painter, model, image.logicalDpiY());
    return image;
}

// The largest difference in grey between two images of one size.
int greyDifference(const QImage &a, const QImage &b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            largest = std::max(largest, std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))));
    return largest;
}

} // namespace

// The painter shapes a text once and draws its glyphs; the PDF and the page image are the ones
// Qt's own text drawing makes, whether a text fits, is clipped, repeats or needs Qt's layout.
TEST(ReportPainter, DrawsEveryTextAsQtsOwnTextDrawingDoes)
{
    const struct
    {
        const char *text;
        double width;
        Qt::Alignment align;
        int font;
    } cases[] = {
        {"Work Order No:", 90, Qt::AlignLeft, 0},
        {"$1,234.56", 80, Qt::AlignRight, 0},
        {"Equipment List", 200.3, Qt::AlignHCenter, 1},
        {"A note far too long for its narrow box, clipped", 60, Qt::AlignLeft, 0},
        {"Clipped on the right side as well", 40, Qt::AlignRight, 1},
        {"Clipped around its middle", 30.5, Qt::AlignHCenter, 0},
        {"Work Order No:", 90.4, Qt::AlignRight, 0}, // the same text again, elsewhere
        {"Work Order No:", 90, Qt::AlignLeft, 1},    // and in the other font
        {"two\nlines", 120, Qt::AlignLeft, 0},
        {"qty\t3", 120, Qt::AlignRight, 0},
        {"office fire flow", 120, Qt::AlignLeft, 1},
        {"\xc3\x84rger \xc3\xbc\x62\x65r \xc3\x96l", 120, Qt::AlignHCenter, 0},
        {"\xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7 abc 12", 120, Qt::AlignLeft, 0},
        {"  spaces around  ", 120, Qt::AlignRight, 0},
        {"", 50, Qt::AlignLeft, 0},
    };
    PageModel model;
    model.pageLayout =
        QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF());
    model.fonts = {ReportFont{}, ReportFont{QStringLiteral("DejaVu Sans"), 10.5, true, false}};
    model.pages = {{}};
    double y = 20.25;
    for (const auto &c : cases) {
        PageItem item;
        item.rect = QRectF(30.3, y, c.width, 12.6);
        item.text = QString::fromUtf8(c.text);
        item.align = c.align;
        item.font = c.font;
        model.pages[0] << item;
        y += 15.1;
    }

    QTemporaryDir dir;
    const QString painted = dir.filePath(QStringLiteral("painted.pdf"));
    const QString byQt = dir.filePath(QStringLiteral("qt.pdf"));
    ASSERT_TRUE(writeReportPdf(model, painted).ok());
    {
        QPdfWriter writer(byQt);
        writer.setResolution(72);
        writer.setPageLayout(model.pageLayout);
        QPainter painter(&writer);
        paintWithQtTextDrawing(painter, model, 72);
    }
    const QList<QByteArray> drawn = pdfPageDrawings(painted);
    ASSERT_EQ(drawn.size(), 1);
    EXPECT_EQ(drawn, pdfPageDrawings(byQt));
    EXPECT_TRUE(imageOf(model, 72, false) == imageOf(model, 72, true));
    // On a screen the painter scales the page, and where a text starts between pixels Qt's raster
    // engine can take a glyph's image of the neighbouring quarter of a pixel: its edges differ by
    // at most a quarter of the grey scale, nothing moves further.
    for (const double dpi : {96.0, 150.0})
        EXPECT_LE(greyDifference(imageOf(model, dpi, false), imageOf(model, dpi, true)), 64) << dpi;
}

// A page zoomed on a screen is the page at the zoomed resolution: every text at the zoomed size,
// whether it fits its box or is clipped to it.
TEST(ReportPainter, AZoomedPageIsThePageAtTheZoomedResolution)
{
    PageModel model;
    model.pageLayout = QPageLayout(QPageSize(QPageSize::A6), QPageLayout::Portrait, QMarginsF());
    model.fonts = {ReportFont{}};
    model.pages = {{PageItem{PageItem::Kind::Text, QRectF(20, 20, 200, 12), "Fits its box"},
                    PageItem{PageItem::Kind::Text, QRectF(20, 40, 40, 12), "Clipped to its box"}}};
    const auto imageAt = [&model](double deviceDpi, double zoom) {
        QImage image = blankPage(model, deviceDpi, zoom);
        QPainter painter(&image);
        paintReportPage(painter, model.fonts, model.pages[0], deviceDpi * zoom, deviceDpi * zoom);
        return image;
    };
    EXPECT_TRUE(imageAt(96, 2) == imageAt(192, 1));
}
