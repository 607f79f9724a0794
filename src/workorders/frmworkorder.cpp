#include "workorders/frmworkorder.h"

#include "core/clock.h"
#include "core/errorhandler.h"
#include "core/prompter.h"
#include "core/transaction.h"
#include "kit/datagrid.h"
#include "kit/gridsetting.h"
#include "kit/helptopics.h"
#include "kit/keyevents.h"
#include "kit/namedcontrols.h"
#include "kit/optionaldateedit.h"
#include "kit/prepareform.h"
#include "parts/frmpartmanager.h"
#include "parts/partselection.h"
#include "records/managersupport.h"
#include "reports/reportprocedures.h"
#include "workorders/generation.h"
#include "workorders/lateness.h"
#include "workorders/worklines.h"
#include "workorders/workorderlists.h"
#include "workorders/workorderscreen.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace WorkOrderScreen {

const QString kForm = QStringLiteral("frmWorkorder");
const QString kDeleteQuestion = QStringLiteral("Are you sure you want to Delete this record?");
const QString kBlankSkipNote =
    QStringLiteral("Note Field Cann't left blank. When Service has Skiped.");

frmWorkorder::ServicePicker &servicePicker()
{
    static frmWorkorder::ServicePicker picker;
    return picker;
}

void setColumn(DataGrid *grid, const char *caption, DataGrid::SortKind kind)
{
    const int c = grid->columnIndex(QLatin1String(caption));
    if (c >= 0)
        grid->setColumnSortKind(c, kind);
}

void hideColumn(DataGrid *grid, const char *caption)
{
    const int c = grid->columnIndex(QLatin1String(caption));
    if (c >= 0)
        grid->setColumnVisible(c, false);
}

void tickColumn(DataGrid *grid, const char *caption, DataGrid::Editor editor)
{
    const int c = grid->columnIndex(QLatin1String(caption));
    if (c >= 0)
        grid->setColumnEditor(c, editor);
}

std::optional<qint64> versionOf(const DataGrid *grid, int row)
{
    const int c = grid->columnIndex(QStringLiteral("RowVersion"));
    if (c < 0 || row < 0 || row >= grid->rowCount())
        return std::nullopt;
    return grid->cellValue(row, c).toLongLong();
}

void countWritten(DataGrid *grid, int row, std::optional<qint64> loaded)
{
    if (loaded)
        grid->setCellValue(row, grid->columnIndex(QStringLiteral("RowVersion")), *loaded + 1);
}

} // namespace WorkOrderScreen

using namespace WorkOrderScreen;

namespace {

const QString kWorkOrder = QStringLiteral("WorkOrder");
const QString kWorkorder = QStringLiteral("Workorder");
const QString kGenrate = QStringLiteral("Genrate WorkOrder");
const QString kGenerated = QStringLiteral("Workorder Generated");
const QString kGenerateFirst = QStringLiteral("You must genearte a Work Order before you can make "
                                              "changes. Do you wish to generate the Work Order?");

constexpr int kPrintHelp = 80;
constexpr int kRecordHelp = 81;
constexpr int kGenerateHelp = 77;
constexpr int kPrintButtonHelp = 79;
constexpr int kRefreshHelp = 82;
// The controls whose help is the topic of the tab shown.
constexpr int kTabTopic = -1;

const QString kSelectAll = QStringLiteral("Select &All");
const QString kUnselectAll = QStringLiteral("Unselect &All");

frmWorkorder::PartPicker &partPicker()
{
    static frmWorkorder::PartPicker picker = [](QString &parts) {
        return frmPartManager::ShowPartManager(parts, true);
    };
    return picker;
}

const QColor kLateRed(255, 0, 0);
const QColor kLateRedText(255, 255, 255);
const QColor kLateYellow(255, 255, 175);
const QColor kUnitWithoutWorkOrder(255, 255, 0);

DataGrid *namedGrid(const char *name, QWidget *parent)
{
    auto *grid = new DataGrid(parent);
    grid->setObjectName(QLatin1String(name));
    return grid;
}

QPlainTextEdit *noteBox(const char *name, QWidget *parent)
{
    auto *box = new QPlainTextEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setReadOnly(true);
    box->setMaximumHeight(box->fontMetrics().lineSpacing() * 4);
    return box;
}

void readOnly(DataGrid *grid)
{
    for (int c = 0; c < grid->columnCount(); ++c)
        grid->setColumnEditor(c, DataGrid::Editor::None);
}

} // namespace

frmWorkorder::frmWorkorder(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(kForm);
    setWindowTitle(QStringLiteral("Work Order"));
    buildControls();
    PrepareForm(this);
    connectHandlers();
    loadOptions();
}

void frmWorkorder::buildControls()
{
    m_lblDateRange = namedLabel("lblDateRange", QStringLiteral("Date Range"), this);
    m_datDateFrom = new OptionalDateEdit(this);
    m_datDateFrom->setObjectName(QStringLiteral("datDateFrom"));
    m_lblto = namedLabel("lblto", QStringLiteral("to"), this);
    m_datDateTo = new OptionalDateEdit(this);
    m_datDateTo->setObjectName(QStringLiteral("datDateTo"));
    m_lblCrewRange = namedLabel("lblCrewRange", QStringLiteral("Service Crew"), this);
    m_txtCrewRange = new QLineEdit(this);
    m_txtCrewRange->setObjectName(QStringLiteral("txtCrewRange"));
    m_lblAssginCrew = namedLabel("lblAssginCrew", QStringLiteral("Assign Crew"), this);
    m_txtAssignCrew = new QLineEdit(this);
    m_txtAssignCrew->setObjectName(QStringLiteral("txtAssignCrew"));
    for (QLineEdit *box : {m_txtCrewRange, m_txtAssignCrew}) {
        box->setPlaceholderText(QStringLiteral("1,3-5"));
        box->setMinimumWidth(box->fontMetrics().horizontalAdvance(QStringLiteral("0,00-00,00")) +
                             12);
        InstallKeyRule(box, &CrewRangeKeyAccepted);
    }
    m_chkGroupWo = new QCheckBox(QStringLiteral("&Group Wo"), this);
    m_chkGroupWo->setObjectName(QStringLiteral("chkGroupWo"));
    m_cmdRefreshWo = commandButton("cmdRefreshWo", QStringLiteral("Re&fresh"), this);

    auto *filters = new QHBoxLayout;
    filters->addWidget(m_lblDateRange);
    filters->addWidget(m_datDateFrom);
    filters->addWidget(m_lblto);
    filters->addWidget(m_datDateTo);
    filters->addSpacing(12);
    filters->addWidget(m_lblCrewRange);
    filters->addWidget(m_txtCrewRange, 1);
    filters->addWidget(m_lblAssginCrew);
    filters->addWidget(m_txtAssignCrew, 1);
    filters->addWidget(m_chkGroupWo);
    filters->addWidget(m_cmdRefreshWo);

    m_sstabWorkorder = new QTabWidget(this);
    m_sstabWorkorder->setObjectName(QStringLiteral("sstabWorkorder"));
    m_sstabWorkorder->addTab(buildPrintTab(), QStringLiteral("Print Work Order"));
    m_sstabWorkorder->addTab(buildRecordTab(), QStringLiteral("Record Work Order"));

    m_cmdHelp = new QToolButton(this);
    m_cmdHelp->setObjectName(QStringLiteral("cmdHelp"));
    m_cmdHelp->setText(QStringLiteral("?"));
    m_cmdHelp->setToolTip(QStringLiteral("Help on a button: click this, then the button"));
    m_cmdPrint = commandButton("cmdPrint", QStringLiteral("&Print"), this);
    m_cmdPost = commandButton("cmdPost", QStringLiteral("&Post"), this);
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
    layout->addLayout(filters);
    layout->addWidget(m_sstabWorkorder, 1);
    layout->addLayout(bottom);
    resize(1200, 700);
}

