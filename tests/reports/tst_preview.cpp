/*
 * Tests the report preview window and the PDFs that reports print to. Each test builds a report
 * through a report procedure and reads the result from `shown`. It then opens the result in
 * frmReportPreview to check paging, zoom, on-demand layout and printing, or writes it straight to
 * PDF. The PDFs are read back with poppler's pdfinfo and pdftotext. Printing goes through the
 * static hook set by frmReportPreview::setPrinterSetup, which is shared by every test, so the
 * fixture clears it after each one.
 */
#include "reportfixture.h"
#include "reports/frmreportpreview.h"
#include "reports/reportpainter.h"
#include "reports/reportprocedures.h"
#include "reports/reportviewer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPrinter>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace ReportPreview;

namespace {

// Runs a poppler tool; fails the test when it is missing (scripts/install-deps.sh installs it).
QString poppler(const QString &tool, const QStringList &arguments)
{
    // An empty result means the tool is not on PATH. The failure is non-fatal, so the test goes
    // on, and callers get empty output (pdfPages then returns -1).
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty()) {
        ADD_FAILURE() << tool.toStdString()
                      << " is missing: install poppler-utils (scripts/install-deps.sh)";
        return {};
    }
    QProcess process;
    process.start(program, arguments);
    // A run longer than 60 s fails the test, but whatever output arrived is still read and
    // returned.
    EXPECT_TRUE(process.waitForFinished(60000));
    // Standard error is attached to the failure message, so a broken PDF shows poppler's own
    // complaint.
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Finds the "Pages:" line of pdfinfo's output. "Pages:" is six characters, so mid(6) keeps the
// number: "Pages:          3" gives 3. Without such a line the result is -1.
int pdfPages(const QString &pdf)
{
    const QString info = poppler(QStringLiteral("pdfinfo"), {pdf});
    for (const QString &line : info.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("Pages:")))
            return line.mid(6).trimmed().toInt();
    return -1;
}

// Page 0 extracts the whole document; a positive page sets both -f and -l to it, so only that page
// is read. -layout keeps a label and its value on one line, which the regular expressions below
// rely on.
QString pdfText(const QString &pdf, int page = 0)
{
    QStringList arguments{QStringLiteral("-layout")};
    if (page > 0)
        arguments << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l")
                  << QString::number(page);
    // The file name must come after the options, and "-" sends the text to standard output instead
    // of a .txt file.
    return poppler(QStringLiteral("pdftotext"), arguments << pdf << QStringLiteral("-"));
}

// Pictures of the pages for a person to look at, only when HARVENLODE_SCREENSHOT_DIR is set.
void keepPictures(const QString &pdf, const QString &name)
{
    const QString folder = qEnvironmentVariable("HARVENLODE_SCREENSHOT_DIR");
    // Pictures are only a by-product: without the variable, or when the folder cannot be made,
    // nothing is written and nothing fails.
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return;
    // QFile::copy does not overwrite an existing file, so the copy from an earlier run is removed
    // first.
    QFile::remove(QDir(folder).filePath(name + QStringLiteral(".pdf")));
    QFile::copy(pdf, QDir(folder).filePath(name + QStringLiteral(".pdf")));
    // pdftoppm writes one PNG per page at 80 dpi, named with `name` as the prefix.
    poppler(QStringLiteral("pdftoppm"),
            {QStringLiteral("-png"),
             QStringLiteral("-r"),
             QStringLiteral("80"),
             pdf,
             QDir(folder).filePath(name)});
}

