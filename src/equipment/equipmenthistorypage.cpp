/*
 * Builds the service history tab. It has a grid of the unit's past service entries over the
 * screen's history range, a grid of the parts used by the focused entry, and a note box for that
 * entry. RefreshServiceHistoryGrid binds and lays out the entry grid and fills the computed Part
 * Cost column; showSelectedEntry then loads the parts and the note for the focused row. Edits in
 * either grid go through change handlers that call enterModify and write to ServiceHistory at
 * once, and a Gone result makes the page read the list again. m_loading stays raised while the
 * page fills a grid or the note itself, so the change handlers, the focus signal and the note
 * signal ignore those changes.
 */
#include "equipment/equipmenthistorypage.h"
#include "core/shownformats.h"

#include "core/errorhandler.h"
#include "core/postedwork.h"
#include "core/prompter.h"
#include "kit/datagrid.h"
#include "kit/gridsetting.h"
#include "kit/keyevents.h"
#include "kit/leavecheck.h"
#include "kit/namedcontrols.h"
#include "schedules/servicehelpers.h"
#include "servicetime/frmservicetime.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// This is the form name under which both grids' layouts are stored and restored.
const QString kLayoutForm = QStringLiteral("Equipment");
const QString kHistoryGrid = QStringLiteral("grdServiceHistory");
const QString kPartGrid = QStringLiteral("grdPartHistory");

namespace Caption {
// The captions must match those of the bound lists, since every column is found through
// columnIndex by caption.
const QString WorkOrderNo = QStringLiteral("WorkOrderNo");
const QString ServiceUsedID = QStringLiteral("ServiceUsedID");
const QString Date = QStringLiteral("Date");
const QString ServiceName = QStringLiteral("Service Name");
const QString Crew = QStringLiteral("Service Crew");
const QString CostCenter = QStringLiteral("Cost Center");
const QString BudgetedHrs = QStringLiteral("Budgeted Hrs");
const QString LaborCost = QStringLiteral("Labor Cost");
const QString PartCost = QStringLiteral("Part Cost");
const QString StartTime = QStringLiteral("StartTime");
const QString EndTime = QStringLiteral("EndTime");
const QString WorkHrs = QStringLiteral("WorkHrs");
const QString Skip = QStringLiteral("Skip");
const QString Count = QStringLiteral("Count");
const QString SupplierName = QStringLiteral("SupplierName");
const QString PartLine = QStringLiteral("WoPartHistoryID");
const QString QtyUsed = QStringLiteral("Qty Used");
const QString Price = QStringLiteral("Price");
} // namespace Caption

HistoryTimeDialog &timeDialog()
{
    // A function-local static, so a dialog installed once serves every history page for the rest
    // of the run; while it is empty, ShowServiceTimeForm is used.
    static HistoryTimeDialog show;
    return show;
}

QString money(const QVariant &value)
{
    return moneyText(value.toDouble());
}

// "hh:mm AP" for a stored "HH:mm"; other texts as stored.
QString clockTime(const QString &stored)
{
    // Example: "14:05" shows as "02:05 PM"; an empty or malformed text is not a valid time and is
    // shown unchanged.
    const QTime t = QTime::fromString(stored, QStringLiteral("HH:mm"));
    return t.isValid() ? QLocale().toString(t, QStringLiteral("hh:mm AP")) : stored;
}

void tell(const char *message)
{
    prompter().inform(
        QLatin1String(message), Prompter::Icon::Information, QApplication::applicationName());
}

} // namespace

// The dialog is replaced for every page; installing an empty function brings back
// ShowServiceTimeForm.
void installHistoryTimeDialog(HistoryTimeDialog show)
{
    timeDialog() = std::move(show);
}

