#pragma once

#include "core/result.h"
#include "reports/pagemodel.h"

#include <QPrinter>
#include <QScrollArea>
#include <QTimer>
#include <QWidget>
#include <memory>

class QHBoxLayout;
class QLabel;
class QToolButton;

// Paints a report on a printer set to full-page mode, in the report's paper size, laying its
// pages out one at a time.
Status printReportOn(QPrinter &printer, ReportDocument &document);

// One page of a report on white at a zoom factor (1: its size on paper), in a scroll area.
class ReportPageView : public QScrollArea
{
    Q_OBJECT
public:
    explicit ReportPageView(QWidget *parent = nullptr);

    void setPage(const QPageLayout &layout, const QList<ReportFont> &fonts, QList<PageItem> items);
    double zoomFactor() const { return m_zoom; }
    void setZoomFactor(double zoom);
    void zoomIn(double factor = 1.1) { setZoomFactor(m_zoom * factor); }
    void zoomOut(double factor = 1.1) { setZoomFactor(m_zoom / factor); }
    void scrollToTop();

signals:
    // The page has been painted on the screen.
    void pagePainted();

private:
    class Canvas;
    Canvas *m_canvas = nullptr;
    double m_zoom = 1;
};

// The viewer of a report: one page at a time, laid out when it is shown, with page navigation
// and zoom; its tool row takes the window's own buttons at its right end. The page breaks after
// the shown page are found once it has been painted, in short steps between the window's events;
// until they all are, the page text reads "Page 1 of 40+".
class ReportViewer : public QWidget
{
    Q_OBJECT
public:
    explicit ReportViewer(QWidget *parent = nullptr);

    // Shows the report from its first page.
    void viewReport(std::unique_ptr<ReportDocument> document);
    ReportDocument *document() const { return m_document.get(); }

    void setZoom(int percent);
    int currentPage() const { return m_current; } // from 1
    // The number of pages, every page break found first.
    int pageCount() const;
    void showPage(int page);

    QHBoxLayout *toolRow() const { return m_toolRow; }
    ReportPageView *preview() const { return m_preview; }

private:
    void findPages();
    void updatePageText();

    std::unique_ptr<ReportDocument> m_document;
    int m_current = 1;
    bool m_shownBeforeCount = false; // the shown page printed its page count as "..."
    QTimer m_finding;
    ReportPageView *m_preview = nullptr;
    QHBoxLayout *m_toolRow = nullptr;
    QLabel *m_pageText = nullptr;
};