class PreviewTest : public ReportTest
{
protected:
    void TearDown() override
    {
        // The hooks set in the tests capture locals such as `pdf`, `dialogs` and `window` by
        // reference. Clearing the static hook here keeps a later test from calling one after those
        // locals are gone.
        frmReportPreview::setPrinterSetup({});
        ReportTest::TearDown();
    }
    // Units U1000, U1001... of the east crew, enough for a list of many pages.
    void addUnits(int count)
    {
        // Unit ids start at 100 and unit numbers at U1000. The QByteArray from toUtf8() lives only
        // until the call returns, so its pointer is valid just for that call.
        for (int i = 0; i < count; ++i)
            unit(100 + i,
                 QStringLiteral("U%1").arg(1000 + i).toUtf8().constData(),
                 "Generated unit",
                 east,
                 0,
                 0,
                 0,
                 0,
                 0,
                 QString());
    }
    // Each test gets its own temporary folder for the PDFs it prints, removed with the fixture.
    QTemporaryDir out;
};

} // namespace

TEST_F(PreviewTest, TheWindowShowsTheFirstPageAtFullSizeAndPages)
{
    // Three work orders give one page each, hence the count of 3 below.
    ASSERT_TRUE(ShowWorkorderReport(workorderPrintStatement({woOil, woBrakes, woBare}), 0));
    ASSERT_EQ(shown.size(), 1);
    frmReportPreview window;
    window.show();
    window.ViewReport(shown[0]);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Report(s)"));
    auto *print = window.findChild<QPushButton *>(QStringLiteral("cmdPrint"));
    ASSERT_NE(print, nullptr);
    EXPECT_EQ(print->text(), QStringLiteral("Printer Settings"));
    ReportViewer *viewer = window.viewer();
    EXPECT_EQ(viewer->objectName(), QStringLiteral("CRViewerReport"));
    EXPECT_EQ(viewer->pageCount(), 3);
    EXPECT_DOUBLE_EQ(viewer->preview()->zoomFactor(), 1.0);
    EXPECT_EQ(viewer->currentPage(), 1);
    const QScrollBar *vertical = viewer->preview()->verticalScrollBar();
    EXPECT_EQ(vertical->value(), vertical->minimum()); // the page's top
    viewer->showPage(3);
    EXPECT_EQ(viewer->currentPage(), 3);
    // A page beyond the last one is ignored: the viewer stays on page 3.
    viewer->showPage(9);
    EXPECT_EQ(viewer->currentPage(), 3);
}

// The dark pixels of the page as the window shows it now.
int darkPixelsShown(ReportViewer *viewer)
{
    // grab() renders the scroll area's whole content widget, not only the visible part. The count
    // therefore covers the entire page and grows with the zoom.
    const QImage page = viewer->preview()->widget()->grab().toImage();
    int dark = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            dark += qGray(page.pixel(x, y)) < 128;
    return dark;
}

// Zooming in enlarges the page's texts with its lines and boxes: everything dark on the page
// grows with the square of the zoom.
TEST_F(PreviewTest, ZoomingInEnlargesTheTextsWithThePage)
{
    ASSERT_TRUE(ShowWorkorderReport(workorderPrintStatement({woOil}), 0));
    frmReportPreview window;
    window.show();
    window.ViewReport(shown[0]);
    ReportViewer *viewer = window.viewer();
    const int atFullSize = darkPixelsShown(viewer);
    ASSERT_GT(atFullSize, 0);
    auto *zoomIn = viewer->findChild<QToolButton *>(QStringLiteral("cmdZoomIn"));
    ASSERT_NE(zoomIn, nullptr);
    for (int click = 0; click < 7; ++click)
        QTest::mouseClick(zoomIn, Qt::LeftButton);
    const double zoom = viewer->preview()->zoomFactor();
    // The test checks the zoom the seven clicks reached rather than assuming a step size.
    ASSERT_NEAR(zoom, 1.95, 0.01);
    // Dark area grows with the square of the zoom. At 1.95 that is about 3.80, so growth must lie
    // between about 3.04 and 4.56; the 20% margin absorbs antialiasing.
    const double growth = double(darkPixelsShown(viewer)) / atFullSize;
    EXPECT_GT(growth, 0.8 * zoom * zoom);
    EXPECT_LT(growth, 1.2 * zoom * zoom);
}

