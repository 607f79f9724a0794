// The work-order screen's record page: the open work orders, their lines and part lines, and
// every recording of work on them.
#include "workorders/workorderrecordtab.h"
#include "core/shownformats.h"

#include "core/clock.h"
#include "core/errorhandler.h"
#include "core/helpbook.h"
#include "core/postedwork.h"
#include "core/prompter.h"
#include "core/tableaccess.h"
#include "kit/datagrid.h"
#include "kit/gridsetting.h"
#include "kit/keyevents.h"
#include "kit/leavecheck.h"
#include "kit/namedcontrols.h"
#include "records/managersupport.h"
#include "schedules/servicehelpers.h"
#include "servicetime/frmservicetime.h"
#include "workorders/postbutton.h"
#include "workorders/posting.h"
#include "workorders/worklines.h"
#include "workorders/workorderlists.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTextDocument>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>

using namespace WorkOrderScreen;

namespace {

constexpr int kPostHelp = HelpTopic::PostWorkOrder;

const QColor kLateRed(255, 0, 0);
const QColor kLateRedText(255, 255, 255);
const QColor kMeterCount(127, 184, 127);

frmWorkorder::TimeEditor &timeEditor()
{
    static frmWorkorder::TimeEditor editor = [](qint64 line,
                                                const QString &start,
                                                const QString &end,
                                                const QString &hours,
                                                std::optional<qint64> loaded) {
        ShowServiceTimeForm(line, start, end, hours, ServiceTime::Table::WorkOrderLine, loaded);
    };
    return editor;
}

bool ticked(const QVariant &v)
{
    if (v.isNull())
        return false;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    return v.toString().trimmed().toDouble() != 0;
}

// A date as the cells hold it: a QDate, or ISO text from the database.
QDate dateOf(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    return QDate::fromString(v.toString().left(10), Qt::ISODate);
}

int column(const DataGrid *grid, const char *caption)
{
    return grid->columnIndex(QLatin1String(caption));
}

bool isColumn(const DataGrid *grid, int c, const char *caption)
{
    return c >= 0 && c == column(grid, caption);
}

// A time "HH:mm" shown as "hh:mm AM"; anything else as it is.
void showTime(QString &text)
{
    const QTime t = QTime::fromString(text, QStringLiteral("HH:mm"));
    if (t.isValid())
        text = t.toString(QStringLiteral("hh:mm AP"));
}

QList<DataGrid::DropDownItem> itemsOf(const RowSet &rows)
{
    QList<DataGrid::DropDownItem> items;
    for (const QVariantList &row : rows.rows())
        items.append({row.value(0), row.value(1).toString()});
    return items;
}

// The suppliers to pick from, after a blank one: a line or part line stores 0 for no supplier,
// which is shown blank and can be chosen again.
QList<DataGrid::DropDownItem> supplierItems(const RowSet &suppliers)
{
    return QList<DataGrid::DropDownItem>{{0, QString()}} + itemsOf(suppliers);
}

} // namespace

WorkOrderRecordTab::WorkOrderRecordTab(Shared &shared)
    : m_shared(shared)
{
    m_grdRecordWo = namedGrid("grdRecordWo", this);
    m_grdRecordService = namedGrid("grdRecordService", this);
    m_grdRecordPart = namedGrid("grdRecordPart", this);
    auto *label = namedLabel("lblRecordNote", QStringLiteral("Service Note"), this);
    m_txtRecordNote = noteBox("txtRecordNote", this);
    m_cmdSkipAll = commandButton("cmdSkipAll", QStringLiteral("Skip All"), this);
    m_cmdRecordAddService = commandButton("cmdRecordAddService", QStringLiteral("ADD"), this);
    m_cmdRecordAddPart = commandButton("cmdRecordAddPart", QStringLiteral("ADD"), this);
    m_cmdRecordRemovePart = commandButton("cmdRecordRemovePart", QStringLiteral("Remove"), this);
    // The lines take the whole width (they have many columns); their parts and note share the
    // row below.
    auto *notes = new QVBoxLayout;
    notes->addWidget(label);
    notes->addWidget(m_txtRecordNote, 1);
    m_txtRecordNote->setMaximumHeight(QWIDGETSIZE_MAX);
    auto *layout = new QGridLayout(this);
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
}

QPushButton *WorkOrderRecordTab::makePostButton(QWidget *window)
{
    m_cmdPost = commandButton("cmdPost", QStringLiteral("&Post"), window);
    return m_cmdPost;
}

void WorkOrderRecordTab::setTimeEditor(frmWorkorder::TimeEditor editor)
{
    timeEditor() = std::move(editor);
}

