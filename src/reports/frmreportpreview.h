#pragma once

#include "core/readonlyquery.h"
#include "reports/pagemodel.h"

#include <QDialog>
#include <functional>

class QPrinter;
class QPushButton;
class Report;
class ReportViewer;

// The report preview window "Report(s)": the viewer of the report a report procedure filled,
// and "Printer Settings", which prints the report with the printer chosen in the print dialog.
class frmReportPreview : public QDialog
{
    Q_OBJECT
public:
    explicit frmReportPreview(QWidget *parent = nullptr);

    // Shows the report's first page at 100 %; the other pages are laid out when they are shown
    // or printed.
    void ViewReport(const Report &report);
    ReportViewer *viewer() const { return CRViewerReport; }

    // The print dialog: sets up the printer owned by the window; false when cancelled.
    using PrinterSetup = std::function<bool(QPrinter &printer, QWidget *owner)>;
    static void setPrinterSetup(PrinterSetup setup);
    // What the program installs: this window as the report window (shown modally over the
    // active window, which gets the keys back in its focused field when the preview closes, or,
    // when it closed meanwhile, the window it was opened over), the system's print dialog and
    // RunStoredQuery as the stored-query wait.
    static void installWindows();
    // Runs a user's stored query under a busy window with Cancel over the active window.
    static Result<PackedRows> RunStoredQuery(ReadOnlyQuery &query);

    // "Printer Settings": the print dialog, then the report printed with its choice; Cancel
    // prints nothing; a failed print is reported.
    void cmdPrint_Click();

private:
    ReportViewer *CRViewerReport = nullptr;
    QPushButton *cmdPrint = nullptr;
};
