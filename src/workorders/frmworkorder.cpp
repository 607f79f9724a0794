// The work-order window: its two pages, the buttons under them, the help mode and the
// unscheduled work orders.
#include "workorders/frmworkorder.h"

#include "core/errorhandler.h"
#include "core/helpbook.h"
#include "core/prompter.h"
#include "finders/frmquickfind.h"
#include "kit/datagrid.h"
#include "kit/gridsetting.h"
#include "kit/helptopics.h"
#include "kit/keyevents.h"
#include "kit/namedcontrols.h"
#include "kit/prepareform.h"
#include "workorders/worklines.h"
#include "workorders/workorderlists.h"
#include "workorders/workorderprinttab.h"
#include "workorders/workorderrecordtab.h"
#include "workorders/workorderscreen.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace WorkOrderScreen;

namespace {

// The topics given by the print tab, the record tab and the UnScheduled button; kTabTopic is
// turned into one of the first two at the moment of the click.
constexpr int kPrintHelp = HelpTopic::PrintTab;
constexpr int kRecordHelp = HelpTopic::RecordTab;
constexpr int kUnscheduleHelp = HelpTopic::UnscheduledWork;
// The controls whose help is the topic of the tab shown.
constexpr int kTabTopic = -1;

// A function-local static, so setUnitFinder replaces the finder for every window made afterwards,
// not just for one.
frmWorkorder::UnitFinder &unitFinder()
{
    static frmWorkorder::UnitFinder finder = [](const QVariantList &excluded) {
        QuickFindRequest request;
        request.table = QStringLiteral("tblEquipment");
        request.defaultFieldDesc = QStringLiteral("Unit No");
        request.defaultFieldName = QStringLiteral("UnitNo");
        request.excludedKeys = excluded;
        request.fromWorkOrder = true;
        // The quick find's text is what unscheduledClicked parses as unit ids; the keys in
        // `excluded` are not offered.
        return frmQuickFind::ShowQuickFind(request);
    };
    return finder;
}

} // namespace

frmWorkorder::frmWorkorder(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(kForm);
    setWindowTitle(QStringLiteral("Work Order"));
    // The pages reach the window's help and button enabling only through these callbacks in
    // m_shared, so they are set before buildControls hands m_shared to the pages.
    m_shared.answerHelp = [this](int topic) {
        return answerHelp(topic);
    };
    m_shared.enableControls = [this] {
        EnableControls();
    };
    buildControls();
    PrepareForm(this);
    connectHandlers();
    m_printTab->loadOptions();
}

// The pages go first, while the state they share with the window is still there.
frmWorkorder::~frmWorkorder()
{
    // Without this the pages would be deleted by QDialog's destructor, which runs only after this
    // class's members, m_shared among them, are already gone.
    delete m_sstabWorkorder;
}

void frmWorkorder::buildControls()
{
    // The print page makes the filter fields above the pages first: they come first in the
    // focus order.
    m_printTab = new WorkOrderPrintTab(m_shared, this);
    // No parent yet: addTab below reparents it to the tab widget.
    m_recordTab = new WorkOrderRecordTab(m_shared);

    m_sstabWorkorder = new QTabWidget(this);
    m_sstabWorkorder->setObjectName(QStringLiteral("sstabWorkorder"));
    m_sstabWorkorder->addTab(m_printTab, QStringLiteral("Print Work Order"));
    m_sstabWorkorder->addTab(m_recordTab, QStringLiteral("Record Work Order"));
    // Enter in the filter fields refreshes the list; in a list or a note it presses nothing.
    keepEnterInFields(m_printTab);

    m_cmdHelp = new QToolButton(this);
    m_cmdHelp->setObjectName(QStringLiteral("cmdHelp"));
    m_cmdHelp->setText(QStringLiteral("?"));
    m_cmdHelp->setToolTip(QStringLiteral("Help on a button: click this, then the button"));
    // The print and post buttons are made by their pages but parented to the window and placed in
    // the bottom row.
    m_cmdPrint = m_printTab->makePrintButton(this);
    m_cmdPost = m_recordTab->makePostButton(this);
    m_cmdUnschedule = commandButton("cmdUnschedule", QStringLiteral("&UnScheduled"), this);
    m_cmdExit = commandButton("cmdExit", QStringLiteral("&Return"), this);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_cmdHelp);
    bottom->addStretch(1);
    bottom->addWidget(m_cmdUnschedule);
    bottom->addWidget(m_cmdPrint);
    bottom->addWidget(m_cmdPost);
    bottom->addWidget(m_cmdExit);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(m_printTab->filterRow());
    layout->addWidget(m_sstabWorkorder, 1);
    layout->addLayout(bottom);
    resize(1200, 700);
}

