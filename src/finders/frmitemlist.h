#pragma once

#include "finders/picklist.h"

#include <QDialog>

class DataGrid;
class QLabel;
class QLineEdit;
class QPushButton;

// The pick list: the rows of a caller's query with a tick box each; Process returns the ticked
// rows' first-column values. The single-choice form returns the selected row's unit number.
class frmItemList : public QDialog
{
    Q_OBJECT
public:
    explicit frmItemList(const PickListRequest &request,
                         bool singleChoice,
                         QWidget *parent = nullptr);

    // Multi-select: the ticked values in list order and their joined text; nothing for Return or
    // any other close.
    static PickResult ShowItemListDetail(const PickListRequest &request);
    // Single choice: the "UnitNo" text of the selected row; empty for Return or any other close.
    static QString ShowItemListDetailForEquUti(const PickListRequest &request);

    const PickResult &result() const { return m_result; }
    QString unitNo() const { return m_unitNo; }

    void done(int result) override;

private:
    void load();
    void search();
    void process();
    void processSingle();
    bool eventFilter(QObject *watched, QEvent *event) override;

    PickListRequest m_request;
    bool m_singleChoice = false;
    RowSet m_rows;
    int m_selectColumn = -1;
    QLineEdit *m_txtSearchText = nullptr;
    DataGrid *m_grid = nullptr;
    PickResult m_result;
    QString m_unitNo;
};
