#include "reports/pagemodel.h"
#include "core/shownformats.h"

#include "reports/reportengine.h"

#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>

// Text is measured at 72 dots per inch, so that a font's point size is its size in page units.
const QPaintDevice *reportMeasureDevice()
{
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32);
        image.setDotsPerMeterX(qRound(72 / 0.0254));
        image.setDotsPerMeterY(qRound(72 / 0.0254));
        return image;
    }();
    return &device;
}

namespace {

// What a field's format asks for: "date:<pattern>", "money", "number:<decimals>", else the
// value's own text.
enum class FormatKind : quint8 { Text, Date, Money, Number };

FormatKind formatKind(const QString &format)
{
    if (format.startsWith(QLatin1String("date:")))
        return FormatKind::Date;
    if (format == QLatin1String("money"))
        return FormatKind::Money;
    if (format.startsWith(QLatin1String("number:")))
        return FormatKind::Number;
    return FormatKind::Text;
}

int numberDecimals(const QString &format)
{
    return QStringView(format).sliced(7).toInt();
}

// A number in a money or a number format.
QString numberText(double value, FormatKind kind, int decimals)
{
    return kind == FormatKind::Money ? moneyText(value) : QString::number(value, 'f', decimals);
}

QStringList wrapText(QString text, const QFont &font, double width)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"))
        .replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, font, const_cast<QPaintDevice *>(reportMeasureDevice()));
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        QString piece = text.mid(line.textStart(), line.textLength());
        while (!piece.isEmpty() && (piece.back() == QChar::LineSeparator || piece.back().isSpace()))
            piece.chop(1);
        lines << piece;
    }
    layout.endLayout();
    return lines;
}

// One object of a band, with what the layout needs of it resolved once.
struct PreparedObject
{
    const ReportObject *object;
    int font;
    int column = -1;  // Field, Sum: the column of the rows
    int sumSlot = -1; // Sum: its slot in the accumulators
    FormatKind formatKind = FormatKind::Text;
    int decimals = 0; // FormatKind::Number
    double lineSpacing = 0;
    QFont qfont; // growing text only
};

struct PreparedBand
{
    const ReportBand *band = nullptr;
    QList<PreparedObject> objects;
};

// One rendering of a band: its items relative to the band's top, and its height.
struct BandInstance
{
    QList<PageItem> items;
    QList<int> pageNumberItems; // indexes of items whose text holds {page}/{pages}
    double height = 0;
};

bool isAsciiText(QByteArrayView bytes)
{
    for (char c : bytes)
        if (uchar(c) >= 0x80)
            return false;
    return true;
}

// NULL first, numbers by value, everything else as text without regard to case (ASCII texts
// compared on their bytes, which orders them as their UTF-16 would).
int compareCells(const PackedRows &rows, int a, int b, int column)
{
    const bool nullA = rows.isNull(a, column), nullB = rows.isNull(b, column);
    if (nullA || nullB)
        return int(nullB) - int(nullA);
    if (rows.isNumber(a, column) && rows.isNumber(b, column)) {
        const double x = rows.number(a, column), y = rows.number(b, column);
        return x < y ? -1 : x > y ? 1 : 0;
    }
    const QByteArrayView x = rows.utf8(a, column), y = rows.utf8(b, column);
    if (rows.isText(a, column) && rows.isText(b, column) && isAsciiText(x) && isAsciiText(y)) {
        const qsizetype n = std::min(x.size(), y.size());
        for (qsizetype i = 0; i < n; ++i) {
            const int cx = QChar::toLower(uchar(x[i])), cy = QChar::toLower(uchar(y[i]));
            if (cx != cy)
                return cx - cy;
        }
        return int(x.size() > y.size()) - int(x.size() < y.size());
    }
    return rows.value(a, column).toString().compare(rows.value(b, column).toString(),
                                                    Qt::CaseInsensitive);
}

// One sort key's cells made ready for comparing once, rather than at each of the sort's
// n log n comparisons: a 200,000-row report compared its texts byte by byte, folding the case of
// every byte again, for most of a second before its first page. Orders exactly as compareCells.
class SortKey
{
public:
    SortKey(const PackedRows &rows, int column, bool descending)
        : m_rows(&rows)
        , m_column(column)
        , m_descending(descending)
        , m_cells(size_t(rows.count()))
    {
        for (int row = 0; row < rows.count(); ++row)
            m_cells[size_t(row)] = prepared(row);
    }