QWidget *frmWorkorder::buildPrintTab()
{
    auto *tab = new QWidget;
    m_grdPrintWO = namedGrid("grdPrintWO", tab);
    m_cmdPrintSelect = commandButton("cmdPrintSelect", kSelectAll, tab);
    m_cmdPrintUnSelect =
        commandButton("cmdPrintUnSelect", QStringLiteral("Select &UnPrinted"), tab);
    m_cmdDelete = commandButton("cmdDelete", QStringLiteral("&Delete"), tab);
    m_cmdGenrateWo = commandButton("cmdGenrateWo", QStringLiteral("Genrate &WO"), tab);
    m_fraGen = buildGenerationFrame();
    m_fraPrint = buildPrintFrame();
    m_fraGen->setParent(tab);
    m_fraPrint->setParent(tab);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_cmdPrintSelect);
    buttons->addWidget(m_cmdPrintUnSelect);
    buttons->addStretch(1);
    buttons->addWidget(m_cmdDelete);
    buttons->addWidget(m_cmdGenrateWo);
    auto *layout = new QGridLayout(tab);
    layout->addWidget(m_grdPrintWO, 0, 0);
    layout->addLayout(buttons, 1, 0);
    // The two frames take the same place; the focused row shows one of them.
    layout->addWidget(m_fraGen, 2, 0);
    layout->addWidget(m_fraPrint, 2, 0);
    layout->setRowStretch(0, 1);
    layout->setRowStretch(2, 1);
    m_fraPrint->hide();
    return tab;
}

QFrame *frmWorkorder::buildGenerationFrame()
{
    auto *frame = new QFrame;
    frame->setObjectName(QStringLiteral("fraGen"));
    m_grdGenService = namedGrid("grdGenService", frame);
    m_grdGenPart = namedGrid("grdGenPart", frame);
    auto *addService = commandButton("cmdGenAddService", QStringLiteral("Add Ser&vice"), frame);
    auto *removeService =
        commandButton("cmdGenRemoveService", QStringLiteral("Re&move Service"), frame);
    auto *addPart = commandButton("cmdGenAddPart", QStringLiteral("Add &Part"), frame);
    auto *removePart = commandButton("cmdGenRemovePart", QStringLiteral("Remove P&art"), frame);
    auto *label = namedLabel("Label1", QStringLiteral("Service Note"), frame);
    m_txtGenServiceNote = noteBox("txtGenServiceNote", frame);
    for (QPushButton *b : {addService, removeService, addPart, removePart})
        connect(b, &QPushButton::clicked, this, [this] { generationFrameClicked(); });

    auto *layout = new QGridLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_grdGenService, 0, 0);
    layout->addWidget(m_grdGenPart, 0, 1);
    layout->addLayout(rightAlignedRow({addService, removeService}), 1, 0);
    layout->addLayout(rightAlignedRow({addPart, removePart}), 1, 1);
    layout->addWidget(label, 2, 0, 1, 2);
    layout->addWidget(m_txtGenServiceNote, 3, 0, 1, 2);
    layout->setColumnStretch(0, 3);
    layout->setColumnStretch(1, 2);
    return frame;
}

QFrame *frmWorkorder::buildPrintFrame()
{
    auto *frame = new QFrame;
    frame->setObjectName(QStringLiteral("fraPrint"));
    m_grdPrintService = namedGrid("grdPrintService", frame);
    m_grdPrintPart = namedGrid("grdPrintPart", frame);
    m_cmdPrintAddService =
        commandButton("cmdPrintAddService", QStringLiteral("Add Ser&vice"), frame);
    m_cmdPrintRemoveService =
        commandButton("cmdPrintRemoveService", QStringLiteral("Re&move Service"), frame);
    m_cmdPrintAddPart = commandButton("cmdPrintAddPart", QStringLiteral("Add &Part"), frame);
    m_cmdPrintRemovePart =
        commandButton("cmdPrintRemovePart", QStringLiteral("Remove P&art"), frame);
    auto *label = namedLabel("lblPrintNote", QStringLiteral("Service Note"), frame);
    m_txtPrintNote = noteBox("txtPrintNote", frame);
    auto *layout = new QGridLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_grdPrintService, 0, 0);
    layout->addWidget(m_grdPrintPart, 0, 1);
    layout->addLayout(rightAlignedRow({m_cmdPrintAddService, m_cmdPrintRemoveService}), 1, 0);
    layout->addLayout(rightAlignedRow({m_cmdPrintAddPart, m_cmdPrintRemovePart}), 1, 1);
    layout->addWidget(label, 2, 0, 1, 2);
    layout->addWidget(m_txtPrintNote, 3, 0, 1, 2);
    layout->setColumnStretch(0, 3);
    layout->setColumnStretch(1, 2);
    return frame;
}

