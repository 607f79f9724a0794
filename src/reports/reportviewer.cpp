/*
 * Shows a report document page by page in a scrollable, zoomable preview with navigation buttons,
 * and prints it. ReportViewer owns the document. showPage has the document find page breaks up to
 * the wanted page, clamps to the pages already known, and hands that page's items to
 * ReportPageView, whose Canvas paints them at the current zoom. After a page has been painted, a
 * zero-interval timer finds the remaining breaks in short slices. The page label shows "N+" until
 * the count is complete, and then the shown page is set again with its scroll position kept.
 */
#include "reports/reportviewer.h"

#include "reports/reportpainter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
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

// A slice of finding page breaks between the window's events: short enough to keep it answering.
constexpr int kFindingSliceMs = 20;

} // namespace

Status printReportOn(QPrinter &printer, ReportDocument &document)
{
    // With full page set, painting starts at the paper's corner rather than at the printable area.
    printer.setFullPage(true);
    return paintReport(printer, document);
}

// The page itself: its paper's size at the zoom, painted from its items.
class ReportPageView::Canvas : public QWidget
{
public:
    explicit Canvas(ReportPageView *view)
        : m_view(view)
    {
    }

    // This does not resize the canvas. ReportPageView::setPage calls setZoom right after, which
    // gives the canvas its size for the new paper.
    void setPage(const QPageLayout &layout, const QList<ReportFont> &fonts, QList<PageItem> items)
    {
        m_paper = layout.fullRect(QPageLayout::Point).size();
        m_fonts = fonts;
        m_items = std::move(items);
        update();
    }
    void setZoom(double zoom)
    {
        m_zoom = zoom;
        // The paper is in points, 72 to the inch. An A4 page of 595×842 points at 96 dpi and zoom
        // 1 becomes 793×1123 pixels.
        resize((m_paper * zoom * logicalDpiX() / 72.0).toSize());
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        paintReportPage(painter, m_fonts, m_items, logicalDpiX() * m_zoom, logicalDpiY() * m_zoom);
        // The signal is emitted on every paint. The viewer uses it to start finding page breaks
        // only once a page is on screen.
        emit m_view->pagePainted();
    }

private:
    ReportPageView *m_view;
    QSizeF m_paper;
    QList<ReportFont> m_fonts;
    QList<PageItem> m_items;
    double m_zoom = 1;
};

ReportPageView::ReportPageView(QWidget *parent)
    : QScrollArea(parent)
    , m_canvas(new Canvas(this))
{
    setBackgroundRole(QPalette::Dark);
    setAlignment(Qt::AlignCenter);
    setWidget(m_canvas);
}

void ReportPageView::setPage(const QPageLayout &layout,
                             const QList<ReportFont> &fonts,
                             QList<PageItem> items)
{
    m_canvas->setPage(layout, fonts, std::move(items));
    m_canvas->setZoom(m_zoom);
}

void ReportPageView::setZoomFactor(double zoom)
{
    // For example, a request of 25 becomes 10 and one of 0.05 becomes 0.1.
    m_zoom = qBound(0.1, zoom, 10.0);
    m_canvas->setZoom(m_zoom);
}

void ReportPageView::scrollToTop()
{
    verticalScrollBar()->setValue(verticalScrollBar()->minimum());
    horizontalScrollBar()->setValue(horizontalScrollBar()->minimum());
}

ReportViewer::ReportViewer(QWidget *parent)
    : QWidget(parent)
{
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
    m_preview = new ReportPageView(this);
    m_preview->setObjectName(QStringLiteral("preview"));
    // showPage clamps the number, so Previous on page 1 stays on page 1, and Next past the known
    // pages first asks the document to find more.
    connect(first, &QToolButton::clicked, this, [this] { showPage(1); });
    connect(previous, &QToolButton::clicked, this, [this] { showPage(currentPage() - 1); });
    connect(next, &QToolButton::clicked, this, [this] { showPage(currentPage() + 1); });
    connect(last, &QToolButton::clicked, this, [this] { showPage(pageCount()); });
    connect(zoomIn, &QToolButton::clicked, m_preview, [this] { m_preview->zoomIn(); });
    connect(zoomOut, &QToolButton::clicked, m_preview, [this] { m_preview->zoomOut(); });
    connect(actual, &QToolButton::clicked, this, [this] { setZoom(100); });
    // An interval of 0 runs one slice each time the event loop comes round, so input is handled
    // between slices.
    m_finding.setInterval(0);
    connect(&m_finding, &QTimer::timeout, this, &ReportViewer::findPages);
    // The first page goes to the screen before anything else is done.
    connect(m_preview, &ReportPageView::pagePainted, this, [this] {
        // The active check keeps repaints during finding from restarting the timer.
        if (m_document && !m_document->isComplete() && !m_finding.isActive())
            m_finding.start();
    });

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

void ReportViewer::viewReport(std::unique_ptr<ReportDocument> document)
{
    // The timer is stopped before the document is replaced, so no slice runs on the old one.
    m_finding.stop();
    m_document = std::move(document);
    showPage(1);
}

void ReportViewer::setZoom(int percent)
{
    m_preview->setZoomFactor(percent / 100.0);
    // A new zoom keeps the middle of the view; on the first page show its top instead.
    if (currentPage() == 1)
        m_preview->scrollToTop();
}

int ReportViewer::pageCount() const
{
    return m_document ? m_document->pageCount() : 0;
}

void ReportViewer::showPage(int page)
{
    if (!m_document)
        return;
    m_document->findPages(page);
    m_current = qBound(1, page, m_document->knownPages());
    // This records whether the page was set before the count was complete, so findPages knows to
    // set it again at the end.
    m_shownBeforeCount = !m_document->isComplete();
    m_preview->setPage(
        m_document->pageLayout(), m_document->fonts(), m_document->page(m_current - 1));
    m_preview->scrollToTop();
    updatePageText();
}

// One slice of finding page breaks; once all are found, the shown page gets its page count.
void ReportViewer::findPages()
{
    if (m_document->findPagesFor(kFindingSliceMs)) {
        m_finding.stop();
        if (m_shownBeforeCount) {
            // showPage scrolls to the top, so the user's scroll position is saved here and put
            // back afterwards.
            const int vertical = m_preview->verticalScrollBar()->value();
            const int horizontal = m_preview->horizontalScrollBar()->value();
            showPage(m_current);
            m_preview->verticalScrollBar()->setValue(vertical);
            m_preview->horizontalScrollBar()->setValue(horizontal);
        }
    }
    updatePageText();
}

void ReportViewer::updatePageText()
{
    // While finding is still going on, the label reads like "Page 3 of 12+". Once complete, it
    // reads like "Page 3 of 40". Without a document it shows page 0 of 0.
    if (!m_document || m_document->isComplete())
        m_pageText->setText(
            tr("Page %1 of %2").arg(currentPage()).arg(m_document ? m_document->knownPages() : 0));
    else
        m_pageText->setText(tr("Page %1 of %2+").arg(currentPage()).arg(m_document->knownPages()));
}