    bool descending() const { return m_descending; }

    // Below, at or above zero as row a comes before, with or after row b.
    int compare(int a, int b) const
    {
        const Cell &x = m_cells[size_t(a)], &y = m_cells[size_t(b)];
        if (x.kind == Kind::Null || y.kind == Kind::Null)
            return int(y.kind == Kind::Null) - int(x.kind == Kind::Null);
        if (x.kind == Kind::Number && y.kind == Kind::Number)
            return x.value.number < y.value.number ? -1 : x.value.number > y.value.number ? 1 : 0;
        if (x.kind == Kind::Ascii && y.kind == Kind::Ascii) {
            const quint32 n = std::min(x.value.text.size, y.value.text.size);
            if (const int c = std::memcmp(m_folded.constData() + x.value.text.offset,
                                          m_folded.constData() + y.value.text.offset,
                                          n))
                return c;
            return int(x.value.text.size > y.value.text.size) -
                   int(x.value.text.size < y.value.text.size);
        }
        return compareCells(*m_rows, a, b, m_column);
    }

private:
    enum class Kind : quint8 { Null, Number, Ascii, Other };
    struct Text
    {
        quint32 offset;
        quint32 size;
    };
    struct Cell
    {
        union {
            double number;
            Text text;
        } value{0};
        Kind kind = Kind::Other;
    };

    Cell prepared(int row)
    {
        Cell cell;
        if (m_rows->isNull(row, m_column)) {
            cell.kind = Kind::Null;
        } else if (m_rows->isNumber(row, m_column)) {
            cell.kind = Kind::Number;
            cell.value.number = m_rows->number(row, m_column);
        } else if (const QByteArrayView bytes = m_rows->utf8(row, m_column);
                   m_rows->isText(row, m_column) && isAsciiText(bytes)) {
            cell.kind = Kind::Ascii;
            cell.value.text = folded(bytes);
        }
        return cell;
    }

    // The text in lower case among the folded ones. The rows keep a text met again in one place
    // (PackedRows), so a text at a place folded before is not folded and kept again; a bounded
    // number of places is remembered, as a column of texts that never repeat gains nothing.
    Text folded(QByteArrayView bytes)
    {
        if (const auto known = m_foldedAt.constFind(bytes.data()); known != m_foldedAt.cend())
            return known.value();
        const Text text{quint32(m_folded.size()), quint32(bytes.size())};
        for (char c : bytes)
            m_folded.append(char(QChar::toLower(uchar(c))));
        if (m_foldedAt.size() < kMostRememberedTexts)
            m_foldedAt.insert(bytes.data(), text);
        return text;
    }

    static constexpr qsizetype kMostRememberedTexts = qsizetype(1) << 16;
    const PackedRows *m_rows;
    int m_column;
    bool m_descending;
    std::vector<Cell> m_cells;
    QByteArray m_folded; // the ASCII texts in lower case, one after the other
    QHash<const char *, Text> m_foldedAt;
};

// The stored rows in the layout's own order (stable, so rows equal on every key keep the
// statement's); empty when the layout leaves the order to the statement. One stable pass per key,
// the last key first, orders as comparing key by key does, and holds one key's prepared cells at a
// time instead of all of them (16 bytes a row each).
std::vector<int> sortedOrder(const PackedRows &rows, const QList<ReportSort> &keys)
{
    std::vector<int> order;
    if (keys.isEmpty())
        return order;
    order.resize(size_t(rows.count()));
    std::iota(order.begin(), order.end(), 0);
    for (auto k = keys.crbegin(); k != keys.crend(); ++k) {
        const int column = rows.columnIndex(k->field);
        if (column < 0)
            continue;
        const SortKey key(rows, column, k->descending);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            const int c = key.compare(a, b);
            return key.descending() ? c > 0 : c < 0;
        });
    }
    return order;
}

} // namespace

