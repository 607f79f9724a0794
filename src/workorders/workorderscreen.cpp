/*
 * Shared helpers for the work-order screen's grids. They build named grids and note boxes, bind
 * row sets and cap column widths, find and reselect rows by a key column, colour lines by their
 * next service date, and add picked services or parts to a work order while reporting database
 * failures. State shared between tabs lives in Shared: loadingGrid is raised while a part list
 * binds, thresholdsTold keeps the threshold warning to one showing, and enableControls runs after
 * each part-list fill. addServices and addPickedParts return an Addition, which readAfter turns
 * into the caller's re-read or gone callback.
 */
#include "workorders/workorderscreen.h"

#include "core/clock.h"
#include "core/errorhandler.h"
#include "core/prompter.h"
#include "kit/gridsetting.h"
#include "parts/frmpartmanager.h"
#include "parts/partselection.h"
#include "records/clsservicesmanager.h"
#include "records/managersupport.h"
#include "records/openwork.h"
#include "workorders/worklines.h"

#include <QHeaderView>
#include <QPlainTextEdit>
#include <QScopedValueRollback>

namespace WorkOrderScreen {

const QString kForm = QStringLiteral("frmWorkorder");
const QString kDeleteQuestion = QStringLiteral("Are you sure you want to Delete this record?");
const QString kBlankSkipNote =
    QStringLiteral("Note Field can't be left blank when the Service is Skipped.");
const QString kWorkOrder = QStringLiteral("WorkOrder");
const QString kWorkorder = QStringLiteral("Workorder");
const QString kGenrate = QStringLiteral("Genrate WorkOrder");
const QString kGenerated = QStringLiteral("Work Order Generated");

namespace {

const QColor kLateRed(255, 0, 0);
const QColor kLateRedText(255, 255, 255);
const QColor kLateYellow(255, 255, 175);

// Turns off editing in every column the grid has when called.
void readOnly(DataGrid *grid)
{
    for (int c = 0; c < grid->columnCount(); ++c)
        grid->setColumnEditor(c, DataGrid::Editor::None);
}

} // namespace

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
    // The box starts read-only; anything that lets a note be typed has to clear this.
    box->setReadOnly(true);
    // Tab goes on to the next control, as in every other notes box: a tab typed into a line's
    // note is stored as part of it.
    box->setTabChangesFocus(true);
    // Caps the box at four text lines high.
    box->setMaximumHeight(box->fontMetrics().lineSpacing() * 4);
    return box;
}

frmWorkorder::ServicePicker &servicePicker()
{
    // One default-constructed picker for the whole process; callers reach it, and can replace it,
    // through the returned reference.
    static frmWorkorder::ServicePicker picker;
    return picker;
}

frmWorkorder::PartPicker &partPicker()
{
    // By default the part manager opens with the current list in parts, which it may rewrite; its
    // return value tells whether the picking went ahead.
    static frmWorkorder::PartPicker picker = [](QString &parts) {
        return frmPartManager::ShowPartManager(parts, true);
    };
    return picker;
}

// A caption the grid doesn't have is ignored, as in hideColumn and tickColumn below.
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

// Gives nullopt when the grid has no RowVersion column or the row is outside the grid.
std::optional<qint64> versionOf(const DataGrid *grid, int row)
{
    const int c = grid->columnIndex(QStringLiteral("RowVersion"));
    if (c < 0 || row < 0 || row >= grid->rowCount())
        return std::nullopt;
    return grid->cellValue(row, c).toLongLong();
}

// After a write succeeds, the row's version is stepped past the one read (read 7, stored 8); with
// no version read, the row is left as it is.
void countWritten(DataGrid *grid, int row, std::optional<qint64> loaded)
{
    if (loaded)
        grid->setCellValue(row, grid->columnIndex(QStringLiteral("RowVersion")), *loaded + 1);
}

// Gives 0 when no row has focus or the column is missing, and 0 is the "no key" value that rowOf
// never matches.
qint64 focusedNumber(const DataGrid *grid, const char *column)
{
    const int row = grid->focusedRow();
    const int c = grid->columnIndex(QLatin1String(column));
    if (row < 0 || c < 0)
        return 0;
    return grid->cellValue(row, c).toLongLong();
}

ListPlace placeIn(const DataGrid *grid, const char *keyColumn)
{
    return {grid->focusedRow(), focusedNumber(grid, keyColumn)};
}