void WorkOrderRecordTab::connectHandlers()
{
    connect(m_grdRecordWo, &DataGrid::focusedRowChanged, this, [this](int row) {
        recordRowFocused(row);
    });
    m_grdRecordWo->setChangeHandler(
        [this](int row, int c, QVariant &value) { workOrderEdited(row, c, value); });
    connect(m_grdRecordWo, &DataGrid::cellStateChanged, this, [this](int row, int c) {
        workOrderTickShown(row, c);
    });
    // A double-click ticks Complete as the user's own click does: the work order is completed.
    connect(m_grdRecordWo, &QAbstractItemView::doubleClicked, this, [this] {
        const int row = m_grdRecordWo->focusedRow();
        const int complete = column(m_grdRecordWo, "Complete");
        if (row < 0 || complete < 0 || m_grdRecordWo->isChecked(row, complete))
            return;
        m_grdRecordWo->setCellValue(row, complete, 1);
        if (m_grdRecordWo->isChecked(row, complete))
            workOrderTickShown(row, complete);
    });
    m_grdRecordWo->installEventFilter(this);

    connect(m_grdRecordService, &DataGrid::focusedRowChanged, this, [this](int row) {
        if (row < 0)
            return;
        const qint64 line = focusedNumber(m_grdRecordService, "NServiceUsedID");
        RefreshRecordPartGrid(line);
        RefreshRecordServiceNoteGrid(line);
    });
    m_grdRecordService->setChangeHandler(
        [this](int row, int c, QVariant &value) { lineEdited(row, c, value); });
    // A line's labour as spent: nothing while Skip is ticked, although it keeps its estimate.
    m_grdRecordService->setFormatHandler([this](int row, int c, QString &text) {
        if (isColumn(m_grdRecordService, c, "Lbr Cost"))
            text = moneyText(PostedWork::laborCostOf(
                m_grdRecordService->isChecked(row, column(m_grdRecordService, "Skip")),
                m_grdRecordService->cellValue(row, c)));
        else
            showTime(text);
    });
    connect(m_grdRecordService, &DataGrid::cellChanged, this, [this](int, int c) {
        if (isColumn(m_grdRecordService, c, "Skip"))
            m_grdRecordService->viewport()->update();
    });
    connect(m_grdRecordService,
            &QAbstractItemView::clicked,
            this,
            [this](const QModelIndex &index) { recordLineClicked(index.column()); });

    m_grdRecordPart->setChangeHandler(
        [this](int row, int c, QVariant &value) { partEdited(row, c, value); });
    connect(m_grdRecordPart, &DataGrid::cellStateChanged, this, [this](int row) {
        if (row != m_grdRecordPart->focusedRow())
            m_grdRecordPart->selectRow(row);
    });
    m_grdRecordPart->setFormatHandler([this](int row, int c, QString &text) {
        const QVariant price = m_grdRecordPart->cellValue(row, c);
        if (!price.isNull())
            text = moneyText(price.toDouble());
    });

    installTimeStampKey(m_txtRecordNote);
    installLeaveCheck(m_txtRecordNote, [this] { return recordNoteLeft(); });

    connect(m_cmdSkipAll, &QPushButton::clicked, this, [this] { skipAllClicked(); });
    connect(
        m_cmdRecordRemovePart, &QPushButton::clicked, this, [this] { recordRemovePartClicked(); });
    connect(m_cmdRecordAddPart, &QPushButton::clicked, this, [this] { addPartClicked(); });
    connect(
        m_cmdRecordAddService, &QPushButton::clicked, this, [this] { recordAddServiceClicked(); });
    connect(m_cmdPost, &QPushButton::clicked, this, [this] { postClicked(); });
}

// The T key on the work-order list, unless the window is in help mode.
bool WorkOrderRecordTab::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_grdRecordWo && event->type() == QEvent::KeyPress && !m_shared.helpMode &&
        recordKeyPressed(static_cast<QKeyEvent *>(event)))
        return true;
    return QWidget::eventFilter(watched, event);
}

// Parts picked (those listed left out) as part lines of the focused line, used when the line is
// completed.
void WorkOrderRecordTab::addPartClicked()
{
    const qint64 line = focusedNumber(m_grdRecordService, "NServiceUsedID");
    readAfter(
        addPickedParts(focusedNumber(m_grdRecordWo, "WorkOrderNo"),
                       m_grdRecordService,
                       m_grdRecordPart,
                       true,
                       QStringLiteral("cmdRecordAddPart_Click")),
        [&] {
            RefreshRecordPartGrid(line);
            RefreshRecordServiceNoteGrid(line);
        },
        [this] { readAgainNearHere(); });
}

// Post: the ticked work orders go into history; the lists are read again after a posting.
void WorkOrderRecordTab::postClicked()
{
    if (m_shared.answerHelp(kPostHelp))
        return;
    bool readAgain = false;
    {
        QScopedValueRollback posting(m_posting, true);
        readAgain = PostButton::cmdPost_Click(m_grdRecordWo);
    }
    if (readAgain)
        RefreshRecordWorkorder();
}

void WorkOrderRecordTab::RefreshRecordWorkorder()
{
    refillRecordWorkorder({}, 0, 0);
}