void frmWorkorder::connectHandlers()
{
    // Clicking a tab routes through tabClicked, which stands down while ShowPrintWorkorder or
    // ShowCompleteWorkorder switch the tab themselves.
    connect(m_sstabWorkorder, &QTabWidget::currentChanged, this, [this](int index) {
        tabClicked(index);
    });
    connect(m_cmdExit, &QPushButton::clicked, this, [this] { accept(); });
    connect(m_cmdHelp, &QToolButton::clicked, this, [this] { setHelpMode(true); });
    connect(m_cmdUnschedule, &QPushButton::clicked, this, [this] { unscheduledClicked(); });
    // The window is already showing, so the print page is refreshed without a second exec.
    connect(m_printTab, &WorkOrderPrintTab::generated, this, [this] { ShowPrintWorkorder(true); });
    m_printTab->connectHandlers();
    m_recordTab->connectHandlers();
    // Run after the pages are built: findChildren only sees grids that already exist.
    connectLayouts();
    registerHelp();
}

// A user's move, resize or sort of a list stores its layout; a refill stores nothing.
void frmWorkorder::connectLayouts()
{
    for (DataGrid *grid : findChildren<DataGrid *>()) {
        const auto save = [this, grid] {
            // The pages set loadingGrid while refilling, so a refill's own column and sort changes
            // store no layout.
            if (!m_shared.loadingGrid)
                SaveGridSetting(grid->objectName(), kForm, grid);
        };
        connect(grid, &DataGrid::columnLayoutChanged, this, save);
        connect(grid, &DataGrid::sorted, this, save);
    }
}

// The frames, lists, pages and the record page's note label answer help mode with the topic of
// the tab shown, the note boxes, which have no topic of their own, with the contents; the
// buttons answer in their own handlers.
void frmWorkorder::registerHelp()
{
    QList<QObject *> tabTopic{findChild<QFrame *>(QStringLiteral("fraGen")),
                              findChild<QFrame *>(QStringLiteral("fraPrint")),
                              m_printTab,
                              m_recordTab,
                              m_sstabWorkorder->tabBar()};
    // Mouse presses on a list arrive at its viewport, not at the grid, so the viewport is what
    // gets the filter.
    for (DataGrid *grid : findChildren<DataGrid *>())
        tabTopic << grid->viewport();
    for (QObject *o : tabTopic)
        m_helpTopics.insert(o, kTabTopic);
    m_helpTopics.insert(findChild<QLabel *>(QStringLiteral("lblRecordNote")), HelpTopic::Contents);
    for (const char *note : {"txtGenServiceNote", "txtPrintNote", "txtRecordNote"})
        m_helpTopics.insert(findChild<QPlainTextEdit *>(QLatin1String(note))->viewport(),
                            HelpTopic::Contents);
    // Every object with a topic gets the filter; eventFilter looks the object up in m_helpTopics.
    for (QObject *o : m_helpTopics.keys())
        o->installEventFilter(this);
}

int frmWorkorder::tabTopic() const
{
    // Index 0 is the print tab; any other index counts as the record tab.
    return m_sstabWorkorder->currentIndex() == 0 ? kPrintHelp : kRecordHelp;
}