// What every layout run of one report shares: the layout, the rows in the layout's order, the
// bands with their objects resolved, the fonts. Made once per report; never moved, since the
// prepared objects point into its layout.
struct LayoutPlan
{
    LayoutPlan(const Report &report)
        : layout(report.layout())
        , rows(report.rows())
        , order(sortedOrder(rows, layout.sort))
        , pageLayout(layout.pageLayout())
    {
        const QRectF paper(QPointF(), pageLayout.fullRect(QPageLayout::Point).size());
        content = paper.marginsRemoved(layout.margins);
        prepare();
    }
    LayoutPlan(const LayoutPlan &) = delete;
    LayoutPlan &operator=(const LayoutPlan &) = delete;

    int rowCount() const { return rows.count(); }
    int groupCount() const { return int(groupColumns.size()); }
    // The stored row printed as the row'th.
    int stored(int row) const { return order.empty() ? row : order[size_t(row)]; }
    QVariant cell(int row, int column) const
    {
        if (row < 0 || row >= rowCount() || column < 0)
            return {};
        return rows.value(stored(row), column);
    }
    // The outermost group level whose value changes at `row`: 1 at the first row and after the
    // last; one past the groups when none changes.
    int changedAt(int row) const
    {
        if (row == 0 || row >= rowCount())
            return 1;
        for (int level = 1; level <= groupCount(); ++level) {
            if (!rows.sameText(stored(row), stored(row - 1), groupColumns[level - 1]))
                return level;
        }
        return groupCount() + 1;
    }

    void prepare()
    {
        for (const ReportBand &band : layout.bands) {
            PreparedBand p{&band, {}};
            for (const ReportObject &o : band.objects) {
                PreparedObject po{&o, fontIndex(o.font)};
                po.formatKind = formatKind(o.format);
                if (po.formatKind == FormatKind::Number)
                    po.decimals = numberDecimals(o.format);
                if (o.type == ReportObject::Type::Field || o.type == ReportObject::Type::Sum)
                    po.column = rows.columnIndex(o.field);
                if (o.type == ReportObject::Type::Sum) {
                    po.sumSlot = int(sumColumns.size());
                    sumColumns << po.column;
                }
                if (o.grow) {
                    po.qfont = reportQFont(o.font);
                    po.lineSpacing = QFontMetricsF(po.qfont, reportMeasureDevice()).lineSpacing();
                }
                p.objects << po;
            }
            switch (band.kind) {
            case ReportBand::Kind::ReportHeader:
                reportHeader = p;
                break;
            case ReportBand::Kind::PageHeader:
                pageHeader = p;
                break;
            case ReportBand::Kind::GroupHeader:
                groupHeaders[band.level] = p;
                break;
            case ReportBand::Kind::Detail:
                detail = p;
                break;
            case ReportBand::Kind::GroupFooter:
                groupFooters[band.level] = p;
                break;
            case ReportBand::Kind::ReportFooter:
                reportFooter = p;
                break;
            case ReportBand::Kind::PageFooter:
                pageFooter = p;
                break;
            }
        }
        for (const ReportGroup &g : layout.groups)
            groupColumns << rows.columnIndex(g.field);
        pageItems = estimatedPageItems();
    }

    // About how many items a page of detail rows holds, so that a page's list is made once.
    qsizetype estimatedPageItems() const
    {
        qsizetype items =
            reportHeader.objects.size() + pageHeader.objects.size() + pageFooter.objects.size();
        if (detail.band && detail.band->height > 0)
            items += qsizetype(content.height() / detail.band->height + 1) * detail.objects.size();
        return std::min<qsizetype>(items, 4096);
    }

    int fontIndex(const ReportFont &font)
    {
        const int i = int(fonts.indexOf(font));
        if (i >= 0)
            return i;
        fonts << font;
        return int(fonts.size()) - 1;
    }

    const ReportLayout layout;
    const PackedRows rows;
    const std::vector<int> order;
    const QPageLayout pageLayout;
    QRectF content;
    QList<ReportFont> fonts;
    PreparedBand reportHeader, pageHeader, detail, reportFooter, pageFooter;
    QHash<int, PreparedBand> groupHeaders, groupFooters;
    QList<int> groupColumns;
    QList<int> sumColumns;
    qsizetype pageItems = 0;
};