// The list read again after a change found its row gone or changed elsewhere: the clerk stays at
// the work order (at its neighbour when it went), at the line and at the part line, where they are
// still listed.
void WorkOrderRecordTab::readAgainNearHere()
{
    refillRecordWorkorder(placeIn(m_grdRecordWo, "WorkOrderNo"),
                          focusedNumber(m_grdRecordService, "NServiceUsedID"),
                          focusedNumber(m_grdRecordPart, "WoPartUsedID"));
}

void WorkOrderRecordTab::refillRecordWorkorder(const ListPlace &near, qint64 line, qint64 partLine)
{
    const Result<RowSet> rows = WorkOrderRecording::workOrders();
    if (!rows) {
        HandleError(kGenrate, QStringLiteral("RefreshRecordWorkorder"), rows.error());
        return;
    }
    {
        QScopedValueRollback loading(m_shared.loadingGrid, true);
        m_grdRecordWo->setUpdatesEnabled(false);
        bindList(m_grdRecordWo, rows.value());
        colourLateWorkOrders();
        for (const char *hidden : {"EquipmentId", "RowVersion"})
            hideColumn(m_grdRecordWo, hidden);
        const int complete = column(m_grdRecordWo, "Complete");
        m_grdRecordWo->setColumnEditor(complete, DataGrid::Editor::CheckBox);
        m_grdRecordWo->setColumnPosition(complete, 0);
        tickColumn(m_grdRecordWo, "Printed", DataGrid::Editor::CheckDisplay);
        m_grdRecordWo->setColumnEditor(column(m_grdRecordWo, "CompletedDate"),
                                       DataGrid::Editor::Date);
        setColumn(m_grdRecordWo, "CompletedDate", DataGrid::SortKind::DateTime);
        setColumn(m_grdRecordWo, "Work Order Date", DataGrid::SortKind::DateTime);
        setColumn(m_grdRecordWo, "WorkOrderNo", DataGrid::SortKind::Number);
        SetGridSetting(QStringLiteral("grdRecordWo"), kForm, m_grdRecordWo);
        m_grdRecordWo->setUpdatesEnabled(true);
    }
    const bool any = m_grdRecordWo->rowCount() > 0;
    m_cmdPost->setEnabled(any);
    if (any) {
        selectNear(m_grdRecordWo, "WorkOrderNo", near);
        if (selectRowOf(m_grdRecordService, "NServiceUsedID", line))
            selectRowOf(m_grdRecordPart, "WoPartUsedID", partLine);
    } else {
        m_cmdSkipAll->setEnabled(false);
        RefreshRecordServiceGrid(0);
    }
}

// Late work orders red with white text: the smaller threshold read once for the fill, one that
// cannot be read told once a window.
void WorkOrderRecordTab::colourLateWorkOrders()
{
    const Lateness::Thresholds thresholds = Lateness::readThresholds();
    if (!thresholds.refusal.isEmpty() && !m_shared.thresholdsTold) {
        m_shared.thresholdsTold = true;
        prompter().inform(thresholds.refusal, Prompter::Icon::Warning);
    }
    const auto late = WorkOrderRecording::lateWorkOrders(
        WorkOrderRecording::lateAfterDays(thresholds), Clock::today());
    if (!late) {
        HandleError(kWorkorder, QStringLiteral("IsWorkOrderLate"), late.error());
        return;
    }
    const int number = column(m_grdRecordWo, "WorkOrderNo");
    QList<int> lateRows;
    for (int r = 0; !late.value().isEmpty() && r < m_grdRecordWo->rowCount(); ++r) {
        if (late.value().contains(m_grdRecordWo->cellValue(r, number).toLongLong()))
            lateRows << r;
    }
    m_grdRecordWo->setRowColors(lateRows, kLateRed, kLateRedText);
}

void WorkOrderRecordTab::recordRowFocused(int row)
{
    if (row < 0)
        return;
    m_cmdSkipAll->setEnabled(m_grdRecordWo->isChecked(row, column(m_grdRecordWo, "Complete")));
    RefreshRecordServiceGrid(focusedNumber(m_grdRecordWo, "WorkOrderNo"));
}

void WorkOrderRecordTab::FindNSelectRecordWorkorder(qint64 workOrderNo)
{
    selectRowOf(m_grdRecordWo, "WorkOrderNo", workOrderNo);
}

