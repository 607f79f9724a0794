// The work-order screen's record tab: the open work orders, their lines and part lines, and
// every recording of work on them.
#include "workorders/frmworkorder.h"

#include "core/clock.h"
#include "core/errorhandler.h"
#include "core/prompter.h"
#include "core/tableaccess.h"
#include "core/transaction.h"
#include "finders/frmquickfind.h"
#include "kit/datagrid.h"
#include "kit/gridsetting.h"
#include "kit/keyevents.h"
#include "kit/leavecheck.h"
#include "records/managersupport.h"
#include "schedules/servicehelpers.h"
#include "servicetime/frmservicetime.h"
#include "workorders/postbutton.h"
#include "workorders/recording.h"
#include "workorders/worklines.h"
#include "workorders/workorderlists.h"
#include "workorders/workorderscreen.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTabWidget>
#include <QTextDocument>
#include <QTime>

using namespace WorkOrderScreen;

namespace {

// Module names passed to HandleError and ManagerSupport::report; kWorkOrder and kWorkorder are two
// distinct strings, and each call site uses the one it names.
const QString kWorkOrder = QStringLiteral("WorkOrder");
const QString kWorkorder = QStringLiteral("Workorder");
// Module name under which the list-reading failures of this tab are reported.
const QString kGenrate = QStringLiteral("Genrate WorkOrder");
// Help topics that answerHelp opens when the unscheduled or post button is pressed in help mode.
constexpr int kUnscheduleHelp = 84;
constexpr int kPostHelp = 78;

// Fill and text colours that colourLateWorkOrders gives to late work-order rows.
const QColor kLateRed(255, 0, 0);
const QColor kLateRedText(255, 255, 255);
// Fill that colourRecordLines gives to the Count cell of a meter line.
const QColor kMeterCount(127, 184, 127);

// The finder is a function-local static, so the default exists on first use and setUnitFinder
// replaces that same object. The default opens the quick find over tblEquipment by unit number,
// leaves out the given keys and returns its result text unchanged; unscheduledClicked parses that
// text with WorkOrderLines::parseIds.
frmWorkorder::UnitFinder &unitFinder()
{
    static frmWorkorder::UnitFinder finder = [](const QVariantList &excluded) {
        QuickFindRequest request;
        request.table = QStringLiteral("tblEquipment");
        request.defaultFieldDesc = QStringLiteral("Unit No");
        request.defaultFieldName = QStringLiteral("UnitNo");
        request.excludedKeys = excluded;
        request.fromWorkOrder = true;
        return frmQuickFind::ShowQuickFind(request);
    };
    return finder;
}

// Same pattern as unitFinder: recordLineClicked calls through this reference, and setTimeEditor
// swaps what it holds.
frmWorkorder::TimeEditor &timeEditor()
{
    static frmWorkorder::TimeEditor editor =
        [](qint64 line, const QString &start, const QString &end, const QString &hours) {
            ShowServiceTimeForm(line, start, end, hours);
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
    // Only the first 10 characters are parsed, so a datetime text in yyyy-MM-ddThh:mm:ss form
    // gives its date. Text that is not ISO gives an invalid QDate, which callers treat as no date.
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    return QDate::fromString(v.toString().left(10), Qt::ISODate);
}

// Column index by caption; it is negative when the grid has no such caption, which callers test
// where a column may be missing.
int column(const DataGrid *grid, const char *caption)
{
    return grid->columnIndex(QLatin1String(caption));
}

bool isColumn(const DataGrid *grid, int c, const char *caption)
{
    // The c >= 0 test keeps a negative c from matching the negative index of a missing caption.
    return c >= 0 && c == column(grid, caption);
}

// A time "HH:mm" shown as "hh:mm AM"; anything else as it is.
void showTime(QString &text)
{
    // Example: "14:30" shows as "02:30 PM"; "" or "abc" fail the HH:mm parse and are left as they
    // are.
    const QTime t = QTime::fromString(text, QStringLiteral("HH:mm"));
    if (t.isValid())
        text = t.toString(QStringLiteral("hh:mm AP"));
}

QList<DataGrid::DropDownItem> itemsOf(const RowSet &rows)
{
    QList<DataGrid::DropDownItem> items;
    // Column 0 of each row is the stored value and column 1 the text shown; QList::value yields an
    // invalid QVariant for a row shorter than that.
    for (const QVariantList &row : rows.rows())
        items.append({row.value(0), row.value(1).toString()});
    return items;
}

} // namespace

void frmWorkorder::OpenCompleteWorkorder(qint64 workOrderNo)
{
    // Built on the stack with the active window as parent; with shown false ShowCompleteWorkorder
    // opens it modally, so it lives until the user closes it.
    frmWorkorder window(QApplication::activeWindow());
    window.ShowCompleteWorkorder(false, workOrderNo);
}

void frmWorkorder::setUnitFinder(UnitFinder finder)
{
    unitFinder() = std::move(finder);
}

void frmWorkorder::setTimeEditor(TimeEditor editor)
{
    timeEditor() = std::move(editor);
}

void frmWorkorder::connectRecordHandlers()
{
    // Focusing a work order loads its lines through recordRowFocused.
    connect(m_grdRecordWo, &DataGrid::focusedRowChanged, this, [this](int row) {
        recordRowFocused(row);
    });
    // Change handlers get the new value by reference; putting the old value back into it is how
    // every handler below refuses an edit.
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
        // The second isChecked test sees whether the tick survived setCellValue; only then are the
        // lines reloaded as after a click.
        m_grdRecordWo->setCellValue(row, complete, 1);
        if (m_grdRecordWo->isChecked(row, complete))
            workOrderTickShown(row, complete);
    });
    // The window's eventFilter sees the list's events, which is how the T key reaches
    // recordKeyPressed.
    m_grdRecordWo->installEventFilter(this);

    connect(m_grdRecordService, &DataGrid::focusedRowChanged, this, [this](int row) {
        // Row -1 (no focus) leaves the part list and note as they are.
        if (row < 0)
            return;
        const qint64 line = focusedNumber(m_grdRecordService, "NServiceUsedID");
        RefreshRecordPartGrid(line);
        RefreshRecordServiceNoteGrid(line);
    });
    m_grdRecordService->setChangeHandler(
        [this](int row, int c, QVariant &value) { lineEdited(row, c, value); });
    // Only StartTime and EndTime are marked formatted below, so only their text goes through
    // showTime.
    m_grdRecordService->setFormatHandler([](int, int, QString &text) { showTime(text); });
    connect(m_grdRecordService,
            &QAbstractItemView::clicked,
            this,
            [this](const QModelIndex &index) { recordLineClicked(index.column()); });

    m_grdRecordPart->setChangeHandler(
        [this](int row, int c, QVariant &value) { partEdited(row, c, value); });
    connect(m_grdRecordPart, &DataGrid::cellStateChanged, this, [this](int row) {
        // A tick change on an unfocused part row focuses that row first.
        if (row != m_grdRecordPart->focusedRow())
            m_grdRecordPart->selectRow(row);
    });
    m_grdRecordPart->setFormatHandler([this](int row, int c, QString &text) {
        // Only Price is marked formatted; a set price shows with a dollar sign and two decimals,
        // e.g. 3.5 as "$3.50", and an empty price stays blank.
        const QVariant price = m_grdRecordPart->cellValue(row, c);
        if (!price.isNull())
            text = QStringLiteral("$") + QString::number(price.toDouble(), 'f', 2);
    });

    // All three note boxes get the time-stamp key. Each leave check writes its note and returns
    // false only when a skipped line's reason would be left blank.
    for (QPlainTextEdit *note : {m_txtGenServiceNote, m_txtPrintNote, m_txtRecordNote})
        InstallTimeStampKey(note);
    InstallLeaveCheck(m_txtRecordNote, [this] { return recordNoteLeft(); });
    InstallLeaveCheck(m_txtPrintNote, [this] { return printNoteLeft(); });
    InstallLeaveCheck(m_txtGenServiceNote, [this] { return genNoteLeft(); });

    connect(m_cmdSkipAll, &QPushButton::clicked, this, [this] { skipAllClicked(); });
    connect(
        m_cmdRecordRemovePart, &QPushButton::clicked, this, [this] { recordRemovePartClicked(); });
    connect(m_cmdRecordAddPart, &QPushButton::clicked, this, [this] { addPartClicked(true); });
    connect(
        m_cmdRecordAddService, &QPushButton::clicked, this, [this] { recordAddServiceClicked(); });
    connect(m_cmdUnschedule, &QPushButton::clicked, this, [this] { unscheduledClicked(); });
    connect(m_cmdPost, &QPushButton::clicked, this, [this] { postClicked(); });
}