// A long report shows its first page with only that page laid out; the page count follows in
// steps while the window waits for input, and the next pages are laid out as the user turns to
// them. Printing lays out every page, and the printout is the one pass's, page for page.
TEST_F(PreviewTest, TheFirstPageIsShownBeforeTheOthersAreLaidOut)
{
    // 300 units are enough for the at least six pages asserted below.
    addUnits(300);
    ASSERT_TRUE(ShowEquipmentListDetail(ReportFilter()));
    // layOutReport lays out every page in one pass; it is the reference for the page count and for
    // the printed text.
    const PageModel onePass = layOutReport(shown[0]);
    ASSERT_GE(onePass.pageCount(), 6);
    frmReportPreview window;
    window.ViewReport(shown[0]);
    window.show();
    // Waiting for exposure ensures the first page was painted before the laid-out count is read.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ReportViewer *viewer = window.viewer();
    ReportDocument *document = viewer->document();
    EXPECT_EQ(document->laidOutPages(), 1);
    auto *pageText = viewer->findChild<QLabel *>(QStringLiteral("lblPage"));
    ASSERT_NE(pageText, nullptr);
    // QTRY_VERIFY spins the event loop until counting finishes. The count is complete while still
    // only one page is laid out.
    QTRY_VERIFY(document->isComplete());
    EXPECT_EQ(pageText->text(), QStringLiteral("Page 1 of %1").arg(onePass.pageCount()));
    EXPECT_EQ(document->laidOutPages(), 1);

    // Turning to page 2 lays out exactly that page, no more.
    QTest::mouseClick(viewer->findChild<QToolButton *>(QStringLiteral("cmdNextPage")),
                      Qt::LeftButton);
    EXPECT_EQ(viewer->currentPage(), 2);
    EXPECT_EQ(document->laidOutPages(), 2);
    EXPECT_EQ(pageText->text(), QStringLiteral("Page 2 of %1").arg(onePass.pageCount()));

    const QString pdf = out.filePath(QStringLiteral("long.pdf"));
    // Returning true accepts the settings; the hook sends the printout to a PDF instead of a
    // printer.
    frmReportPreview::setPrinterSetup([&](QPrinter &printer, QWidget *) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    });
    QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("cmdPrint")), Qt::LeftButton);
    // Printing needs every page, so all of them are laid out by now.
    EXPECT_EQ(document->laidOutPages(), onePass.pageCount());
    ASSERT_EQ(pdfPages(pdf), onePass.pageCount());
    const QString onePassPdf = out.filePath(QStringLiteral("onepass.pdf"));
    // The reference PDF is printed from the one-pass model with the same full-page setting, so the
    // texts can be compared page by page.
    QPrinter printer(QPrinter::HighResolution);
    printer.setFullPage(true);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(onePassPdf);
    ASSERT_TRUE(paintReport(printer, onePass).ok());
    // With six pages this compares pages 1, 2, 3 and 6; pageCount/2 is at least 3 because the
    // count is at least 6.
    for (int page : {1, 2, onePass.pageCount() / 2, onePass.pageCount()})
        EXPECT_EQ(pdfText(pdf, page).toStdString(), pdfText(onePassPdf, page).toStdString())
            << page;
    EXPECT_TRUE(errors().isEmpty());
}

// "Printer Settings" prints with what the print dialog chose; the PDF it makes is read back.
TEST_F(PreviewTest, PrinterSettingsPrintsTheChoiceAndCancelPrintsNothing)
{
    ASSERT_TRUE(ShowEquipmentListDetail(ReportFilter()));
    frmReportPreview window;
    window.ViewReport(shown[0]);
    const QString pdf = out.filePath(QStringLiteral("list.pdf"));
    int dialogs = 0;
    // The first hook checks the dialog's owner and that full-page mode is set before the dialog,
    // then answers Cancel.
    frmReportPreview::setPrinterSetup([&](QPrinter &printer, QWidget *owner) {
        ++dialogs;
        EXPECT_EQ(owner, &window);
        EXPECT_TRUE(printer.fullPage());
        return false; // Cancel
    });
    window.cmdPrint_Click();
    EXPECT_EQ(dialogs, 1);
    // After Cancel no file has been written.
    EXPECT_FALSE(QFile::exists(pdf));

    frmReportPreview::setPrinterSetup([&](QPrinter &printer, QWidget *) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    });
    window.cmdPrint_Click();
    ASSERT_TRUE(QFile::exists(pdf));
    // The three fixture units fit on one page.
    EXPECT_EQ(pdfPages(pdf), 1);
    const QString text = pdfText(pdf);
    for (const char *expected : {"Harvenlode Test Fleet",
                                 "Equipment List",
                                 "101",
                                 "102",
                                 "103",
                                 "Loader 'B'",
                                 "Page 1 of 1"})
        EXPECT_TRUE(text.contains(QLatin1String(expected))) << expected << "\n"
                                                            << text.toStdString();
    keepPictures(pdf, QStringLiteral("equipment-list"));
    EXPECT_TRUE(errors().isEmpty());
}

