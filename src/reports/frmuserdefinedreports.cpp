/*
 * Builds the report list dialog and runs it modally: a grid of report files from one folder,
 * filled by ShowGrid from listReportFiles, whose hidden File column carries each row's path. The
 * View entry hides the folder choice and shows the user-defined folder only, while the Modify
 * entry lets the two radio buttons switch folders. Each button handler sets m_answer before
 * closing, and the static entries read it after exec() returns. The answer is the row's path,
 * kAddNewReportAnswer, or empty for Return or for a window closed without a button.
 */
#include "reports/frmuserdefinedreports.h"

#include "kit/datagrid.h"
#include "kit/prepareform.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// ShowGrid builds the rows under these headers and cmdViewReport_Click looks the file column up by
// the same name, so the two must stay the same.
const QString kNameColumn = QStringLiteral("Reports Name");
const QString kFileColumn = QStringLiteral("File");

QString pickFrom(frmUserDefinedReports::Entry entry, QWidget *parent)
{
    // Without a parent the dialog is shown over the active window; answer() is read after exec()
    // returns, while the window object still exists.
    frmUserDefinedReports window(entry, parent ? parent : QApplication::activeWindow());
    window.exec();
    return window.answer();
}

} // namespace

frmUserDefinedReports::frmUserDefinedReports(Entry entry, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmUserDefinedReports"));
    setWindowTitle(QStringLiteral("Report(s) List"));
    grdDisplay = new DataGrid(this);
    grdDisplay->setObjectName(QStringLiteral("grdDisplay"));
    grdDisplay->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdDisplay->setSelectionMode(QAbstractItemView::SingleSelection);
    grdDisplay->horizontalHeader()->setStretchLastSection(true);
    fraReports = new QGroupBox(QStringLiteral("View Report"), this);
    fraReports->setObjectName(QStringLiteral("fraReports"));
    optDefaultReport = new QRadioButton(QStringLiteral("Default Reports"), fraReports);
    optDefaultReport->setObjectName(QStringLiteral("optDefaultReport"));
    optUserReport = new QRadioButton(QStringLiteral("User Defined Report"), fraReports);
    optUserReport->setObjectName(QStringLiteral("optUserReport"));
    auto *options = new QHBoxLayout(fraReports);
    options->addWidget(optDefaultReport);
    options->addWidget(optUserReport);
    cmdViewReport = new QPushButton(entry == Entry::View ? QStringLiteral("&View Report")
                                                         : QStringLiteral("&Modify Report"),
                                    this);
    cmdViewReport->setObjectName(QStringLiteral("cmdViewReport"));
    cmdAdd = new QPushButton(QStringLiteral("Add &New"), this);
    cmdAdd->setObjectName(QStringLiteral("cmdAdd"));
    cmdExit = new QPushButton(QStringLiteral("&Return"), this);
    cmdExit->setObjectName(QStringLiteral("cmdExit"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdViewReport);
    buttons->addWidget(cmdAdd);
    buttons->addWidget(cmdExit);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(fraReports);
    layout->addWidget(grdDisplay);
    layout->addLayout(buttons);
    resize(420, 460);

    connect(
        cmdViewReport, &QPushButton::clicked, this, &frmUserDefinedReports::cmdViewReport_Click);
    connect(cmdAdd, &QPushButton::clicked, this, &frmUserDefinedReports::cmdAdd_Click);
    connect(cmdExit, &QPushButton::clicked, this, &frmUserDefinedReports::cmdExit_Click);
    connect(grdDisplay,
            &QAbstractItemView::doubleClicked,
            this,
            &frmUserDefinedReports::cmdViewReport_Click);
    // Only the button turned on refills the grid; the one turned off also sends toggled(false),
    // and acting on both would load the grid twice.
    connect(optDefaultReport, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            ShowGrid(ReportListFolder::Shipped);
    });
    connect(optUserReport, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            ShowGrid(ReportListFolder::UserDefined);
    });
    PrepareForm(this);
    if (entry == Entry::View) {
        fraReports->hide();
        ShowGrid(ReportListFolder::UserDefined);
    } else {
        // The connections above must exist first: checking the button here is what fills the grid,
        // through its toggled signal, in the Modify entry.
        optDefaultReport->setChecked(true);
    }
}

QString frmUserDefinedReports::ShowUserDefinedReportDetatils(QWidget *parent)
{
    return pickFrom(Entry::View, parent);
}

QString frmUserDefinedReports::ShowReportList(QWidget *parent)
{
    return pickFrom(Entry::Modify, parent);
}

void frmUserDefinedReports::ShowGrid(ReportListFolder folder)
{
    QList<QVariantList> rows;
    for (const ReportListRow &row : listReportFiles(folder))
        rows << QVariantList{row.display, row.path};
    grdDisplay->bind(RowSet({kNameColumn, kFileColumn}, rows));
    // The path stays in the model for cmdViewReport_Click but is hidden from the user.
    grdDisplay->setColumnVisible(grdDisplay->columnIndex(kFileColumn), false);
    if (!rows.isEmpty())
        grdDisplay->selectRow(0);
    EnableControls();
}

void frmUserDefinedReports::EnableControls()
{
    cmdViewReport->setEnabled(grdDisplay->rowCount() > 0);
}

void frmUserDefinedReports::cmdViewReport_Click()
{
    // With no focused row the first row is taken, and with no rows at all nothing is answered and
    // the dialog stays open.
    const int row = grdDisplay->focusedRow() >= 0 ? grdDisplay->focusedRow()
                                                  : (grdDisplay->rowCount() > 0 ? 0 : -1);
    if (row < 0)
        return;
    // The file the row was made from, whatever its name holds.
    m_answer = grdDisplay->cellValue(row, grdDisplay->columnIndex(kFileColumn)).toString();
    accept();
}

void frmUserDefinedReports::cmdAdd_Click()
{
    m_answer = QLatin1String(kAddNewReportAnswer);
    accept();
}

void frmUserDefinedReports::cmdExit_Click()
{
    // Return leaves an empty answer, the same as closing the window.
    m_answer.clear();
    reject();
}