// The row holding the key wins; if it has gone, the same position is kept, clamped to the list
// (row 5 in a list now of 3 rows selects row 2). An empty list selects nothing.
void selectNear(DataGrid *grid, const char *keyColumn, const ListPlace &place)
{
    const int rows = grid->rowCount();
    if (rows == 0 || selectRowOf(grid, keyColumn, place.key))
        return;
    grid->selectRow(qBound(0, place.row, rows - 1));
}

int rowOf(const DataGrid *grid, const char *keyColumn, qint64 key)
{
    const int c = grid->columnIndex(QLatin1String(keyColumn));
    for (int r = 0; key != 0 && c >= 0 && r < grid->rowCount(); ++r) {
        const QVariant v = grid->cellValue(r, c);
        // Null cells are skipped, so a row with no key can't be taken for one.
        if (!v.isNull() && v.toLongLong() == key)
            return r;
    }
    return -1;
}

bool selectRowOf(DataGrid *grid, const char *keyColumn, qint64 key)
{
    const int row = rowOf(grid, keyColumn, key);
    if (row >= 0)
        grid->selectRow(row);
    return row >= 0;
}

namespace {

void sizeList(DataGrid *grid)
{
    readOnly(grid);
    // The widths follow the captions and the first rows, not every row of a long list.
    grid->horizontalHeader()->setResizeContentsPrecision(50);
    // No column grows wider than 30 'x' characters, however long its captions or values.
    const int widest = grid->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 30;
    for (int c = 0; c < grid->columnCount(); ++c) {
        grid->resizeColumnToContents(c);
        grid->setColumnWidth(c, qMin(grid->columnWidth(c), widest));
    }
}

} // namespace

void bindList(DataGrid *grid, const RowSet &rows)
{
    grid->bind(rows);
    sizeList(grid);
}

void bindList(DataGrid *grid, const PackedRows &rows)
{
    grid->bind(rows);
    sizeList(grid);
}

void fillPartList(Shared &shared,
                  DataGrid *grid,
                  const Result<RowSet> &rows,
                  const char *procedure,
                  const std::function<void()> &columns)
{
    if (!rows) {
        HandleError(kGenrate, QLatin1String(procedure), rows.error());
        return;
    }
    {
        // loadingGrid stays raised only inside this block and gets its earlier value back before
        // enableControls runs.
        QScopedValueRollback loading(shared.loadingGrid, true);
        bindList(grid, rows.value());
        setColumn(grid, "Qty Req", DataGrid::SortKind::Number);
        setColumn(grid, "Price", DataGrid::SortKind::Number);
        // The caller's own column setup runs before the saved grid settings are applied.
        if (columns)
            columns();
        SetGridSetting(grid->objectName(), kForm, grid);
        if (grid->rowCount() > 0)
            grid->selectRow(0);
    }
    shared.enableControls();
}

void colourLateLines(Shared &shared, DataGrid *grid)
{
    const Lateness::Thresholds thresholds = Lateness::readThresholds();
    // A refusal to read the thresholds is shown once per Shared; later colourings still run with
    // whatever thresholds came back.
    if (!thresholds.refusal.isEmpty() && !shared.thresholdsTold) {
        shared.thresholdsTold = true;
        prompter().inform(thresholds.refusal, Prompter::Icon::Warning);
    }
    colourLateLines(grid, thresholds, Clock::today());
}

