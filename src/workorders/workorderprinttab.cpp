// The work-order screen's print page: the filter, the list of units and work orders, generation,
// printing, and the lines and part lines of a work order before it is printed.
#include "workorders/workorderprinttab.h"
#include "core/shownformats.h"

#include "core/clock.h"
#include "core/errorhandler.h"
#include "core/helpbook.h"
#include "core/prompter.h"
#include "core/typingrules.h"
#include "kit/datagrid.h"
#include "kit/gridsetting.h"
#include "kit/keyevents.h"
#include "kit/leavecheck.h"
#include "kit/namedcontrols.h"
#include "kit/optionaldateedit.h"
#include "records/managersupport.h"
#include "reports/reportprocedures.h"
#include "workorders/generation.h"
#include "workorders/recording.h"
#include "workorders/worklines.h"
#include "workorders/workorderlists.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QTimer>

using namespace WorkOrderScreen;

namespace {

// Asked by every button of the generation frame before it acts: a unit row has no lines to change,
// so a Yes first generates the focused unit's work orders and then reads the list again.
const QString kGenerateFirst = QStringLiteral("You must generate a Work Order before you can make "
                                              "changes. Do you wish to generate the Work Order?");

// Each help topic is offered through m_shared.answerHelp before its button's work; when that call
// returns true the click does nothing else.
constexpr int kGenerateHelp = HelpTopic::GenerateWorkOrder;
constexpr int kPrintButtonHelp = HelpTopic::PrintWorkOrder;
constexpr int kRefreshHelp = HelpTopic::RefreshWorkOrders;

// "Work Order Generated" is told unless every unit got none because its due services were on
// work orders already (which is told instead).
bool madeAny(const WorkOrderGeneration::Generated &made)
{
    // Example: nothing created and units {7} refused yields false, so only takeGenerated's message
    // is shown; nothing created and nothing refused yields true, so the generated message still
    // shows.
    return !made.created.isEmpty() || made.alreadyOnWorkOrders.isEmpty();
}

// The select button's own text holds its state: selectAllClicked compares it with kSelectAll to
// decide whether to tick or untick, and refillPrintWo puts kSelectAll back because a fresh list
// has no ticks.
const QString kSelectAll = QStringLiteral("Select &All");
const QString kUnselectAll = QStringLiteral("Unselect &All");

// The colour of the rows that stand for a unit, which have no work-order number, as colourUnitRows
// finds them.
const QColor kUnitWithoutWorkOrder(255, 255, 0);

} // namespace

// The filter widgets go on `window`, not on this page, and m_filters is left for the window to
// place. The two frames are built without a parent and given this page afterwards. m_cmdPrint is
// only made by makePrintButton, so that must run before connectHandlers and setFiltersShown use
// it.
WorkOrderPrintTab::WorkOrderPrintTab(Shared &shared, QWidget *window)
    : m_shared(shared)
{
    buildFilters(window);
    m_grdPrintWO = namedGrid("grdPrintWO", this);
    m_cmdPrintSelect = commandButton("cmdPrintSelect", kSelectAll, this);
    m_cmdPrintUnSelect =
        commandButton("cmdPrintUnSelect", QStringLiteral("Select U&nPrinted"), this);
    m_cmdDelete = commandButton("cmdDelete", QStringLiteral("&Delete"), this);
    m_cmdGenrateWo = commandButton("cmdGenrateWo", QStringLiteral("Generate &WO"), this);
    m_fraGen = buildGenerationFrame();
    m_fraPrint = buildPrintFrame();
    m_fraGen->setParent(this);
    m_fraPrint->setParent(this);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_cmdPrintSelect);
    buttons->addWidget(m_cmdPrintUnSelect);
    buttons->addStretch(1);
    buttons->addWidget(m_cmdDelete);
    buttons->addWidget(m_cmdGenrateWo);
    auto *layout = new QGridLayout(this);
    layout->addWidget(m_grdPrintWO, 0, 0);
    layout->addLayout(buttons, 1, 0);
    // The two frames take the same place; the focused row shows one of them.
    layout->addWidget(m_fraGen, 2, 0);
    layout->addWidget(m_fraPrint, 2, 0);
    layout->setRowStretch(0, 1);
    layout->setRowStretch(2, 1);
    // Until a row is focused the generation frame is the one that shows.
    m_fraPrint->hide();
}