void WorkOrderRecordTab::RefreshRecordServiceGrid(qint64 workOrderNo)
{
    const Result<RowSet> rows = WorkOrderRecording::serviceLines(workOrderNo);
    const Result<RowSet> suppliers = WorkOrderRecording::suppliers();
    if (!rows || !suppliers) {
        HandleError(kGenrate,
                    QStringLiteral("RefreshRecordServiceGrid"),
                    !rows ? rows.error() : suppliers.error());
        return;
    }
    const RowSet crews = GetCrewInfo();
    {
        QScopedValueRollback loading(m_shared.loadingGrid, true);
        m_grdRecordService->setUpdatesEnabled(false);
        bindList(m_grdRecordService, rows.value());
        // Sixteen columns share the window's width: none wider than its caption or 8 characters
        // at first.
        const int widest =
            m_grdRecordService->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 8;
        for (int c = 0; c < m_grdRecordService->columnCount(); ++c) {
            const QFontMetrics header = m_grdRecordService->horizontalHeader()->fontMetrics();
            const int room =
                qMax(widest, header.horizontalAdvance(m_grdRecordService->columnHeading(c)) + 24);
            m_grdRecordService->setColumnWidth(c, qMin(m_grdRecordService->columnWidth(c), room));
        }
        colourRecordLines();
        for (const char *hidden : {"ServiceID", "NServiceUsedID", "Period", "RowVersion"})
            hideColumn(m_grdRecordService, hidden);
        setColumn(m_grdRecordService, "Service No", DataGrid::SortKind::Number);
        setColumn(m_grdRecordService, "Service Crew", DataGrid::SortKind::Number);
        setColumn(m_grdRecordService, "Next Service Date", DataGrid::SortKind::DateTime);
        setColumn(m_grdRecordService, "Count", DataGrid::SortKind::Number);
        setColumn(m_grdRecordService, "StartTime", DataGrid::SortKind::DateTime);
        setColumn(m_grdRecordService, "EndTime", DataGrid::SortKind::DateTime);
        const int supplier = column(m_grdRecordService, "Supplier");
        m_grdRecordService->setColumnEditor(supplier, DataGrid::Editor::DropDown);
        m_grdRecordService->setDropDownItems(supplier, supplierItems(suppliers.value()));
        const int crew = column(m_grdRecordService, "Service Crew");
        m_grdRecordService->setColumnEditor(crew, DataGrid::Editor::DropDown);
        m_grdRecordService->setDropDownItems(crew, itemsOf(crews));
        tickColumn(m_grdRecordService, "Completed", DataGrid::Editor::CheckBox);
        tickColumn(m_grdRecordService, "Skip", DataGrid::Editor::CheckBox);
        m_grdRecordService->setColumnFormatted(column(m_grdRecordService, "StartTime"), true);
        m_grdRecordService->setColumnFormatted(column(m_grdRecordService, "EndTime"), true);
        m_grdRecordService->setColumnFormatted(column(m_grdRecordService, "Lbr Cost"), true);
        const int count = column(m_grdRecordService, "Count");
        m_grdRecordService->setColumnEditor(count, DataGrid::Editor::Number);
        m_grdRecordService->setNumberMask(count, 9, 0, false, true);
        SetGridSetting(QStringLiteral("grdRecordService"), kForm, m_grdRecordService);
        m_grdRecordService->setUpdatesEnabled(true);
    }
    if (m_grdRecordService->rowCount() > 0) {
        m_grdRecordService->selectRow(0);
    } else {
        RefreshRecordPartGrid(0);
        RefreshRecordServiceNoteGrid(0);
    }
}

// Lines by their lateness; the Count cell of a meter line green.
void WorkOrderRecordTab::colourRecordLines()
{
    colourLateLines(m_shared, m_grdRecordService);
    const int period = column(m_grdRecordService, "Period");
    const int count = column(m_grdRecordService, "Count");
    for (int r = 0; period >= 0 && count >= 0 && r < m_grdRecordService->rowCount(); ++r) {
        const QString p = m_grdRecordService->cellValue(r, period).toString().trimmed().toUpper();
        if (p.size() == 1 && QStringLiteral("CHKI").contains(p))
            m_grdRecordService->setCellColors(r, count, kMeterCount);
    }
}

void WorkOrderRecordTab::RefreshRecordPartGrid(qint64 lineId)
{
    const Result<RowSet> suppliers = WorkOrderRecording::suppliers();
    if (!suppliers) {
        HandleError(kGenrate, QStringLiteral("RefreshRecordPartGrid"), suppliers.error());
        return;
    }
    fillPartList(m_shared,
                 m_grdRecordPart,
                 WorkOrderRecording::partLines(lineId),
                 "RefreshRecordPartGrid",
                 [&] {
                     const int supplier = column(m_grdRecordPart, "Supplier");
                     m_grdRecordPart->setColumnEditor(supplier, DataGrid::Editor::DropDown);
                     m_grdRecordPart->setDropDownItems(supplier, supplierItems(suppliers.value()));
                     for (const char *amount : {"Qty Used", "Price"}) {
                         const int c = column(m_grdRecordPart, amount);
                         m_grdRecordPart->setColumnEditor(c, DataGrid::Editor::Number);
                         m_grdRecordPart->setNumberMask(c, 5, 2);
                     }
                     setColumn(m_grdRecordPart, "Qty Used", DataGrid::SortKind::Number);
                     tickColumn(m_grdRecordPart, "Used", DataGrid::Editor::CheckBox);
                     hideColumn(m_grdRecordPart, "RowVersion");
                     hideColumn(m_grdRecordPart, "WoPartUsedID");
                     // Wide enough for the price with its dollar sign and thousands.
                     const int price = column(m_grdRecordPart, "Price");
                     m_grdRecordPart->setColumnFormatted(price, true);
                     m_grdRecordPart->resizeColumnToContents(price);
                 });
}

