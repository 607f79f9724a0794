/*
 * Builds the dashboard that fills the main window: a logo bar with six task buttons, the work tree
 * of open work orders and overdue services, and the report navigator beside it. The task buttons
 * and the report rows are enabled according to which dashboard entries are installed;
 * updateTaskBar reruns on every LoadData, so entries installed later become usable. LoadData
 * recreates the work tree's two groups and only checks whether each group has lines; fillWorkTree
 * reads them the first time a group is opened, using the time LoadData captured. Link clicks in
 * either tree are turned back into a work line or a report and handed to the opening code.
 */
#include "shell/frmoverduework.h"

#include "admin/userrights.h"
#include "core/clock.h"
#include "core/errorhandler.h"
#include "dashboard/entries.h"
#include "dashboard/reports.h"
#include "dashboard/worktree.h"
#include "kit/colorscheme.h"
#include "kit/linktree.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Captions of the work tree's two groups, in the order LoadData adds them.
const QString kOpenWorkOrder = QStringLiteral("Open Work Order");
const QString kOverDueService = QStringLiteral("Overdue Service");

// The task bar's buttons: tooltip, picture, and what they run.
struct Task
{
    const char *tooltip;
    QStyle::StandardPixmap picture;
};
// The position in this array is the button's index everywhere: its object name, runTask's switch
// and kTaskEntries.
constexpr Task kTasks[] = {
    {"Print Work Orders ", QStyle::SP_FileDialogDetailedView},
    {"Record Work Order", QStyle::SP_DialogApplyButton},
    {"Equipment Reading", QStyle::SP_FileDialogInfoView},
    {"Add New Part", QStyle::SP_FileDialogNewFolder},
    {"Inventory CheckIn", QStyle::SP_DialogSaveButton},
    {" Crew ReAssign", QStyle::SP_BrowserReload},
};
// Entries of the tasks 2 to 5 (0 and 1 are the work-order entries).
const char *const kTaskEntries[] = {nullptr,
                                    nullptr,
                                    "ShowEquipmentReading",
                                    "ShowNewPart",
                                    "ShowInventoryCheckIn",
                                    "CrewReAssign"};

// Fills its background so the colour scheme's header colour shows behind the caption.
QLabel *headerLabel(const QString &caption, const char *name, QWidget *parent)
{
    auto *label = new QLabel(caption, parent);
    label->setObjectName(QLatin1String(name));
    label->setAutoFillBackground(true);
    return label;
}

// Stacks a header above a tree with no margins, the tree taking all the remaining height.
QWidget *pane(const char *name, QWidget *header, LinkTree *tree, QWidget *parent)
{
    auto *panel = new QWidget(parent);
    panel->setObjectName(QLatin1String(name));
    panel->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(header);
    layout->addWidget(tree, 1);
    return panel;
}

// Both trees get a bold 9-point Arial font, no frame and no header row.
LinkTree *tree(const char *name, QWidget *parent)
{
    auto *t = new LinkTree(parent);
    t->setObjectName(QLatin1String(name));
    QFont f(QStringLiteral("Arial"), 9);
    f.setBold(true);
    t->setFont(f);
    t->setFrameShape(QFrame::NoFrame);
    t->setHeaderHidden(true);
    return t;
}

} // namespace

frmOverDueWork::frmOverDueWork(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("frmOverDueWork"));
    m_picLogoBar = new QWidget(this);
    m_picLogoBar->setObjectName(QStringLiteral("picLogoBar"));
    m_picLogoBar->setFixedHeight(48);
    createTaskBar();

    m_lblOverDueHeader =
        headerLabel(QStringLiteral(" Equipment with Services Due"), "lblOverDueHeader", this);
    // Created before being passed to pane, so the header and tree are already in hand when the
    // pane lays them out.
    m_grdEquipWithSer = tree("grdEquipWithSer", this);
    auto *picWorkorder = pane("picWorkorder", m_lblOverDueHeader, m_grdEquipWithSer, this);

    m_lblReport = headerLabel(QStringLiteral(" Memorized Report"), "lblReport", this);
    m_imgClose = new QLabel(this);
    m_imgClose->setObjectName(QStringLiteral("imgClose"));
    m_imgClose->setPixmap(style()->standardIcon(QStyle::SP_TitleBarCloseButton).pixmap(16, 16));
    m_imgClose->setToolTip(QStringLiteral("Close"));
    m_imgClose->setCursor(Qt::PointingHandCursor);
    m_imgClose->installEventFilter(this);
    auto *reportHeader = new QWidget(this);
    auto *headerRow = new QHBoxLayout(reportHeader);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(0);
    headerRow->addWidget(m_lblReport, 1);
    headerRow->addWidget(m_imgClose);
    m_grdReport = tree("grdReport", this);
    m_picReports = pane("picReports", reportHeader, m_grdReport, this);
    // The report pane keeps its place when hidden, so the work pane stays at its half of the row
    // rather than widening.
    QSizePolicy keepHalf = m_picReports->sizePolicy();
    keepHalf.setRetainSizeWhenHidden(true);
    m_picReports->setSizePolicy(keepHalf);

    auto *panes = new QHBoxLayout;
    panes->addWidget(picWorkorder, 1);
    panes->addWidget(m_picReports, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_picLogoBar);
    layout->addLayout(panes, 1);
    ColorOverdueWork(this);
    // Must follow ColorOverdueWork: the close picture takes the report header's palette as the
    // scheme has just coloured it, so the two look like one bar.
    m_imgClose->setAutoFillBackground(true);
    m_imgClose->setPalette(m_lblReport->palette());

    connect(m_grdEquipWithSer, &LinkTree::linkClicked, this, [this](QTreeWidgetItem *row) {
        workLinkClicked(row);
    });
    connect(m_grdReport, &LinkTree::linkClicked, this, [this](QTreeWidgetItem *row) {
        reportLinkClicked(row);
    });
    ShowReports();
}