TEST_F(PreviewTest, APrintThatFailsIsReported)
{
    ASSERT_TRUE(ShowEquipmentListDetail(ReportFilter()));
    frmReportPreview window;
    window.ViewReport(shown[0]);
    frmReportPreview::setPrinterSetup([&](QPrinter &printer, QWidget *) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        // The subfolders do not exist inside the temporary folder, so writing the PDF fails.
        printer.setOutputFileName(out.filePath(QStringLiteral("no/such/folder/list.pdf")));
        return true;
    });
    window.cmdPrint_Click();
    // The failure is reported once, under this module and procedure, with the print error number.
    ASSERT_EQ(errors().size(), 1);
    EXPECT_EQ(errors()[0].module, QStringLiteral("ReportPreview"));
    EXPECT_EQ(errors()[0].procedure, QStringLiteral("cmdPrint_Click"));
    EXPECT_EQ(errors()[0].number, kReportPrintError);
}

// The work orders as PDF: a page per work order, each with the company name, its unit and its
// lines; the by-crew layout likewise.
TEST_F(PreviewTest, WorkOrdersPrintAPagePerWorkOrder)
{
    ASSERT_TRUE(ShowWorkorderReport(workorderPrintStatement({woOil, woBrakes, woBare}), 0));
    ASSERT_TRUE(ShowWorkorderReport(workorderPrintStatement({woOil, woBrakes, woBare}, true), 1));
    ASSERT_EQ(shown.size(), 2);
    const struct
    {
        QString unit;
        qint64 workOrder;
        const char *line;
    } byNumber[] = {{"101", woOil, "Oil change"},
                    {"102", woBrakes, "Brake service"},
                    {"103", woBare, "Inspection"}};
    // By crew: the unit without a crew first, then crews 10 and 20; each crew here has one work
    // order, so each page also carries the crew's header with the company name.
    const int byCrew[] = {2, 0, 1};
    for (int layout = 0; layout < 2; ++layout) {
        const QString pdf = out.filePath(QStringLiteral("wo%1.pdf").arg(layout));
        ASSERT_TRUE(writeReportPdf(layOutReport(shown[layout]), pdf).ok());
        ASSERT_EQ(pdfPages(pdf), 3);
        for (int page = 0; page < 3; ++page) {
            // The first layout prints in work-order order, so page i is byNumber[i]; the by-crew
            // layout goes through byCrew.
            const auto &expected = byNumber[layout == 0 ? page : byCrew[page]];
            const QString text = pdfText(pdf, page + 1);
            EXPECT_TRUE(text.contains(QStringLiteral("Harvenlode Test Fleet")))
                << text.toStdString();
            // \s+ allows the spacing pdftotext's layout puts after the label. \b keeps 101 from
            // matching 1010.
            EXPECT_TRUE(text.contains(QRegularExpression(
                QStringLiteral("Work Order No:\\s+%1\\b").arg(expected.workOrder))))
                << text.toStdString();
            EXPECT_TRUE(text.contains(
                QRegularExpression(QStringLiteral("Unit No:\\s+%1\\b").arg(expected.unit))))
                << text.toStdString();
            EXPECT_TRUE(text.contains(QLatin1String(expected.line))) << text.toStdString();
            // A skipped line must not reach any page.
            EXPECT_FALSE(text.contains(QStringLiteral("Skipped check")));
        }
        keepPictures(
            pdf, layout == 0 ? QStringLiteral("workorder") : QStringLiteral("workorder-bycrew"));
    }
}

