#pragma once

#include "kit/guardeddialog.h"
#include "reportfilters/rollforward.h"

class DataGrid;
class OptionalDateEdit;
class QPushButton;

// The inspection (or licence-renewal) date roll-forward: the units of a date range with a new
// date each, typed or one year after the old one; Save writes them all in one transaction,
// Revert drops them. A new date not later than the old one is refused with a word and its cell
// emptied. The window stays open while it holds unsaved dates.
class frmDateRollForward : public GuardedDialog
{
    Q_OBJECT
public:
    explicit frmDateRollForward(RollDate date, QWidget *parent = nullptr);

    // Shows the window of that date beside the main window; a second call brings the same
    // window back.
    static frmDateRollForward *ShowRollForward(RollDate date);

    // Column indexes of the grid (the key and the row's version are hidden).
    enum Column {
        KeyColumn = 0,
        UnitColumn,
        NameColumn,
        OldColumn,
        SelectColumn,
        VersionColumn,
        NewColumn
    };
    int newColumn() const { return m_newColumn; }
    DataGrid *grid() const { return m_grid; }
    RollState state() const { return m_state; }

    void refresh();
    void addOneYear(int row);
    void save();
    void revert();
    void print();

    void done(int result) override;

private:
    void setState(RollState state);
    void markChanged();
    void onChange(int row, int column, QVariant &value);

    const RollForwardKind &m_kind;
    RollState m_state = RollState::Clean;
    DataGrid *m_grid = nullptr;
    OptionalDateEdit *m_from = nullptr;
    OptionalDateEdit *m_to = nullptr;
    QPushButton *m_cmdRefresh = nullptr;
    QPushButton *m_cmdPrint = nullptr;
    QPushButton *m_cmdUpdate = nullptr;
    QPushButton *m_cmdExit = nullptr;
    QPushButton *m_cmdCancel = nullptr;
    int m_newColumn = -1;
};
