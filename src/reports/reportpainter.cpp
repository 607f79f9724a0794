#include "reports/reportpainter.h"

#include <QCache>
#include <QGlyphRun>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QRawFont>
#include <QSaveFile>
#include <QTextLayout>
#include <QVarLengthArray>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

SqlError printError(const QString &what)
{
    return SqlError{kReportPrintError, what, {}};
}

// The texts shaped and kept while a report is painted, the most recently drawn ones: enough for
// every distinct text of 500 work orders (about 44,000), at about 330 bytes each.
constexpr int kShapedTextsKept = 65536;

// One glyph of a shaped text, placed from the start of its baseline in points. The places are
// whole 64ths of a point, which a float holds exactly.
struct PlacedGlyph
{
    quint32 index;
    float x;
    float y;
};

// A text shaped once in its report font: its advance in points and its glyphs, in runs of one
// font each (a font that lacks a character has it drawn from another).
struct ShapedText
{
    struct Run
    {
        int font; // into ReportPagePainter::m_glyphFonts
        int count;
    };
    double width = 0;
    QVarLengthArray<Run, 1> runs;
    std::vector<PlacedGlyph> glyphs;
};

struct ShapeKey
{
    int font;
    QString text;

    bool operator==(const ShapeKey &) const = default;
};

size_t qHash(const ShapeKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.font, key.text);
}

// Texts that Qt's own drawing lays out differently from one shaped line: control characters
// (a tab stops on the device's own grid), line and paragraph separators, and the separator of
// Qt's variable-length strings, where QFontMetricsF stops measuring.
bool needsQtTextDrawing(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) {
        return c.unicode() < 0x20 || c.unicode() == 0x9c || c == QChar::LineSeparator ||
               c == QChar::ParagraphSeparator;
    });
}

// Paints pages in the report's fonts on one painter. A text is shaped once, and measured and
// drawn from that shaping; a text that repeats (labels, headings, dates, names) is shaped once
// for the whole report. Fonts have the same pixel size on every device (the painter scales
// points to dots), so a text shaped in points draws the same glyphs at the same places as
// QPainter::drawText would.
class ReportPagePainter
{
public:
    ReportPagePainter(QPainter &painter, const QList<ReportFont> &fonts, double dpiX, double dpiY)
        : m_painter(painter)
        , m_dpiX(dpiX)
        , m_dpiY(dpiY)
        , m_shapes(kShapedTextsKept)
    {
        // What Qt lays out itself is drawn in a font sized for the device's own resolution, so
        // that under the painter's scale it has the report's size at any zoom.
        const double deviceDpi = painter.device()->logicalDpiY();
        for (const ReportFont &f : fonts) {
            m_fonts << reportQFont(f);
            m_deviceFonts << reportQFont(f, deviceDpi);
            m_metrics << reportFontMetrics(f);
        }
        m_option.setTextDirection(painter.layoutDirection());
        m_option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    }

    void paint(const QList<PageItem> &items)
    {
        m_painter.save();
        m_painter.scale(m_dpiX / 72.0, m_dpiY / 72.0);
        m_painter.setBrush(Qt::NoBrush);
        m_painterFont = -1;
        for (const PageItem &item : items) {
            switch (item.kind) {
            case PageItem::Kind::Text:
                m_painter.setPen(Qt::black);
                drawText(item);
                break;
            case PageItem::Kind::Line:
                m_painter.setPen(QPen(Qt::black, item.lineWidth));
                m_painter.drawLine(item.rect.topLeft(), item.rect.bottomRight());
                break;
            case PageItem::Kind::Box:
                m_painter.setPen(QPen(Qt::black, item.lineWidth));
                m_painter.drawRect(item.rect);
                break;
            }
        }
        m_painter.restore();
    }

private:
    // A text that fits its box is drawn at its baseline (most of a report's texts); one that is
    // too wide is clipped to its box, as Qt lays it out in a box.
    void drawText(const PageItem &item)
    {
        const ShapedText *shaped = shape(item);
        const double width =
            shaped ? shaped->width : m_metrics[item.font].horizontalAdvance(item.text);
        if (width > item.rect.width() + 0.01) {
            useDeviceFont(item.font);
            m_painter.drawText(
                item.rect, int(item.align | Qt::AlignVCenter | Qt::TextSingleLine), item.text);
            return;
        }
        double x = item.rect.left();
        if (item.align & Qt::AlignRight)
            x = item.rect.right() - width;
        else if (item.align & Qt::AlignHCenter)
            x += (item.rect.width() - width) / 2;
        const QFontMetricsF &metrics = m_metrics[item.font];
        const QPointF baseline(
            x, item.rect.top() + (item.rect.height() - metrics.height()) / 2 + metrics.ascent());
        if (shaped) {
            drawGlyphs(baseline, *shaped);
            return;
        }
        useDeviceFont(item.font);
        m_painter.drawText(baseline, item.text);
    }

    void drawGlyphs(QPointF baseline, const ShapedText &shaped)
    {
        const PlacedGlyph *glyph = shaped.glyphs.data();
        for (const ShapedText::Run &run : shaped.runs) {
            m_indexes.resize(run.count);
            m_positions.resize(run.count);
            for (int i = 0; i < run.count; ++i, ++glyph) {
                m_indexes[i] = glyph->index;
                m_positions[i] = QPointF(glyph->x, glyph->y);
            }
            m_glyphRun.setRawFont(m_glyphFonts[run.font]);
            m_glyphRun.setRawData(m_indexes.constData(), m_positions.constData(), run.count);
            m_painter.drawGlyphRun(baseline, m_glyphRun);
        }
    }