namespace {

// A sum no row has given a value yet.
constexpr double kNoSum = std::numeric_limits<double>::quiet_NaN();

// One step of the layout: a group footer closed, a group header opened, a detail row, the
// report footer, the last page's foot.
struct Step
{
    enum class Phase : quint8 { Close, Open, Detail, Footer, End, Done };
    Phase phase = Phase::Done;
    int row = 0;
    int level = 0;
};

// Where the layout stands between two steps: enough to go on from there. A page's checkpoint
// is the state before the step that began it.
struct LayoutState
{
    Step step;
    int page = 0; // from 0
    double y = 0;
    double bodyTop = 0;
    bool placedBody = false;
    bool pageHasRows = false;
    int currentRow = -1; // the row a page header prints
    // [level * slots + slot]; level 0 is the report. NaN while no row gave the column a value.
    std::vector<double> sums;
    std::vector<int> counts; // [level]
};

// Lays a report out step by step: from its start or from a page's checkpoint, keeping the
// items of the pages asked for (none while only the page breaks are being found) and stopping
// after a given page.
class Layouter
{
public:
    explicit Layouter(const LayoutPlan &plan)
        : m_plan(plan)
    {
    }

    // Which pages keep their items: from `first` to `last` (-1: to the end). None by default.
    void collect(int first, int last)
    {
        m_collectFirst = first;
        m_collectLast = last;
    }
    // Stops when the page `page` is finished (-1: at the end of the report).
    void stopAfter(int page) { m_lastPage = page; }
    // Keeps each new page's checkpoint.
    void recordCheckpoints(std::vector<LayoutState> *checkpoints) { m_checkpoints = checkpoints; }

    void start()
    {
        const int levels = m_plan.groupCount() + 1;
        m_state.sums.assign(size_t(levels * m_plan.sumColumns.size()), kNoSum);
        m_state.counts.assign(size_t(levels), 0);
        m_state.step = firstStep();
        startPage(true);
    }
    void restore(const LayoutState &state) { m_state = state; }

    bool isDone() const { return m_stop || m_state.step.phase == Step::Phase::Done; }
    int page() const { return m_state.page; }

    // One step; the state before it is the checkpoint of a page it begins.
    void step()
    {
        if (m_checkpoints)
            m_before = m_state;
        execute(m_state.step);
        m_state.step = next(m_state.step);
    }
    void runToEnd()
    {
        while (!isDone())
            step();
    }

    // The collected pages, their {page} and {pages} filled in (`pages` for {pages}).
    QList<QList<PageItem>> takePages(const QString &pages)
    {
        for (const auto &[page, index] : m_pageNumberItems) {
            QString &text = m_pages[page - m_collectFirst][index].text;
            text.replace(QLatin1String("{page}"), QString::number(page + 1))
                .replace(QLatin1String("{pages}"), pages);
        }
        m_pageNumberItems.clear();
        return std::move(m_pages);
    }

private:
    Step firstStep() const
    {
        if (m_plan.rowCount() == 0)
            return {Step::Phase::Footer, 0, 0};
        if (m_plan.groupCount() > 0)
            return {Step::Phase::Open, 0, 1};
        return {Step::Phase::Detail, 0, 0};
    }

    // The steps in the order the rows ask for them: before a row the footers of the groups
    // that change (innermost first) and their headers (outermost first), then its detail; after
    // the last row every footer, the report footer and the last page's foot.
    Step next(const Step &s) const
    {
        const int groups = m_plan.groupCount();
        switch (s.phase) {
        case Step::Phase::Close:
            if (s.level > m_plan.changedAt(s.row))
                return {Step::Phase::Close, s.row, s.level - 1};
            if (s.row >= m_plan.rowCount())
                return {Step::Phase::Footer, s.row, 0};
            return {Step::Phase::Open, s.row, s.level};
        case Step::Phase::Open:
            if (s.level < groups)
                return {Step::Phase::Open, s.row, s.level + 1};
            return {Step::Phase::Detail, s.row, 0};
        case Step::Phase::Detail: {
            const int row = s.row + 1;
            if (row < m_plan.rowCount() && m_plan.changedAt(row) > groups)
                return {Step::Phase::Detail, row, 0};
            if (groups > 0)
                return {Step::Phase::Close, row, groups};
            return {Step::Phase::Footer, row, 0};
        }
        case Step::Phase::Footer:
            return {Step::Phase::End, s.row, 0};
        case Step::Phase::End:
        case Step::Phase::Done:
            break;
        }
        return {};
    }

