#pragma once

#include "kit/guardeddialog.h"

class QLineEdit;
class QPushButton;
class QTableWidget;

// "Equipment Reading": the meter readings that are due, one row per unit and meter, with a
// column in which today's readings are typed and stored all at once. Typing enters the edit
// state (Save and Revert instead of Print and Return, no closing); Save and Revert leave it.
class frmEquipmentReading : public GuardedDialog
{
    Q_OBJECT
public:
    explicit frmEquipmentReading(QWidget *parent = nullptr);

    // Opens the editor on the row (as a click on it does); nothing on a row without a unit.
    void openEditor(int row);
    bool editing() const { return !isCloseEnabled(); }

    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void RefreshRecordSet();
    void setEditState(bool editing);
    // Writes the editor into its row's Count cell; false when the value is below the row's last
    // count (told; the editor and the cell are then empty).
    bool commitEditor();
    // The editor's own check of its number (a group of thousands left short), then commitEditor:
    // for the keys and the Save that leave the focus in the editor.
    bool commitTyped();
    void writeCell(const QString &count);
    // Leaving the editor for another control keeps what was typed and hides the editor; a
    // refused value keeps the focus there (and the click that took it does nothing).
    bool leaveEditor();
    void moveEditor(int step);
    bool rowHasUnit(int row) const;
    void cmdUpdate_Click();
    void cmdCancel_Click();

    QTableWidget *m_grid;
    QLineEdit *m_txtGrid;
    QPushButton *m_cmdPrint;
    QPushButton *m_cmdExit;
    QPushButton *m_cmdUpdate;
    QPushButton *m_cmdCancel;
    int m_editRow = -1;
};