// The box is locked and empty when the line does not exist; a note typed goes to the line
// shown, whichever line is focused when the box is left.
void WorkOrderRecordTab::RefreshRecordServiceNoteGrid(qint64 lineId)
{
    const auto note = WorkOrderLists::lineNote(lineId);
    if (!note) {
        HandleError(kGenrate, QStringLiteral("RefreshRecordServiceNoteGrid"), note.error());
        return;
    }
    m_recordNoteLine = note.value() ? lineId : 0;
    m_txtRecordNote->setPlainText(note.value() ? note.value()->text : QString());
    m_txtRecordNote->setReadOnly(!note.value());
}

bool WorkOrderRecordTab::recordNoteLeft()
{
    if (m_recordNoteLine == 0)
        return true;
    const int row = rowOf(m_grdRecordService, "NServiceUsedID", m_recordNoteLine);
    const bool skipped =
        row >= 0 && m_grdRecordService->isChecked(row, column(m_grdRecordService, "Skip"));
    if (skipped && m_txtRecordNote->toPlainText().trimmed().isEmpty()) {
        prompter().inform(kBlankSkipNote, Prompter::Icon::Critical);
        return false;
    }
    // An untouched note is not written back: it would put the note as it was read over one that
    // another user saved since.
    if (!m_txtRecordNote->document()->isModified())
        return true;
    const auto loaded = versionOf(m_grdRecordService, row);
    if (Status s = WorkOrderRecording::storeLineNote(
            m_recordNoteLine, m_txtRecordNote->toPlainText(), loaded);
        !s) {
        reportLineWrite(kWorkorder, QStringLiteral("txtRecordNote_Validate"), s.error());
        return true;
    }
    m_txtRecordNote->document()->setModified(false);
    countWritten(m_grdRecordService, row, loaded);
    return true;
}