// Many units fill many pages, and every unit number reaches the PDF.
TEST_F(PreviewTest, EveryUnitOfALongListReachesThePdf)
{
    addUnits(120);
    ASSERT_TRUE(ShowEquipmentListDetail(ReportFilter()));
    const PageModel model = layOutReport(shown[0]);
    const QString pdf = out.filePath(QStringLiteral("long.pdf"));
    // The PDF is written straight from the model, without the preview window.
    ASSERT_TRUE(writeReportPdf(model, pdf).ok());
    EXPECT_EQ(pdfPages(pdf), model.pageCount());
    EXPECT_GE(model.pageCount(), 3);
    const QString text = pdfText(pdf);
    for (int i = 0; i < 120; ++i)
        EXPECT_TRUE(text.contains(QStringLiteral("U%1").arg(1000 + i))) << i;
    // Both placeholders take the same count, so this is the last page's footer, such as "Page 3 of
    // 3".
    EXPECT_TRUE(text.contains(QStringLiteral("Page %1 of %1").arg(model.pageCount())));
    // The company name appears exactly once per page, in each page's header.
    EXPECT_EQ(text.count(QStringLiteral("Harvenlode Test Fleet")), model.pageCount());
}

// A user's report whose query never ends shows the busy window with Cancel; a click on Cancel
// stops the query, and the user is told so in a plain message.
TEST_F(PreviewTest, CancelInTheBusyWindowStopsAStoredQuery)
{
    // The stored query's wait goes to frmReportPreview::RunStoredQuery for this test and is reset
    // to none right after the report returns.
    setStoredQueryWait(frmReportPreview::RunStoredQuery);
    const QString folder = DataRoot::path(DataRoot::kUserDefinedReportsFolder);
    ASSERT_TRUE(QDir().mkpath(folder));
    ReportLayout layout = shippedLayout(QStringLiteral("rptEquipmentList.rpt"));
    // The recursive query has no end condition, and count(*) gives no row until it ends, so only
    // Cancel can stop it.
    layout.query = QStringLiteral(
        "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) SELECT count(*) FROM r");
    const QString mine = QDir(folder).filePath(QStringLiteral("Endless.rpt"));
    ASSERT_TRUE(saveReportLayout(layout, mine).ok());

    bool clicked = false;
    // The single shot only fires while an event loop runs, that is, while the busy window is up.
    // The visible-and-named check skips every other top-level widget.
    QTimer::singleShot(500, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *busy = qobject_cast<QProgressDialog *>(w);
            if (!busy || !busy->isVisible() || busy->objectName() != QLatin1String("busyProgress"))
                continue;
            ASSERT_TRUE(busy->isModal());
            // The first push button in the progress dialog is taken as its Cancel button, and its
            // text is checked.
            auto *cancel = busy->findChild<QPushButton *>();
            ASSERT_NE(cancel, nullptr);
            EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
            QTest::mouseClick(cancel, Qt::LeftButton);
            clicked = true;
        }
    });
    QElapsedTimer clock;
    clock.start();
    ShowUserDefinedReport(mine);
    setStoredQueryWait({});
    EXPECT_TRUE(clicked);
    // The whole run must end soon after the click, not at the stored query's own time bound.
    EXPECT_LT(clock.elapsed(), 10000); // far below the time bound of a stored query
    // Cancel shows no report and raises no error report; the user only gets the one message.
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(prompts().texts(), QStringList{QStringLiteral("The stored query was cancelled.")});
    EXPECT_TRUE(errors().isEmpty());
    // The busy window must be closed once the report procedure returns.
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible() && w->objectName() == QLatin1String("busyProgress"));
}
