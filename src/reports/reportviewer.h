#pragma once

#include "core/result.h"
#include "reports/pagemodel.h"

#include <QPrinter>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QPrintPreviewWidget;
class QToolButton;

// Paints a laid-out report on a printer set to full-page mode, in the model's paper size.
Status printReportOn(QPrinter &printer, const PageModel &model);

// The viewer of a laid-out report: its pages over a print preview, with page navigation and
// zoom; its tool row takes the window's own buttons at its right end.
class ReportViewer : public QWidget
{
    Q_OBJECT
public:
    explicit ReportViewer(QWidget *parent = nullptr);

    // Shows the pages of the model from the first one.
    void viewReport(PageModel model);
    const PageModel &model() const { return m_model; }

    void setZoom(int percent);
    int currentPage() const; // from 1
    int pageCount() const { return m_model.pageCount(); }
    void showPage(int page);

    QHBoxLayout *toolRow() const { return m_toolRow; }
    QPrintPreviewWidget *preview() const { return m_preview; }

private:
    void paintPages(QPrinter *printer);
    void updatePageText();

    PageModel m_model;
    QPrinter m_printer;
    QPrintPreviewWidget *m_preview = nullptr;
    QHBoxLayout *m_toolRow = nullptr;
    QLabel *m_pageText = nullptr;
};