// The T key puts today into the focused work order's completed date.
bool WorkOrderRecordTab::recordKeyPressed(QKeyEvent *event)
{
    if (event->text().compare(QLatin1String("t"), Qt::CaseInsensitive) != 0 ||
        event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const int row = m_grdRecordWo->focusedRow();
    if (row >= 0)
        m_grdRecordWo->setCellValue(row, column(m_grdRecordWo, "CompletedDate"), Clock::today());
    return true;
}

void WorkOrderRecordTab::workOrderEdited(int row, int c, QVariant &value)
{
    if (m_blnWorkorderChanging || m_shared.loadingGrid)
        return;
    QScopedValueRollback changing(m_blnWorkorderChanging, true);
    if (isColumn(m_grdRecordWo, c, "CompletedDate"))
        completedDateEdited(row, value);
    else if (isColumn(m_grdRecordWo, c, "Complete"))
        completeEdited(row, value);
}

void WorkOrderRecordTab::completedDateEdited(int row, QVariant &value)
{
    const int c = column(m_grdRecordWo, "CompletedDate");
    const QVariant old = m_grdRecordWo->cellValue(row, c);
    const QDate date = dateOf(value);
    if (!WorkOrderRecording::completedDateAllowed(date, Clock::today())) {
        value = old;
        prompter().inform(
            QStringLiteral("Complete date can't be more than 50 years before the Current Date."),
            Prompter::Icon::None);
        return;
    }
    if (!old.isNull() && dateOf(old) == date)
        return;
    const qint64 workOrder =
        m_grdRecordWo->cellValue(row, column(m_grdRecordWo, "WorkOrderNo")).toLongLong();
    const auto loaded = versionOf(m_grdRecordWo, row);
    if (Status s = WorkOrderRecording::UpdateWorkorder(workOrder, date, false, loaded); !s) {
        reportWorkOrderWrite(workOrder, s.error(), kWorkorder, QStringLiteral("UpdateWorkorder"));
        value = old;
        return;
    }
    countWritten(m_grdRecordWo, row, loaded);
    value = date.isValid() ? QVariant(date) : QVariant();
    m_cmdSkipAll->setEnabled(date.isValid());
    m_grdRecordWo->setCellChecked(row, column(m_grdRecordWo, "Complete"), date.isValid());
}

void WorkOrderRecordTab::completeEdited(int row, QVariant &value)
{
    const int c = column(m_grdRecordWo, "Complete");
    const bool done = ticked(value);
    const QDate today = Clock::today();
    const qint64 workOrder =
        m_grdRecordWo->cellValue(row, column(m_grdRecordWo, "WorkOrderNo")).toLongLong();
    const auto loaded = versionOf(m_grdRecordWo, row);
    if (Status s =
            WorkOrderRecording::UpdateWorkorder(workOrder, done ? today : QDate(), false, loaded);
        !s) {
        reportWorkOrderWrite(workOrder, s.error(), kWorkorder, QStringLiteral("UpdateWorkorder"));
        value = m_grdRecordWo->cellValue(row, c);
        return;
    }
    countWritten(m_grdRecordWo, row, loaded);
    m_cmdSkipAll->setEnabled(done);
    m_grdRecordWo->setCellValue(
        row, column(m_grdRecordWo, "CompletedDate"), done ? QVariant(today) : QVariant());
}

// A work order the list still shows that another workstation posted since is told as such, and
// the list is read again once the cell's change has ended, the clerk kept at the work order's
// place (during Post the posting tells it, and Post reads the list again). A work order that
// another workstation deleted, or saved first, since is told in the refusal's words, and the list
// is read again too; any other failure is reported.
void WorkOrderRecordTab::reportWorkOrderWrite(qint64 workOrder,
                                              const SqlError &error,
                                              const QString &module,
                                              const QString &procedure)
{
    if (m_posting && error.number == ManagerSupport::kRecordNotFound) {
        const Result<bool> posted = WorkOrderPosting::wasPosted(workOrder);
        if (posted && posted.value())
            return;
    }
    if (toldRefusal(module, procedure, workOrder, error))
        QTimer::singleShot(0, this, &WorkOrderRecordTab::readAgainNearHere);
}

// A line or part line that another workstation posted or removed since the list was read: its
// writer's refusal says which (the line posted, the line or the part line removed, or the work
// order deleted with them), whatever else of its work order was posted; one another workstation
// saved first is told in the stale-save message. Either way the list is read again once the
// cell's change has ended, the clerk kept at the work order, line and part line, so that it shows
// what is stored now and takes the next change. Any other failure is reported.
void WorkOrderRecordTab::reportLineWrite(const QString &module,
                                         const QString &procedure,
                                         const SqlError &error)
{
    if (toldRefusal(module, procedure, focusedNumber(m_grdRecordWo, "WorkOrderNo"), error))
        QTimer::singleShot(0, this, &WorkOrderRecordTab::readAgainNearHere);
}

// The shown tick of a work order changed: its lines are read again (through selecting it).
void WorkOrderRecordTab::workOrderTickShown(int row, int)
{
    if (m_shared.selectingAll)
        return;
    if (row != m_grdRecordWo->focusedRow())
        m_grdRecordWo->selectRow(row);
    else
        RefreshRecordServiceGrid(
            m_grdRecordWo->cellValue(row, column(m_grdRecordWo, "WorkOrderNo")).toLongLong());
}

void WorkOrderRecordTab::lineEdited(int row, int c, QVariant &value)
{
    if (m_shared.loadingGrid)
        return;
    const qint64 line =
        m_grdRecordService->cellValue(row, column(m_grdRecordService, "NServiceUsedID"))
            .toLongLong();
    const QVariant old = m_grdRecordService->cellValue(row, c);
    const auto loaded = versionOf(m_grdRecordService, row);
    const auto written = [&](const Status &s) {
        if (s) {
            countWritten(m_grdRecordService, row, loaded);
            return;
        }
        reportLineWrite(kWorkorder, QStringLiteral("UpdateWorkorderService"), s.error());
        value = old;
    };
    if (isColumn(m_grdRecordService, c, "Service Crew")) {
        written(WorkOrderRecording::setLineCrew(line, value.toLongLong(), loaded));
    } else if (isColumn(m_grdRecordService, c, "Supplier")) {
        written(WorkOrderRecording::UpdateWorkorderService(
            line, WorkOrderRecording::LineColumn::SupplierID, value, loaded));
    } else if (isColumn(m_grdRecordService, c, "Count")) {
        countEdited(row, line, value);
    }
    const bool skip = isColumn(m_grdRecordService, c, "Skip");
    if (m_blnUpdatingService || (!skip && !isColumn(m_grdRecordService, c, "Completed")))
        return;
    QScopedValueRollback changing(m_blnUpdatingService, true);
    if (row != m_grdRecordService->focusedRow())
        m_grdRecordService->selectRow(row);
    if (skip)
        skipTicked(row, line, value);
    else
        completedTicked(row, line, value);
}

// A count below the unit's last reading of the line's meter is written only when the user says
// so; an emptied count is stored as no count.
void WorkOrderRecordTab::countEdited(int row, qint64 line, QVariant &value)
{
    const QVariant old = m_grdRecordService->cellValue(row, column(m_grdRecordService, "Count"));
    const QString meter =
        m_grdRecordService->cellValue(row, column(m_grdRecordService, "Schedule Type")).toString();
    const qint32 last =
        GetEquipmentCount(qint32(focusedNumber(m_grdRecordWo, "EquipmentId")), meter);
    if (!value.isNull() && value.toLongLong() < last &&
        prompter().ask(
            QStringLiteral(
                "Entered count is smaller than the previous count (%1). Do you want to continue?")
                .arg(last),
            Prompter::Icon::None,
            Prompter::Buttons::YesNo,
            {},
            Prompter::Answer::No) != Prompter::Answer::Yes) {
        value = old;
        return;
    }
    const QVariant count = value.isNull() ? QVariant() : QVariant(value.toLongLong());
    const auto loaded = versionOf(m_grdRecordService, row);
    if (Status s = WorkOrderRecording::UpdateWorkorderService(
            line, WorkOrderRecording::LineColumn::CountValue, count, loaded);
        !s) {
        reportLineWrite(kWorkorder, QStringLiteral("UpdateWorkorderService"), s.error());
        value = old;
        return;
    }
    countWritten(m_grdRecordService, row, loaded);
}

// The focused work order's header is ticked with a line's skip or completion unless it is
// ticked already.
std::optional<WorkOrderRecording::HeaderTick> WorkOrderRecordTab::headerTickNeeded() const
{
    const int row = m_grdRecordWo->focusedRow();
    if (row < 0 || m_grdRecordWo->isChecked(row, column(m_grdRecordWo, "Complete")))
        return std::nullopt;
    return WorkOrderRecording::HeaderTick{focusedNumber(m_grdRecordWo, "WorkOrderNo"),
                                          Clock::today()};
}

// The header ticked by a line's change shows so; its lines are left as they are.
void WorkOrderRecordTab::showHeaderTicked()
{
    const int row = m_grdRecordWo->focusedRow();
    if (row < 0)
        return;
    QScopedValueRollback changing(m_blnWorkorderChanging, true);
    countWritten(m_grdRecordWo, row, versionOf(m_grdRecordWo, row));
    m_grdRecordWo->setCellValue(row, column(m_grdRecordWo, "Complete"), 1);
    m_grdRecordWo->setCellValue(row, column(m_grdRecordWo, "CompletedDate"), Clock::today());
    m_cmdSkipAll->setEnabled(true);
}

// Ticking Skip asks the reason (the note proposed); without one the tick is undone. The reason,
// the skip, the completion and parts undone and the header tick are written all or nothing.
void WorkOrderRecordTab::skipTicked(int row, qint64 line, QVariant &value)
{
    const int skip = column(m_grdRecordService, "Skip");
    const QVariant old = m_grdRecordService->cellValue(row, skip);
    const auto loaded = versionOf(m_grdRecordService, row);
    if (!ticked(value)) {
        if (Status s = WorkOrderRecording::UpdateWorkorderService(
                line, WorkOrderRecording::LineColumn::Skip, 0, loaded);
            !s) {
            reportLineWrite(kWorkorder, QStringLiteral("UpdateWorkorderService"), s.error());
            value = old;
            return;
        }
        countWritten(m_grdRecordService, row, loaded);
        return;
    }
    const std::optional<QString> reason =
        prompter().askText(QStringLiteral("Please mention the reason for Skipping the Service"),
                           m_txtRecordNote->toPlainText());
    if (!reason || reason->isEmpty()) {
        value = 0;
        return;
    }
    const auto tick = headerTickNeeded();
    if (Status s = WorkOrderRecording::skipLine(line, *reason, tick, loaded); !s) {
        reportLineWrite(kWorkOrder, QStringLiteral("grdRecordService_Change"), s.error());
        value = old;
        return;
    }
    countWritten(m_grdRecordService, row, loaded);
    m_txtRecordNote->setPlainText(*reason);
    if (tick)
        showHeaderTicked();
    m_grdRecordService->setCellValue(row, column(m_grdRecordService, "Completed"), 0);
    RefreshRecordPartGrid(line);
}

// Ticking Completed completes the line with all its parts and clears its skip; clearing it
// leaves no part used. Either ticks the header, all or nothing.
void WorkOrderRecordTab::completedTicked(int row, qint64 line, QVariant &value)
{
    const QVariant old =
        m_grdRecordService->cellValue(row, column(m_grdRecordService, "Completed"));
    const bool done = ticked(value);
    const auto tick = headerTickNeeded();
    const auto loaded = versionOf(m_grdRecordService, row);
    if (Status s = WorkOrderRecording::setLineCompleted(line, done, tick, loaded); !s) {
        reportLineWrite(kWorkOrder, QStringLiteral("grdRecordService_Change"), s.error());
        value = old;
        return;
    }
    countWritten(m_grdRecordService, row, loaded);
    if (tick)
        showHeaderTicked();
    if (done)
        m_grdRecordService->setCellValue(row, column(m_grdRecordService, "Skip"), 0);
    RefreshRecordPartGrid(line);
}

void WorkOrderRecordTab::partEdited(int row, int c, QVariant &value)
{
    if (m_shared.loadingGrid)
        return;
    using WorkOrderRecording::PartColumn;
    const qint64 partLine =
        m_grdRecordPart->cellValue(row, column(m_grdRecordPart, "WoPartUsedID")).toLongLong();
    const qint64 line = focusedNumber(m_grdRecordService, "NServiceUsedID");
    const QVariant old = m_grdRecordPart->cellValue(row, c);
    std::optional<PartColumn> target;
    if (isColumn(m_grdRecordPart, c, "Supplier")) {
        target = PartColumn::SupplierID;
    } else if (isColumn(m_grdRecordPart, c, "Qty Used")) {
        if (value.isNull() || value.toString().isEmpty())
            value = 0.0;
        if (!old.isNull() && old.toDouble() == value.toDouble())
            return;
        target = PartColumn::QuantityUsed;
    } else if (isColumn(m_grdRecordPart, c, "Used")) {
        const int lineRow = m_grdRecordService->focusedRow();
        if (lineRow < 0 ||
            !m_grdRecordService->isChecked(lineRow, column(m_grdRecordService, "Completed"))) {
            value = old;
            return;
        }
        value = ticked(value) ? 1 : 0;
        target = PartColumn::Used;
    } else if (isColumn(m_grdRecordPart, c, "Price")) {
        target = PartColumn::Price;
    }
    if (!target)
        return;
    const auto loaded = versionOf(m_grdRecordPart, row);
    if (Status s = WorkOrderRecording::UpdateWorkorderPart(line, partLine, *target, value, loaded);
        !s) {
        reportLineWrite(kWorkorder, QStringLiteral("UpdateWorkorderPart"), s.error());
        value = old;
        return;
    }
    countWritten(m_grdRecordPart, row, loaded);
}

// A click on a time cell opens the service-time dialog ("00:00" for an empty time); the lines
// are read again however it closes.
void WorkOrderRecordTab::recordLineClicked(int c)
{
    const int row = m_grdRecordService->focusedRow();
    if (row < 0 ||
        !(isColumn(m_grdRecordService, c, "StartTime") ||
          isColumn(m_grdRecordService, c, "EndTime") || isColumn(m_grdRecordService, c, "Workhrs")))
        return;
    const auto text = [&](const char *caption) {
        const QString t =
            m_grdRecordService->cellValue(row, column(m_grdRecordService, caption)).toString();
        return t.isEmpty() ? QStringLiteral("00:00") : t;
    };
    timeEditor()(focusedNumber(m_grdRecordService, "NServiceUsedID"),
                 text("StartTime"),
                 text("EndTime"),
                 text("Workhrs"),
                 versionOf(m_grdRecordService, row));
    RefreshRecordServiceGrid(focusedNumber(m_grdRecordWo, "WorkOrderNo"));
}

// Skips every line of the focused work order for one reason, the focused line's note proposed.
void WorkOrderRecordTab::skipAllClicked()
{
    const qint64 workOrder = focusedNumber(m_grdRecordWo, "WorkOrderNo");
    if (workOrder == 0)
        return;
    {
        QScopedValueRollback changing(m_blnUpdatingService, true);
        const std::optional<QString> reason = prompter().askText(
            QStringLiteral("Please mention the reason for Skipping the Services"),
            m_txtRecordNote->toPlainText());
        if (!reason || reason->isEmpty())
            return;
        if (Status s = WorkOrderRecording::skipAllLines(workOrder, *reason); !s) {
            reportWorkOrderWrite(
                workOrder, s.error(), kWorkorder, QStringLiteral("cmdSkipAll_Click"));
            return;
        }
    }
    RefreshRecordServiceGrid(workOrder);
}

void WorkOrderRecordTab::recordRemovePartClicked()
{
    const qint64 line = focusedNumber(m_grdRecordService, "NServiceUsedID");
    const int row = m_grdRecordPart->focusedRow();
    if (row < 0 || line == 0 ||
        prompter().ask(kDeleteQuestion,
                       Prompter::Icon::None,
                       Prompter::Buttons::YesNo,
                       {},
                       Prompter::Answer::No) != Prompter::Answer::Yes)
        return;
    const qint64 partLine =
        m_grdRecordPart->cellValue(row, column(m_grdRecordPart, "WoPartUsedID")).toLongLong();
    if (Status s = WorkOrderLines::DeletePartRecord(line, partLine); !s) {
        reportLineWrite(kWorkorder, QStringLiteral("cmdRecordRemovePart_Click"), s.error());
        return;
    }
    RefreshRecordPartGrid(line);
}

// Services as lines of the focused work order, completed when it is complete.
void WorkOrderRecordTab::recordAddServiceClicked()
{
    const qint64 unit = focusedNumber(m_grdRecordWo, "EquipmentId");
    const qint64 workOrder = focusedNumber(m_grdRecordWo, "WorkOrderNo");
    if (!servicePicker() || workOrder == 0)
        return;
    QString ids = serviceExclusions(m_grdRecordService);
    QString origin = QStringLiteral("SL");
    if (!servicePicker()(ids, unit, origin) || ids.trimmed().isEmpty())
        return;
    const int row = m_grdRecordWo->focusedRow();
    const int complete =
        row >= 0 && m_grdRecordWo->isChecked(row, column(m_grdRecordWo, "Complete")) ? 1 : 0;
    readAfter(
        addServices(ids, origin, workOrder, unit, complete, "cmdAddNewService_Click"),
        [&] { RefreshRecordServiceGrid(workOrder); },
        [this] { readAgainNearHere(); });
}
