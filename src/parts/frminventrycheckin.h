#pragma once

#include "kit/guardeddialog.h"

class DataGrid;
class QCheckBox;
class QLineEdit;
class QPushButton;

// Stock receiving: every part (or those to reorder) with a received quantity each; Save adds the
// received quantities to the stock. While quantities are typed and not saved the window stays
// open until they are saved or reverted.
class frmInventryCheckIn : public GuardedDialog
{
    Q_OBJECT
public:
    explicit frmInventryCheckIn(QWidget *parent = nullptr);

    static void ShowInventoryCheckIn();

    void done(int result) override;

private:
    void ShowGrid();
    void setEdited(bool edited);
    void save();

    bool m_empty = true;
    bool m_loading = false;
    int m_receivedCol = -1;
    QCheckBox *m_chkReorderInventory = nullptr;
    QLineEdit *m_txtSearchText = nullptr;
    DataGrid *m_grid = nullptr;
    QPushButton *m_cmdUpdate = nullptr;
    QPushButton *m_cmdCancel = nullptr;
    QPushButton *m_cmdExit = nullptr;
};