// Post: the ticked work orders go into history; the lists are read again after a posting.
void frmWorkorder::postClicked()
{
    // In help mode the button only opens its topic.
    if (answerHelp(kPostHelp))
        return;
    // The list is read again only when cmdPost_Click reports a posting.
    if (PostButton::cmdPost_Click(m_grdRecordWo))
        RefreshRecordWorkorder();
}

void frmWorkorder::RefreshRecordWorkorder()
{
    const Result<RowSet> rows = WorkOrderRecording::workOrders();
    // On a read failure the list keeps what it showed.
    if (!rows) {
        HandleError(kGenrate, QStringLiteral("RefreshRecordWorkorder"), rows.error());
        return;
    }
    {
        // m_blnLoadingGrid is held for the whole rebinding so workOrderEdited, lineEdited and
        // partEdited ignore the values set while loading. The rollback clears it when the block is
        // left.
        QScopedValueRollback loading(m_blnLoadingGrid, true);
        m_grdRecordWo->setUpdatesEnabled(false);
        bindList(m_grdRecordWo, rows.value());
        // Colouring comes right after binding because it works on the new row indexes.
        colourLateWorkOrders();
        for (const char *hidden : {"EquipmentId", "RowVersion"})
            hideColumn(m_grdRecordWo, hidden);
        const int complete = column(m_grdRecordWo, "Complete");
        m_grdRecordWo->setColumnEditor(complete, DataGrid::Editor::CheckBox);
        // The Complete tick column is moved to the first position.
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
    // Selecting row 0 fires focusedRowChanged, which loads that work order's lines. With no rows,
    // Skip All is disabled and the line, part and note lists are emptied through
    // RefreshRecordServiceGrid(0).
    const bool any = m_grdRecordWo->rowCount() > 0;
    m_cmdPost->setEnabled(any);
    if (any) {
        m_grdRecordWo->selectRow(0);
    } else {
        m_cmdSkipAll->setEnabled(false);
        RefreshRecordServiceGrid(0);
    }
}

// Late work orders red with white text: the smaller threshold read once for the fill, one that
// cannot be read told once a window.
void frmWorkorder::colourLateWorkOrders()
{
    const Lateness::Thresholds thresholds = Lateness::readThresholds();
    // A non-empty refusal means the thresholds could not be read; m_thresholdsTold keeps that
    // warning to once per window.
    if (!thresholds.refusal.isEmpty() && !m_thresholdsTold) {
        m_thresholdsTold = true;
        prompter().inform(thresholds.refusal, Prompter::Icon::Warning);
    }
    // The numbers of the work orders late by the day count derived from the thresholds, as of
    // today.
    const auto late = WorkOrderRecording::lateWorkOrders(
        WorkOrderRecording::lateAfterDays(thresholds), Clock::today());
    if (!late) {
        HandleError(kWorkorder, QStringLiteral("IsWorkOrderLate"), late.error());
        return;
    }
    const int number = column(m_grdRecordWo, "WorkOrderNo");
    QList<int> lateRows;
    // The isEmpty test ends the loop at once when nothing is late.
    for (int r = 0; !late.value().isEmpty() && r < m_grdRecordWo->rowCount(); ++r) {
        if (late.value().contains(m_grdRecordWo->cellValue(r, number).toLongLong()))
            lateRows << r;
    }
    m_grdRecordWo->setRowColors(lateRows, kLateRed, kLateRedText);
}

void frmWorkorder::recordRowFocused(int row)
{
    if (row < 0)
        return;
    // Skip All is enabled only while the focused work order is ticked Complete.
    m_cmdSkipAll->setEnabled(m_grdRecordWo->isChecked(row, column(m_grdRecordWo, "Complete")));
    RefreshRecordServiceGrid(focusedNumber(m_grdRecordWo, "WorkOrderNo"));
}

void frmWorkorder::FindNSelectRecordWorkorder(qint64 workOrderNo)
{
    const int number = column(m_grdRecordWo, "WorkOrderNo");
    // The first matching row is selected; with no match, or no WorkOrderNo column, the selection
    // stays as it was.
    for (int r = 0; number >= 0 && r < m_grdRecordWo->rowCount(); ++r) {
        if (m_grdRecordWo->cellValue(r, number).toLongLong() == workOrderNo) {
            m_grdRecordWo->selectRow(r);
            return;
        }
    }
}

void frmWorkorder::RefreshRecordServiceGrid(qint64 workOrderNo)
{
    // Both reads happen before anything is bound. When either fails, the error of the first
    // failing read is reported and the list is left as it was.
    const Result<RowSet> rows = WorkOrderRecording::serviceLines(workOrderNo);
    const Result<RowSet> suppliers = WorkOrderRecording::suppliers();
    if (!rows || !suppliers) {
        HandleError(kGenrate,
                    QStringLiteral("RefreshRecordServiceGrid"),
                    !rows ? rows.error() : suppliers.error());
        return;
    }
    // The crew list feeds the Service Crew drop-down.
    const RowSet crews = GetCrewInfo();
    {
        QScopedValueRollback loading(m_blnLoadingGrid, true);
        m_grdRecordService->setUpdatesEnabled(false);
        bindList(m_grdRecordService, rows.value());
        // Sixteen columns share the window's width: none wider than its caption or 8 characters
        // at first.
        const int widest =
            m_grdRecordService->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 8;
        for (int c = 0; c < m_grdRecordService->columnCount(); ++c) {
            const QFontMetrics header = m_grdRecordService->horizontalHeader()->fontMetrics();
            const int room =
                qMax(widest, header.horizontalAdvance(m_grdRecordService->columnCaption(c)) + 24);
            m_grdRecordService->setColumnWidth(c, qMin(m_grdRecordService->columnWidth(c), room));
        }
        // Colouring reads the Period column, so it runs before that column is hidden.
        colourRecordLines();
        // Hidden columns stay readable: NServiceUsedID, Period and RowVersion are still used by
        // the handlers and colouring.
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
        m_grdRecordService->setDropDownItems(supplier, itemsOf(suppliers.value()));
        const int crew = column(m_grdRecordService, "Service Crew");
        m_grdRecordService->setColumnEditor(crew, DataGrid::Editor::DropDown);
        m_grdRecordService->setDropDownItems(crew, itemsOf(crews));
        tickColumn(m_grdRecordService, "Completed", DataGrid::Editor::CheckBox);
        tickColumn(m_grdRecordService, "Skip", DataGrid::Editor::CheckBox);
        m_grdRecordService->setColumnFormatted(column(m_grdRecordService, "StartTime"), true);
        m_grdRecordService->setColumnFormatted(column(m_grdRecordService, "EndTime"), true);
        const int count = column(m_grdRecordService, "Count");
        m_grdRecordService->setColumnEditor(count, DataGrid::Editor::Number);
        m_grdRecordService->setNumberMask(count, 9, 0, false, true);
        SetGridSetting(QStringLiteral("grdRecordService"), kForm, m_grdRecordService);
        m_grdRecordService->setUpdatesEnabled(true);
    }
    // Selecting row 0 loads the first line's parts and note through the focusedRowChanged handler;
    // with no lines both are emptied with id 0.
    if (m_grdRecordService->rowCount() > 0) {
        m_grdRecordService->selectRow(0);
    } else {
        RefreshRecordPartGrid(0);
        RefreshRecordServiceNoteGrid(0);
    }
}

// Lines by their lateness; the Count cell of a meter line green.
void frmWorkorder::colourRecordLines()
{
    // Lines are first coloured by lateness, then the meter lines' Count cells are painted green.
    colourLateLines(m_grdRecordService);
    const int period = column(m_grdRecordService, "Period");
    const int count = column(m_grdRecordService, "Count");
    // Nothing is painted when the Period or Count column is missing.
    for (int r = 0; period >= 0 && count >= 0 && r < m_grdRecordService->rowCount(); ++r) {
        const QString p = m_grdRecordService->cellValue(r, period).toString().trimmed().toUpper();
        // The size check matters because contains("") is true: it keeps an empty period, and
        // longer text such as "CH", from matching the letters C, H, K and I.
        if (p.size() == 1 && QStringLiteral("CHKI").contains(p))
            m_grdRecordService->setCellColors(r, count, kMeterCount);
    }
}

void frmWorkorder::RefreshRecordPartGrid(qint64 lineId)
{
    // Suppliers are read first so the drop-down can be filled; when that read fails, the part list
    // is left as it was.
    const Result<RowSet> suppliers = WorkOrderRecording::suppliers();
    if (!suppliers) {
        HandleError(kGenrate, QStringLiteral("RefreshRecordPartGrid"), suppliers.error());
        return;
    }
    // fillPartList binds the part lines and then runs the lambda to set up the columns. The lambda
    // captures suppliers by reference, which is alive for the whole call.
    fillPartList(
        m_grdRecordPart, WorkOrderRecording::partLines(lineId), "RefreshRecordPartGrid", [&] {
            const int supplier = column(m_grdRecordPart, "Supplier");
            m_grdRecordPart->setColumnEditor(supplier, DataGrid::Editor::DropDown);
            m_grdRecordPart->setDropDownItems(supplier, itemsOf(suppliers.value()));
            // Qty Used and Price get the same numeric editor and mask.
            for (const char *amount : {"Qty Used", "Price"}) {
                const int c = column(m_grdRecordPart, amount);
                m_grdRecordPart->setColumnEditor(c, DataGrid::Editor::Number);
                m_grdRecordPart->setNumberMask(c, 5, 2);
            }
            setColumn(m_grdRecordPart, "Qty Used", DataGrid::SortKind::Number);
            tickColumn(m_grdRecordPart, "Used", DataGrid::Editor::CheckBox);
            hideColumn(m_grdRecordPart, "RowVersion");
            m_grdRecordPart->setColumnFormatted(column(m_grdRecordPart, "Price"), true);
        });
}

// The box is locked and empty when the line does not exist; a note typed goes to the line
// shown, whichever line is focused when the box is left.
void frmWorkorder::RefreshRecordServiceNoteGrid(qint64 lineId)
{
    // An empty optional means the line does not exist, which locks the box and sets
    // m_recordNoteLine to 0.
    const auto note = WorkOrderLists::lineNote(lineId);
    if (!note) {
        HandleError(kGenrate, QStringLiteral("RefreshRecordServiceNoteGrid"), note.error());
        return;
    }
    // m_recordNoteLine remembers which line the box belongs to, so recordNoteLeft writes there
    // even after focus has moved to another line.
    m_recordNoteLine = note.value() ? lineId : 0;
    m_txtRecordNote->setPlainText(note.value().value_or(QString()));
    m_txtRecordNote->setReadOnly(!note.value());
}

int frmWorkorder::recordLineRow(qint64 lineId) const
{
    // Returns -1 when the line is no longer listed or the id column is missing.
    const int line = column(m_grdRecordService, "NServiceUsedID");
    for (int r = 0; line >= 0 && r < m_grdRecordService->rowCount(); ++r) {
        if (m_grdRecordService->cellValue(r, line).toLongLong() == lineId)
            return r;
    }
    return -1;
}

bool frmWorkorder::recordNoteLeft()
{
    // With no line behind the box there is nothing to write.
    if (m_recordNoteLine == 0)
        return true;
    // When the line is no longer listed, row is -1 and the skip test is false.
    const int row = recordLineRow(m_recordNoteLine);
    const bool skipped =
        row >= 0 && m_grdRecordService->isChecked(row, column(m_grdRecordService, "Skip"));
    // A skipped line must keep a reason, so a blank note refuses the leave.
    if (skipped && m_txtRecordNote->toPlainText().trimmed().isEmpty()) {
        prompter().inform(kBlankSkipNote, Prompter::Icon::Critical);
        return false;
    }
    // An untouched note is not written back: it would put the note as it was read over one that
    // another user saved since.
    if (!m_txtRecordNote->document()->isModified())
        return true;
    // The row's version as read goes with the write, and countWritten is told the write was made
    // against it.
    const auto loaded = versionOf(m_grdRecordService, row);
    if (Status s = WorkOrderRecording::storeLineNote(
            m_recordNoteLine, m_txtRecordNote->toPlainText(), loaded);
        !s) {
        // A failed write is reported but the leave is allowed. The modified flag stays set, so the
        // next leave tries again.
        ManagerSupport::report(kWorkorder, QStringLiteral("txtRecordNote_Validate"), s.error());
        return true;
    }
    // Clearing the flag means a later leave without typing writes nothing.
    m_txtRecordNote->document()->setModified(false);
    countWritten(m_grdRecordService, row, loaded);
    return true;
}

bool frmWorkorder::printNoteLeft()
{
    if (m_printNoteLine == 0)
        return true;
    // For the print note the skip state is read from the database, not from a grid. Unlike the
    // record note, this note is written on every leave, without a version or modified check.
    if (m_txtPrintNote->toPlainText().trimmed().isEmpty()) {
        const Result<bool> skipped = WorkOrderRecording::isServiceSkipped(m_printNoteLine);
        if (!skipped) {
            HandleError(kWorkorder, QStringLiteral("IsServiceSkiped"), skipped.error());
            // When the skip state cannot be read, the leave goes on without writing the note.
            return true;
        }
        if (skipped.value()) {
            prompter().inform(kBlankSkipNote, Prompter::Icon::Critical);
            return false;
        }
    }
    if (Status s =
            WorkOrderRecording::storeLineNote(m_printNoteLine, m_txtPrintNote->toPlainText());
        !s)
        HandleError(kWorkorder, QStringLiteral("txtPrintNote_Validate"), s.error());
    return true;
}

bool frmWorkorder::genNoteLeft()
{
    if (m_genNoteService == 0)
        return true;
    // The general service note is written on every leave; a failure is reported and does not hold
    // the focus.
    if (Status s = WorkOrderRecording::storeServiceNote(m_genNoteService,
                                                        m_txtGenServiceNote->toPlainText());
        !s)
        HandleError(kWorkorder, QStringLiteral("txtGenServiceNote_Validate"), s.error());
    return true;
}

// The T key puts today into the focused work order's completed date.
bool frmWorkorder::recordKeyPressed(QKeyEvent *event)
{
    // Only t or T, alone or with Shift; with Ctrl, Alt or Meta the key is passed on by returning
    // false. A plain T is always consumed, even with no row focused.
    if (event->text().compare(QLatin1String("t"), Qt::CaseInsensitive) != 0 ||
        event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const int row = m_grdRecordWo->focusedRow();
    if (row >= 0)
        m_grdRecordWo->setCellValue(row, column(m_grdRecordWo, "CompletedDate"), Clock::today());
    return true;
}

void frmWorkorder::workOrderEdited(int row, int c, QVariant &value)
{
    // The guard stops re-entry: the Complete and CompletedDate cells set by the handlers below
    // would otherwise start another write. Edits made while loading are ignored too.
    if (m_blnWorkorderChanging || m_blnLoadingGrid)
        return;
    QScopedValueRollback changing(m_blnWorkorderChanging, true);
    if (isColumn(m_grdRecordWo, c, "CompletedDate"))
        completedDateEdited(row, value);
    else if (isColumn(m_grdRecordWo, c, "Complete"))
        completeEdited(row, value);
}

void frmWorkorder::completedDateEdited(int row, QVariant &value)
{
    const int c = column(m_grdRecordWo, "CompletedDate");
    const QVariant old = m_grdRecordWo->cellValue(row, c);
    const QDate date = dateOf(value);
    // The allowed range is decided by completedDateAllowed against today; a refused date is put
    // back to the old value.
    if (!WorkOrderRecording::completedDateAllowed(date, Clock::today())) {
        value = old;
        prompter().inform(
            QStringLiteral("Complete date cann't less than to 50 year of Current Date."),
            Prompter::Icon::None);
        return;
    }
    // An unchanged date writes nothing. A null old value always goes on, so clearing an empty cell
    // still writes a cleared date.
    if (!old.isNull() && dateOf(old) == date)
        return;
    const qint64 workOrder =
        m_grdRecordWo->cellValue(row, column(m_grdRecordWo, "WorkOrderNo")).toLongLong();
    const auto loaded = versionOf(m_grdRecordWo, row);
    // A failed write puts the old value back, so the cell never shows a date the database did not
    // take.
    if (Status s = WorkOrderRecording::UpdateWorkorder(workOrder, date, false, loaded); !s) {
        ManagerSupport::report(kWorkorder, QStringLiteral("UpdateWorkorder"), s.error());
        value = old;
        return;
    }
    countWritten(m_grdRecordWo, row, loaded);
    // The cell receives a clean QDate, or null when the text was no valid date. A null date also
    // unticks Complete and disables Skip All.
    value = date.isValid() ? QVariant(date) : QVariant();
    m_cmdSkipAll->setEnabled(date.isValid());
    m_grdRecordWo->setCellChecked(row, column(m_grdRecordWo, "Complete"), date.isValid());
}

void frmWorkorder::completeEdited(int row, QVariant &value)
{
    const int c = column(m_grdRecordWo, "Complete");
    // Ticking stores today as the completed date; unticking clears it.
    const bool done = ticked(value);
    const QDate today = Clock::today();
    const qint64 workOrder =
        m_grdRecordWo->cellValue(row, column(m_grdRecordWo, "WorkOrderNo")).toLongLong();
    const auto loaded = versionOf(m_grdRecordWo, row);
    if (Status s =
            WorkOrderRecording::UpdateWorkorder(workOrder, done ? today : QDate(), false, loaded);
        !s) {
        ManagerSupport::report(kWorkorder, QStringLiteral("UpdateWorkorder"), s.error());
        // On failure the cell's current value is handed back, which undoes the tick.
        value = m_grdRecordWo->cellValue(row, c);
        return;
    }
    countWritten(m_grdRecordWo, row, loaded);
    m_cmdSkipAll->setEnabled(done);
    // CompletedDate is set under m_blnWorkorderChanging, so this writes nothing more.
    m_grdRecordWo->setCellValue(
        row, column(m_grdRecordWo, "CompletedDate"), done ? QVariant(today) : QVariant());
}

// The shown tick of a work order changed: its lines are read again (through selecting it).
void frmWorkorder::workOrderTickShown(int row, int)
{
    // While m_blnSelectingAll is set, tick changes do not reload the lines.
    if (m_blnSelectingAll)
        return;
    // Selecting another row reloads through recordRowFocused. The focused row is reloaded
    // directly, because selecting it again would not change the focus.
    if (row != m_grdRecordWo->focusedRow())
        m_grdRecordWo->selectRow(row);
    else
        RefreshRecordServiceGrid(
            m_grdRecordWo->cellValue(row, column(m_grdRecordWo, "WorkOrderNo")).toLongLong());
}

void frmWorkorder::lineEdited(int row, int c, QVariant &value)
{
    if (m_blnLoadingGrid)
        return;
    const qint64 line =
        m_grdRecordService->cellValue(row, column(m_grdRecordService, "NServiceUsedID"))
            .toLongLong();
    const QVariant old = m_grdRecordService->cellValue(row, c);
    const auto loaded = versionOf(m_grdRecordService, row);
    // Shared ending for the single-field writes: on success the write is counted against the
    // loaded version; on failure it is reported and the old value is restored.
    const auto written = [&](const Status &s) {
        if (s) {
            countWritten(m_grdRecordService, row, loaded);
            return;
        }
        ManagerSupport::report(kWorkorder, QStringLiteral("UpdateWorkorderService"), s.error());
        value = old;
    };
    // Crew, supplier and count each write one field of the line.
    if (isColumn(m_grdRecordService, c, "Service Crew")) {
        written(WorkOrderRecording::setLineCrew(line, value.toLongLong(), loaded));
    } else if (isColumn(m_grdRecordService, c, "Supplier")) {
        written(WorkOrderRecording::UpdateWorkorderService(
            line, WorkOrderRecording::LineColumn::SupplierID, value, loaded));
    } else if (isColumn(m_grdRecordService, c, "Count")) {
        countEdited(row, line, value);
    }
    // Only Skip and Completed go on to the tick handlers. m_blnUpdatingService stops the cells
    // those handlers set, and Skip All's writes, from being handled a second time.
    const bool skip = isColumn(m_grdRecordService, c, "Skip");
    if (m_blnUpdatingService || (!skip && !isColumn(m_grdRecordService, c, "Completed")))
        return;
    QScopedValueRollback changing(m_blnUpdatingService, true);
    // Focus moves to the edited line first, so the part list and note shown belong to the line
    // being ticked.
    if (row != m_grdRecordService->focusedRow())
        m_grdRecordService->selectRow(row);
    if (skip)
        skipTicked(row, line, value);
    else
        completedTicked(row, line, value);
}

// A count below the unit's last reading of the line's meter is written only when the user says
// so; an emptied count is stored as no count.
void frmWorkorder::countEdited(int row, qint64 line, QVariant &value)
{
    const QVariant old = m_grdRecordService->cellValue(row, column(m_grdRecordService, "Count"));
    const QString meter =
        m_grdRecordService->cellValue(row, column(m_grdRecordService, "Schedule Type")).toString();
    // The last reading of the focused unit's meter named by the line's Schedule Type. Example:
    // with a last reading of 1200, entering 1150 asks first, and answering No restores the old
    // count.
    const qint32 last =
        GetEquipmentCount(qint32(focusedNumber(m_grdRecordWo, "EquipmentId")), meter);
    if (!value.isNull() && value.toLongLong() < last &&
        prompter().ask(
            QStringLiteral(
                "Enter count is smaller than previous count(%1). Do you want to continue ?")
                .arg(last),
            Prompter::Icon::None,
            Prompter::Buttons::YesNo,
            {}) != Prompter::Answer::Yes) {
        value = old;
        return;
    }
    // The stored count is a whole number, or null when the cell was emptied.
    const QVariant count = value.isNull() ? QVariant() : QVariant(value.toLongLong());
    const auto loaded = versionOf(m_grdRecordService, row);
    if (Status s = WorkOrderRecording::UpdateWorkorderService(
            line, WorkOrderRecording::LineColumn::CountValue, count, loaded);
        !s) {
        ManagerSupport::report(kWorkorder, QStringLiteral("UpdateWorkorderService"), s.error());
        value = old;
        return;
    }
    countWritten(m_grdRecordService, row, loaded);
}

// The focused work order's header is ticked with a line's skip or completion unless it is
// ticked already.
std::optional<WorkOrderRecording::HeaderTick> frmWorkorder::headerTickNeeded() const
{
    const int row = m_grdRecordWo->focusedRow();
    // No header tick goes with the line write when no work order is focused or it is already
    // complete; otherwise its number and today do.
    if (row < 0 || m_grdRecordWo->isChecked(row, column(m_grdRecordWo, "Complete")))
        return std::nullopt;
    return WorkOrderRecording::HeaderTick{focusedNumber(m_grdRecordWo, "WorkOrderNo"),
                                          Clock::today()};
}

// The header ticked by a line's change shows so; its lines are left as they are.
void frmWorkorder::showHeaderTicked()
{
    const int row = m_grdRecordWo->focusedRow();
    if (row < 0)
        return;
    // The guard keeps the Complete and CompletedDate cells set here from writing again, since the
    // line's write already ticked the header in the database. The header row's version is counted
    // because that write changed it.
    QScopedValueRollback changing(m_blnWorkorderChanging, true);
    countWritten(m_grdRecordWo, row, versionOf(m_grdRecordWo, row));
    m_grdRecordWo->setCellValue(row, column(m_grdRecordWo, "Complete"), 1);
    m_grdRecordWo->setCellValue(row, column(m_grdRecordWo, "CompletedDate"), Clock::today());
    m_cmdSkipAll->setEnabled(true);
}

// Ticking Skip asks the reason (the note proposed); without one the tick is undone. The reason,
// the skip, the completion and parts undone and the header tick are written all or nothing.
void frmWorkorder::skipTicked(int row, qint64 line, QVariant &value)
{
    const int skip = column(m_grdRecordService, "Skip");
    const QVariant old = m_grdRecordService->cellValue(row, skip);
    const auto loaded = versionOf(m_grdRecordService, row);
    // Unticking Skip only clears the skip flag; no reason is asked.
    if (!ticked(value)) {
        if (Status s = WorkOrderRecording::UpdateWorkorderService(
                line, WorkOrderRecording::LineColumn::Skip, 0, loaded);
            !s) {
            ManagerSupport::report(kWorkorder, QStringLiteral("UpdateWorkorderService"), s.error());
            value = old;
            return;
        }
        countWritten(m_grdRecordService, row, loaded);
        return;
    }
    const std::optional<QString> reason =
        prompter().askText(QStringLiteral("Please mention the reason for Skiping the Service"),
                           m_txtRecordNote->toPlainText());
    // A cancelled or empty reason undoes the tick by handing back 0.
    if (!reason || reason->isEmpty()) {
        value = 0;
        return;
    }
    const auto tick = headerTickNeeded();
    // skipLine writes the reason, the skip, the undone completion and parts, and any header tick
    // in one go; a failure restores the tick.
    if (Status s = WorkOrderRecording::skipLine(line, *reason, tick, loaded); !s) {
        ManagerSupport::report(kWorkOrder, QStringLiteral("grdRecordService_Change"), s.error());
        value = old;
        return;
    }
    countWritten(m_grdRecordService, row, loaded);
    // The box shows the reason just stored, and the grid's Completed cell is cleared to match what
    // skipLine wrote.
    m_txtRecordNote->setPlainText(*reason);
    if (tick)
        showHeaderTicked();
    m_grdRecordService->setCellValue(row, column(m_grdRecordService, "Completed"), 0);
    // Parts are read again because the skip undid their use.
    RefreshRecordPartGrid(line);
}

// Ticking Completed completes the line with all its parts and clears its skip; clearing it
// leaves no part used. Either ticks the header, all or nothing.
void frmWorkorder::completedTicked(int row, qint64 line, QVariant &value)
{
    const QVariant old =
        m_grdRecordService->cellValue(row, column(m_grdRecordService, "Completed"));
    const bool done = ticked(value);
    const auto tick = headerTickNeeded();
    const auto loaded = versionOf(m_grdRecordService, row);
    // One write covers the line, its parts and any header tick; a failure restores the old tick.
    if (Status s = WorkOrderRecording::setLineCompleted(line, done, tick, loaded); !s) {
        ManagerSupport::report(kWorkOrder, QStringLiteral("grdRecordService_Change"), s.error());
        value = old;
        return;
    }
    countWritten(m_grdRecordService, row, loaded);
    if (tick)
        showHeaderTicked();
    // When completed, the grid's Skip cell is cleared to match, and the parts are read again
    // because their use changed with the line.
    if (done)
        m_grdRecordService->setCellValue(row, column(m_grdRecordService, "Skip"), 0);
    RefreshRecordPartGrid(line);
}

void frmWorkorder::partEdited(int row, int c, QVariant &value)
{
    if (m_blnLoadingGrid)
        return;
    using WorkOrderRecording::PartColumn;
    const QString part =
        m_grdRecordPart->cellValue(row, column(m_grdRecordPart, "Part Number")).toString();
    const qint64 line = focusedNumber(m_grdRecordService, "NServiceUsedID");
    const QVariant old = m_grdRecordPart->cellValue(row, c);
    std::optional<PartColumn> target;
    if (isColumn(m_grdRecordPart, c, "Supplier")) {
        target = PartColumn::SupplierID;
    } else if (isColumn(m_grdRecordPart, c, "Qty Used")) {
        // An emptied quantity is stored as 0. A quantity equal to the old one writes nothing, e.g.
        // changing 2 to 2.00.
        if (value.isNull() || value.toString().isEmpty())
            value = 0.0;
        if (!old.isNull() && old.toDouble() == value.toDouble())
            return;
        target = PartColumn::QuantityUsed;
    } else if (isColumn(m_grdRecordPart, c, "Used")) {
        // Used can only be changed while the focused line is ticked Completed; otherwise the old
        // value is put back.
        const int lineRow = m_grdRecordService->focusedRow();
        if (lineRow < 0 ||
            !m_grdRecordService->isChecked(lineRow, column(m_grdRecordService, "Completed"))) {
            value = old;
            return;
        }
        // The tick is stored as 1 or 0, whatever form the editor gave.
        value = ticked(value) ? 1 : 0;
        target = PartColumn::Used;
    } else if (isColumn(m_grdRecordPart, c, "Price")) {
        target = PartColumn::Price;
    }
    // Edits to any other column, such as Part Number, are not written.
    if (!target)
        return;
    const auto loaded = versionOf(m_grdRecordPart, row);
    if (Status s = WorkOrderRecording::UpdateWorkorderPart(line, part, *target, value, loaded);
        !s) {
        ManagerSupport::report(kWorkorder, QStringLiteral("UpdateWorkorderPart"), s.error());
        value = old;
        return;
    }
    countWritten(m_grdRecordPart, row, loaded);
}

// A click on a time cell opens the service-time dialog ("00:00" for an empty time); the lines
// are read again however it closes.
void frmWorkorder::recordLineClicked(int c)
{
    const int row = m_grdRecordService->focusedRow();
    // Only the StartTime, EndTime and Workhrs cells of a focused line open the dialog.
    if (row < 0 ||
        !(isColumn(m_grdRecordService, c, "StartTime") ||
          isColumn(m_grdRecordService, c, "EndTime") || isColumn(m_grdRecordService, c, "Workhrs")))
        return;
    const auto text = [&](const char *caption) {
        const QString t =
            m_grdRecordService->cellValue(row, column(m_grdRecordService, caption)).toString();
        return t.isEmpty() ? QStringLiteral("00:00") : t;
    };
    // The dialog does its own writing. Reloading the whole line list afterwards also moves the
    // focus back to its first line.
    timeEditor()(focusedNumber(m_grdRecordService, "NServiceUsedID"),
                 text("StartTime"),
                 text("EndTime"),
                 text("Workhrs"));
    RefreshRecordServiceGrid(focusedNumber(m_grdRecordWo, "WorkOrderNo"));
}

// Skips every line of the focused work order for one reason, the focused line's note proposed.
void frmWorkorder::skipAllClicked()
{
    const qint64 workOrder = focusedNumber(m_grdRecordWo, "WorkOrderNo");
    // 0 means no work order is focused.
    if (workOrder == 0)
        return;
    {
        // m_blnUpdatingService is held through the prompt and the write, and released before the
        // reload so the new lines are handled normally.
        QScopedValueRollback changing(m_blnUpdatingService, true);
        const std::optional<QString> reason =
            prompter().askText(QStringLiteral("Please mention the reason for Skiping the Services"),
                               m_txtRecordNote->toPlainText());
        // A cancelled or empty reason skips nothing.
        if (!reason || reason->isEmpty())
            return;
        if (Status s = WorkOrderRecording::SkipAll(workOrder, *reason); !s) {
            HandleError(kWorkorder, QStringLiteral("cmdSkipAll_Click"), s.error());
            return;
        }
    }
    RefreshRecordServiceGrid(workOrder);
}

void frmWorkorder::recordRemovePartClicked()
{
    const qint64 line = focusedNumber(m_grdRecordService, "NServiceUsedID");
    const int row = m_grdRecordPart->focusedRow();
    // A focused part and line are needed, and No is the default answer to the delete question.
    if (row < 0 || line == 0 ||
        prompter().ask(kDeleteQuestion,
                       Prompter::Icon::None,
                       Prompter::Buttons::YesNo,
                       {},
                       Prompter::Answer::No) != Prompter::Answer::Yes)
        return;
    const QString part =
        m_grdRecordPart->cellValue(row, column(m_grdRecordPart, "Part Number")).toString();
    if (Status s = WorkOrderLines::DeletePartRecord(line, part); !s) {
        HandleError(kWorkorder, QStringLiteral("cmdRecordRemovePart_Click"), s.error());
        return;
    }
    RefreshRecordPartGrid(line);
}

// Services as lines of the focused work order, completed when it is complete.
void frmWorkorder::recordAddServiceClicked()
{
    const qint64 unit = focusedNumber(m_grdRecordWo, "EquipmentId");
    const qint64 workOrder = focusedNumber(m_grdRecordWo, "WorkOrderNo");
    // Without an installed service picker, or with no focused work order, nothing can be added.
    if (!servicePicker() || workOrder == 0)
        return;
    // Services already listed as lines are passed as the ids to leave out.
    QString ids = serviceExclusions(m_grdRecordService);
    QString origin = QStringLiteral("SL");
    // A refused pick, or one that returns no ids, adds nothing.
    if (!servicePicker()(ids, unit, origin) || ids.trimmed().isEmpty())
        return;
    const int row = m_grdRecordWo->focusedRow();
    // New lines are added completed (1) when the work order is ticked Complete, otherwise not (0).
    const int complete =
        row >= 0 && m_grdRecordWo->isChecked(row, column(m_grdRecordWo, "Complete")) ? 1 : 0;
    if (addServices(ids, origin, workOrder, unit, complete, "cmdAddNewService_Click"))
        RefreshRecordServiceGrid(workOrder);
}

// A new empty work order for each unit chosen in the quick find (units with a work order in the
// list shown left out), all or none.
void frmWorkorder::unscheduledClicked()
{
    if (answerHelp(kUnscheduleHelp))
        return;
    // The units are taken from the list of the tab shown: the print list on tab 0, otherwise the
    // record list.
    DataGrid *list = m_sstabWorkorder->currentIndex() == 0 ? m_grdPrintWO : m_grdRecordWo;
    const int unitColumn = column(list, "EquipmentId");
    const int numberColumn = column(list, "WorkOrderNo");
    QVariantList excluded;
    // Only rows that carry a work-order number exclude their unit, so print rows that list due
    // services alone do not.
    for (int r = 0; unitColumn >= 0 && r < list->rowCount(); ++r) {
        if (!list->cellValue(r, numberColumn).isNull())
            excluded << list->cellValue(r, unitColumn);
    }
    const QString chosen = unitFinder()(excluded);
    // parseIds fails on text that does not read as a list of ids; that failure is reported as an
    // error.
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
    // An empty choice is a quiet cancel.
    if (units->isEmpty())
        return;
    {
        // Each add runs only while every earlier step succeeded, and commit runs only when all
        // did; on any failure the scope is left without committing and the error is reported.
        TransactionScope scope;
        Status s = scope.started();
        for (const qint64 unit : *units) {
            if (s)
                s = WorkOrderLines::AddWorkorderRecord(unit);
        }
        if (s)
            s = scope.commit();
        if (!s) {
            HandleError(kWorkorder, QStringLiteral("AddWorkorderRecord"), s.error());
            return;
        }
    }
    // After the message, the list of the tab shown is read again so the new work orders appear.
    prompter().inform(QStringLiteral("Workorder Generated"), Prompter::Icon::Information);
    if (m_sstabWorkorder->currentIndex() == 0)
        RefreshPrintWo();
    else
        RefreshRecordWorkorder();
}
