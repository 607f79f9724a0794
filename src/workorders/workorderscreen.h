#pragma once

#include "core/result.h"
#include "core/rowset.h"
#include "kit/datagrid.h"
#include "workorders/frmworkorder.h"
#include "workorders/lateness.h"
#include "workorders/workordershared.h"

#include <QString>
#include <functional>
#include <optional>

class QPlainTextEdit;

// What the work-order window and its two pages (the print page, the record page) share.
namespace WorkOrderScreen {

extern const QString kForm;
extern const QString kDeleteQuestion;
extern const QString kBlankSkipNote;
extern const QString kWorkOrder;
extern const QString kWorkorder;
extern const QString kGenrate;
extern const QString kGenerated;

// A list, and a read-only note box four lines high, named as the program knows them.
DataGrid *namedGrid(const char *name, QWidget *parent);
QPlainTextEdit *noteBox(const char *name, QWidget *parent);

void hideColumn(DataGrid *grid, const char *caption);
void setColumn(DataGrid *grid, const char *caption, DataGrid::SortKind kind);
void tickColumn(DataGrid *grid, const char *caption, DataGrid::Editor editor);
frmWorkorder::ServicePicker &servicePicker();
frmWorkorder::PartPicker &partPicker();

// The version a row of a list was read at (its hidden "RowVersion" cell); none without one.
std::optional<qint64> versionOf(const DataGrid *grid, int row);
// A checked write of one row counted its version up once: the list's next change of the row is
// checked against that.
void countWritten(DataGrid *grid, int row, std::optional<qint64> loaded);

// The number in this column of the focused row; 0 without one.
qint64 focusedNumber(const DataGrid *grid, const char *column);

// Where the clerk was in a list: the focused row and the number in its key column (0 without).
struct ListPlace
{
    int row = -1;
    qint64 key = 0;
};
ListPlace placeIn(const DataGrid *grid, const char *keyColumn);
// Selects the row of the place's key in the list read again, else the row where the place was
// (the last row when the list has become shorter), else the first; nothing in an empty list.
void selectNear(DataGrid *grid, const char *keyColumn, const ListPlace &place);
// The row of the key in the list, -1 when no row holds it (nor for key 0).
int rowOf(const DataGrid *grid, const char *keyColumn, qint64 key);
// Selects the row of the key in the list; false when no row holds it.
bool selectRowOf(DataGrid *grid, const char *keyColumn, qint64 key);
// Binds a list read-only, each column as wide as its caption and contents (within reason).
void bindList(DataGrid *grid, const RowSet &rows);
void bindList(DataGrid *grid, const PackedRows &rows);
// A part list filled: its numeric columns, `columns`, the stored layout, the first row focused,
// then the buttons.
void fillPartList(Shared &shared,
                  DataGrid *grid,
                  const Result<RowSet> &rows,
                  const char *procedure,
                  const std::function<void()> &columns);
// Late lines coloured; the thresholds read once for the fill.
void colourLateLines(Shared &shared, DataGrid *grid);
void colourLateLines(DataGrid *grid, const Lateness::Thresholds &thresholds, const QDate &today);

// A change of one row of the work order `workOrder` (the work order itself, one of its lines or
// part lines, a note) that was refused. A row gone (posted, deleted or removed on another
// workstation) is told in the words of what went, the work order's own when it went
// (OpenWork::goneUnder), and a row another workstation saved first in the stale-save message, never
// as an error report; then true: the screen reads its lists again, which show what is stored now
// and take the next change. Any other failure is reported (`module`, `procedure`), and false.
bool toldRefusal(const QString &module,
                 const QString &procedure,
                 qint64 workOrder,
                 const SqlError &error);

// The library services of a list's lines, which the services list leaves out.
QString serviceExclusions(const DataGrid *lines);
// What came of adding picked services or parts: added, nothing (nothing picked, or a failure
// reported), refused because another workstation posted or deleted what they would go under
// meanwhile (told; the screen reads its lists again), or refused because the line holds a picked
// part already, added on another workstation since the list was read (told; the screen reads the
// list it would have added to again).
enum class Addition { Added, Nothing, Gone, HeldAlready };
// The services the list handed back as lines of the work order; those another workstation deleted
// (or detached from their unit) since the list was shown are told, the others added (nothing
// when none was left to add).
Addition addServices(const QString &ids,
                     const QString &origin,
                     qint64 workOrder,
                     qint64 unit,
                     int complete,
                     const char *procedure);
// Parts picked (those listed left out) as part lines of the focused line of `lines`, a line of the
// work order `workOrder`; with `usedWhenCompleted` used when that line is ticked Completed (a
// failure is reported as `procedure`).
Addition addPickedParts(qint64 workOrder,
                        DataGrid *lines,
                        const DataGrid *parts,
                        bool usedWhenCompleted,
                        const QString &procedure);
// Reads again what an addition changed: `added` after one (and after one refused for a part the
// line holds already, which that list then shows), `gone` (the list of work orders) when what it
// would go under was posted or deleted meanwhile; nothing after nothing was added.
void readAfter(Addition addition,
               const std::function<void()> &added,
               const std::function<void()> &gone);

} // namespace WorkOrderScreen
