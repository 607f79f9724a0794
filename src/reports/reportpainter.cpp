#include "reports/reportpainter.h"

#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <functional>

namespace {

SqlError printError(const QString &what)
{
    return SqlError{kReportPrintError, what, {}};
}

// A text that fits its box is drawn at its baseline, without the cost of laying it out in a
// clipped box (most of a report's texts); one that is too wide is clipped to its box.
void drawText(QPainter &painter, const PageItem &item, const QFontMetricsF &metrics)
{
    const double width = metrics.horizontalAdvance(item.text);
    if (width > item.rect.width() + 0.01) {
        painter.drawText(
            item.rect, int(item.align | Qt::AlignVCenter | Qt::TextSingleLine), item.text);
        return;
    }
    double x = item.rect.left();
    if (item.align & Qt::AlignRight)
        x = item.rect.right() - width;
    else if (item.align & Qt::AlignHCenter)
        x += (item.rect.width() - width) / 2;
    const double baseline =
        item.rect.top() + (item.rect.height() - metrics.height()) / 2 + metrics.ascent();
    painter.drawText(QPointF(x, baseline), item.text);
}

} // namespace

void paintReportPage(QPainter &painter,
                     const QList<ReportFont> &fonts,
                     const QList<PageItem> &items,
                     double dpiX,
                     double dpiY)
{
    QList<QFont> qfonts;
    QList<QFontMetricsF> metrics;
    for (const ReportFont &f : fonts) {
        qfonts << reportQFont(f, dpiY);
        metrics << reportFontMetrics(f);
    }
    painter.save();
    painter.scale(dpiX / 72.0, dpiY / 72.0);
    painter.setBrush(Qt::NoBrush);
    int font = -1;
    for (const PageItem &item : items) {
        switch (item.kind) {
        case PageItem::Kind::Text:
            if (item.font != font) {
                font = item.font;
                painter.setFont(qfonts.value(font));
            }
            painter.setPen(Qt::black);
            drawText(painter, item, metrics[font]);
            break;
        case PageItem::Kind::Line:
            painter.setPen(QPen(Qt::black, item.lineWidth));
            painter.drawLine(item.rect.topLeft(), item.rect.bottomRight());
            break;
        case PageItem::Kind::Box:
            painter.setPen(QPen(Qt::black, item.lineWidth));
            painter.drawRect(item.rect);
            break;
        }
    }
    painter.restore();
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
    for (int page = 0; page < pages; ++page) {
        if (page > 0 && !device.newPage()) {
            painter.end();
            return printError(
                QStringLiteral("The report cannot be printed: a new page was refused."));
        }
        paintReportPage(painter, fonts, itemsOf(page), device.logicalDpiX(), device.logicalDpiY());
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
