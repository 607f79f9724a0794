#pragma once

#include "reports/reportlayout.h"

#include <QFontMetricsF>
#include <QList>
#include <QPageLayout>
#include <QRectF>
#include <QString>
#include <QVariant>
#include <memory>

class QPaintDevice;
class Report;

// One placed thing of a page, in points from the top-left corner of the paper.
struct PageItem
{
    enum class Kind { Text, Line, Box };
    Kind kind = Kind::Text;
    QRectF rect;
    QString text;
    int font = 0; // index into PageModel::fonts
    Qt::Alignment align = Qt::AlignLeft;
    double lineWidth = 0;
};

// A report laid out once into pages: what the painter draws on paper, PDF or screen alike.
struct PageModel
{
    QPageLayout pageLayout;
    QList<ReportFont> fonts;
    QList<QList<PageItem>> pages;

    int pageCount() const { return int(pages.size()); }
};

// Lays the report's rows out into pages: report header, then on every page the page header and
// at its foot the page footer; group headers and footers where a group's value changes (a
// group with a page break starts on a new page), sums per group and for the report, growing
// text wrapped (a band taller than a page is split between pages). `pageLimit` stops after that
// many pages (0: all); {pages} then counts the pages laid out.
PageModel layOutReport(const Report &report, int pageLimit = 0);

// A report laid out as its pages are asked for. The page breaks are found ahead, step by step
// and without keeping any page's contents (only where each page begins); a page's contents are
// laid out when it is shown, printed or exported, from where it begins. So the first page is
// there at once, and memory holds the rows and one page, whatever the report's length.
class ReportDocument
{
public:
    explicit ReportDocument(const Report &report);
    ~ReportDocument();
    ReportDocument(const ReportDocument &) = delete;
    ReportDocument &operator=(const ReportDocument &) = delete;

    QPageLayout pageLayout() const;
    const QList<ReportFont> &fonts() const;

    // Finds page breaks until `pages` pages are known or the report has ended.
    void findPages(int pages);
    // Finds page breaks for about `milliseconds`; true when the report's end has been reached.
    bool findPagesFor(int milliseconds);
    bool isComplete() const;
    // The pages found so far (at least the first one); every page once complete.
    int knownPages() const;
    // Every page break found first.
    int pageCount();
    // The items of a page (from 0), laid out now; {pages} prints "..." while the page count is
    // not known yet. No items past the last page.
    QList<PageItem> page(int index);
    // How many different pages have been laid out so far.
    int laidOutPages() const;

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

// A value as a field of that format prints it: "date:<pattern>" for a date (stored as ISO text),
// "number:<decimals>", "money" (grouped, two decimals, a dollar sign), "" as the value's text.
// NULL prints empty.
QString formatReportValue(const QVariant &value, const QString &format);

// The QFont of a report font, sized for a device of `dpi` dots per inch on which the painter
// draws in points (72 per inch).
QFont reportQFont(const ReportFont &font, double dpi = 72);

// The device of 72 dots per inch on which the layout pass measures texts in page units (points).
const QPaintDevice *reportMeasureDevice();

// The metrics of a report font in page units (points), as the layout pass measures.
QFontMetricsF reportFontMetrics(const ReportFont &font);

// The model as text, one line per page item, for golden tests.
QString dumpPageModel(const PageModel &model);