QWidget *frmWorkorder::buildRecordTab()
{
    auto *tab = new QWidget;
    m_grdRecordWo = namedGrid("grdRecordWo", tab);
    m_grdRecordService = namedGrid("grdRecordService", tab);
    m_grdRecordPart = namedGrid("grdRecordPart", tab);
    auto *label = namedLabel("lblRecordNote", QStringLiteral("Service Note"), tab);
    m_txtRecordNote = noteBox("txtRecordNote", tab);
    m_cmdSkipAll = commandButton("cmdSkipAll", QStringLiteral("Skip All"), tab);
    m_cmdRecordAddService = commandButton("cmdRecordAddService", QStringLiteral("ADD"), tab);
    m_cmdRecordAddPart = commandButton("cmdRecordAddPart", QStringLiteral("ADD"), tab);
    m_cmdRecordRemovePart = commandButton("cmdRecordRemovePart", QStringLiteral("Remove"), tab);
    // The lines take the whole width (they have many columns); their parts and note share the
    // row below.
    auto *notes = new QVBoxLayout;
    notes->addWidget(label);
    notes->addWidget(m_txtRecordNote, 1);
    m_txtRecordNote->setMaximumHeight(QWIDGETSIZE_MAX);
    auto *layout = new QGridLayout(tab);
    layout->addWidget(m_grdRecordWo, 0, 0, 1, 2);
    layout->addLayout(rightAlignedRow({m_cmdSkipAll}), 1, 0, 1, 2);
    layout->addWidget(m_grdRecordService, 2, 0, 1, 2);
    layout->addLayout(rightAlignedRow({m_cmdRecordAddService}), 3, 0, 1, 2);
    layout->addWidget(m_grdRecordPart, 4, 0);
    layout->addLayout(notes, 4, 1);
    layout->addLayout(rightAlignedRow({m_cmdRecordAddPart, m_cmdRecordRemovePart}), 5, 0);
    layout->setColumnStretch(0, 3);
    layout->setColumnStretch(1, 2);
    layout->setRowStretch(0, 1);
    layout->setRowStretch(2, 1);
    layout->setRowStretch(4, 1);
    return tab;
}

void frmWorkorder::connectHandlers()
{
    connect(m_sstabWorkorder, &QTabWidget::currentChanged, this, [this](int index) {
        tabClicked(index);
    });
    connect(m_cmdRefreshWo, &QPushButton::clicked, this, [this] {
        if (!answerHelp(kRefreshHelp))
            RefreshPrintWo();
    });
    connect(m_cmdExit, &QPushButton::clicked, this, [this] { accept(); });
    connect(m_cmdHelp, &QToolButton::clicked, this, [this] { setHelpMode(true); });
    connect(m_cmdDelete, &QPushButton::clicked, this, [this] { deleteClicked(); });
    connect(m_cmdGenrateWo, &QPushButton::clicked, this, [this] { generateClicked(); });
    connect(m_grdPrintWO, &DataGrid::focusedRowChanged, this, [this](int row) {
        printRowFocused(row);
    });
    connect(m_grdPrintWO, &DataGrid::cellChanged, this, [this](int row, int column) {
        printTickChanged(row, column);
    });
    connect(m_grdPrintWO, &QAbstractItemView::doubleClicked, this, [this] {
        const int row = m_grdPrintWO->focusedRow();
        const int select = m_grdPrintWO->columnIndex(QStringLiteral("Select"));
        if (row >= 0 && select >= 0)
            m_grdPrintWO->setCellValue(row, select, !m_grdPrintWO->isChecked(row, select));
    });
    connect(m_grdPrintService, &DataGrid::focusedRowChanged, this, [this](int row) {
        if (row < 0)
            return;
        const qint64 line = focusedNumber(m_grdPrintService, "NServiceUsedID");
        RefreshPrintPartGrid(line);
        RefreshPrintServiceNoteGrid(line);
    });
    connect(m_grdGenService, &DataGrid::focusedRowChanged, this, [this](int row) {
        if (row < 0)
            return;
        const qint64 service = focusedNumber(m_grdGenService, "ServiceUsedID");
        RefreshGenPartGrid(service);
        RefreshGenServiceNoteGrid(service);
    });
    connect(
        m_datDateFrom, &OptionalDateEdit::optionalDateChanged, this, [this] { dateFromChanged(); });
    connect(m_datDateTo, &OptionalDateEdit::optionalDateChanged, this, [this] { dateToChanged(); });
    connect(m_cmdPrint, &QPushButton::clicked, this, [this] { printClicked(); });
    connect(m_cmdPrintSelect, &QPushButton::clicked, this, [this] { selectAllClicked(); });
    connect(m_cmdPrintUnSelect, &QPushButton::clicked, this, [this] { selectUnprintedClicked(); });
    connect(m_cmdPrintAddService, &QPushButton::clicked, this, [this] { addServiceClicked(); });
    connect(
        m_cmdPrintRemoveService, &QPushButton::clicked, this, [this] { removeServiceClicked(); });
    connect(m_cmdPrintAddPart, &QPushButton::clicked, this, [this] { addPartClicked(false); });
    connect(m_cmdPrintRemovePart, &QPushButton::clicked, this, [this] { removePartClicked(); });
    connectRecordHandlers();
    m_grdPrintPart->setChangeHandler(
        [this](int row, int column, QVariant &value) { priceEdited(row, column, value); });
    m_grdPrintPart->setFormatHandler([this](int row, int column, QString &text) {
        const QVariant price = m_grdPrintPart->cellValue(row, column);
        if (!price.isNull())
            text = QStringLiteral("$") + QString::number(price.toDouble(), 'f', 2);
    });
    connectLayouts();
    registerHelp();
}

// A user's move, resize or sort of a list stores its layout; a refill stores nothing.
void frmWorkorder::connectLayouts()
{
    for (DataGrid *grid : findChildren<DataGrid *>()) {
        const auto save = [this, grid] {
            if (!m_blnLoadingGrid)
                SaveGridSetting(grid->objectName(), kForm, grid);
        };
        connect(grid, &DataGrid::columnLayoutChanged, this, save);
        connect(grid, &DataGrid::sorted, this, save);
    }
}

// The frames, lists, pages and the record tab's note label answer help mode with the topic of
// the tab shown, the note boxes with none (0); the buttons answer in their own handlers.
void frmWorkorder::registerHelp()
{
    QList<QObject *> tabTopic{m_fraGen,
                              m_fraPrint,
                              m_sstabWorkorder->widget(0),
                              m_sstabWorkorder->widget(1),
                              m_sstabWorkorder->tabBar()};
    for (DataGrid *grid : findChildren<DataGrid *>())
        tabTopic << grid->viewport();
    for (QObject *o : tabTopic)
        m_helpTopics.insert(o, kTabTopic);
    m_helpTopics.insert(findChild<QLabel *>(QStringLiteral("lblRecordNote")), 0);
    for (QPlainTextEdit *note : {m_txtGenServiceNote, m_txtPrintNote, m_txtRecordNote})
        m_helpTopics.insert(note->viewport(), 0);
    for (QObject *o : m_helpTopics.keys())
        o->installEventFilter(this);
}

