#include "reports/reportviewer.h"

#include "reports/reportpainter.h"

#include <QGraphicsView>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrintPreviewWidget>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QToolButton *
toolButton(const QString &name, const QString &text, const QString &tip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setToolTip(tip);
    button->setAutoRaise(true);
    return button;
}

} // namespace

Status printReportOn(QPrinter &printer, const PageModel &model)
{
    printer.setFullPage(true);
    return paintReport(printer, model);
}

ReportViewer::ReportViewer(QWidget *parent)
    : QWidget(parent)
    , m_printer(QPrinter::HighResolution)
{
    m_printer.setFullPage(true);

    auto *first =
        toolButton(QStringLiteral("cmdFirstPage"), QStringLiteral("|<"), tr("First page"), this);
    auto *previous = toolButton(
        QStringLiteral("cmdPreviousPage"), QStringLiteral("<"), tr("Previous page"), this);
    auto *next =
        toolButton(QStringLiteral("cmdNextPage"), QStringLiteral(">"), tr("Next page"), this);
    auto *last =
        toolButton(QStringLiteral("cmdLastPage"), QStringLiteral(">|"), tr("Last page"), this);
    auto *zoomIn =
        toolButton(QStringLiteral("cmdZoomIn"), QStringLiteral("+"), tr("Zoom in"), this);
    auto *zoomOut =
        toolButton(QStringLiteral("cmdZoomOut"), QStringLiteral("-"), tr("Zoom out"), this);
    auto *actual =
        toolButton(QStringLiteral("cmdZoom100"), QStringLiteral("100%"), tr("Actual size"), this);
    m_pageText = new QLabel(this);
    m_pageText->setObjectName(QStringLiteral("lblPage"));
    // Made after the tool buttons, which come first in the Tab order as they stand above it.
    m_preview = new QPrintPreviewWidget(&m_printer, this);
    m_preview->setObjectName(QStringLiteral("preview"));
    m_preview->setViewMode(QPrintPreviewWidget::SinglePageView);
    connect(m_preview, &QPrintPreviewWidget::paintRequested, this, &ReportViewer::paintPages);
    connect(m_preview, &QPrintPreviewWidget::previewChanged, this, &ReportViewer::updatePageText);
    connect(first, &QToolButton::clicked, this, [this] { showPage(1); });
    connect(previous, &QToolButton::clicked, this, [this] { showPage(currentPage() - 1); });
    connect(next, &QToolButton::clicked, this, [this] { showPage(currentPage() + 1); });
    connect(last, &QToolButton::clicked, this, [this] { showPage(pageCount()); });
    connect(zoomIn, &QToolButton::clicked, m_preview, [this] { m_preview->zoomIn(); });
    connect(zoomOut, &QToolButton::clicked, m_preview, [this] { m_preview->zoomOut(); });
    connect(actual, &QToolButton::clicked, this, [this] { setZoom(100); });

    m_toolRow = new QHBoxLayout;
    for (QWidget *w : {static_cast<QWidget *>(first),
                       static_cast<QWidget *>(previous),
                       static_cast<QWidget *>(m_pageText),
                       static_cast<QWidget *>(next),
                       static_cast<QWidget *>(last),
                       static_cast<QWidget *>(zoomOut),
                       static_cast<QWidget *>(actual),
                       static_cast<QWidget *>(zoomIn)})
        m_toolRow->addWidget(w);
    m_toolRow->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(m_toolRow);
    layout->addWidget(m_preview, 1);
}

void ReportViewer::viewReport(PageModel model)
{
    m_model = std::move(model);
    const QPageLayout &layout = m_model.pageLayout;
    m_printer.setPageLayout(QPageLayout(layout.pageSize(), layout.orientation(), QMarginsF()));
    m_preview->updatePreview();
    showPage(1);
}

void ReportViewer::setZoom(int percent)
{
    m_preview->setZoomMode(QPrintPreviewWidget::CustomZoom);
    m_preview->setZoomFactor(percent / 100.0);
    // A new zoom keeps the middle of the view; on the first page show its top instead.
    if (currentPage() == 1) {
        if (auto *view = m_preview->findChild<QGraphicsView *>()) {
            view->verticalScrollBar()->setValue(view->verticalScrollBar()->minimum());
            view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->minimum());
        }
    }
}

int ReportViewer::currentPage() const
{
    return m_preview->currentPage();
}

void ReportViewer::showPage(int page)
{
    m_preview->setCurrentPage(qBound(1, page, qMax(1, pageCount())));
    updatePageText();
}

void ReportViewer::paintPages(QPrinter *printer)
{
    // The preview's own printer paints into memory: there is nothing to tell about a failure.
    (void)printReportOn(*printer, m_model);
}

void ReportViewer::updatePageText()
{
    m_pageText->setText(tr("Page %1 of %2").arg(currentPage()).arg(pageCount()));
}
