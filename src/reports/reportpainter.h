#pragma once

#include "core/result.h"
#include "reports/pagemodel.h"

#include <QImage>

class QPagedPaintDevice;
class QPainter;

// Draws the page model. Every device gets the model's paper size and orientation with no
// margins of its own, and the painter works in points from the paper's corner, so that paper,
// preview and PDF place everything alike (a printer must be set to full-page mode).

// Paints the items of one page with `painter`, the page at `dpiX` by `dpiY` dots per inch of
// paper: the device's resolution, times the zoom on a screen.
void paintReportPage(QPainter &painter,
                     const QList<ReportFont> &fonts,
                     const QList<PageItem> &items,
                     double dpiX,
                     double dpiY);
// Paints every page on the device (a QPrinter, a QPdfWriter); fails when the device cannot be
// painted on (no printer, a file that cannot be written). A document's pages are laid out one
// at a time as they are painted.
Status paintReport(QPagedPaintDevice &device, const PageModel &model);
Status paintReport(QPagedPaintDevice &device, ReportDocument &document);
// One page as an image of `dpi` dots per inch on white.
QImage renderReportPage(const PageModel &model, int page, double dpi = 96);
// The whole report as a PDF file, written through QSaveFile.
Status writeReportPdf(const PageModel &model, const QString &path, const QString &title = {});
Status writeReportPdf(ReportDocument &document, const QString &path, const QString &title = {});

inline constexpr int kReportPrintError = 20526;