void WorkOrderPrintTab::buildFilters(QWidget *window)
{
    m_lblDateRange = namedLabel("lblDateRange", QStringLiteral("Date Range"), window);
    m_datDateFrom = new OptionalDateEdit(window);
    m_datDateFrom->setObjectName(QStringLiteral("datDateFrom"));
    m_lblto = namedLabel("lblto", QStringLiteral("to"), window);
    m_datDateTo = new OptionalDateEdit(window);
    m_datDateTo->setObjectName(QStringLiteral("datDateTo"));
    m_lblCrewRange = namedLabel("lblCrewRange", QStringLiteral("Service Crew"), window);
    m_txtCrewRange = new QLineEdit(window);
    m_txtCrewRange->setObjectName(QStringLiteral("txtCrewRange"));
    m_lblAssginCrew = namedLabel("lblAssginCrew", QStringLiteral("Assign Crew"), window);
    m_txtAssignCrew = new QLineEdit(window);
    m_txtAssignCrew->setObjectName(QStringLiteral("txtAssignCrew"));
    for (QLineEdit *box : {m_txtCrewRange, m_txtAssignCrew}) {
        // The placeholder shows the form a crew range takes: numbers and dash ranges joined by
        // commas.
        box->setPlaceholderText(QStringLiteral("1,3-5"));
        // Wide enough for a sample range plus 12 pixels of room; the box still stretches in the
        // filter row.
        box->setMinimumWidth(box->fontMetrics().horizontalAdvance(QStringLiteral("0,00-00,00")) +
                             12);
        // Each keystroke in either crew box is checked by crewRangeKeyAccepted; refused keys get
        // the number-list refusal.
        installKeyRule(box, &crewRangeKeyAccepted, Typing::numberListRefusal(true));
    }
    m_chkGroupWo = new QCheckBox(QStringLiteral("&Group Wo"), window);
    m_chkGroupWo->setObjectName(QStringLiteral("chkGroupWo"));
    m_cmdRefreshWo = defaultButton("cmdRefreshWo", QStringLiteral("Re&fresh"), window);

    m_filters = new QHBoxLayout;
    m_filters->addWidget(m_lblDateRange);
    m_filters->addWidget(m_datDateFrom);
    m_filters->addWidget(m_lblto);
    m_filters->addWidget(m_datDateTo);
    m_filters->addSpacing(12);
    m_filters->addWidget(m_lblCrewRange);
    m_filters->addWidget(m_txtCrewRange, 1);
    m_filters->addWidget(m_lblAssginCrew);
    m_filters->addWidget(m_txtAssignCrew, 1);
    m_filters->addWidget(m_chkGroupWo);
    m_filters->addWidget(m_cmdRefreshWo);
}

QPushButton *WorkOrderPrintTab::makePrintButton(QWidget *window)
{
    m_cmdPrint = commandButton("cmdPrint", QStringLiteral("&Print"), window);
    return m_cmdPrint;
}

void WorkOrderPrintTab::connectHandlers()
{
    // Refresh reads the list from its top: RefreshPrintWo gives no place, line or part line to
    // return to.
    connect(m_cmdRefreshWo, &QPushButton::clicked, this, [this] {
        if (!m_shared.answerHelp(kRefreshHelp))
            RefreshPrintWo();
    });
    connect(m_cmdDelete, &QPushButton::clicked, this, [this] { deleteClicked(); });
    connect(m_cmdGenrateWo, &QPushButton::clicked, this, [this] { generateClicked(); });
    connect(m_grdPrintWO, &DataGrid::focusedRowChanged, this, [this](int row) {
        printRowFocused(row);
    });
    connect(m_grdPrintWO, &DataGrid::cellChanged, this, [this](int row, int column) {
        printTickChanged(row, column);
    });
    // A double click flips the Select tick of the focused row; nothing happens with no focused row
    // or before the Select column has been added.
    connect(m_grdPrintWO, &QAbstractItemView::doubleClicked, this, [this] {
        const int row = m_grdPrintWO->focusedRow();
        const int select = m_grdPrintWO->columnIndex(QStringLiteral("Select"));
        if (row >= 0 && select >= 0)
            m_grdPrintWO->setCellValue(row, select, !m_grdPrintWO->isChecked(row, select));
    });
    // Each focused work-order line reads its part lines and its note; a row below zero means no
    // focus and is skipped.
    connect(m_grdPrintService, &DataGrid::focusedRowChanged, this, [this](int row) {
        if (row < 0)
            return;
        const qint64 line = focusedNumber(m_grdPrintService, "NServiceUsedID");
        RefreshPrintPartGrid(line);
        RefreshPrintServiceNoteGrid(line);
    });
    // The generation side mirrors it, keyed by the attached service's ServiceUsedID.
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
    connect(m_cmdPrintAddPart, &QPushButton::clicked, this, [this] { addPartClicked(); });
    connect(m_cmdPrintRemovePart, &QPushButton::clicked, this, [this] { removePartClicked(); });
    // The change handler gets the new value by reference, so priceEdited can put the shown price
    // back when the write fails.
    m_grdPrintPart->setChangeHandler(
        [this](int row, int column, QVariant &value) { priceEdited(row, column, value); });
    for (DataGrid *parts : {m_grdPrintPart, m_grdGenPart}) {
        // Only a non-null price is reformatted as money; a null price keeps the text the grid
        // gives it.
        parts->setFormatHandler([parts](int row, int column, QString &text) {
            const QVariant price = parts->cellValue(row, column);
            if (!price.isNull())
                text = moneyText(price.toDouble());
        });
    }
    for (QPlainTextEdit *note : {m_txtGenServiceNote, m_txtPrintNote})
        installTimeStampKey(note);
    // printNoteLeft returns false only for a blank note on a skipped line; every other case lets
    // the focus go, even when the store failed.
    installLeaveCheck(m_txtPrintNote, [this] { return printNoteLeft(); });
    installLeaveCheck(m_txtGenServiceNote, [this] { return genNoteLeft(); });
}

void WorkOrderPrintTab::storeOptions() const
{
    // The Group box is stored from isChecked, so after the first store loadOptions always finds a
    // group value.
    storeWorkOrderOptions({m_datDateFrom->optionalDate(),
                           m_datDateTo->optionalDate(),
                           m_txtCrewRange->text(),
                           m_txtAssignCrew->text(),
                           m_chkGroupWo->isChecked()});
}

void WorkOrderPrintTab::setFiltersShown(bool shown)
{
    // The filter widgets and the Print button are shown or hidden together.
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
        w->setVisible(shown);
    m_cmdPrint->setVisible(shown);
}

