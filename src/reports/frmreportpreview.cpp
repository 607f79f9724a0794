#include "reports/frmreportpreview.h"

#include "core/errorhandler.h"
#include "kit/busystate.h"
#include "kit/prepareform.h"
#include "reports/reportprocedure.h"
#include "reports/reportviewer.h"

#include <QApplication>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace {

frmReportPreview::PrinterSetup &printerSetup()
{
    static frmReportPreview::PrinterSetup setup;
    return setup;
}

int twipsToPixels(int twips, const QWidget *widget)
{
    return qRound(twips * widget->logicalDpiY() / 1440.0);
}

// The window a report was asked from gets the keys back once its preview has closed, in the
// field that had them: the window system does not always hand them back to the window under a
// closed one, and until a click nothing would take what is typed. A window that closes as its
// report is shown (a filter dialog) hands them on to the window it was opened over.
class KeysBack
{
public:
    KeysBack()
        : m_field(QApplication::focusWidget())
    {
        for (QWidget *w = QApplication::activeWindow(); w;
             w = w->parentWidget() ? w->parentWidget()->window() : nullptr)
            m_windows << w;
    }
    QWidget *from() const { return m_windows.isEmpty() ? nullptr : m_windows.first().data(); }
    // After the preview has closed, once the window that asked for it had its turn to close.
    void give() const
    {
        QTimer::singleShot(0, qApp, [windows = m_windows, field = m_field] {
            for (const QPointer<QWidget> &window : windows) {
                if (!window || !window->isVisible())
                    continue;
                window->activateWindow();
                if (field && field->window() == window && field->isVisible())
                    field->setFocus(Qt::ActiveWindowFocusReason);
                return;
            }
        });
    }

private:
    QList<QPointer<QWidget>> m_windows; // the active window, then each it was opened over
    QPointer<QWidget> m_field;
};

} // namespace

frmReportPreview::frmReportPreview(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmReportPreview"));
    setWindowTitle(QStringLiteral("Report(s)"));
    setWindowIcon(programIcon());
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    CRViewerReport = new ReportViewer(this);
    CRViewerReport->setObjectName(QStringLiteral("CRViewerReport"));
    cmdPrint = new QPushButton(QStringLiteral("Printer Settings"), this);
    cmdPrint->setObjectName(QStringLiteral("cmdPrint"));
    // 1455 x 615 twips, wider where the caption needs it in the font of this system.
    cmdPrint->setFixedSize(qMax(twipsToPixels(1455, this), cmdPrint->sizeHint().width()),
                           twipsToPixels(615, this));
    connect(cmdPrint, &QPushButton::clicked, this, &frmReportPreview::cmdPrint_Click);
    // The button stands at the right end of the viewer's tool row, clear of the window's edge;
    // the viewer takes the rest of the window.
    CRViewerReport->toolRow()->addWidget(cmdPrint);
    CRViewerReport->toolRow()->addSpacing(twipsToPixels(1490 - 1455, this));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, twipsToPixels(120, this), 0, twipsToPixels(60, this));
    layout->addWidget(CRViewerReport);
    const QRect screen =
        this->screen() ? this->screen()->availableGeometry() : QRect(0, 0, 1024, 768);
    resize(qMin(900, screen.width()), qMin(760, screen.height()));
}

void frmReportPreview::ViewReport(const Report &report)
{
    CRViewerReport->viewReport(std::make_unique<ReportDocument>(report));
    CRViewerReport->setZoom(100);
}

void frmReportPreview::setPrinterSetup(PrinterSetup setup)
{
    printerSetup() = std::move(setup);
}

void frmReportPreview::installWindows()
{
    setReportWindow([](Report &report) {
        const KeysBack keys;
        {
            frmReportPreview window(keys.from());
            window.ViewReport(report);
            window.exec();
        }
        keys.give();
    });
    setPrinterSetup([](QPrinter &printer, QWidget *owner) {
        QPrintDialog dialog(&printer, owner);
        return dialog.exec() == QDialog::Accepted;
    });
    setStoredQueryWait(RunStoredQuery);
}

Result<PackedRows> frmReportPreview::RunStoredQuery(ReadOnlyQuery &query)
{
    const BusyState busy(QApplication::activeWindow(),
                         QStringLiteral("Running the report's query..."),
                         {},
                         [&query] { query.cancel(); });
    return query.run();
}

void frmReportPreview::cmdPrint_Click()
{
    if (!printerSetup())
        return;
    ReportDocument *document = CRViewerReport->document();
    if (!document)
        return;
    const QPageLayout paper = document->pageLayout();
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(QPageLayout(paper.pageSize(), paper.orientation(), QMarginsF()));
    printer.setFullPage(true);
    if (!printerSetup()(printer, this))
        return;
    const Status printed = printReportOn(printer, *document);
    if (!printed)
        HandleError(
            QStringLiteral("ReportPreview"), QStringLiteral("cmdPrint_Click"), printed.error());
}