int frmWorkorder::tabTopic() const
{
    return m_sstabWorkorder->currentIndex() == 0 ? kPrintHelp : kRecordHelp;
}

bool frmWorkorder::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_grdRecordWo && event->type() == QEvent::KeyPress && !m_helpMode &&
        recordKeyPressed(static_cast<QKeyEvent *>(event)))
        return true;
    if (m_helpMode && event->type() == QEvent::MouseButtonPress) {
        const auto topic = m_helpTopics.constFind(watched);
        if (topic != m_helpTopics.constEnd()) {
            answerHelp(topic.value() == kTabTopic ? tabTopic() : topic.value());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The stored filter; the date handlers run as the dates are set (the from-date first), so a
// stored to-date before the from-date is told and moved onto it.
void frmWorkorder::loadOptions()
{
    const WorkOrderOptions o = LoadWorkOrderOptions();
    m_datDateFrom->setOptionalDate(o.from);
    m_datDateTo->setOptionalDate(o.to);
    m_txtCrewRange->setText(o.crewRange);
    m_txtAssignCrew->setText(o.assignCrew);
    if (o.group)
        m_chkGroupWo->setChecked(*o.group);
}

void frmWorkorder::done(int result)
{
    StoreWorkOrderOptions({m_datDateFrom->optionalDate(),
                           m_datDateTo->optionalDate(),
                           m_txtCrewRange->text(),
                           m_txtAssignCrew->text(),
                           m_chkGroupWo->isChecked()});
    StoreFormGeometry(this);
    QDialog::done(result);
}

void frmWorkorder::OpenPrintWorkorder(const QString &unitNo)
{
    frmWorkorder window(QApplication::activeWindow());
    window.ShowPrintWorkorder(false, unitNo);
}

void frmWorkorder::ShowPrintWorkorder(bool shown, const QString &unitNo)
{
    if (m_sstabWorkorder->currentIndex() != 0) {
        QScopedValueRollback switching(m_switchingTab, true);
        m_sstabWorkorder->setCurrentIndex(0);
    }
    m_sstabWorkorder->setWhatsThis(QString::number(kPrintHelp));
    setWindowTitle(QStringLiteral("Print Work Order"));
    for (QWidget *w : std::initializer_list<QWidget *>{m_cmdRefreshWo,
                                                       m_lblAssginCrew,
                                                       m_txtAssignCrew,
                                                       m_chkGroupWo,
                                                       m_lblCrewRange,
                                                       m_lblDateRange,
                                                       m_lblto,
                                                       m_txtCrewRange,
                                                       m_datDateFrom,
                                                       m_datDateTo})
        w->setVisible(true);
    m_cmdPrint->setVisible(true);
    m_cmdPost->setVisible(false);
    RefreshPrintWo();
    if (!unitNo.isEmpty())
        FindNSelectPrintWorkorder(unitNo);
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
    for (QWidget *w : std::initializer_list<QWidget *>{m_cmdRefreshWo,
                                                       m_lblAssginCrew,
                                                       m_txtAssignCrew,
                                                       m_chkGroupWo,
                                                       m_lblCrewRange,
                                                       m_lblDateRange,
                                                       m_lblto,
                                                       m_txtCrewRange,
                                                       m_datDateFrom,
                                                       m_datDateTo})
        w->setVisible(false);
    m_cmdPrint->setVisible(false);
    m_cmdPost->setVisible(true);
    RefreshRecordWorkorder();
    if (workOrderNo != 0)
        FindNSelectRecordWorkorder(workOrderNo);
    if (!shown)
        exec();
}

void frmWorkorder::tabClicked(int index)
{
    if (m_switchingTab)
        return;
    if (index == 0)
        ShowPrintWorkorder(true);
    else
        ShowCompleteWorkorder(true, 0);
}

void frmWorkorder::setHelpMode(bool on)
{
    m_helpMode = on;
    if (on)
        setCursor(Qt::WhatsThisCursor);
    else
        unsetCursor();
}

bool frmWorkorder::answerHelp(int topic)
{
    if (!m_helpMode)
        return false;
    ShowHelpTopic(topic);
    setHelpMode(false);
    return true;
}

bool frmWorkorder::filterExpression(bool assignCrew, FilterExpression &expression)
{
    const CrewDateFilter filter{m_txtCrewRange->text(),
                                m_txtAssignCrew->text(),
                                m_datDateFrom->optionalDate(),
                                m_datDateTo->optionalDate()};
    QString field = QLatin1String(kServiceCrewField);
    expression = BuildFilterExpression(filter, field, assignCrew);
    if (expression.ok())
        return true;
    prompter().inform(expression.refusal, Prompter::Icon::Warning);
    return false;
}

// Binds a list read-only, each column as wide as its caption and contents (within reason).
void frmWorkorder::bindList(DataGrid *grid, const RowSet &rows)
{
    grid->bind(rows);
    readOnly(grid);
    // The widths follow the captions and the first rows, not every row of a long list.
    grid->horizontalHeader()->setResizeContentsPrecision(50);
    const int widest = grid->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 30;
    for (int c = 0; c < grid->columnCount(); ++c) {
        grid->resizeColumnToContents(c);
        grid->setColumnWidth(c, qMin(grid->columnWidth(c), widest));
    }
}

qint64 frmWorkorder::focusedNumber(DataGrid *grid, const char *column) const
{
    const int row = grid->focusedRow();
    const int c = grid->columnIndex(QLatin1String(column));
    if (row < 0 || c < 0)
        return 0;
    return grid->cellValue(row, c).toLongLong();
}

void frmWorkorder::EnableControls()
{
    using namespace WorkOrderButtons;
    const auto counts = [](DataGrid *header, DataGrid *lines, DataGrid *parts) {
        return Counts{header->rowCount(), lines->rowCount(), parts->rowCount()};
    };
    const Counts print = counts(m_grdPrintWO, m_grdPrintService, m_grdPrintPart);
    const Counts record = counts(m_grdRecordWo, m_grdRecordService, m_grdRecordPart);
    const Counts generation = counts(m_grdPrintWO, m_grdGenService, m_grdGenPart);
    for (const Rule &rule : rules()) {
        auto *button = findChild<QPushButton *>(QLatin1String(rule.button));
        if (!button)
            continue;
        const Counts &c = rule.section == Section::Print    ? print
                          : rule.section == Section::Record ? record
                                                            : generation;
        button->setEnabled(enabled(rule.needs, c));
    }
    if (!servicePicker())
        m_cmdPrintAddService->setEnabled(false);
}

void frmWorkorder::RefreshPrintWo()
{
    FilterExpression filter;
    if (!filterExpression(true, filter))
        return;
    const Result<RowSet> rows = WorkOrderLists::printList(filter);
    if (!rows) {
        HandleError(kGenrate, QStringLiteral("RefreshPrintWo"), rows.error());
        return;
    }
    {
        QScopedValueRollback loading(m_blnLoadingGrid, true);
        m_grdPrintWO->setUpdatesEnabled(false);
        bindList(m_grdPrintWO, rows.value());
        colourUnitRows();
        hideColumn(m_grdPrintWO, "EquipmentId");
        const int select = m_grdPrintWO->addColumn(QStringLiteral("Select"), 0);
        m_grdPrintWO->setColumnEditor(select, DataGrid::Editor::CheckBox);
        m_grdPrintWO->setColumnWidthTwips(select, 64 * 15);
        tickColumn(m_grdPrintWO, "Printed", DataGrid::Editor::CheckDisplay);
        const int number = m_grdPrintWO->columnIndex(QStringLiteral("WorkOrderNo"));
        m_grdPrintWO->setColumnSortKind(number, DataGrid::SortKind::Number);
        // Work orders from the highest number down, then the units by unit number.
        m_grdPrintWO->setSortType(number, 2);
        SetGridSetting(QStringLiteral("grdPrintWO"), kForm, m_grdPrintWO);
        m_grdPrintWO->setUpdatesEnabled(true);
        if (m_grdPrintWO->rowCount() > 0)
            m_grdPrintWO->selectRow(0);
    }
    m_cmdPrintSelect->setText(kSelectAll);
    if (m_grdPrintWO->rowCount() == 0)
        RefreshPrintServiceGrid(0);
    m_cmdPrint->setEnabled(m_grdPrintWO->rowCount() > 0);
}

void frmWorkorder::printRowFocused(int row)
{
    if (row < 0)
        return;
    const int number = m_grdPrintWO->columnIndex(QStringLiteral("WorkOrderNo"));
    const QVariant workOrder = m_grdPrintWO->cellValue(row, number);
    if (workOrder.isNull()) {
        RefreshGenServiceGrid(focusedNumber(m_grdPrintWO, "EquipmentId"));
        m_cmdDelete->setEnabled(false);
    } else {
        RefreshPrintServiceGrid(workOrder.toLongLong());
        m_cmdDelete->setEnabled(true);
    }
}

void frmWorkorder::printTickChanged(int row, int column)
{
    if (m_blnSelectingAll || column != m_grdPrintWO->columnIndex(QStringLiteral("Select")))
        return;
    if (row != m_grdPrintWO->focusedRow())
        m_grdPrintWO->selectRow(row);
}

void frmWorkorder::RefreshPrintServiceGrid(qint64 workOrderNo)
{
    m_fraGen->hide();
    m_fraPrint->show();
    FilterExpression filter;
    if (!filterExpression(false, filter))
        return;
    const Result<RowSet> rows = WorkOrderLists::printServiceLines(workOrderNo, filter);
    if (!rows) {
        HandleError(kGenrate, QStringLiteral("RefreshPrintServiceGrid"), rows.error());
        return;
    }
    {
        QScopedValueRollback loading(m_blnLoadingGrid, true);
        m_grdPrintService->setUpdatesEnabled(false);
        bindList(m_grdPrintService, rows.value());
        colourLateLines(m_grdPrintService);
        for (const char *hidden : {"ServiceID", "NServiceUsedID", "Skip"})
            hideColumn(m_grdPrintService, hidden);
        setColumn(m_grdPrintService, "Service No", DataGrid::SortKind::Number);
        setColumn(m_grdPrintService, "Service Crew", DataGrid::SortKind::Number);
        setColumn(m_grdPrintService, "Next Service Date", DataGrid::SortKind::DateTime);
        tickColumn(m_grdPrintService, "SeparateWo", DataGrid::Editor::CheckDisplay);
        SetGridSetting(QStringLiteral("grdPrintService"), kForm, m_grdPrintService);
        m_grdPrintService->setUpdatesEnabled(true);
    }
    if (m_grdPrintService->rowCount() == 0) {
        RefreshPrintPartGrid(0);
        RefreshPrintServiceNoteGrid(0);
    } else {
        m_grdPrintService->selectRow(0);
    }
}

// A part list filled: its numeric columns, the stored layout, the first row focused, then the
// buttons.
void frmWorkorder::fillPartList(DataGrid *grid,
                                const Result<RowSet> &rows,
                                const char *procedure,
                                const std::function<void()> &columns)
{
    if (!rows) {
        HandleError(kGenrate, QLatin1String(procedure), rows.error());
        return;
    }
    {
        QScopedValueRollback loading(m_blnLoadingGrid, true);
        bindList(grid, rows.value());
        setColumn(grid, "Qty Req", DataGrid::SortKind::Number);
        setColumn(grid, "Price", DataGrid::SortKind::Number);
        if (columns)
            columns();
        SetGridSetting(grid->objectName(), kForm, grid);
        if (grid->rowCount() > 0)
            grid->selectRow(0);
    }
    EnableControls();
}

// The price is typed in place (0 to 99999.99) and shown as money.
void frmWorkorder::RefreshPrintPartGrid(qint64 lineId)
{
    fillPartList(
        m_grdPrintPart, WorkOrderLists::printPartLines(lineId), "RefreshPrintPartGrid", [this] {
            const int price = m_grdPrintPart->columnIndex(QStringLiteral("Price"));
            m_grdPrintPart->setColumnEditor(price, DataGrid::Editor::Number);
            m_grdPrintPart->setNumberMask(price, 5, 2);
            m_grdPrintPart->setColumnFormatted(price, true);
            hideColumn(m_grdPrintPart, "RowVersion");
        });
}

void frmWorkorder::RefreshGenServiceGrid(qint64 equipmentId)
{
    m_fraPrint->hide();
    m_fraGen->show();
    FilterExpression filter;
    if (!filterExpression(false, filter))
        return;
    const Result<RowSet> rows = WorkOrderLists::generationServices(equipmentId, filter);
    if (!rows) {
        HandleError(kWorkOrder, QStringLiteral("RefreshGenServiceGrid"), rows.error());
        return;
    }
    {
        QScopedValueRollback loading(m_blnLoadingGrid, true);
        m_grdGenService->setUpdatesEnabled(false);
        bindList(m_grdGenService, rows.value());
        colourLateLines(m_grdGenService);
        hideColumn(m_grdGenService, "ServiceUsedID");
        setColumn(m_grdGenService, "Service No", DataGrid::SortKind::Number);
        setColumn(m_grdGenService, "Service Crew", DataGrid::SortKind::Number);
        setColumn(m_grdGenService, "Next Service Date", DataGrid::SortKind::DateTime);
        tickColumn(m_grdGenService, "SeparateWo", DataGrid::Editor::CheckDisplay);
        SetGridSetting(QStringLiteral("grdGenService"), kForm, m_grdGenService);
        m_grdGenService->setUpdatesEnabled(true);
    }
    if (m_grdGenService->rowCount() > 0) {
        m_grdGenService->selectRow(0);
    } else {
        RefreshGenPartGrid(0);
        RefreshGenServiceNoteGrid(0);
    }
}

void frmWorkorder::RefreshGenPartGrid(qint64 serviceUsedId)
{
    fillPartList(
        m_grdGenPart, WorkOrderLists::generationParts(serviceUsedId), "RefreshGenPartGrid", {});
}

void frmWorkorder::RefreshGenServiceNoteGrid(qint64 serviceUsedId)
{
    const auto note = WorkOrderLists::serviceNote(serviceUsedId);
    if (!note) {
        HandleError(kWorkOrder, QStringLiteral("RefreshGenServiceNoteGrid"), note.error());
        return;
    }
    m_genNoteService = note.value() ? serviceUsedId : 0;
    m_txtGenServiceNote->setPlainText(note.value().value_or(QString()));
    m_txtGenServiceNote->setReadOnly(!note.value());
}

void frmWorkorder::RefreshPrintServiceNoteGrid(qint64 lineId)
{
    const auto note = WorkOrderLists::lineNote(lineId);
    if (!note) {
        HandleError(kWorkOrder, QStringLiteral("RefreshPrintServiceNoteGrid"), note.error());
        return;
    }
    m_printNoteLine = note.value() ? lineId : 0;
    m_txtPrintNote->setPlainText(note.value().value_or(QString()));
    m_txtPrintNote->setReadOnly(!note.value());
}

void frmWorkorder::FindNSelectPrintWorkorder(const QString &unitNo)
{
    const int number = m_grdPrintWO->columnIndex(QStringLiteral("WorkOrderNo"));
    const int unit = m_grdPrintWO->columnIndex(QStringLiteral("Unit No"));
    if (number < 0 || unit < 0)
        return;
    for (int r = 0; r < m_grdPrintWO->rowCount(); ++r) {
        if (m_grdPrintWO->cellValue(r, number).isNull() &&
            m_grdPrintWO->cellValue(r, unit).toString() == unitNo) {
            m_grdPrintWO->selectRow(r);
            return;
        }
    }
}

bool frmWorkorder::GenerateWorkorder()
{
    FilterExpression filter;
    if (!filterExpression(false, filter))
        return false;
    const int select = m_grdPrintWO->columnIndex(QStringLiteral("Select"));
    const int number = m_grdPrintWO->columnIndex(QStringLiteral("WorkOrderNo"));
    const int unit = m_grdPrintWO->columnIndex(QStringLiteral("EquipmentId"));
    QList<qint64> units;
    for (int r = 0; select >= 0 && r < m_grdPrintWO->rowCount(); ++r) {
        if (m_grdPrintWO->isChecked(r, select) && m_grdPrintWO->cellValue(r, number).isNull())
            units << m_grdPrintWO->cellValue(r, unit).toLongLong();
    }
    const Result<QList<qint64>> made = WorkOrderGeneration::GenerateWorkorders(units, filter);
    if (!made) {
        HandleError(
            QStringLiteral("Work Order"), QStringLiteral("GenerateWorkorder"), made.error());
        return false;
    }
    for (const qint64 n : made.value())
        m_strGeneratedWo += QString::number(n) + QLatin1Char(',');
    return true;
}

void frmWorkorder::generateClicked()
{
    if (answerHelp(kGenerateHelp))
        return;
    const int select = m_grdPrintWO->columnIndex(QStringLiteral("Select"));
    bool any = false;
    for (int r = 0; select >= 0 && r < m_grdPrintWO->rowCount() && !any; ++r)
        any = m_grdPrintWO->isChecked(r, select);
    if (!any) {
        prompter().inform(QStringLiteral("Please select at least one record"),
                          Prompter::Icon::None);
        return;
    }
    if (!GenerateWorkorder())
        return;
    prompter().inform(kGenerated, Prompter::Icon::Information);
    ShowPrintWorkorder(true);
}

void frmWorkorder::generationFrameClicked()
{
    if (prompter().ask(kGenerateFirst, Prompter::Icon::None, Prompter::Buttons::YesNo, {}) !=
        Prompter::Answer::Yes)
        return;
    const qint64 unit = focusedNumber(m_grdPrintWO, "EquipmentId");
    FilterExpression filter;
    if (!filterExpression(false, filter))
        return;
    QList<qint64> made;
    Status s = success();
    {
        TransactionScope scope;
        s = scope.started();
        if (s)
            s = WorkOrderGeneration::AddGenerateWo(unit, filter, made);
        if (s)
            s = scope.commit();
    }
    if (s) {
        for (const qint64 n : made)
            m_strGeneratedWo += QString::number(n) + QLatin1Char(',');
        prompter().inform(kGenerated, Prompter::Icon::Information);
    } else {
        HandleError(kWorkOrder, QStringLiteral("cmdGenAddService_Click"), s.error());
    }
    RefreshPrintWo();
}

void frmWorkorder::deleteClicked()
{
    if (prompter().ask(QStringLiteral("Are you sure you want to Delete this record?"),
                       Prompter::Icon::None,
                       Prompter::Buttons::YesNo,
                       {},
                       Prompter::Answer::No) != Prompter::Answer::Yes)
        return;
    const qint64 number = focusedNumber(m_grdPrintWO, "WorkOrderNo");
    if (number == 0)
        return;
    if (Status s = WorkOrderLists::deleteWorkOrder(number); !s)
        HandleError(kWorkOrder, QStringLiteral("cmdDelete_Click"), s.error());
    RefreshPrintWo();
}

void frmWorkorder::dateFromChanged()
{
    const QDate from = m_datDateFrom->optionalDate();
    const QDate to = m_datDateTo->optionalDate();
    if (from.isValid() && to.isValid() && to < from) {
        QSignalBlocker quiet(m_datDateTo);
        m_datDateTo->setOptionalDate(from);
    }
}

void frmWorkorder::dateToChanged()
{
    const QDate from = m_datDateFrom->optionalDate();
    const QDate to = m_datDateTo->optionalDate();
    if (from.isValid() && to.isValid() && to < from) {
        prompter().inform(QStringLiteral("End date can't be less than Work Order Date"),
                          Prompter::Icon::None);
        QSignalBlocker quiet(m_datDateTo);
        m_datDateTo->setOptionalDate(from);
    }
}

void frmWorkorder::FindNSelectPrintWorkorderByWO(qint64 workOrderNo)
{
    const int number = m_grdPrintWO->columnIndex(QStringLiteral("WorkOrderNo"));
    for (int r = 0; number >= 0 && r < m_grdPrintWO->rowCount(); ++r) {
        const QVariant v = m_grdPrintWO->cellValue(r, number);
        if (!v.isNull() && v.toLongLong() == workOrderNo) {
            m_grdPrintWO->selectRow(r);
            return;
        }
    }
}

void frmWorkorder::setServicePicker(ServicePicker picker)
{
    servicePicker() = std::move(picker);
}

void frmWorkorder::setPartPicker(PartPicker picker)
{
    partPicker() = std::move(picker);
}

// The thresholds are read once for the fill; one that cannot be read is told once a window.
void frmWorkorder::colourLateLines(DataGrid *grid)
{
    const Lateness::Thresholds thresholds = Lateness::readThresholds();
    if (!thresholds.refusal.isEmpty() && !m_thresholdsTold) {
        m_thresholdsTold = true;
        prompter().inform(thresholds.refusal, Prompter::Icon::Warning);
    }
    ColourLateLines(grid, thresholds, Clock::today());
}

void frmWorkorder::ColourLateLines(DataGrid *grid,
                                   const Lateness::Thresholds &thresholds,
                                   const QDate &today)
{
    const int next = grid->columnIndex(QStringLiteral("Next Service Date"));
    QList<int> red;
    QList<int> yellow;
    for (int r = 0; next >= 0 && r < grid->rowCount(); ++r) {
        const QDate due =
            QDate::fromString(grid->cellValue(r, next).toString().left(10), Qt::ISODate);
        switch (Lateness::markOf(due, today, thresholds)) {
        case Lateness::Mark::Red:
            red << r;
            break;
        case Lateness::Mark::Yellow:
            yellow << r;
            break;
        case Lateness::Mark::None:
            break;
        }
    }
    grid->setRowColors(red, kLateRed, kLateRedText);
    grid->setRowColors(yellow, kLateYellow);
}

void frmWorkorder::colourUnitRows()
{
    const int number = m_grdPrintWO->columnIndex(QStringLiteral("WorkOrderNo"));
    QList<int> units;
    for (int r = 0; number >= 0 && r < m_grdPrintWO->rowCount(); ++r) {
        if (m_grdPrintWO->cellValue(r, number).isNull())
            units << r;
    }
    m_grdPrintWO->setRowColors(units, kUnitWithoutWorkOrder);
}

// Generates the ticked units' work orders, prints them with the ticked work orders, and marks
// them printed when the user says so.
void frmWorkorder::printClicked()
{
    if (answerHelp(kPrintButtonHelp))
        return;
    m_strGeneratedWo.clear();
    if (!GenerateWorkorder())
        return;
    const int select = m_grdPrintWO->columnIndex(QStringLiteral("Select"));
    const int number = m_grdPrintWO->columnIndex(QStringLiteral("WorkOrderNo"));
    QList<qint64> workOrders;
    for (int r = 0; select >= 0 && r < m_grdPrintWO->rowCount(); ++r) {
        const QVariant n = m_grdPrintWO->cellValue(r, number);
        if (m_grdPrintWO->isChecked(r, select) && !n.isNull())
            workOrders << n.toLongLong();
    }
    for (const QString &n : m_strGeneratedWo.split(QLatin1Char(','), Qt::SkipEmptyParts))
        workOrders << n.toLongLong();
    if (workOrders.isEmpty()) {
        prompter().inform(QStringLiteral("Please select workorder to print."),
                          Prompter::Icon::None);
        return;
    }
    const bool byCrew = m_chkGroupWo->isChecked();
    ReportPreview::ShowWorkorderReport(ReportPreview::WorkorderPrintStatement(workOrders, byCrew),
                                       byCrew ? 1 : 0);
    if (prompter().ask(QStringLiteral("Mark Work Orders as Printed"),
                       Prompter::Icon::None,
                       Prompter::Buttons::YesNo,
                       {}) == Prompter::Answer::Yes) {
        if (Status s = WorkOrderLines::UpdatePrintColInWorkOrder(workOrders); !s)
            HandleError(kWorkorder, QStringLiteral("UpdatePrintColInWorkOrder"), s.error());
    }
    RefreshPrintWo();
}

void frmWorkorder::setAllTicks(const std::function<bool(int row)> &ticked)
{
    QScopedValueRollback selecting(m_blnSelectingAll, true);
    const int select = m_grdPrintWO->columnIndex(QStringLiteral("Select"));
    for (int r = 0; select >= 0 && r < m_grdPrintWO->rowCount(); ++r)
        m_grdPrintWO->setCellValue(r, select, ticked(r));
}

void frmWorkorder::selectAllClicked()
{
    const bool tick = m_cmdPrintSelect->text() == kSelectAll;
    m_cmdPrintSelect->setText(tick ? kUnselectAll : kSelectAll);
    setAllTicks([tick](int) { return tick; });
}

void frmWorkorder::selectUnprintedClicked()
{
    const int printed = m_grdPrintWO->columnIndex(QStringLiteral("Printed"));
    setAllTicks([this, printed](int row) { return !m_grdPrintWO->isChecked(row, printed); });
}

// Library services as lines of the focused work order; a range that ends before today is moved
// to today, so the new lines (due today) stay in the list.
void frmWorkorder::addServiceClicked()
{
    if (!servicePicker())
        return;
    QString ids = serviceExclusions(m_grdPrintService);
    QString origin = QStringLiteral("SL");
    const qint64 unit = focusedNumber(m_grdPrintWO, "EquipmentId");
    const qint64 workOrder = focusedNumber(m_grdPrintWO, "WorkOrderNo");
    if (!servicePicker()(ids, unit, origin) || ids.trimmed().isEmpty())
        return;
    if (!addServices(ids, origin, workOrder, unit, 0, "cmdPrintAddService_Click"))
        return;
    if (m_datDateTo->optionalDate() < Clock::today()) {
        m_datDateTo->setOptionalDate(Clock::today());
        RefreshPrintWo();
        FindNSelectPrintWorkorderByWO(workOrder);
    }
    RefreshPrintServiceGrid(workOrder);
}

// The library services of a list's lines, which the services list leaves out.
QString frmWorkorder::serviceExclusions(const DataGrid *lines)
{
    const int serviceId = lines->columnIndex(QStringLiteral("ServiceID"));
    QStringList onWorkOrder;
    for (int r = 0; serviceId >= 0 && r < lines->rowCount(); ++r) {
        // A line whose service was deleted holds no id; it excludes nothing.
        const QString id = lines->cellValue(r, serviceId).toString();
        if (!id.isEmpty())
            onWorkOrder << id;
    }
    return onWorkOrder.join(QLatin1Char(','));
}

// The services the list handed back as lines of the work order; false after a failure
// (reported).
bool frmWorkorder::addServices(const QString &ids,
                               const QString &origin,
                               qint64 workOrder,
                               qint64 unit,
                               int complete,
                               const char *procedure)
{
    const auto picked = WorkOrderLines::parseIds(ids);
    const auto from = WorkOrderLines::serviceOrigin(origin);
    if (!picked || !from) {
        HandleError(
            kWorkorder,
            QLatin1String(procedure),
            SqlError{
                13,
                QStringLiteral("The services list handed back \"%1\" (%2), which are no services.")
                    .arg(ids, origin),
                {}});
        return false;
    }
    if (Status s = WorkOrderLines::AddServiceRecord(*picked, workOrder, unit, *from, complete);
        !s) {
        HandleError(kWorkorder, QStringLiteral("AddServiceRecord"), s.error());
        return false;
    }
    return true;
}

void frmWorkorder::removeServiceClicked()
{
    const qint64 line = focusedNumber(m_grdPrintService, "NServiceUsedID");
    const qint64 workOrder = focusedNumber(m_grdPrintWO, "WorkOrderNo");
    if (line == 0 || prompter().ask(kDeleteQuestion,
                                    Prompter::Icon::None,
                                    Prompter::Buttons::YesNo,
                                    {},
                                    Prompter::Answer::No) != Prompter::Answer::Yes)
        return;
    if (Status s = WorkOrderLines::DeleteServiceRecord(line); !s) {
        HandleError(kWorkorder, QStringLiteral("DeleteServiceRecord"), s.error());
        return;
    }
    RefreshPrintServiceGrid(workOrder);
}

// Parts picked (those listed left out) as part lines of the focused line of the print or the
// record tab; on the record tab used when the line is completed.
void frmWorkorder::addPartClicked(bool record)
{
    DataGrid *lines = record ? m_grdRecordService : m_grdPrintService;
    DataGrid *partList = record ? m_grdRecordPart : m_grdPrintPart;
    const int part = partList->columnIndex(QStringLiteral("Part Number"));
    QStringList listed;
    for (int r = 0; part >= 0 && r < partList->rowCount(); ++r) {
        QString id = partList->cellValue(r, part).toString();
        listed << QLatin1Char('\'') + id.replace(QLatin1Char('\''), QStringLiteral("''")) +
                      QLatin1Char('\'');
    }
    QString parts = listed.join(QLatin1Char(','));
    if (!partPicker()(parts))
        return;
    const qint64 line = focusedNumber(lines, "NServiceUsedID");
    const int lineRow = lines->focusedRow();
    const int completed = lines->columnIndex(QStringLiteral("Completed"));
    const int used =
        record && lineRow >= 0 && completed >= 0 && lines->isChecked(lineRow, completed) ? 1 : 0;
    if (parts.trimmed().isEmpty() || line == 0)
        return;
    const Result<QList<PartPick>> picks = PartSelection::decode(parts);
    Status s =
        picks ? WorkOrderLines::AddPartRecord(picks.value(), line, used) : Status(picks.error());
    if (!s) {
        HandleError(kWorkorder,
                    record ? QStringLiteral("cmdRecordAddPart_Click")
                           : QStringLiteral("AddPartRecord"),
                    s.error());
        return;
    }
    if (record) {
        RefreshRecordPartGrid(line);
        RefreshRecordServiceNoteGrid(line);
    } else {
        RefreshPrintPartGrid(line);
    }
}

void frmWorkorder::removePartClicked()
{
    const qint64 line = focusedNumber(m_grdPrintService, "NServiceUsedID");
    const int row = m_grdPrintPart->focusedRow();
    const int part = m_grdPrintPart->columnIndex(QStringLiteral("Part Number"));
    if (row < 0 || part < 0 ||
        prompter().ask(kDeleteQuestion,
                       Prompter::Icon::None,
                       Prompter::Buttons::YesNo,
                       {},
                       Prompter::Answer::No) != Prompter::Answer::Yes)
        return;
    if (Status s =
            WorkOrderLines::DeletePartRecord(line, m_grdPrintPart->cellValue(row, part).toString());
        !s) {
        HandleError(kWorkorder, QStringLiteral("DeletePartRecord"), s.error());
        return;
    }
    RefreshPrintPartGrid(line);
}

// A typed price is written at once; when that fails the cell keeps the stored price.
void frmWorkorder::priceEdited(int row, int column, QVariant &value)
{
    if (m_blnLoadingGrid || column != m_grdPrintPart->columnIndex(QStringLiteral("Price")))
        return;
    const QString part =
        m_grdPrintPart->cellValue(row, m_grdPrintPart->columnIndex(QStringLiteral("Part Number")))
            .toString();
    const qint64 line = focusedNumber(m_grdPrintService, "NServiceUsedID");
    const std::optional<qint64> loaded = versionOf(m_grdPrintPart, row);
    if (Status s = WorkOrderLines::UpdateWorkorderPartPrice(line, part, value.toDouble(), loaded);
        !s) {
        ManagerSupport::report(kWorkorder, QStringLiteral("grdPrintPart_Change"), s.error());
        value = m_grdPrintPart->cellValue(row, column);
        return;
    }
    countWritten(m_grdPrintPart, row, loaded);
}