void frmOverDueWork::createTaskBar()
{
    auto *bar = new QHBoxLayout(m_picLogoBar);
    bar->setContentsMargins(8, 4, 8, 4);
    // The button's index is captured in its click handler, so button i always runs task i.
    for (int i = 0; i < int(std::size(kTasks)); ++i) {
        auto *button = new QToolButton(m_picLogoBar);
        button->setObjectName(QStringLiteral("cmdToolbar_%1").arg(i));
        button->setToolTip(QLatin1String(kTasks[i].tooltip));
        button->setIcon(style()->standardIcon(kTasks[i].picture));
        button->setIconSize(QSize(28, 28));
        button->setAutoRaise(true);
        connect(button, &QToolButton::clicked, this, [this, i] { runTask(i); });
        bar->addWidget(button);
        m_cmdToolbar << button;
    }
    // The stretch keeps the buttons packed at the bar's left.
    bar->addStretch();
    updateTaskBar();
}

void frmOverDueWork::updateTaskBar()
{
    // The first two buttons depend on the work-order entries; the others on the dashboard entry
    // named for them in kTaskEntries.
    const WorkOrderEntries &wo = workOrderEntries();
    for (int i = 0; i < m_cmdToolbar.size(); ++i) {
        bool installed = false;
        if (i == 0)
            installed = bool(wo.showPrintWorkorder);
        else if (i == 1)
            installed = bool(wo.showCompleteWorkorder);
        else
            installed = bool(dashboardEntry(QLatin1String(kTaskEntries[i])));
        m_cmdToolbar.at(i)->setEnabled(installed);
    }
}

void frmOverDueWork::runTask(int index)
{
    // Each task does nothing when its entry is not installed, matching the disabled button.
    const WorkOrderEntries &wo = workOrderEntries();
    switch (index) {
    case 0:
        // Opened with an empty work order, and the record screen with 0 rather than a chosen one.
        if (wo.showPrintWorkorder)
            wo.showPrintWorkorder(QString());
        break;
    case 1:
        if (wo.showCompleteWorkorder)
            wo.showCompleteWorkorder(0);
        break;
    case 2:
        // The equipment-reading task is run only under the EqCountSheet right; the remaining tasks
        // pass no right.
        runWithReportRight(&UserRights::EqCountSheet,
                           dashboardEntry(QLatin1String(kTaskEntries[index])));
        break;
    default:
        runWithReportRight(nullptr, dashboardEntry(QLatin1String(kTaskEntries[index])));
        break;
    }
}

void frmOverDueWork::ShowReports()
{
    // Drawing is held off while the tree is filled and resumed before the width is measured.
    m_grdReport->setUpdatesEnabled(false);
    m_grdReport->setColumns(
        {QStringLiteral("ReportName"), QStringLiteral("Re"), QStringLiteral("Re1")});
    m_grdReport->setColumnWidthPixels(0, 250);
    // Of the three columns only the name column is shown.
    m_grdReport->setColumnHidden(1, true);
    QStringList groups;
    for (const Report &report : reportTable()) {
        const QString group = QLatin1String(report.group);
        // Groups appear in the order their first report occurs in the report table; a report joins
        // its group by the group's position in that list.
        if (!groups.contains(group)) {
            groups << group;
            m_grdReport->addGroup(group);
        }
        // A report whose entry is not installed is still listed, with that fact passed to its row.
        const bool installed = bool(dashboardEntry(QLatin1String(report.entry)));
        m_grdReport->addRow(int(groups.indexOf(group)), {QLatin1String(report.caption)}, installed);
    }
    m_grdReport->setUpdatesEnabled(true);
    // The navigator is wide enough to show every report's name uncut.
    m_grdReport->setColumnWidthPixels(0, qMax(250, m_grdReport->widestRowPixels(0)));
    m_grdReport->setWholeRowsShown(true);
}

