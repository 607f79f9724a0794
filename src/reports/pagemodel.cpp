#include "reports/pagemodel.h"
#include "core/shownformats.h"

#include "reports/reportengine.h"

#include <QDate>
#include <QDateTime>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QTextLayout>
#include <algorithm>

namespace {

// Text is measured at 72 dots per inch, so that a font's point size is its size in page units.
const QPaintDevice *measureDevice()
{
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32);
        image.setDotsPerMeterX(qRound(72 / 0.0254));
        image.setDotsPerMeterY(qRound(72 / 0.0254));
        return image;
    }();
    return &device;
}

QStringList wrapText(QString text, const QFont &font, double width)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"))
        .replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, font, const_cast<QPaintDevice *>(measureDevice()));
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

class Layouter
{
public:
    Layouter(const Report &report, int pageLimit)
        : m_layout(report.layout())
        , m_rows(report.data())
        , m_pageLimit(pageLimit)
    {
        m_model.pageLayout = m_layout.pageLayout();
        const QRectF paper(QPointF(), m_model.pageLayout.fullRect(QPageLayout::Point).size());
        m_content = paper.marginsRemoved(m_layout.margins);
        prepare();
    }

    PageModel run()
    {
        startPage(true);
        const int groups = int(m_layout.groups.size());
        const int rows = m_rows.count();
        for (int row = 0; row < rows && !m_stop; ++row) {
            const int changed = row == 0 ? 1 : firstChangedGroup(row);
            if (row > 0 && changed <= groups)
                closeGroups(changed, row - 1);
            for (int level = changed; level <= groups && !m_stop; ++level)
                openGroup(level, row);
            placeBand(m_detail, row);
            accumulate(row);
        }
        if (!m_stop) {
            if (rows > 0)
                closeGroups(1, rows - 1);
            placeBand(m_reportFooter, rows - 1);
        }
        if (!m_stop) // a stopped layout has finished its last page already
            finishPage();
        resolvePageNumbers();
        return std::move(m_model);
    }

private:
    void prepare()
    {
        for (const ReportBand &band : m_layout.bands) {
            PreparedBand p{&band, {}};
            for (const ReportObject &o : band.objects) {
                PreparedObject po{&o, fontIndex(o.font)};
                if (o.type == ReportObject::Type::Field || o.type == ReportObject::Type::Sum)
                    po.column = m_rows.columnIndex(o.field);
                if (o.type == ReportObject::Type::Sum) {
                    po.sumSlot = int(m_sumColumns.size());
                    m_sumColumns << po.column;
                }
                if (o.grow) {
                    po.qfont = reportQFont(o.font);
                    po.lineSpacing = QFontMetricsF(po.qfont, measureDevice()).lineSpacing();
                }
                p.objects << po;
            }
            switch (band.kind) {
            case ReportBand::Kind::ReportHeader:
                m_reportHeader = p;
                break;
            case ReportBand::Kind::PageHeader:
                m_pageHeader = p;
                break;
            case ReportBand::Kind::GroupHeader:
                m_groupHeaders[band.level] = p;
                break;
            case ReportBand::Kind::Detail:
                m_detail = p;
                break;
            case ReportBand::Kind::GroupFooter:
                m_groupFooters[band.level] = p;
                break;
            case ReportBand::Kind::ReportFooter:
                m_reportFooter = p;
                break;
            case ReportBand::Kind::PageFooter:
                m_pageFooter = p;
                break;
            }
        }
        const int levels = int(m_layout.groups.size()) + 1;
        m_sums = QList<QList<double>>(levels, QList<double>(m_sumColumns.size(), 0));
        m_counts = QList<int>(levels, 0);
        for (const ReportGroup &g : m_layout.groups)
            m_groupColumns << m_rows.columnIndex(g.field);
    }

    int fontIndex(const ReportFont &font)
    {
        const int i = int(m_model.fonts.indexOf(font));
        if (i >= 0)
            return i;
        m_model.fonts << font;
        return int(m_model.fonts.size()) - 1;
    }

    QVariant cell(int row, int column) const
    {
        if (row < 0 || column < 0)
            return {};
        return m_rows.rows().at(row).at(column);
    }

    int firstChangedGroup(int row) const
    {
        for (int level = 1; level <= int(m_groupColumns.size()); ++level) {
            const int column = m_groupColumns[level - 1];
            if (cell(row, column).toString() != cell(row - 1, column).toString())
                return level;
        }
        return int(m_groupColumns.size()) + 1;
    }