    void execute(const Step &s)
    {
        switch (s.phase) {
        case Step::Phase::Close:
            placeBand(m_plan.groupFooters.value(s.level), s.row - 1, s.level);
            break;
        case Step::Phase::Open:
            openGroup(s.level, s.row);
            break;
        case Step::Phase::Detail:
            placeBand(m_plan.detail, s.row);
            accumulate(s.row);
            break;
        case Step::Phase::Footer:
            placeBand(m_plan.reportFooter, m_plan.rowCount() - 1);
            break;
        case Step::Phase::End:
            finishPage();
            break;
        case Step::Phase::Done:
            break;
        }
    }

    bool collecting() const
    {
        return m_state.page >= m_collectFirst &&
               (m_collectLast < 0 || m_state.page <= m_collectLast);
    }

    double &sum(int level, int slot)
    {
        return m_state.sums[size_t(level * m_plan.sumColumns.size() + slot)];
    }
    double sum(int level, int slot) const
    {
        return m_state.sums[size_t(level * m_plan.sumColumns.size() + slot)];
    }

    void openGroup(int level, int row)
    {
        for (int slot = 0; slot < int(m_plan.sumColumns.size()); ++slot)
            sum(level, slot) = kNoSum;
        m_state.counts[size_t(level)] = 0;
        m_state.currentRow = row;
        if (m_plan.layout.groups[level - 1].pageBreak && m_state.pageHasRows)
            newPage();
        placeBand(m_plan.groupHeaders.value(level), row, level);
    }

    void accumulate(int row)
    {
        const int stored = m_plan.stored(row);
        for (int slot = 0; slot < int(m_plan.sumColumns.size()); ++slot) {
            const int column = m_plan.sumColumns[slot];
            if (m_plan.rows.isNull(stored, column))
                continue;
            const double value = m_plan.rows.number(stored, column);
            for (int level = 0; level <= m_plan.groupCount(); ++level) {
                double &total = sum(level, slot);
                total = std::isnan(total) ? value : total + value;
            }
        }
        for (int &count : m_state.counts)
            ++count;
    }

    QString objectText(const PreparedObject &p, int row, int level) const
    {
        const ReportObject &o = *p.object;
        switch (o.type) {
        case ReportObject::Type::Field:
            return fieldText(p, row);
        case ReportObject::Type::Sum: {
            // A sum of nothing but empty values prints nothing, as they do.
            const double total = sum(level, p.sumSlot);
            return std::isnan(total) ? QString() : formatReportValue(total, o.format);
        }
        case ReportObject::Type::Count:
            return formatReportValue(m_state.counts[size_t(level)], o.format);
        default:
            return o.text;
        }
    }

    // A field's text as formatReportValue gives it, read from the packed cell without a QVariant
    // where the cell holds text or a number (a page's fields are most of its layout).
    QString fieldText(const PreparedObject &p, int row) const
    {
        if (row >= 0 && row < m_plan.rowCount() && p.column >= 0) {
            const PackedRows &rows = m_plan.rows;
            const int stored = m_plan.stored(row);
            if (rows.isNull(stored, p.column))
                return {};
            switch (p.formatKind) {
            case FormatKind::Text:
                // Only text cells have bytes; an empty text takes the general way.
                if (const QByteArrayView bytes = rows.utf8(stored, p.column); !bytes.isEmpty())
                    return QString::fromUtf8(bytes);
                break;
            case FormatKind::Money:
            case FormatKind::Number:
                if (rows.isNumber(stored, p.column))
                    return numberText(rows.number(stored, p.column), p.formatKind, p.decimals);
                break;
            case FormatKind::Date:
                break;
            }
        }
        return formatReportValue(m_plan.cell(row, p.column), p.object->format);
    }