void colourLateLines(DataGrid *grid, const Lateness::Thresholds &thresholds, const QDate &today)
{
    const int next = grid->columnIndex(QStringLiteral("Next Service Date"));
    const Lateness::Marker marker(today, thresholds);
    QList<int> red;
    QList<int> yellow;
    // Without a Next Service Date column no rows are marked, and both colour calls get empty
    // lists.
    for (int r = 0; next >= 0 && r < grid->rowCount(); ++r) {
        switch (marker.markOf(grid->cellValue(r, next).toString())) {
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

QString serviceExclusions(const DataGrid *lines)
{
    const int serviceId = lines->columnIndex(QStringLiteral("ServiceID"));
    QStringList onWorkOrder;
    for (int r = 0; serviceId >= 0 && r < lines->rowCount(); ++r) {
        // A line whose service was deleted holds no id; it excludes nothing.
        const QString id = lines->cellValue(r, serviceId).toString();
        if (!id.isEmpty())
            onWorkOrder << id;
    }
    // Ids 4, blank and 9 give "4,9".
    return onWorkOrder.join(QLatin1Char(','));
}

bool toldRefusal(const QString &module,
                 const QString &procedure,
                 qint64 workOrder,
                 const SqlError &error)
{
    ManagerSupport::report(module, procedure, OpenWork::goneUnder(workOrder, error));
    // Every error is reported, but only not-found and changed count as a refusal the caller must
    // act on.
    return error.number == ManagerSupport::kRecordNotFound ||
           error.number == ManagerSupport::kRecordChanged;
}

namespace {

Addition failedAddition(const QString &procedure, qint64 workOrder, const SqlError &error)
{
    // A key already taken is told as information and reported as HeldAlready, which readAfter
    // treats like Added.
    if (error.number == ManagerSupport::kKeyTaken) {
        prompter().inform(error.description, Prompter::Icon::Information);
        return Addition::HeldAlready;
    }
    return ManagerSupport::toldAsGone(kWorkorder, procedure, OpenWork::goneUnder(workOrder, error))
               ? Addition::Gone
               : Addition::Nothing;
}

} // namespace

Addition addServices(const QString &ids,
                     const QString &origin,
                     qint64 workOrder,
                     qint64 unit,
                     int complete,
                     const char *procedure)
{
    const auto picked = WorkOrderLines::parseIds(ids);
    const auto from = WorkOrderLines::serviceOrigin(origin);
    // If either the ids or the origin can't be read, error 13 is reported and nothing is added.
    if (!picked || !from) {
        HandleError(
            kWorkorder,
            QLatin1String(procedure),
            SqlError{
                13,
                QStringLiteral("The services list handed back \"%1\" (%2), which are no services.")
                    .arg(ids, origin),
                {}});
        return Addition::Nothing;
    }
    const Result<QList<qint64>> gone =
        WorkOrderLines::AddServiceRecord(*picked, workOrder, unit, *from, complete);
    if (!gone)
        return failedAddition(QStringLiteral("AddServiceRecord"), workOrder, gone.error());
    if (gone.value().isEmpty())
        return Addition::Added;
    prompter().inform(servicesPickedGone(gone.value().size(), QStringLiteral("added")),
                      Prompter::Icon::Information);
    // gone lists picked services that couldn't be added: 3 picked with 1 gone still counts as
    // Added, but 3 gone gives Nothing.
    return gone.value().size() < picked->size() ? Addition::Added : Addition::Nothing;
}

Addition addPickedParts(qint64 workOrder,
                        DataGrid *lines,
                        const DataGrid *parts,
                        bool usedWhenCompleted,
                        const QString &procedure)
{
    const int part = parts->columnIndex(QStringLiteral("Part Number"));
    QStringList listed;
    for (int r = 0; part >= 0 && r < parts->rowCount(); ++r) {
        QString id = parts->cellValue(r, part).toString();
        // Each part number is wrapped in single quotes with inner quotes doubled, so O'Ring
        // becomes 'O''Ring'; the joined list is what the picker starts from.
        listed << QLatin1Char('\'') + id.replace(QLatin1Char('\''), QStringLiteral("''")) +
                      QLatin1Char('\'');
    }
    QString picked = listed.join(QLatin1Char(','));
    if (!partPicker()(picked))
        return Addition::Nothing;
    const qint64 line = focusedNumber(lines, "NServiceUsedID");
    const int lineRow = lines->focusedRow();
    const int completed = lines->columnIndex(QStringLiteral("Completed"));
    // Parts are marked used only when the caller asks for it and the focused line's Completed box
    // is ticked.
    const int used =
        usedWhenCompleted && lineRow >= 0 && completed >= 0 && lines->isChecked(lineRow, completed)
            ? 1
            : 0;
    // Checked after the picker closes: an emptied pick or no focused line adds nothing.
    if (picked.trimmed().isEmpty() || line == 0)
        return Addition::Nothing;
    const Result<QList<PartPick>> picks = PartSelection::decode(picked);
    // A pick that can't be decoded fails through the same failedAddition path as a failed write.
    Status s =
        picks ? WorkOrderLines::AddPartRecord(picks.value(), line, used) : Status(picks.error());
    if (!s)
        return failedAddition(procedure, workOrder, s.error());
    return Addition::Added;
}

void readAfter(Addition addition,
               const std::function<void()> &added,
               const std::function<void()> &gone)
{
    // Nothing calls neither callback.
    switch (addition) {
    case Addition::Added:
    case Addition::HeldAlready:
        added();
        return;
    case Addition::Gone:
        gone();
        return;
    case Addition::Nothing:
        return;
    }
}

} // namespace WorkOrderScreen