EquipmentHistoryPage::EquipmentHistoryPage(EquipmentScreenHost &host, QWidget *parent)
    : m_host(host)
    , m_page(new QWidget(parent))
    , m_grid(new DataGrid(m_page))
    , m_parts(new DataGrid(m_page))
    , m_note(new QPlainTextEdit(m_page))
    , m_refresh(commandButton("cmdRefresh", QStringLiteral("Refresh"), m_page))
    , m_delete(commandButton("cmdDeleteHistory", QStringLiteral("&Delete"), m_page))
{
    m_grid->setObjectName(kHistoryGrid);
    m_parts->setObjectName(kPartGrid);
    m_note->setObjectName(QStringLiteral("txtNote"));
    m_note->setTabChangesFocus(true);
    m_note->setReadOnly(true);
    installTimeStampKey(m_note);
    // Typed note text is written when focus leaves the box; leaving is always allowed, even when
    // the write fails.
    installLeaveCheck(m_note, [this] {
        writeTypedNote();
        return true;
    });

    // An editor opens only once the unit may change, and turns a browsed unit into a modified
    // one first.
    const auto mayEdit = [this](int, int) {
        return m_host.enterModify();
    };
    // A skipped entry spent no labour: there is no cost of it to correct.
    m_grid->setEditHandler([this](int row, int column) {
        if (column == this->column(Caption::LaborCost) && skipped(row))
            return false;
        return m_host.enterModify();
    });
    m_parts->setEditHandler(mayEdit);
    // The value is passed by reference so a handler can replace what the cell ends up showing, for
    // example with the stored value after a refused write.
    m_grid->setChangeHandler([this](int row, int column, QVariant &value) {
        grdServiceHistory_Change(row, column, value);
    });
    m_parts->setChangeHandler([this](int row, int column, QVariant &value) {
        grdPartHistory_Change(row, column, value);
    });
    // Only Labor Cost, Skip, Start Time and End Time are marked formatted, so the last branch
    // formats only the two times.
    m_grid->setFormatHandler([this](int row, int column, QString &text) {
        const QVariant value = m_grid->cellValue(row, column);
        if (column == this->column(Caption::LaborCost))
            text = value.isNull() ? QString() : money(value);
        else if (column == this->column(Caption::Skip))
            text = PostedWork::skippedText(value.toInt() != 0);
        else
            text = clockTime(value.toString());
    });
    // Price is the only formatted column of the parts grid; an empty price stays blank instead of
    // showing a zero amount.
    m_parts->setFormatHandler([this](int row, int column, QString &text) {
        const QVariant value = m_parts->cellValue(row, column);
        text = value.isNull() ? QString() : money(value);
    });
    QObject::connect(m_grid, &DataGrid::focusedRowChanged, m_page, [this] {
        // Binding during a refresh moves the focus; m_loading keeps that from writing notes or
        // loading the parts grid twice.
        if (m_loading)
            return;
        // The note is written while m_noteEntry still names the old entry; showSelectedEntry would
        // replace it first.
        writeTypedNote();
        showSelectedEntry();
    });
    QObject::connect(m_grid, &QAbstractItemView::clicked, m_page, [this](const QModelIndex &index) {
        grdServiceHistory_Click(index.row(), index.column());
    });
    QObject::connect(m_note, &QPlainTextEdit::textChanged, m_page, [this] {
        // Comparing with m_noteShown means that typing the text back to its original starts no
        // edit.
        if (!m_loading && m_note->toPlainText() != m_noteShown)
            m_host.enterModify();
    });
    QObject::connect(m_refresh, &QPushButton::clicked, m_page, [this] { cmdRefresh_Click(); });
    QObject::connect(m_delete, &QPushButton::clicked, m_page, [this] { cmdDeleteHistory_Click(); });

    // Row 0 holds the heading and Refresh, row 1 the services grid, row 2 the labels, row 3 the
    // parts grid and the note, and row 4 the Delete button.
    auto *layout = new QGridLayout(m_page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *top = new QHBoxLayout;
    top->addWidget(namedLabel("lblServiceLogo", QStringLiteral("Services"), m_page));
    top->addStretch();
    top->addWidget(m_refresh);
    layout->addLayout(top, 0, 0, 1, 2);
    layout->addWidget(m_grid, 1, 0, 1, 2);
    layout->addWidget(namedLabel("lblPartLogo", QStringLiteral("Parts"), m_page), 2, 0);
    layout->addWidget(namedLabel("lblNoteLogo", QStringLiteral("Note"), m_page), 2, 1);
    layout->addWidget(m_parts, 3, 0);
    layout->addWidget(m_note, 3, 1);
    layout->addLayout(rightAlignedRow({m_delete}), 4, 0, 1, 2);
    // Rows 1 and 3 share extra height 3:2, and the parts grid and the note share the width 3:2.
    layout->setRowStretch(1, 3);
    layout->setRowStretch(3, 2);
    layout->setColumnStretch(0, 3);
    layout->setColumnStretch(1, 2);
}

int EquipmentHistoryPage::rowCount() const
{
    return m_grid->rowCount();
}

void EquipmentHistoryPage::storeLayout()
{
    // Both grids' layouts are saved under the same form name they are restored from.
    SaveGridSetting(kHistoryGrid, kLayoutForm, m_grid);
    SaveGridSetting(kPartGrid, kLayoutForm, m_parts);
}

int EquipmentHistoryPage::column(const QString &caption) const
{
    // Looks up columns of the services grid only; the parts grid uses its own columnIndex.
    return m_grid->columnIndex(caption);
}

bool EquipmentHistoryPage::skipped(int row) const
{
    // Any non-zero Skip value counts as skipped.
    return m_grid->cellValue(row, column(Caption::Skip)).toInt() != 0;
}

ServiceHistory::Entry EquipmentHistoryPage::entryAt(int row) const
{
    // Both ids come from hidden columns, so the entry is found whatever the sort order.
    return {m_grid->cellValue(row, column(Caption::WorkOrderNo)).toInt(),
            m_grid->cellValue(row, column(Caption::ServiceUsedID)).toInt()};
}

// The list over the range the screen shows; "Part Cost" follows "Labor Cost" and is filled by
// each entry's own line, whatever order a stored sort gives the rows; "Skip" follows them.
void EquipmentHistoryPage::RefreshServiceHistoryGrid(qint32 lngEquipmentID)
{
    // m_equipmentId is remembered so readAgainNearHere can rebuild the list without asking the
    // host again.
    m_equipmentId = lngEquipmentID;
    m_noteEntry.reset(); // a shown note not yet written belonged to an edit that ended
    // m_loading covers the bind and selectRow below, so neither a focus change nor a cell change
    // reaches the handlers.
    m_loading = true;
    const EquipmentLists::Range range = m_host.historyRange();
    m_grid->bind(ServiceHistory::refreshServiceHistory(lngEquipmentID, range));
    // Part Cost is placed by display position, not index. Example: Labor Cost at position 5 puts
    // Part Cost at 6, and Skip is then moved to 7.
    const int partCost = m_grid->addColumn(Caption::PartCost,
                                           m_grid->columnPosition(column(Caption::LaborCost)) + 1);
    // The skip stands beside the costs it explains, as the reports print it.
    m_grid->setColumnPosition(column(Caption::Skip), m_grid->columnPosition(partCost) + 1);
    // The ids stay in the grid for entryAt but are not shown.
    m_grid->setColumnVisible(column(Caption::WorkOrderNo), false);
    m_grid->setColumnVisible(column(Caption::ServiceUsedID), false);
    // Default widths come before SetGridSetting, so a stored layout overrides them.
    showAllColumns();
    const bool any = m_grid->rowCount() > 0;
    m_delete->setEnabled(any && m_host.mayChange());
    // Editors, sort kinds and costs are set only when there are rows to show.
    if (any) {
        using E = DataGrid::Editor;
        using S = DataGrid::SortKind;
        m_grid->setColumnEditor(column(Caption::Date), E::Date);
        m_grid->setColumnSortKind(column(Caption::Date), S::DateTime);
        QList<DataGrid::DropDownItem> crews;
        for (const ServiceHistory::Crew &c : ServiceHistory::crews())
            crews.append({c.id, c.caption});
        m_grid->setColumnEditor(column(Caption::Crew), E::DropDown);
        m_grid->setDropDownItems(column(Caption::Crew), crews);
        m_grid->setColumnSortKind(column(Caption::Crew), S::Number);
        m_grid->setColumnEditor(column(Caption::LaborCost), E::Number);
        m_grid->setNumberMask(column(Caption::LaborCost), 7, 2);
        m_grid->setColumnSortKind(column(Caption::LaborCost), S::Number);
        m_grid->setColumnEditor(column(Caption::Count), E::Number);
        m_grid->setNumberMask(column(Caption::Count), 7, 0, false, true);
        m_grid->setColumnSortKind(column(Caption::Count), S::Number);
        for (const QString &time : {Caption::StartTime, Caption::EndTime}) {
            m_grid->setColumnSortKind(column(time), S::DateTime);
            m_grid->setColumnFormatted(column(time), true);
        }
        m_grid->setColumnFormatted(column(Caption::LaborCost), true);
        m_grid->setColumnFormatted(column(Caption::Skip), true);
        // When no costs come back, every row shows the cost text for 0; an entry with no recorded
        // parts also gets 0 from value().
        const auto costs = ServiceHistory::SetAllPastCost(lngEquipmentID, range);
        for (int row = 0; row < m_grid->rowCount(); ++row)
            m_grid->setCellValue(
                row,
                partCost,
                ServiceHistory::costText(costs ? costs->value(entryAt(row).serviceUsedId) : 0));
        SetGridSetting(kHistoryGrid, kLayoutForm, m_grid);
        m_grid->selectRow(0);
    }
    // The focus signal was ignored during loading, so the focused entry's parts and note are
    // loaded explicitly here.
    m_loading = false;
    showSelectedEntry();
}

// Widths that show every heading whole and every column within the page; a stored layout
// applied afterwards keeps the user's own.
void EquipmentHistoryPage::showAllColumns()
{
    // Widths are in twips, where 1440 twips make an inch. Example: Skip at 600 twips is about 0.42
    // inch.
    const std::pair<const QString &, int> widths[] = {{Caption::Date, 1200},
                                                      {Caption::ServiceName, 1950},
                                                      {Caption::Crew, 1450},
                                                      {Caption::CostCenter, 1300},
                                                      {Caption::BudgetedHrs, 1350},
                                                      {Caption::LaborCost, 1100},
                                                      {Caption::PartCost, 1050},
                                                      {Caption::StartTime, 1100},
                                                      {Caption::EndTime, 1050},
                                                      {Caption::WorkHrs, 1200},
                                                      {Caption::Skip, 600},
                                                      {Caption::Count, 750},
                                                      {Caption::SupplierName, 1500}};
    for (const auto &[caption, twips] : widths)
        m_grid->setColumnWidthTwips(column(caption), twips);
}

void EquipmentHistoryPage::showSelectedEntry()
{
    const int row = m_grid->focusedRow();
    // With no focused row, both the parts grid and the note are cleared.
    if (row < 0) {
        RefreshPartHistoryGrid(std::nullopt);
        RefreshServiceNoteGrid(std::nullopt);
        return;
    }
    const ServiceHistory::Entry entry = entryAt(row);
    RefreshPartHistoryGrid(entry.serviceUsedId);
    RefreshServiceNoteGrid(entry);
}

void EquipmentHistoryPage::RefreshPartHistoryGrid(std::optional<qint32> serviceUsedId)
{
    // m_partsFor records which entry the parts belong to, for the cost recomputed after a part
    // edit; 0 means none.
    m_partsFor = serviceUsedId.value_or(0);
    m_loading = true;
    m_parts->bind(ServiceHistory::refreshPartHistory(serviceUsedId));
    for (const QString &caption : {Caption::QtyUsed, Caption::Price}) {
        const int c = m_parts->columnIndex(caption);
        m_parts->setColumnEditor(c, DataGrid::Editor::Number);
        m_parts->setNumberMask(c, 7, 2);
        m_parts->setColumnSortKind(c, DataGrid::SortKind::Number);
    }
    m_parts->setColumnFormatted(m_parts->columnIndex(Caption::Price), true);
    // The part line id is hidden but kept, since grdPartHistory_Change needs it to store an edit.
    m_parts->setColumnVisible(m_parts->columnIndex(Caption::PartLine), false);
    SetGridSetting(kPartGrid, kLayoutForm, m_parts);
    if (m_parts->rowCount() > 0)
        m_parts->selectRow(0);
    m_loading = false;
}

// The note box shows the entry's note, locked without an entry or without the right to change
// the unit; filling it starts no edit.
void EquipmentHistoryPage::RefreshServiceNoteGrid(std::optional<ServiceHistory::Entry> entry)
{
    // An entry whose note could not be read gets no m_noteEntry, so writeTypedNote never writes to
    // it.
    const std::optional<QString> note = entry ? ServiceHistory::noteOf(*entry) : std::nullopt;
    m_noteEntry = note ? entry : std::nullopt;
    m_noteShown = note.value_or(QString());
    // m_loading keeps the textChanged handler from starting an edit while the note is being
    // filled.
    m_loading = true;
    m_note->setPlainText(m_noteShown);
    m_loading = false;
    m_note->setReadOnly(!note || !m_host.mayChange());
}

void EquipmentHistoryPage::writeTypedNote()
{
    // Nothing is written without an entry, in a locked box, or when the text is unchanged.
    if (!m_noteEntry || m_note->isReadOnly() || m_note->toPlainText() == m_noteShown)
        return;
    if (!m_host.enterModify())
        return;
    switch (ServiceHistory::writeNote(*m_noteEntry, m_note->toPlainText())) {
    case ServiceHistory::Written::Stored:
        // m_noteShown is updated so that a later leave or focus change does not write the same
        // text again.
        m_noteShown = m_note->toPlainText();
        return;
    case ServiceHistory::Written::Gone:
        m_noteEntry.reset(); // nothing more to write: the entry is gone
        // The list is read again later, outside the handler now running.
        readAgainAfterChange();
        return;
    case ServiceHistory::Written::Failed:
        return;
    }
}

void EquipmentHistoryPage::cmdRefresh_Click()
{
    // Outside mode "B" the user is asked to save first. The mode is checked again after save, and
    // nothing is read again if the save did not bring the unit back to "B".
    if (m_host.mode() != QLatin1String("B")) {
        const Prompter::Answer answer = prompter().ask(
            QStringLiteral("You must save the record to refresh the service history records."),
            Prompter::Icon::None,
            Prompter::Buttons::YesNo,
            {},
            Prompter::Answer::Yes);
        if (answer != Prompter::Answer::Yes)
            return;
        m_host.save();
        if (m_host.mode() != QLatin1String("B"))
            return;
    }
    RefreshServiceHistoryGrid(m_host.shownEquipmentID());
}

void EquipmentHistoryPage::cmdDeleteHistory_Click()
{
    if (!m_host.enterModify())
        return;
    const int row = m_grid->focusedRow();
    if (row < 0) {
        int number = 13;
        HandleError(QStringLiteral("Equipment"),
                    QStringLiteral("cmdDeleteHistory_Click"),
                    number,
                    QStringLiteral("Deletion not allowed."));
        return;
    }
    if (prompter().ask(QStringLiteral("Are you sure you want to Delete this record? history"),
                       Prompter::Icon::None,
                       Prompter::Buttons::YesNoDefaultNo,
                       {},
                       Prompter::Answer::No) != Prompter::Answer::Yes)
        return;
    // Stored rebuilds the list from the top; Gone reads it again and keeps the selection near the
    // old row.
    switch (ServiceHistory::DeleteServiceHistoryRecord(entryAt(row))) {
    case ServiceHistory::Written::Stored:
        RefreshServiceHistoryGrid(m_host.shownEquipmentID());
        return;
    case ServiceHistory::Written::Gone:
        readAgainNearHere();
        return;
    case ServiceHistory::Written::Failed:
        return;
    }
}

// A count or date is stored after its message, a crew with the labour cost it prices (stored
// through that cell), a labour cost as typed. A value that could not be stored gives way to the
// stored one; one refused because the entry is gone gives way to the value shown before, and the
// list is read again.
void EquipmentHistoryPage::grdServiceHistory_Change(int row, int changed, QVariant &newValue)
{
    // Values set while the page fills the grid are not user edits and are not stored.
    if (m_loading)
        return;
    using C = ServiceHistory::Column;
    std::optional<C> target;
    const QString caption = m_grid->columnCaption(changed);
    // Only these four captions are stored; edits in any other column are left as typed.
    if (caption == Caption::Count) {
        tell("Changing the count will not affect the schedule");
        target = C::Count;
    } else if (caption == Caption::Date) {
        tell("Changing the date will not adjust the schedule");
        target = C::CompleteDate;
    } else if (caption == Caption::Crew) {
        target = C::Crew;
    } else if (caption == Caption::LaborCost) {
        target = C::LaborCost;
    }
    if (!target)
        return;
    const ServiceHistory::Entry entry = entryAt(row);
    // When enterModify refuses, this counts as a failed write, so the stored value is put back.
    const ServiceHistory::Written written =
        m_host.enterModify()
            ? ServiceHistory::UpdateEquipmentServiceHistory(entry, *target, newValue)
            : ServiceHistory::Written::Failed;
    if (written == ServiceHistory::Written::Gone) {
        // The cell still holds the value shown before the edit, so that value replaces the typed
        // one.
        newValue = m_grid->cellValue(row, changed);
        readAgainAfterChange();
        return;
    }
    if (written == ServiceHistory::Written::Failed) {
        newValue = ServiceHistory::storedValue(entry, *target);
        return;
    }
    if (*target == C::Crew) {
        const QVariant hours = m_grid->cellValue(row, column(Caption::BudgetedHrs));
        // Example: 2.5 budgeted hours with a crew whose SetLaborCost gives 40 price the labour at
        // 100.
        const double labour = hours.toDouble() * SetLaborCost(newValue.toInt());
        // A skipped entry keeps the crew's estimate stored and still shows no labour spent.
        if (skipped(row))
            ServiceHistory::UpdateEquipmentServiceHistory(entry, C::LaborCost, labour);
        else
            m_grid->setCellValue(row, column(Caption::LaborCost), labour);
    }
}

void EquipmentHistoryPage::grdServiceHistory_Click(int row, int clicked)
{
    const QString caption = m_grid->columnCaption(clicked);
    // Only the two time columns and Work Hrs open the time dialog; clicks outside any row are
    // ignored.
    if (row < 0 || (caption != Caption::StartTime && caption != Caption::EndTime &&
                    caption != Caption::WorkHrs))
        return;
    // The dialog writes the entry itself: without the right to change the unit it stays shut.
    if (!m_host.mayChange())
        return;
    // Empty times are passed to the dialog as "00:00".
    const auto text = [this, row](const QString &c) {
        const QString t = m_grid->cellValue(row, column(c)).toString();
        return t.isEmpty() ? QStringLiteral("00:00") : t;
    };
    const qint32 line = entryAt(row).serviceUsedId;
    // An installed dialog takes precedence over ShowServiceTimeForm.
    if (timeDialog())
        timeDialog()(
            line, text(Caption::StartTime), text(Caption::EndTime), text(Caption::WorkHrs));
    else
        ShowServiceTimeForm(line,
                            text(Caption::StartTime),
                            text(Caption::EndTime),
                            text(Caption::WorkHrs),
                            ServiceTime::Table::History);
    // The dialog writes the entry itself, so the list is read again after it closes, whether or
    // not anything changed.
    readAgainNearHere();
}

// A corrected quantity or price is stored for the part line (the stock stays: the user is told
// for a quantity) and the entry's part cost follows.
void EquipmentHistoryPage::grdPartHistory_Change(int row, int changed, QVariant &newValue)
{
    if (m_loading)
        return;
    const QString caption = m_parts->columnCaption(changed);
    if (caption != Caption::QtyUsed && caption != Caption::Price)
        return;
    // The old value is kept so that a refused or failed write can put it back.
    const QVariant old = m_parts->cellValue(row, changed);
    if (!m_host.enterModify()) {
        newValue = old;
        return;
    }
    // A cleared cell counts as 0, and the cell is given the number itself, not the typed variant.
    const double value = newValue.isNull() ? 0 : newValue.toDouble();
    newValue = value;
    // An unchanged value is not written again; an empty old value with a new 0 is still written.
    if (!old.isNull() && old.toDouble() == value)
        return;
    if (caption == Caption::QtyUsed)
        tell("This will not adjust the quantity on hand for the inventory. You will manually need "
             "to "
             "adjust this if needed.");
    // The part line id comes from the hidden column of the same row.
    const qint64 partLine =
        m_parts->cellValue(row, m_parts->columnIndex(Caption::PartLine)).toLongLong();
    using P = ServiceHistory::PartColumn;
    switch (ServiceHistory::UpdateEquipmentPartHistory(
        partLine, caption == Caption::Price ? P::Price : P::QuantityUsed, value)) {
    case ServiceHistory::Written::Stored:
        break;
    case ServiceHistory::Written::Gone:
        newValue = old;
        readAgainAfterChange();
        return;
    // A failed write shows the old value, yet the part cost below is still recomputed.
    case ServiceHistory::Written::Failed:
        newValue = old;
        break;
    }
    // The focused entry's Part Cost is recomputed from m_partsFor, the entry whose parts are
    // shown.
    if (const int historyRow = m_grid->focusedRow(); historyRow >= 0)
        setPartCost(historyRow, ServiceHistory::SetPastCost(m_partsFor));
}

void EquipmentHistoryPage::setPartCost(int row, double cost)
{
    // m_loading keeps this programmatic cell change from reaching grdServiceHistory_Change.
    m_loading = true;
    m_grid->setCellValue(row, column(Caption::PartCost), ServiceHistory::costText(cost));
    m_loading = false;
}

void EquipmentHistoryPage::readAgainNearHere()
{
    const int row = m_grid->focusedRow();
    // The focused entry is remembered by both ids before the list is rebuilt.
    const std::optional<ServiceHistory::Entry> shown =
        row >= 0 ? std::optional(entryAt(row)) : std::nullopt;
    RefreshServiceHistoryGrid(m_equipmentId);
    const int rows = m_grid->rowCount();
    // With no earlier selection or an empty list, the selection left by the refresh stays.
    if (!shown || rows == 0)
        return;
    for (int r = 0; r < rows; ++r) {
        const ServiceHistory::Entry listed = entryAt(r);
        if (listed.workorderNo == shown->workorderNo &&
            listed.serviceUsedId == shown->serviceUsedId) {
            m_grid->selectRow(r);
            return;
        }
    }
    // When the entry is gone, the same row index is selected, clamped to the list. Example: row 3
    // of a list that now has 3 rows gives qBound(0, 3, 2) = 2, the new last row.
    m_grid->selectRow(qBound(0, row, rows - 1));
}

void EquipmentHistoryPage::readAgainAfterChange()
{
    // The zero-delay single shot runs once control returns to the event loop, so the grid is not
    // rebound while its own change handler or the leave check is still running.
    QTimer::singleShot(0, m_page, [this] { readAgainNearHere(); });
}