void frmOverDueWork::LoadUnloadReportsNavigator(bool blnShowHide)
{
    m_picReports->setVisible(blnShowHide);
}

bool frmOverDueWork::reportsShown() const
{
    return m_picReports->isVisibleTo(this);
}

void frmOverDueWork::LoadData()
{
    // Runs first so the task buttons reflect entries installed since the last load.
    updateTaskBar();
    m_grdEquipWithSer->setUpdatesEnabled(false);
    // The hidden columns carry the work order number and the unit number that workLinkClicked
    // reads back; column 3 is the fourth, unhidden one.
    m_grdEquipWithSer->setColumns({QStringLiteral("Unit No"),
                                   QStringLiteral("WorkOrderNo"),
                                   QStringLiteral("UnitNo"),
                                   QStringLiteral("RE1")});
    m_grdEquipWithSer->setColumnWidthPixels(0, 300);
    m_grdEquipWithSer->setColumnHidden(1, true);
    m_grdEquipWithSer->setColumnHidden(2, true);
    // The two group indexes are captured by the fill callback and used by fillWorkTree to place
    // lines.
    const int openWork = m_grdEquipWithSer->addGroup(kOpenWorkOrder);
    const int overDue = m_grdEquipWithSer->addGroup(kOverDueService);
    // The lines (thousands in a large fleet) are read when a group is first opened; here only
    // whether each group has any.
    const QDateTime now = Clock::now();
    // Group flags and lines are both read for the same moment, so the lines read later match the
    // check made now.
    if (auto groups = workTreeGroups(now); !groups) {
        // On failure the error is reported and both groups are left with no lines to open.
        HandleError(QStringLiteral("frmOverDue"), QStringLiteral("LoadData"), groups.error());
    } else {
        QList<int> withLines;
        if (groups.value().openWorkOrders)
            withLines << openWork;
        if (groups.value().overdueServices)
            withLines << overDue;
        m_grdEquipWithSer->setRowsWhenOpened(
            withLines, [this, now, openWork, overDue] { fillWorkTree(now, openWork, overDue); });
    }
    m_grdEquipWithSer->setUpdatesEnabled(true);
    // Emitted even when reading the groups failed.
    emit dataLoaded();
}

void frmOverDueWork::fillWorkTree(const QDateTime &now, int openWork, int overDue)
{
    auto lines = loadWorkTree(now);
    if (!lines) {
        HandleError(QStringLiteral("frmOverDue"), QStringLiteral("LoadData"), lines.error());
        return;
    }
    // Two slots indexed by group number, so openWork and overDue must be 0 and 1.
    QList<QVariantList> rows[2];
    QList<bool> links[2];
    for (const WorkTreeLine &line : lines.value()) {
        // A line with no work order number is an overdue service; any line with one is an open
        // work order.
        const int root = line.workOrderNo.isNull() ? overDue : openWork;
        rows[root] << QVariantList{line.text, line.workOrderNo, line.unitNo};
        // Whether each line is a link is kept beside its row values and handed to the tree with
        // them.
        links[root] << workTreeLineOpens(line);
    }
    for (int root : {openWork, overDue})
        m_grdEquipWithSer->addRows(root, rows[root], links[root]);
}

void frmOverDueWork::workLinkClicked(QTreeWidgetItem *row)
{
    // Rebuilds the line from the three columns fillWorkTree stored: text, work order number and
    // unit number.
    const WorkTreeLine line{m_grdEquipWithSer->value(row, 0),
                            m_grdEquipWithSer->value(row, 1),
                            m_grdEquipWithSer->value(row, 2).toString()};
    // Opened against today's date rather than the time the tree was loaded for.
    openWorkTreeLine(line, Clock::today());
}

void frmOverDueWork::reportLinkClicked(QTreeWidgetItem *row)
{
    // Looks the report up by the name in column 0; a name with no report does nothing.
    if (const Report *report = findReport(m_grdReport->value(row, 0).toString()))
        OpenReport(*report);
}

bool frmOverDueWork::eventFilter(QObject *watched, QEvent *event)
{
    // A release of any mouse button on the close picture hides the report pane and is consumed.
    if (watched == m_imgClose && event->type() == QEvent::MouseButtonRelease) {
        LoadUnloadReportsNavigator(false);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