// Parts picked (those listed left out) as part lines of the focused line.
void WorkOrderPrintTab::addPartClicked()
{
    // The line is read before the parts are added, so the part list read afterwards is the one of
    // the line that got the parts.
    const qint64 line = focusedNumber(m_grdPrintService, "NServiceUsedID");
    readAfter(
        addPickedParts(focusedNumber(m_grdPrintWO, "WorkOrderNo"),
                       m_grdPrintService,
                       m_grdPrintPart,
                       false,
                       QStringLiteral("AddPartRecord")),
        [&] { RefreshPrintPartGrid(line); },
        [this] { readAgainNearHere(); });
}

QFrame *WorkOrderPrintTab::buildGenerationFrame()
{
    auto *frame = new QFrame;
    frame->setObjectName(QStringLiteral("fraGen"));
    m_grdGenService = namedGrid("grdGenService", frame);
    m_grdGenPart = namedGrid("grdGenPart", frame);
    auto *addService = commandButton("cmdGenAddService", QStringLiteral("Add Ser&vice"), frame);
    auto *removeService =
        commandButton("cmdGenRemoveService", QStringLiteral("Re&move Service"), frame);
    auto *addPart = commandButton("cmdGenAddPart", QStringLiteral("Add Par&t"), frame);
    auto *removePart = commandButton("cmdGenRemovePart", QStringLiteral("R&emove Part"), frame);
    auto *label = namedLabel("Label1", QStringLiteral("Service Note"), frame);
    m_txtGenServiceNote = noteBox("txtGenServiceNote", frame);
    // All four generation buttons lead to generationFrameClicked, which offers to generate first.
    for (QPushButton *b : {addService, removeService, addPart, removePart})
        connect(b, &QPushButton::clicked, this, [this] { generationFrameClicked(); });

    auto *layout = new QGridLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_grdGenService, 0, 0);
    layout->addWidget(m_grdGenPart, 0, 1);
    // Each grid's buttons sit under it, right-aligned; the service side takes three parts of the
    // width to the parts side's two.
    layout->addLayout(rightAlignedRow({addService, removeService}), 1, 0);
    layout->addLayout(rightAlignedRow({addPart, removePart}), 1, 1);
    layout->addWidget(label, 2, 0, 1, 2);
    layout->addWidget(m_txtGenServiceNote, 3, 0, 1, 2);
    layout->setColumnStretch(0, 3);
    layout->setColumnStretch(1, 2);
    return frame;
}

