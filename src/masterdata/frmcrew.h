#pragma once

#include "masterdata/recordscreen.h"

class DataGrid;
class QLineEdit;

// "Crew": the crews that services, units and employees are assigned to, each a crew number
// (digits, unique) and a description, listed in the grid on the left in the order they were
// created.
class frmCrew : public RecordScreen
{
    Q_OBJECT

public:
    explicit frmCrew(QWidget *parent = nullptr);

private:
    DataGrid *m_grdcrew;
    QLineEdit *m_txtCrewNumber;
    QLineEdit *m_txtDescription;
};