    // The text's shaping, kept; none for a text that Qt's own drawing must lay out.
    const ShapedText *shape(const PageItem &item)
    {
        ShapeKey key{item.font, item.text};
        if (const ShapedText *kept = m_shapes.object(key))
            return kept;
        if (needsQtTextDrawing(item.text))
            return nullptr;
        QTextLayout layout(
            item.text, m_fonts[item.font], const_cast<QPaintDevice *>(reportMeasureDevice()));
        layout.setTextOption(m_option);
        layout.beginLayout();
        const QTextLine line = layout.createLine();
        layout.endLayout();
        auto shaped = std::make_unique<ShapedText>();
        if (line.isValid()) {
            shaped->width = line.horizontalAdvance();
            const double ascent = line.ascent();
            for (const QGlyphRun &run : line.glyphRuns()) {
                const QList<quint32> indexes = run.glyphIndexes();
                const QList<QPointF> positions = run.positions();
                shaped->runs.append({glyphFont(run.rawFont()), int(indexes.size())});
                for (qsizetype i = 0; i < indexes.size(); ++i)
                    shaped->glyphs.push_back(
                        {indexes[i], float(positions[i].x()), float(positions[i].y() - ascent)});
            }
        }
        const ShapedText *kept = shaped.get();
        m_shapes.insert(std::move(key), shaped.release());
        return kept;
    }

    int glyphFont(const QRawFont &font)
    {
        const qsizetype known = m_glyphFonts.indexOf(font);
        if (known >= 0)
            return int(known);
        m_glyphFonts << font;
        return int(m_glyphFonts.size() - 1);
    }

    void useDeviceFont(int font)
    {
        if (font == m_painterFont)
            return;
        m_painterFont = font;
        m_painter.setFont(m_deviceFonts.value(font));
    }

    QPainter &m_painter;
    double m_dpiX;
    double m_dpiY;
    QList<QFont> m_fonts;       // in points, as the layout measures
    QList<QFont> m_deviceFonts; // sized for the device, for what Qt lays out itself
    QList<QFontMetricsF> m_metrics;
    QTextOption m_option;
    int m_painterFont = -1;
    QCache<ShapeKey, ShapedText> m_shapes;
    QList<QRawFont> m_glyphFonts; // the fonts the kept texts' glyphs are drawn in
    // One run's glyphs handed to the painter, reused from text to text.
    QGlyphRun m_glyphRun;
    QList<quint32> m_indexes;
    QList<QPointF> m_positions;
};

} // namespace

void paintReportPage(QPainter &painter,
                     const QList<ReportFont> &fonts,
                     const QList<PageItem> &items,
                     double dpiX,
                     double dpiY)
{
    ReportPagePainter(painter, fonts, dpiX, dpiY).paint(items);
}

namespace {

// Paints `pages` pages on the device, each page's items asked for as it is painted.
Status paintPages(QPagedPaintDevice &device,
                  const QPageLayout &layout,
                  const QList<ReportFont> &fonts,
                  int pages,
                  const std::function<QList<PageItem>(int page)> &itemsOf)
{
    if (!device.setPageLayout(QPageLayout(layout.pageSize(), layout.orientation(), QMarginsF())))
        return printError(
            QStringLiteral("The paper size of the report cannot be set on this printer."));
    QPainter painter;
    if (!painter.begin(&device))
        return printError(
            QStringLiteral("The report cannot be printed: the printer or file is not available."));
    ReportPagePainter pagePainter(painter, fonts, device.logicalDpiX(), device.logicalDpiY());
    for (int page = 0; page < pages; ++page) {
        if (page > 0 && !device.newPage()) {
            painter.end();
            return printError(
                QStringLiteral("The report cannot be printed: a new page was refused."));
        }
        pagePainter.paint(itemsOf(page));
    }
    if (!painter.end())
        return printError(QStringLiteral("The report could not be printed completely."));
    return success();
}

using PaintOn = std::function<Status(QPagedPaintDevice &device)>;

Status writePdf(const QString &path, const QString &title, const PaintOn &paint)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return printError(
            QStringLiteral("The file \"%1\" cannot be written: %2").arg(path, file.errorString()));
    {
        QPdfWriter writer(&file);
        writer.setResolution(72);
        writer.setCreator(QStringLiteral("Harvenlode"));
        writer.setTitle(title);
        const Status painted = paint(writer);
        if (!painted)
            return painted;
    }
    if (!file.commit())
        return printError(
            QStringLiteral("The file \"%1\" cannot be written: %2").arg(path, file.errorString()));
    return success();
}

} // namespace

Status paintReport(QPagedPaintDevice &device, const PageModel &model)
{
    return paintPages(device, model.pageLayout, model.fonts, model.pageCount(), [&model](int page) {
        return model.pages[page];
    });
}

Status paintReport(QPagedPaintDevice &device, ReportDocument &document)
{
    const int pages = document.pageCount();
    return paintPages(
        device, document.pageLayout(), document.fonts(), pages, [&document](int page) {
            return document.page(page);
        });
}

QImage renderReportPage(const PageModel &model, int page, double dpi)
{
    const QSizeF points = model.pageLayout.fullRect(QPageLayout::Point).size();
    QImage image((points * dpi / 72.0).toSize(), QImage::Format_RGB32);
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paintReportPage(
        painter, model.fonts, model.pages.value(page), image.logicalDpiX(), image.logicalDpiY());
    return image;
}

Status writeReportPdf(const PageModel &model, const QString &path, const QString &title)
{
    return writePdf(
        path, title, [&model](QPagedPaintDevice &device) { return paintReport(device, model); });
}

Status writeReportPdf(ReportDocument &document, const QString &path, const QString &title)
{
    return writePdf(path, title, [&document](QPagedPaintDevice &device) {
        return paintReport(device, document);
    });
}