bool frmWorkorder::eventFilter(QObject *watched, QEvent *event)
{
    // Only a press in help mode is taken; returning true swallows it, so the clicked control does
    // not act on it.
    if (m_shared.helpMode && event->type() == QEvent::MouseButtonPress) {
        const auto topic = m_helpTopics.constFind(watched);
        if (topic != m_helpTopics.constEnd()) {
            answerHelp(topic.value() == kTabTopic ? tabTopic() : topic.value());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmWorkorder::done(int result)
{
    // Stored on every way out, Return, Escape or the close box, since all of them end in done.
    m_printTab->storeOptions();
    storeFormGeometry(this);
    QDialog::done(result);
}

void frmWorkorder::OpenPrintWorkorder(const QString &unitNo)
{
    // ShowPrintWorkorder with shown false runs exec, so this returns only when the window closes.
    frmWorkorder window(QApplication::activeWindow());
    window.ShowPrintWorkorder(false, unitNo);
}

void frmWorkorder::OpenCompleteWorkorder(qint64 workOrderNo)
{
    frmWorkorder window(QApplication::activeWindow());
    window.ShowCompleteWorkorder(false, workOrderNo);
}

void frmWorkorder::ShowPrintWorkorder(bool shown, const QString &unitNo)
{
    if (m_sstabWorkorder->currentIndex() != 0) {
        // m_switchingTab is true until the end of this block, so currentChanged reaches tabClicked
        // and returns there instead of running this method a second time.
        QScopedValueRollback switching(m_switchingTab, true);
        m_sstabWorkorder->setCurrentIndex(0);
    }
    // The tab widget's What's This text holds the topic number as text.
    m_sstabWorkorder->setWhatsThis(QString::number(kPrintHelp));
    setWindowTitle(QStringLiteral("Print Work Order"));
    // The print tab shows the filter fields and hides Post; the record tab does the reverse.
    m_printTab->setFiltersShown(true);
    m_cmdPost->setVisible(false);
    RefreshPrintWo();
    // An empty unit number selects no row.
    if (!unitNo.isEmpty())
        FindNSelectPrintWorkorder(unitNo);
    focusFirstField(this);
    if (!shown)
        exec();
}

void frmWorkorder::ShowCompleteWorkorder(bool shown, qint64 workOrderNo)
{
    if (m_sstabWorkorder->currentIndex() != 1) {
        QScopedValueRollback switching(m_switchingTab, true);
        m_sstabWorkorder->setCurrentIndex(1);
    }
    m_sstabWorkorder->setWhatsThis(QString::number(kRecordHelp));
    setWindowTitle(QStringLiteral("Complete Work Order"));
    m_printTab->setFiltersShown(false);
    m_cmdPost->setVisible(true);
    RefreshRecordWorkorder();
    // 0 stands for no work order to select, as tabClicked passes it.
    if (workOrderNo != 0)
        FindNSelectRecordWorkorder(workOrderNo);
    // With shown true the window is already open and only its tab changes.
    if (!shown)
        exec();
}

void frmWorkorder::tabClicked(int index)
{
    // Set while a Show method switches the tab itself.
    if (m_switchingTab)
        return;
    if (index == 0)
        ShowPrintWorkorder(true);
    else
        ShowCompleteWorkorder(true, 0);
}

bool frmWorkorder::isHelpMode() const
{
    return m_shared.helpMode;
}

void frmWorkorder::setHelpMode(bool on)
{
    m_shared.helpMode = on;
    if (on)
        setCursor(Qt::WhatsThisCursor);
    else
        unsetCursor();
}

bool frmWorkorder::answerHelp(int topic)
{
    // False outside help mode, so a button handler goes on with its own action; true tells it the
    // click was answered with help and it must stop, as unscheduledClicked does.
    if (!m_shared.helpMode)
        return false;
    setHelpMode(false);
    openHelpTopic(topic);
    return true;
}

const QString &frmWorkorder::generatedWorkOrders() const
{
    return m_printTab->generatedWorkOrders();
}

void frmWorkorder::EnableControls()
{
    using namespace WorkOrderButtons;
    // A grid that is not found counts as 0 rows.
    const auto rows = [this](const char *grid) {
        const auto *list = findChild<DataGrid *>(QLatin1String(grid));
        return list ? list->rowCount() : 0;
    };
    const auto counts = [&](const char *header, const char *lines, const char *parts) {
        return Counts{rows(header), rows(lines), rows(parts)};
    };
    const Counts print = counts("grdPrintWO", "grdPrintService", "grdPrintPart");
    const Counts record = counts("grdRecordWo", "grdRecordService", "grdRecordPart");
    // The generation buttons count the print list's work orders but the generation lists' services
    // and parts.
    const Counts generation = counts("grdPrintWO", "grdGenService", "grdGenPart");
    for (const Rule &rule : rules()) {
        auto *button = findChild<QPushButton *>(QLatin1String(rule.button));
        if (!button)
            continue;
        // The rule's section picks which set of counts decides the button.
        const Counts &c = rule.section == Section::Print    ? print
                          : rule.section == Section::Record ? record
                                                            : generation;
        button->setEnabled(enabled(rule.needs, c));
    }
    // Applied after the rules, so with no service picker this button stays disabled whatever its
    // rule allowed.
    if (!servicePicker())
        findChild<QPushButton *>(QStringLiteral("cmdPrintAddService"))->setEnabled(false);
}

void frmWorkorder::RefreshRecordWorkorder()
{
    m_recordTab->RefreshRecordWorkorder();
}

void frmWorkorder::RefreshRecordServiceGrid(qint64 workOrderNo)
{
    m_recordTab->RefreshRecordServiceGrid(workOrderNo);
}

void frmWorkorder::FindNSelectRecordWorkorder(qint64 workOrderNo)
{
    m_recordTab->FindNSelectRecordWorkorder(workOrderNo);
}

void frmWorkorder::RefreshPrintWo()
{
    m_printTab->RefreshPrintWo();
}

void frmWorkorder::FindNSelectPrintWorkorder(const QString &unitNo)
{
    m_printTab->FindNSelectPrintWorkorder(unitNo);
}

void frmWorkorder::setServicePicker(ServicePicker picker)
{
    // servicePicker() hands back an assignable picker, which is replaced here for later use.
    servicePicker() = std::move(picker);
}

void frmWorkorder::setPartPicker(PartPicker picker)
{
    partPicker() = std::move(picker);
}

void frmWorkorder::setUnitFinder(UnitFinder finder)
{
    unitFinder() = std::move(finder);
}

void frmWorkorder::setTimeEditor(TimeEditor editor)
{
    // Set through the record tab's class rather than through this window's page.
    WorkOrderRecordTab::setTimeEditor(std::move(editor));
}

void frmWorkorder::ColourLateLines(DataGrid *grid,
                                   const Lateness::Thresholds &thresholds,
                                   const QDate &today)
{
    colourLateLines(grid, thresholds, today);
}

// A new empty work order for each unit chosen in the quick find (units with a work order in the
// list shown left out), all or none.
void frmWorkorder::unscheduledClicked()
{
    // In help mode the click opens the UnScheduled topic and adds nothing.
    if (answerHelp(kUnscheduleHelp))
        return;
    // Units are excluded only by the list on the tab shown.
    DataGrid *list =
        m_sstabWorkorder->currentIndex() == 0 ? m_printTab->list() : m_recordTab->list();
    const int unitColumn = list->columnIndex(QStringLiteral("EquipmentId"));
    const int numberColumn = list->columnIndex(QStringLiteral("WorkOrderNo"));
    QVariantList excluded;
    // With no EquipmentId column the loop never runs and nothing is excluded.
    for (int r = 0; unitColumn >= 0 && r < list->rowCount(); ++r) {
        // Only rows holding a work-order number are excluded; a row whose WorkOrderNo is null
        // leaves its unit choosable.
        if (!list->cellValue(r, numberColumn).isNull())
            excluded << list->cellValue(r, unitColumn);
    }
    const QString chosen = unitFinder()(excluded);
    // No value means the text is not a list of ids, which is reported; an empty list means nothing
    // was chosen and ends quietly.
    const auto units = WorkOrderLines::parseIds(chosen);
    if (!units) {
        HandleError(
            kWorkorder,
            QStringLiteral("cmdUnschedule_Click"),
            SqlError{
                13,
                QStringLiteral("The quick find handed back \"%1\", which is no unit.").arg(chosen),
                {}});
        return;
    }
    if (units->isEmpty())
        return;
    // The error reported is the one the adding returned.
    if (Status s = WorkOrderLines::addWorkorderRecords(*units); !s) {
        HandleError(kWorkorder, QStringLiteral("AddWorkorderRecord"), s.error());
        return;
    }
    prompter().inform(kGenerated, Prompter::Icon::Information);
    // The tab shown is refreshed so the new work orders appear in its list.
    if (m_sstabWorkorder->currentIndex() == 0)
        RefreshPrintWo();
    else
        RefreshRecordWorkorder();
}