    // A band's items and height; without items only what its height needs (growing text).
    BandInstance render(const PreparedBand &band, int row, int level, bool withItems) const
    {
        BandInstance b;
        if (withItems)
            b.items.reserve(band.objects.size());
        double extra = 0;
        for (const PreparedObject &p : band.objects) {
            const ReportObject &o = *p.object;
            if (!withItems && !o.grow)
                continue;
            const QRectF rect(o.x, o.y, o.width, o.height);
            if (o.type == ReportObject::Type::Line || o.type == ReportObject::Type::Box) {
                b.items << PageItem{o.type == ReportObject::Type::Line ? PageItem::Kind::Line
                                                                       : PageItem::Kind::Box,
                                    rect,
                                    {},
                                    p.font,
                                    o.align,
                                    o.lineWidth};
                continue;
            }
            QString text = objectText(p, row, level);
            if (text.isEmpty())
                continue;
            if (!o.grow) {
                if (o.type == ReportObject::Type::PageNumber)
                    b.pageNumberItems << int(b.items.size());
                b.items << PageItem{
                    PageItem::Kind::Text, rect, std::move(text), p.font, o.align, 0};
                continue;
            }
            const QStringList lines = wrapText(text, p.qfont, o.width);
            for (int i = 0; withItems && i < lines.size(); ++i) {
                if (!lines[i].isEmpty())
                    b.items << PageItem{
                        PageItem::Kind::Text,
                        QRectF(o.x, o.y + i * p.lineSpacing, o.width, p.lineSpacing),
                        lines[i],
                        p.font,
                        o.align,
                        0};
            }
            extra = std::max(extra, lines.size() * p.lineSpacing - o.height);
        }
        b.height = band.band->height + extra;
        return b;
    }

    double bodyBottom() const
    {
        return m_plan.content.bottom() -
               (m_plan.pageFooter.band ? m_plan.pageFooter.band->height : 0);
    }

    void placeBand(const PreparedBand &band, int row, int level = 0)
    {
        if (!band.band || m_stop)
            return;
        m_state.currentRow = row;
        bool withItems = collecting();
        BandInstance b = render(band, row, level, withItems);
        if (m_state.y + b.height > bodyBottom() + 0.001) {
            if (m_state.placedBody && b.height <= bodyBottom() - m_state.bodyTop) {
                newPage();
                if (m_stop)
                    return;
            } else {
                // Where a split band breaks depends on its items.
                if (!withItems)
                    b = render(band, row, level, true);
                placeSplit(b);
                noteRows(band);
                return;
            }
        }
        if (!withItems && collecting())
            b = render(band, row, level, true);
        put(b, m_state.y);
        m_state.y += b.height;
        m_state.placedBody = true;
        noteRows(band);
    }

    // Whether the page holds more than headers: a group with a page break then starts anew.
    void noteRows(const PreparedBand &band)
    {
        const auto kind = band.band->kind;
        if (kind == ReportBand::Kind::Detail || kind == ReportBand::Kind::GroupFooter ||
            kind == ReportBand::Kind::ReportFooter)
            m_state.pageHasRows = true;
    }

    // A band taller than the room left: its items go down the page and on to the next pages,
    // each page taking the items that end above its foot.
    void placeSplit(BandInstance &b)
    {
        std::stable_sort(b.items.begin(), b.items.end(), [](const PageItem &l, const PageItem &r) {
            return l.rect.top() < r.rect.top();
        });
        double cut = 0;
        double top = m_state.y;
        for (const PageItem &item : b.items) {
            const bool placedOnPage = top < m_state.y || m_state.placedBody;
            if (top + item.rect.bottom() - cut > bodyBottom() + 0.001 && placedOnPage) {
                newPage();
                if (m_stop)
                    return;
                cut = item.rect.top();
                top = m_state.y;
            }
            if (collecting()) {
                PageItem placed = item;
                placed.rect.translate(m_plan.content.left(), top - cut);
                currentPage() << placed;
            }
            m_state.y = std::max(m_state.y, top + item.rect.bottom() - cut);
        }
        m_state.y = std::min(std::max(m_state.y, top + b.height - cut), bodyBottom());
        m_state.placedBody = true;
    }