    void closeGroups(int fromLevel, int lastRow)
    {
        for (int level = int(m_layout.groups.size()); level >= fromLevel && !m_stop; --level)
            placeBand(m_groupFooters.value(level), lastRow, level);
    }

    void openGroup(int level, int row)
    {
        std::fill(m_sums[level].begin(), m_sums[level].end(), 0.0);
        m_counts[level] = 0;
        m_currentRow = row;
        if (m_layout.groups[level - 1].pageBreak && m_pageHasRows)
            newPage();
        placeBand(m_groupHeaders.value(level), row, level);
    }

    void accumulate(int row)
    {
        for (int level = 0; level < int(m_sums.size()); ++level) {
            ++m_counts[level];
            for (int slot = 0; slot < int(m_sumColumns.size()); ++slot)
                m_sums[level][slot] += cell(row, m_sumColumns[slot]).toDouble();
        }
    }

    QString objectText(const PreparedObject &p, int row, int level) const
    {
        const ReportObject &o = *p.object;
        switch (o.type) {
        case ReportObject::Type::Field:
            return formatReportValue(cell(row, p.column), o.format);
        case ReportObject::Type::Sum:
            return formatReportValue(m_sums[level][p.sumSlot], o.format);
        case ReportObject::Type::Count:
            return formatReportValue(m_counts[level], o.format);
        default:
            return o.text;
        }
    }

