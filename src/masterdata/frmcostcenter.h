#pragma once

#include "masterdata/recordscreen.h"

class DataGrid;
class QLineEdit;

// "Cost Center": the cost centres that services are charged to, each a description and a
// budget, listed in the grid on the left in the order they were created.
class frmCostCenter : public RecordScreen
{
    Q_OBJECT

public:
    explicit frmCostCenter(QWidget *parent = nullptr);

private:
    DataGrid *m_grdCostCenter;
    QLineEdit *m_txtDescription;
};