    // Moves the band's items onto the page (the band keeps its height).
    void put(BandInstance &b, double y)
    {
        if (!collecting())
            return;
        QList<PageItem> &page = currentPage();
        for (int i : b.pageNumberItems)
            m_pageNumberItems << qMakePair(m_state.page, int(page.size()) + i);
        for (PageItem &item : b.items) {
            item.rect.translate(m_plan.content.left(), y);
            page << std::move(item);
        }
        b.items.clear();
    }

    QList<PageItem> &currentPage() { return m_pages.last(); }

    void putBand(const PreparedBand &band, int row)
    {
        BandInstance b = render(band, row, 0, collecting());
        put(b, m_state.y);
        m_state.y += b.height;
    }

    void startPage(bool first)
    {
        if (!first) {
            ++m_state.page;
            if (m_checkpoints)
                m_checkpoints->push_back(m_before);
        }
        if (collecting()) {
            // Room for what a page of detail rows holds on the first page, for what the page
            // before held on each later one (nearer where groups start pages early).
            const qsizetype expected = m_pages.isEmpty() ? m_plan.pageItems : m_pages.last().size();
            m_pages.append(QList<PageItem>());
            m_pages.last().reserve(expected);
        }
        m_state.y = m_plan.content.top();
        m_state.placedBody = false;
        m_state.pageHasRows = false;
        if (first && m_plan.reportHeader.band)
            putBand(m_plan.reportHeader, 0);
        if (m_plan.pageHeader.band)
            putBand(m_plan.pageHeader, m_state.currentRow);
        m_state.bodyTop = m_state.y;
    }

    void finishPage()
    {
        if (!m_plan.pageFooter.band || !collecting())
            return;
        BandInstance b = render(m_plan.pageFooter, -1, 0, true);
        put(b, bodyBottom());
    }

    void newPage()
    {
        finishPage();
        if (m_state.page == m_lastPage) {
            m_stop = true;
            return;
        }
        startPage(false);
    }

    const LayoutPlan &m_plan;
    LayoutState m_state;
    LayoutState m_before;
    std::vector<LayoutState> *m_checkpoints = nullptr;
    int m_collectFirst = std::numeric_limits<int>::max();
    int m_collectLast = -1;
    int m_lastPage = -1;
    bool m_stop = false;
    QList<QList<PageItem>> m_pages;           // from m_collectFirst on
    QList<QPair<int, int>> m_pageNumberItems; // page, index of an item with {page}/{pages}
};

QString number(double v)
{
    return QString::number(v, 'f', 1);
}

} // namespace

QString formatReportValue(const QVariant &value, const QString &format)
{
    if (value.isNull() || !value.isValid())
        return {};
    const FormatKind kind = formatKind(format);
    if (kind == FormatKind::Date) {
        const std::optional<DateValue> when = storedDateValue(value);
        if (!when)
            return value.toString();
        return QDateTime(when->date, when->time.value_or(QTime(0, 0))).toString(format.mid(5));
    }
    // Only a number format reads a text as a number: parsing every text of a page as one took a
    // sixth of a small report's first page.
    if (kind == FormatKind::Money || kind == FormatKind::Number) {
        bool isNumber = false;
        const double d = value.toDouble(&isNumber);
        if (isNumber)
            return numberText(d, kind, kind == FormatKind::Number ? numberDecimals(format) : 0);
    }
    if (value.typeId() == QMetaType::Double)
        return QString::number(value.toDouble(), 'g', 15);
    return value.toString();
}