QFrame *WorkOrderPrintTab::buildPrintFrame()
{
    auto *frame = new QFrame;
    frame->setObjectName(QStringLiteral("fraPrint"));
    m_grdPrintService = namedGrid("grdPrintService", frame);
    m_grdPrintPart = namedGrid("grdPrintPart", frame);
    // Unlike the generation buttons these are kept as members, because connectHandlers gives each
    // one its own handler.
    m_cmdPrintAddService =
        commandButton("cmdPrintAddService", QStringLiteral("Add Ser&vice"), frame);
    m_cmdPrintRemoveService =
        commandButton("cmdPrintRemoveService", QStringLiteral("Re&move Service"), frame);
    m_cmdPrintAddPart = commandButton("cmdPrintAddPart", QStringLiteral("Add Par&t"), frame);
    m_cmdPrintRemovePart =
        commandButton("cmdPrintRemovePart", QStringLiteral("R&emove Part"), frame);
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

// The stored filter; the date handlers run as the dates are set (the from-date first), so a
// stored to-date before the from-date is told and moved onto it.
void WorkOrderPrintTab::loadOptions()
{
    const WorkOrderOptions o = loadWorkOrderOptions();
    m_datDateFrom->setOptionalDate(o.from);
    m_datDateTo->setOptionalDate(o.to);
    m_txtCrewRange->setText(o.crewRange);
    m_txtAssignCrew->setText(o.assignCrew);
    // The Group box is only set when a value was stored; otherwise it keeps the state it has.
    if (o.group)
        m_chkGroupWo->setChecked(*o.group);
}

// Builds the crew and date condition from the boxes; `assignCrew` is true only for the main list
// (refillPrintWo), so the line and generation lists ignore the Assign Crew box. A refused range,
// such as one the filter builder cannot read, is shown as a warning and false is returned, and
// every caller then stops without reading.
bool WorkOrderPrintTab::filterExpression(bool assignCrew, FilterExpression &expression)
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

void WorkOrderPrintTab::dateFromChanged()
{
    const QDate from = m_datDateFrom->optionalDate();
    const QDate to = m_datDateTo->optionalDate();
    // Either date left empty is invalid and skips the check.
    if (from.isValid() && to.isValid() && to < from) {
        // Moving the from-date past the to-date pulls the to-date up without a message; blocking
        // its signal keeps dateToChanged from also warning.
        QSignalBlocker quiet(m_datDateTo);
        m_datDateTo->setOptionalDate(from);
    }
}

void WorkOrderPrintTab::dateToChanged()
{
    const QDate from = m_datDateFrom->optionalDate();
    const QDate to = m_datDateTo->optionalDate();
    // A to-date typed before the from-date is told and set back to the from-date; the blocker
    // stops this set from running the handler again.
    if (from.isValid() && to.isValid() && to < from) {
        prompter().inform(QStringLiteral("End date can't be less than Work Order Date"),
                          Prompter::Icon::None);
        QSignalBlocker quiet(m_datDateTo);
        m_datDateTo->setOptionalDate(from);
    }
}

void WorkOrderPrintTab::RefreshPrintWo()
{
    refillPrintWo({}, 0, 0);
}

// The list read again after a change found its row gone or changed elsewhere: the clerk stays at
// the work order (at its neighbour when it went), at the line and at the part line, where they are
// still listed.
void WorkOrderPrintTab::readAgainNearHere()
{
    // placeIn is taken before the list is replaced, and the focused line and part line keys are
    // read from the lists as they still stand.
    refillPrintWo(placeIn(m_grdPrintWO, "WorkOrderNo"),
                  focusedNumber(m_grdPrintService, "NServiceUsedID"),
                  focusedNumber(m_grdPrintPart, "WoPartUsedID"));
}

void WorkOrderPrintTab::refillPrintWo(const ListPlace &near, qint64 line, qint64 partLine)
{
    FilterExpression filter;
    // A refused filter leaves the list as it was.
    if (!filterExpression(true, filter))
        return;
    const Result<PackedRows> rows = WorkOrderLists::printList(filter);
    if (!rows) {
        HandleError(kGenrate, QStringLiteral("RefreshPrintWo"), rows.error());
        return;
    }
    {
        // loadingGrid stays true for the whole binding, so handlers that check it, such as
        // priceEdited, ignore the cell changes the binding makes; QScopedValueRollback restores
        // the earlier value at the end of the block.
        QScopedValueRollback loading(m_shared.loadingGrid, true);
        m_grdPrintWO->setUpdatesEnabled(false);
        bindList(m_grdPrintWO, rows.value());
        // Colouring follows the binding because it looks for rows with an empty WorkOrderNo.
        colourUnitRows();
        hideColumn(m_grdPrintWO, "EquipmentId");
        // The Select column is added to each freshly bound list at position 0, so every refresh
        // clears all ticks.
        const int select = m_grdPrintWO->addColumn(QStringLiteral("Select"), 0);
        m_grdPrintWO->setColumnEditor(select, DataGrid::Editor::CheckBox);
        // 64 pixels, at 15 twips to the pixel.
        m_grdPrintWO->setColumnWidthTwips(select, 64 * 15);
        tickColumn(m_grdPrintWO, "Printed", DataGrid::Editor::CheckDisplay);
        const int number = m_grdPrintWO->columnIndex(QStringLiteral("WorkOrderNo"));
        m_grdPrintWO->setColumnSortKind(number, DataGrid::SortKind::Number);
        // Work orders from the highest number down, then the units by unit number.
        m_grdPrintWO->setSortType(number, 2);
        // The stored grid setting is applied after the columns are set up, so it covers the added
        // Select column.
        SetGridSetting(QStringLiteral("grdPrintWO"), kForm, m_grdPrintWO);
        m_grdPrintWO->setUpdatesEnabled(true);
        selectNear(m_grdPrintWO, "WorkOrderNo", near);
    }
    // The line and the part line are looked for in the lists as they stand after the work order
    // has been focused again; the part line only when its line was found.
    if (selectRowOf(m_grdPrintService, "NServiceUsedID", line))
        selectRowOf(m_grdPrintPart, "WoPartUsedID", partLine);
    m_cmdPrintSelect->setText(kSelectAll);
    // An empty list focuses no row, so the line lists are cleared by reading the lines of work
    // order 0.
    if (m_grdPrintWO->rowCount() == 0)
        RefreshPrintServiceGrid(0);
    // Print stays disabled while the list has no rows.
    m_cmdPrint->setEnabled(m_grdPrintWO->rowCount() > 0);
}

void WorkOrderPrintTab::printRowFocused(int row)
{
    if (row < 0)
        return;
    const int number = m_grdPrintWO->columnIndex(QStringLiteral("WorkOrderNo"));
    const QVariant workOrder = m_grdPrintWO->cellValue(row, number);
    // A null number marks a unit row: the generation frame shows its due services, and Delete is
    // off because there is no work order to delete.
    if (workOrder.isNull()) {
        RefreshGenServiceGrid(focusedNumber(m_grdPrintWO, "EquipmentId"));
        m_cmdDelete->setEnabled(false);
    } else {
        RefreshPrintServiceGrid(workOrder.toLongLong());
        m_cmdDelete->setEnabled(true);
    }
}

void WorkOrderPrintTab::printTickChanged(int row, int column)
{
    // While setAllTicks runs, ticks do not move the focus; otherwise ticking a row focuses it,
    // which shows that row's lines.
    if (m_shared.selectingAll || column != m_grdPrintWO->columnIndex(QStringLiteral("Select")))
        return;
    if (row != m_grdPrintWO->focusedRow())
        m_grdPrintWO->selectRow(row);
}

void WorkOrderPrintTab::RefreshPrintServiceGrid(qint64 workOrderNo)
{
    // The frames are swapped before the filter is checked, so a refused filter still leaves the
    // print frame showing with its old lines.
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
        QScopedValueRollback loading(m_shared.loadingGrid, true);
        m_grdPrintService->setUpdatesEnabled(false);
        bindList(m_grdPrintService, rows.value());
        colourLateLines(m_shared, m_grdPrintService);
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

// The price is typed in place (0 to 99999.99) and shown as money.
void WorkOrderPrintTab::RefreshPrintPartGrid(qint64 lineId)
{
    // The price column alone is made editable: a number editor with five whole digits and two
    // decimals, formatted as money. RowVersion and WoPartUsedID stay in the grid, hidden, for
    // versionOf and the part-line writes.
    fillPartList(m_shared,
                 m_grdPrintPart,
                 WorkOrderLists::printPartLines(lineId),
                 "RefreshPrintPartGrid",
                 [this] {
                     const int price = m_grdPrintPart->columnIndex(QStringLiteral("Price"));
                     m_grdPrintPart->setColumnEditor(price, DataGrid::Editor::Number);
                     m_grdPrintPart->setNumberMask(price, 5, 2);
                     m_grdPrintPart->setColumnFormatted(price, true);
                     // Wide enough for the price with its dollar sign and thousands.
                     m_grdPrintPart->resizeColumnToContents(price);
                     hideColumn(m_grdPrintPart, "RowVersion");
                     hideColumn(m_grdPrintPart, "WoPartUsedID");
                 });
}

void WorkOrderPrintTab::RefreshGenServiceGrid(qint64 equipmentId)
{
    // Same order as the print side: the generation frame shows before the filter is checked, and
    // errors here are filed under kWorkOrder.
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
        QScopedValueRollback loading(m_shared.loadingGrid, true);
        m_grdGenService->setUpdatesEnabled(false);
        bindList(m_grdGenService, rows.value());
        colourLateLines(m_shared, m_grdGenService);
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

void WorkOrderPrintTab::RefreshGenPartGrid(qint64 serviceUsedId)
{
    // Generation parts get only the money format; no editor is set, so their prices are not typed
    // here.
    fillPartList(m_shared,
                 m_grdGenPart,
                 WorkOrderLists::generationParts(serviceUsedId),
                 "RefreshGenPartGrid",
                 [this] {
                     m_grdGenPart->setColumnFormatted(
                         m_grdGenPart->columnIndex(QStringLiteral("Price")), true);
                 });
}

void WorkOrderPrintTab::RefreshGenServiceNoteGrid(qint64 serviceUsedId)
{
    // With no note row the service id and version become 0 and the box is emptied and made
    // read-only, so genNoteLeft has nothing to store; a NULL note reads as empty text but stays
    // editable.
    const auto note = WorkOrderLists::serviceNote(serviceUsedId);
    if (!note) {
        HandleError(kWorkOrder, QStringLiteral("RefreshGenServiceNoteGrid"), note.error());
        return;
    }
    m_genNoteService = note.value() ? serviceUsedId : 0;
    m_genNoteVersion = note.value() ? note.value()->version : 0;
    m_txtGenServiceNote->setPlainText(note.value() ? note.value()->text : QString());
    m_txtGenServiceNote->setReadOnly(!note.value());
}

void WorkOrderPrintTab::RefreshPrintServiceNoteGrid(qint64 lineId)
{
    // The same for a work-order line: m_printNoteLine and m_printNoteVersion are what
    // printNoteLeft later writes against.
    const auto note = WorkOrderLists::lineNote(lineId);
    if (!note) {
        HandleError(kWorkOrder, QStringLiteral("RefreshPrintServiceNoteGrid"), note.error());
        return;
    }
    m_printNoteLine = note.value() ? lineId : 0;
    m_printNoteVersion = note.value() ? note.value()->version : 0;
    m_txtPrintNote->setPlainText(note.value() ? note.value()->text : QString());
    m_txtPrintNote->setReadOnly(!note.value());
}

void WorkOrderPrintTab::FindNSelectPrintWorkorder(const QString &unitNo)
{
    // Only a unit row, one with a null WorkOrderNo, whose Unit No text matches is focused, and the
    // first such row wins; with no match or without both columns the focus does not move.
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

void WorkOrderPrintTab::FindNSelectPrintWorkorderByWO(qint64 workOrderNo)
{
    selectRowOf(m_grdPrintWO, "WorkOrderNo", workOrderNo);
}

std::optional<WorkOrderGeneration::Generated> WorkOrderPrintTab::GenerateWorkorder()
{
    // A refused filter returns no value, which stops printClicked before anything is printed.
    FilterExpression filter;
    if (!filterExpression(false, filter))
        return std::nullopt;
    const int select = m_grdPrintWO->columnIndex(QStringLiteral("Select"));
    const int number = m_grdPrintWO->columnIndex(QStringLiteral("WorkOrderNo"));
    const int unit = m_grdPrintWO->columnIndex(QStringLiteral("EquipmentId"));
    QList<qint64> units;
    // Only ticked unit rows are collected; ticked work-order rows are left to printClicked. With
    // none ticked, an empty list is still handed to generateWorkorders.
    for (int r = 0; select >= 0 && r < m_grdPrintWO->rowCount(); ++r) {
        if (m_grdPrintWO->isChecked(r, select) && m_grdPrintWO->cellValue(r, number).isNull())
            units << m_grdPrintWO->cellValue(r, unit).toLongLong();
    }
    const auto made = WorkOrderGeneration::generateWorkorders(units, filter);
    if (!made) {
        HandleError(
            QStringLiteral("Work Order"), QStringLiteral("GenerateWorkorder"), made.error());
        return std::nullopt;
    }
    // takeGenerated runs before the value is returned, so m_strGeneratedWo already holds the new
    // numbers when printClicked reads it.
    takeGenerated(made.value());
    return made.value();
}

void WorkOrderPrintTab::takeGenerated(const WorkOrderGeneration::Generated &made)
{
    // Numbers are appended with a trailing comma: created {12, 13} appends "12,13,", which
    // printClicked splits with SkipEmptyParts.
    for (const qint64 n : made.created)
        m_strGeneratedWo += QString::number(n) + QLatin1Char(',');
    if (made.alreadyOnWorkOrders.isEmpty())
        return;
    const int unit = m_grdPrintWO->columnIndex(QStringLiteral("EquipmentId"));
    const int unitNo = m_grdPrintWO->columnIndex(QStringLiteral("Unit No"));
    QStringList names;
    for (const qint64 id : made.alreadyOnWorkOrders) {
        // Each refused unit's name is looked up by EquipmentId in the list as it stands; a unit
        // not found there is left out of the message.
        for (int r = 0; unit >= 0 && unitNo >= 0 && r < m_grdPrintWO->rowCount(); ++r) {
            if (m_grdPrintWO->cellValue(r, unit).toLongLong() == id) {
                names << m_grdPrintWO->cellText(r, unitNo);
                break;
            }
        }
    }
    // One name takes the singular wording; any other count takes the plural.
    prompter().inform(
        (names.size() == 1
             ? QStringLiteral("No work order was generated for unit %1: its due services were "
                              "put on work orders on another workstation since the list was read.")
             : QStringLiteral("No work order was generated for units %1: their due services were "
                              "put on work orders on another workstation since the list was read."))
            .arg(names.join(QStringLiteral(", "))),
        Prompter::Icon::Information);
}

void WorkOrderPrintTab::generateClicked()
{
    if (m_shared.answerHelp(kGenerateHelp))
        return;
    const int select = m_grdPrintWO->columnIndex(QStringLiteral("Select"));
    bool any = false;
    // Any tick counts here, on a unit row or a work-order row; the loop stops at the first one
    // found.
    for (int r = 0; select >= 0 && r < m_grdPrintWO->rowCount() && !any; ++r)
        any = m_grdPrintWO->isChecked(r, select);
    if (!any) {
        prompter().inform(QStringLiteral("Please select at least one record"),
                          Prompter::Icon::None);
        return;
    }
    const auto made = GenerateWorkorder();
    if (!made)
        return;
    // The generated message is skipped only when every unit was refused (see madeAny); generated()
    // is emitted after a successful generation either way.
    if (madeAny(*made))
        prompter().inform(kGenerated, Prompter::Icon::Information);
    emit generated();
}

void WorkOrderPrintTab::generationFrameClicked()
{
    if (prompter().ask(kGenerateFirst, Prompter::Icon::None, Prompter::Buttons::YesNo, {}) !=
        Prompter::Answer::Yes)
        return;
    // The unit is the focused row's EquipmentId, which is a unit row, since the generation frame
    // only shows for one.
    const qint64 unit = focusedNumber(m_grdPrintWO, "EquipmentId");
    FilterExpression filter;
    if (!filterExpression(false, filter))
        return;
    // The focused unit's work orders, all or none, as Generate WO makes them.
    const auto made = WorkOrderGeneration::generateWorkorders({unit}, filter);
    if (made) {
        takeGenerated(made.value());
        if (madeAny(made.value()))
            prompter().inform(kGenerated, Prompter::Icon::Information);
    } else {
        HandleError(kWorkOrder, QStringLiteral("cmdGenAddService_Click"), made.error());
    }
    // The list is read again after success and failure alike, so a new work order replaces the
    // unit's row.
    RefreshPrintWo();
}

void WorkOrderPrintTab::deleteClicked()
{
    // No is the default answer, so Enter does not delete.
    if (prompter().ask(QStringLiteral("Are you sure you want to Delete this record?"),
                       Prompter::Icon::None,
                       Prompter::Buttons::YesNo,
                       {},
                       Prompter::Answer::No) != Prompter::Answer::Yes)
        return;
    const qint64 number = focusedNumber(m_grdPrintWO, "WorkOrderNo");
    // A zero number, no focused work order, stops here.
    if (number == 0)
        return;
    // A refusal the user was told about keeps the place near the deleted work order; any other
    // outcome, including success, reads the list from the top.
    if (Status s = WorkOrderLists::deleteWorkOrder(number);
        !s && toldRefusal(kWorkOrder, QStringLiteral("cmdDelete_Click"), number, s.error())) {
        readAgainNearHere();
        return;
    }
    RefreshPrintWo();
}

void WorkOrderPrintTab::colourUnitRows()
{
    const int number = m_grdPrintWO->columnIndex(QStringLiteral("WorkOrderNo"));
    QList<int> units;
    // Every unit row is collected first and coloured in one call.
    for (int r = 0; number >= 0 && r < m_grdPrintWO->rowCount(); ++r) {
        if (m_grdPrintWO->cellValue(r, number).isNull())
            units << r;
    }
    m_grdPrintWO->setRowColors(units, kUnitWithoutWorkOrder);
}

// Generates the ticked units' work orders, prints them with the ticked work orders, and marks
// them printed when the user says so.
void WorkOrderPrintTab::printClicked()
{
    if (m_shared.answerHelp(kPrintButtonHelp))
        return;
    // Cleared first so only the work orders generated by this click are added to the ones ticked.
    m_strGeneratedWo.clear();
    // Ticked units are generated before printing; a refused filter or a failed generation prints
    // nothing.
    if (!GenerateWorkorder())
        return;
    const int select = m_grdPrintWO->columnIndex(QStringLiteral("Select"));
    const int number = m_grdPrintWO->columnIndex(QStringLiteral("WorkOrderNo"));
    QList<qint64> workOrders;
    // Numbers of ticked work-order rows; the ones just generated are not in the list yet, so they
    // come from m_strGeneratedWo.
    for (int r = 0; select >= 0 && r < m_grdPrintWO->rowCount(); ++r) {
        const QVariant n = m_grdPrintWO->cellValue(r, number);
        if (m_grdPrintWO->isChecked(r, select) && !n.isNull())
            workOrders << n.toLongLong();
    }
    for (const QString &n : m_strGeneratedWo.split(QLatin1Char(','), Qt::SkipEmptyParts))
        workOrders << n.toLongLong();
    if (workOrders.isEmpty()) {
        prompter().inform(QStringLiteral("Please select a work order to print."),
                          Prompter::Icon::None);
        return;
    }
    // With Group ticked the statement is built by crew and the report gets 1 as its second value,
    // otherwise 0.
    const bool byCrew = m_chkGroupWo->isChecked();
    ReportPreview::ShowWorkorderReport(ReportPreview::workorderPrintStatement(workOrders, byCrew),
                                       byCrew ? 1 : 0);
    // The question comes after the preview; Yes marks every work order that was sent to print,
    // both ticked and generated.
    if (prompter().ask(QStringLiteral("Mark Work Orders as Printed"),
                       Prompter::Icon::None,
                       Prompter::Buttons::YesNo,
                       {}) == Prompter::Answer::Yes) {
        if (Status s = WorkOrderLines::UpdatePrintColInWorkOrder(workOrders); !s)
            HandleError(kWorkorder, QStringLiteral("UpdatePrintColInWorkOrder"), s.error());
    }
    // Read again in every case past the preview, so the Printed ticks and the new work orders
    // show.
    RefreshPrintWo();
}

void WorkOrderPrintTab::setAllTicks(const std::function<bool(int row)> &ticked)
{
    // selectingAll keeps printTickChanged from moving the focus to each row as its tick is set.
    QScopedValueRollback selecting(m_shared.selectingAll, true);
    const int select = m_grdPrintWO->columnIndex(QStringLiteral("Select"));
    for (int r = 0; select >= 0 && r < m_grdPrintWO->rowCount(); ++r)
        m_grdPrintWO->setCellValue(r, select, ticked(r));
}

void WorkOrderPrintTab::selectAllClicked()
{
    // The first click ticks every row and the button then reads Unselect All; the next click
    // unticks them all.
    const bool tick = m_cmdPrintSelect->text() == kSelectAll;
    m_cmdPrintSelect->setText(tick ? kUnselectAll : kSelectAll);
    setAllTicks([tick](int) { return tick; });
}

void WorkOrderPrintTab::selectUnprintedClicked()
{
    const int printed = m_grdPrintWO->columnIndex(QStringLiteral("Printed"));
    // Rows whose Printed tick is clear are ticked and printed ones are unticked, so earlier ticks
    // do not stay.
    setAllTicks([this, printed](int row) { return !m_grdPrintWO->isChecked(row, printed); });
}

// Library services as lines of the focused work order; a range that ends before today is moved
// to today, so the new lines (due today) stay in the list.
void WorkOrderPrintTab::addServiceClicked()
{
    // Without a service picker the button does nothing.
    if (!servicePicker())
        return;
    // `ids` starts as the services already listed on the focused work order and `origin` as "SL";
    // the picker changes both in place, and an empty answer stops.
    QString ids = serviceExclusions(m_grdPrintService);
    QString origin = QStringLiteral("SL");
    const qint64 unit = focusedNumber(m_grdPrintWO, "EquipmentId");
    const qint64 workOrder = focusedNumber(m_grdPrintWO, "WorkOrderNo");
    if (!servicePicker()(ids, unit, origin) || ids.trimmed().isEmpty())
        return;
    switch (addServices(ids, origin, workOrder, unit, 0, "cmdPrintAddService_Click")) {
    case Addition::Added:
        break;
    // The work order went elsewhere, so the list is read again near here rather than adding to it.
    case Addition::Gone:
        readAgainNearHere();
        return;
    case Addition::Nothing:
    case Addition::HeldAlready: // a part's refusal: no service addition meets it
        return;
    }
    // After the to-date moves the list is read again and the same work order is focused before its
    // lines are read.
    if (m_datDateTo->optionalDate() < Clock::today()) {
        m_datDateTo->setOptionalDate(Clock::today());
        RefreshPrintWo();
        FindNSelectPrintWorkorderByWO(workOrder);
    }
    RefreshPrintServiceGrid(workOrder);
}

void WorkOrderPrintTab::removeServiceClicked()
{
    const qint64 line = focusedNumber(m_grdPrintService, "NServiceUsedID");
    const qint64 workOrder = focusedNumber(m_grdPrintWO, "WorkOrderNo");
    // Nothing happens without a focused line; No is the default answer.
    if (line == 0 || prompter().ask(kDeleteQuestion,
                                    Prompter::Icon::None,
                                    Prompter::Buttons::YesNo,
                                    {},
                                    Prompter::Answer::No) != Prompter::Answer::Yes)
        return;
    if (Status s = WorkOrderLines::DeleteServiceRecord(line); !s) {
        // A told refusal reads the list again near here; any other failure leaves the lists as
        // they are.
        if (toldRefusal(kWorkorder, QStringLiteral("DeleteServiceRecord"), workOrder, s.error()))
            readAgainNearHere();
        return;
    }
    RefreshPrintServiceGrid(workOrder);
}

void WorkOrderPrintTab::removePartClicked()
{
    const qint64 line = focusedNumber(m_grdPrintService, "NServiceUsedID");
    const int row = m_grdPrintPart->focusedRow();
    const int partLine = m_grdPrintPart->columnIndex(QStringLiteral("WoPartUsedID"));
    // The part line's key comes from the hidden WoPartUsedID column of the focused part row; with
    // no focused row nothing is asked.
    if (row < 0 || partLine < 0 ||
        prompter().ask(kDeleteQuestion,
                       Prompter::Icon::None,
                       Prompter::Buttons::YesNo,
                       {},
                       Prompter::Answer::No) != Prompter::Answer::Yes)
        return;
    if (Status s = WorkOrderLines::DeletePartRecord(
            line, m_grdPrintPart->cellValue(row, partLine).toLongLong());
        !s) {
        if (toldRefusal(kWorkorder,
                        QStringLiteral("DeletePartRecord"),
                        focusedNumber(m_grdPrintWO, "WorkOrderNo"),
                        s.error()))
            readAgainNearHere();
        return;
    }
    RefreshPrintPartGrid(line);
}

// A typed price is written at once; when that fails the cell keeps the price it showed. A part line
// posted or removed on another workstation since the list was read is told as Remove Part tells
// it, one another workstation saved first in the stale-save message, and the list is read again
// once the cell's change has ended: it shows the price stored now and takes the next one typed.
void WorkOrderPrintTab::priceEdited(int row, int column, QVariant &value)
{
    // Cell values set while the list binds are not writes.
    if (m_shared.loadingGrid || column != m_grdPrintPart->columnIndex(QStringLiteral("Price")))
        return;
    const qint64 partLine =
        m_grdPrintPart->cellValue(row, m_grdPrintPart->columnIndex(QStringLiteral("WoPartUsedID")))
            .toLongLong();
    const qint64 line = focusedNumber(m_grdPrintService, "NServiceUsedID");
    // The row version the part line was read with, so a price saved by another workstation since
    // then is refused.
    const std::optional<qint64> loaded = versionOf(m_grdPrintPart, row);
    if (Status s =
            WorkOrderLines::updateWorkorderPartPrice(line, partLine, value.toDouble(), loaded);
        !s) {
        // The cell still holds the price it showed, and copying it into `value` keeps that price
        // when the edit ends.
        value = m_grdPrintPart->cellValue(row, column);
        if (toldRefusal(kWorkorder,
                        QStringLiteral("grdPrintPart_Change"),
                        focusedNumber(m_grdPrintWO, "WorkOrderNo"),
                        s.error()))
            QTimer::singleShot(0, this, &WorkOrderPrintTab::readAgainNearHere);
        return;
    }
    // After a good write the row's held version is moved on, so the next price typed in the same
    // row is not refused as stale.
    countWritten(m_grdPrintPart, row, loaded);
}

bool WorkOrderPrintTab::printNoteLeft()
{
    if (m_printNoteLine == 0)
        return true;
    if (m_txtPrintNote->toPlainText().trimmed().isEmpty()) {
        // A blank note is only refused when its line is skipped; a failure to read the skip flag
        // is reported and lets the focus leave.
        const Result<bool> skipped = WorkOrderRecording::isServiceSkipped(m_printNoteLine);
        if (!skipped) {
            HandleError(kWorkorder, QStringLiteral("IsServiceSkiped"), skipped.error());
            return true;
        }
        if (skipped.value()) {
            prompter().inform(kBlankSkipNote, Prompter::Icon::Critical);
            return false;
        }
    }
    // An untouched note is not written back: it would put the note as it was read over one that
    // another user saved since.
    if (!m_txtPrintNote->document()->isModified())
        return true;
    if (Status s = WorkOrderRecording::storeLineNote(
            m_printNoteLine, m_txtPrintNote->toPlainText(), m_printNoteVersion);
        !s) {
        // A failed store still lets the focus leave; a told refusal drops the note's row and reads
        // the lists again.
        if (toldRefusal(kWorkorder,
                        QStringLiteral("txtPrintNote_Validate"),
                        focusedNumber(m_grdPrintWO, "WorkOrderNo"),
                        s.error()))
            readAgainAfterNote();
        return true;
    }
    // The box is marked unchanged and the held version raised by one, and the next store of this
    // note passes that version.
    m_txtPrintNote->document()->setModified(false);
    ++m_printNoteVersion;
    return true;
}

bool WorkOrderPrintTab::genNoteLeft()
{
    // Generation notes have no blank-note check: with no row loaded or no change nothing is
    // stored.
    if (m_genNoteService == 0 || !m_txtGenServiceNote->document()->isModified())
        return true;
    if (Status s = WorkOrderRecording::storeServiceNote(
            m_genNoteService, m_txtGenServiceNote->toPlainText(), m_genNoteVersion);
        !s) {
        if (toldRefusal(kWorkorder, QStringLiteral("txtGenServiceNote_Validate"), 0, s.error()))
            readAgainAfterNote();
        return true;
    }
    m_txtGenServiceNote->document()->setModified(false);
    ++m_genNoteVersion;
    return true;
}

// A note's refusal: the box's text as typed stays for no row (the row went, or another
// workstation saved its own note first), and the lists are read again, once the focus has left
// the box, to show what is stored now.
void WorkOrderPrintTab::readAgainAfterNote()
{
    // Both ids are cleared so that leaving either box again before the deferred read stores
    // nothing; the read waits for the timer so it runs once the focus has left.
    m_printNoteLine = 0;
    m_genNoteService = 0;
    QTimer::singleShot(0, this, &WorkOrderPrintTab::readAgainNearHere);
}
