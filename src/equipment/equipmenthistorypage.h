#pragma once

#include "equipment/frmequipment.h"
#include "equipment/servicehistory.h"

#include <functional>
#include <optional>

class DataGrid;
class QPlainTextEdit;

// Opens the service-time dialog on a history entry's line (its times as "HH:mm"), modally;
// without an installed one, the program's dialog.
using HistoryTimeDialog = std::function<void(
    qint32 serviceUsedId, const QString &start, const QString &end, const QString &hours)>;
void installHistoryTimeDialog(HistoryTimeDialog show);

// The History tab: the unit's posted service lines completed within the screen's range, each
// with its part cost; the selected entry's parts and note beside them. The count, completion
// date, crew and labour cost are corrected in place, the times through the service-time dialog,
// the note by typing and the parts' quantities and prices in place; an entry is deleted with its
// parts. Every change turns a browsed unit into a modified one first and joins its edit. The
// entries are shown as every report shows posted lines (core/postedwork.h): a skipped entry's
// labour cost is $0.00, not corrected in place, and its skip reads "Yes". A change that finds its
// entry deleted on another workstation is told, stores nothing and shows nothing as stored: the
// list is read again with the clerk kept at the entry's place.
class EquipmentHistoryPage : public EquipmentListPage
{
public:
    EquipmentHistoryPage(EquipmentScreenHost &host, QWidget *parent);

    QWidget *widget() override { return m_page; }
    void refresh(qint32 equipmentId) override { RefreshServiceHistoryGrid(equipmentId); }
    int rowCount() const override;
    void storeLayout() override;
    QPushButton *deleteButton() override { return m_delete; }

    void RefreshServiceHistoryGrid(qint32 lngEquipmentID);
    void cmdRefresh_Click();
    void cmdDeleteHistory_Click();
    // A click in a time column opens the service-time dialog.
    void grdServiceHistory_Click(int row, int column);

private:
    int column(const QString &caption) const;
    ServiceHistory::Entry entryAt(int row) const;
    // Whether the entry of the row was posted skipped.
    bool skipped(int row) const;
    // The parts and note of the selected entry (none without one).
    void showAllColumns();
    void showSelectedEntry();
    // The part lines of the selected entry's line; none without an entry selected.
    void RefreshPartHistoryGrid(std::optional<qint32> serviceUsedId);
    void RefreshServiceNoteGrid(std::optional<ServiceHistory::Entry> entry);
    // Writes a changed note to the entry it was typed for.
    void writeTypedNote();
    void grdServiceHistory_Change(int row, int column, QVariant &newValue);
    void grdPartHistory_Change(int row, int column, QVariant &newValue);
    void setPartCost(int row, double cost);
    // The list read again, the clerk kept at the focused entry (at its place when it is gone).
    void readAgainNearHere();
    // readAgainNearHere once the change under way (a cell's, the focus's) has ended.
    void readAgainAfterChange();

    EquipmentScreenHost &m_host;
    QWidget *m_page;
    DataGrid *m_grid;
    DataGrid *m_parts;
    QPlainTextEdit *m_note;
    QPushButton *m_refresh;
    QPushButton *m_delete;
    qint32 m_equipmentId = 0;
    bool m_loading = false; // the program fills cells: no change is the user's
    qint32 m_partsFor = 0;
    std::optional<ServiceHistory::Entry> m_noteEntry;
    QString m_noteShown;
};