QFont reportQFont(const ReportFont &font, double dpi)
{
    QFont f(font.family);
    f.setPointSizeF(font.size * 72.0 / dpi);
    f.setBold(font.bold);
    f.setItalic(font.italic);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QFontMetricsF reportFontMetrics(const ReportFont &font)
{
    return QFontMetricsF(reportQFont(font), reportMeasureDevice());
}

PageModel layOutReport(const Report &report, int pageLimit)
{
    const LayoutPlan plan(report);
    Layouter layouter(plan);
    layouter.collect(0, -1);
    layouter.stopAfter(pageLimit - 1);
    layouter.start();
    layouter.runToEnd();
    PageModel model;
    model.pageLayout = plan.pageLayout;
    model.fonts = plan.fonts;
    model.pages = layouter.takePages(QString::number(layouter.page() + 1));
    return model;
}

struct ReportDocument::Private
{
    explicit Private(const Report &report)
        : plan(report)
        , finder(plan)
    {
        finder.recordCheckpoints(&checkpoints);
        finder.start();
    }

    const LayoutPlan plan;
    Layouter finder;                      // goes on finding page breaks
    std::vector<LayoutState> checkpoints; // of the pages from the second on
    std::vector<bool> laidOut;
    int laidOutPages = 0;
};

ReportDocument::ReportDocument(const Report &report)
    : m_d(std::make_unique<Private>(report))
{
}

ReportDocument::~ReportDocument() = default;

QPageLayout ReportDocument::pageLayout() const
{
    return m_d->plan.pageLayout;
}

const QList<ReportFont> &ReportDocument::fonts() const
{
    return m_d->plan.fonts;
}

void ReportDocument::findPages(int pages)
{
    while (!m_d->finder.isDone() && knownPages() < pages)
        m_d->finder.step();
}

bool ReportDocument::findPagesFor(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (!m_d->finder.isDone()) {
        for (int i = 0; i < 256 && !m_d->finder.isDone(); ++i)
            m_d->finder.step();
        if (timer.elapsed() >= milliseconds)
            break;
    }
    return isComplete();
}

bool ReportDocument::isComplete() const
{
    return m_d->finder.isDone();
}

int ReportDocument::knownPages() const
{
    return int(m_d->checkpoints.size()) + 1;
}

int ReportDocument::pageCount()
{
    findPages(std::numeric_limits<int>::max());
    return knownPages();
}

QList<PageItem> ReportDocument::page(int index)
{
    findPages(index + 1);
    if (index < 0 || index >= knownPages())
        return {};
    Layouter layouter(m_d->plan);
    layouter.collect(index, index);
    layouter.stopAfter(index);
    if (index == 0)
        layouter.start();
    else
        layouter.restore(m_d->checkpoints[size_t(index - 1)]);
    layouter.runToEnd();
    QList<QList<PageItem>> pages =
        layouter.takePages(isComplete() ? QString::number(knownPages()) : QStringLiteral("..."));
    if (size_t(index) >= m_d->laidOut.size())
        m_d->laidOut.resize(size_t(knownPages()), false);
    if (!m_d->laidOut[size_t(index)]) {
        m_d->laidOut[size_t(index)] = true;
        ++m_d->laidOutPages;
    }
    return pages.value(0);
}

int ReportDocument::laidOutPages() const
{
    return m_d->laidOutPages;
}

QString dumpPageModel(const PageModel &model)
{
    QString out;
    const QSizeF size = model.pageLayout.fullRect(QPageLayout::Point).size();
    out += QStringLiteral("paper %1x%2\n").arg(number(size.width()), number(size.height()));
    for (int i = 0; i < model.fonts.size(); ++i) {
        const ReportFont &f = model.fonts[i];
        out += QStringLiteral("font %1 %2 %3%4%5\n")
                   .arg(i)
                   .arg(f.family,
                        number(f.size),
                        f.bold ? QStringLiteral(" bold") : QString(),
                        f.italic ? QStringLiteral(" italic") : QString());
    }
    for (int p = 0; p < model.pageCount(); ++p) {
        out += QStringLiteral("page %1\n").arg(p + 1);
        for (const PageItem &item : model.pages[p]) {
            const QString where = QStringLiteral("%1,%2 %3x%4")
                                      .arg(number(item.rect.x()),
                                           number(item.rect.y()),
                                           number(item.rect.width()),
                                           number(item.rect.height()));
            if (item.kind == PageItem::Kind::Text) {
                const char *align = item.align & Qt::AlignRight     ? "right"
                                    : item.align & Qt::AlignHCenter ? "center"
                                                                    : "left";
                out += QStringLiteral("  text %1 f%2 %3 \"%4\"\n")
                           .arg(where)
                           .arg(item.font)
                           .arg(QLatin1String(align), item.text);
            } else {
                out += QStringLiteral("  %1 %2\n")
                           .arg(item.kind == PageItem::Kind::Line ? QStringLiteral("line")
                                                                  : QStringLiteral("box"),
                                where);
            }
        }
    }
    return out;
}
