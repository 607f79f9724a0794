#pragma once

#include "core/rowset.h"

#include <QDialog>

class DataGrid;
class QLineEdit;
class QPushButton;

// The part picker: the active parts that the caller does not hold yet, with a Select tick and a
// required quantity each; Process hands the ticked rows back as a part-selection text. Without
// the selection column it is a list of parts: Process and a double click open the part screen
// on the part. Add New opens the part screen to add a part and then lists the parts again.
class frmPartManager : public QDialog
{
    Q_OBJECT
public:
    // `excluded`: the part numbers to leave out.
    frmPartManager(const QStringList &excluded, bool selectionColumn, QWidget *parent = nullptr);

    // Opens the picker over the caller's quoted exclusion list (`strid`). True with the
    // part-selection text in `strid` after Process with the selection column (the empty text
    // when nothing was ticked), true with the empty text after Return when the exclusion list was
    // not empty; false, with `strid` unchanged, for everything else (a malformed exclusion list
    // is refused with a message and opens nothing).
    static bool ShowPartManager(QString &strid, bool blnSelectionColumn = false);

    // After the window closed: whether Process or Return ended it, and the text they left.
    bool answered() const { return m_answered; }
    const QString &result() const { return m_result; }

    void done(int result) override;

private:
    void ShowGrid();
    void EnableControls();
    void process();
    void deletePart();
    void showPart(int row);
    int currentRow() const;
    void onCellChange(int row, int column, QVariant &value);

    QStringList m_excluded;
    bool m_selectionColumn = false;
    bool m_empty = true;
    RowSet m_rows;
    int m_selectCol = -1;
    int m_qtyCol = -1;
    QLineEdit *m_txtSearchText = nullptr;
    DataGrid *m_grid = nullptr;
    QPushButton *m_cmdSelect = nullptr;
    QPushButton *m_cmdDelete = nullptr;
    bool m_answered = false;
    QString m_result;
};