    BandInstance render(const PreparedBand &band, int row, int level) const
    {
        BandInstance b;
        double extra = 0;
        for (const PreparedObject &p : band.objects) {
            const ReportObject &o = *p.object;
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
            const QString text = objectText(p, row, level);
            if (text.isEmpty())
                continue;
            if (!o.grow) {
                if (o.type == ReportObject::Type::PageNumber)
                    b.pageNumberItems << int(b.items.size());
                b.items << PageItem{PageItem::Kind::Text, rect, text, p.font, o.align, 0};
                continue;
            }
            const QStringList lines = wrapText(text, p.qfont, o.width);
            for (int i = 0; i < lines.size(); ++i) {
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
        return m_content.bottom() - (m_pageFooter.band ? m_pageFooter.band->height : 0);
    }

    void placeBand(const PreparedBand &band, int row, int level = 0)
    {
        if (!band.band || m_stop)
            return;
        m_currentRow = row;
        BandInstance b = render(band, row, level);
        if (m_y + b.height > bodyBottom() + 0.001) {
            if (m_placedBody && b.height <= bodyBottom() - m_bodyTop) {
                newPage();
                if (m_stop)
                    return;
            } else {
                placeSplit(b);
                noteRows(band);
                return;
            }
        }
        put(b, m_y, 0, int(b.items.size()));
        m_y += b.height;
        m_placedBody = true;
        noteRows(band);
    }

    // Whether the page holds more than headers: a group with a page break then starts anew.
    void noteRows(const PreparedBand &band)
    {
        const auto kind = band.band->kind;
        if (kind == ReportBand::Kind::Detail || kind == ReportBand::Kind::GroupFooter ||
            kind == ReportBand::Kind::ReportFooter)
            m_pageHasRows = true;
    }

    // A band taller than the room left: its items go down the page and on to the next pages,
    // each page taking the items that end above its foot.
    void placeSplit(BandInstance &b)
    {
        std::stable_sort(b.items.begin(), b.items.end(), [](const PageItem &l, const PageItem &r) {
            return l.rect.top() < r.rect.top();
        });
        b.pageNumberItems.clear();
        double cut = 0;
        double top = m_y;
        for (const PageItem &item : b.items) {
            const bool placedOnPage = top < m_y || m_placedBody;
            if (top + item.rect.bottom() - cut > bodyBottom() + 0.001 && placedOnPage) {
                newPage();
                if (m_stop)
                    return;
                cut = item.rect.top();
                top = m_y;
            }
            PageItem placed = item;
            placed.rect.translate(m_content.left(), top - cut);
            currentPage() << placed;
            m_y = std::max(m_y, top + item.rect.bottom() - cut);
        }
        m_y = std::min(std::max(m_y, top + b.height - cut), bodyBottom());
        m_placedBody = true;
    }

    void put(const BandInstance &b, double y, int from, int to)
    {
        QList<PageItem> &page = currentPage();
        for (int i = from; i < to; ++i) {
            PageItem item = b.items[i];
            item.rect.translate(m_content.left(), y);
            page << item;
        }
        for (int i : b.pageNumberItems)
            m_pageNumberItems << qMakePair(int(m_model.pages.size()) - 1,
                                           int(page.size()) - (to - i));
    }

    QList<PageItem> &currentPage() { return m_model.pages.last(); }

    void startPage(bool first)
    {
        m_model.pages.append(QList<PageItem>());
        m_y = m_content.top();
        m_placedBody = false;
        m_pageHasRows = false;
        if (first && m_reportHeader.band) {
            const BandInstance b = render(m_reportHeader, 0, 0);
            put(b, m_y, 0, int(b.items.size()));
            m_y += b.height;
        }
        if (m_pageHeader.band) {
            const BandInstance b = render(m_pageHeader, m_currentRow, 0);
            put(b, m_y, 0, int(b.items.size()));
            m_y += b.height;
        }
        m_bodyTop = m_y;
    }

    void finishPage()
    {
        if (!m_pageFooter.band)
            return;
        const BandInstance b = render(m_pageFooter, -1, 0);
        put(b, bodyBottom(), 0, int(b.items.size()));
    }

    void newPage()
    {
        finishPage();
        if (m_pageLimit > 0 && m_model.pageCount() >= m_pageLimit) {
            m_stop = true;
            return;
        }
        startPage(false);
    }

    void resolvePageNumbers()
    {
        const QString pages = QString::number(m_model.pageCount());
        for (const auto &[page, index] : m_pageNumberItems) {
            QString &text = m_model.pages[page][index].text;
            text.replace(QLatin1String("{page}"), QString::number(page + 1))
                .replace(QLatin1String("{pages}"), pages);
        }
    }

    const ReportLayout &m_layout;
    const RowSet &m_rows;
    int m_pageLimit;
    PageModel m_model;
    QRectF m_content;
    PreparedBand m_reportHeader, m_pageHeader, m_detail, m_reportFooter, m_pageFooter;
    QHash<int, PreparedBand> m_groupHeaders, m_groupFooters;
    QList<int> m_groupColumns;
    QList<int> m_sumColumns;
    QList<QList<double>> m_sums; // [level][slot]; level 0 is the report
    QList<int> m_counts;
    QList<QPair<int, int>> m_pageNumberItems;
    double m_y = 0;
    double m_bodyTop = 0;
    bool m_placedBody = false;
    bool m_pageHasRows = false;
    bool m_stop = false;
    int m_currentRow = -1; // the row a page header prints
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
    if (format.startsWith(QLatin1String("date:"))) {
        const std::optional<DateValue> when = StoredDate(value);
        if (!when)
            return value.toString();
        return QDateTime(when->date, when->time.value_or(QTime(0, 0))).toString(format.mid(5));
    }
    bool isNumber = false;
    const double d = value.toDouble(&isNumber);
    if (format == QLatin1String("money") && isNumber)
        return MoneyText(d);
    if (format.startsWith(QLatin1String("number:")) && isNumber)
        return QString::number(d, 'f', format.mid(7).toInt());
    if (value.typeId() == QMetaType::Double)
        return QString::number(d, 'g', 15);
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
    return QFontMetricsF(reportQFont(font), measureDevice());
}

namespace {

bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// NULL first, numbers by value, everything else as text without regard to case.
int compareValues(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return int(b.isNull()) - int(a.isNull());
    if (isNumber(a) && isNumber(b)) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : x > y ? 1 : 0;
    }
    return a.toString().compare(b.toString(), Qt::CaseInsensitive);
}

// The rows in the layout's own order (stable, so rows equal on every key keep the statement's).
RowSet sortedRows(const RowSet &rows, const QList<ReportSort> &keys)
{
    QList<int> columns;
    for (const ReportSort &k : keys)
        columns << rows.columnIndex(k.field);
    QList<QVariantList> ordered = rows.rows();
    std::stable_sort(
        ordered.begin(), ordered.end(), [&](const QVariantList &a, const QVariantList &b) {
            for (int i = 0; i < keys.size(); ++i) {
                if (columns[i] < 0)
                    continue;
                const int c = compareValues(a.value(columns[i]), b.value(columns[i]));
                if (c != 0)
                    return keys[i].descending ? c > 0 : c < 0;
            }
            return false;
        });
    return RowSet(rows.columns(), ordered);
}

} // namespace

PageModel layOutReport(const Report &report, int pageLimit)
{
    if (report.layout().sort.isEmpty())
        return Layouter(report, pageLimit).run();
    Report sorted = report;
    sorted.setData(sortedRows(report.data(), report.layout().sort));
    return Layouter(sorted, pageLimit).run();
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
