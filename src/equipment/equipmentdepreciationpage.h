#pragma once

#include "equipment/frmequipment.h"

class DataGrid;

// The Depreciation tab's table: the unit's stored straight-line depreciation, and Recalculate,
// which replaces it whole from the tab's inputs as they are shown (saved or not).
class EquipmentDepreciationPage : public EquipmentListPage
{
public:
    EquipmentDepreciationPage(EquipmentScreenHost &host, QWidget *parent);

    QWidget *widget() override { return m_page; }
    void refresh(qint32 equipmentId) override { RefreshDepreciationGrid(equipmentId); }
    int rowCount() const override;
    void storeLayout() override;
    QPushButton *deleteButton() override { return nullptr; }

    void RefreshDepreciationGrid(qint32 lngEquipmentID);
    void cmdRecalculate_Click();

private:
    EquipmentScreenHost &m_host;
    QWidget *m_page;
    DataGrid *m_grid;
    QPushButton *m_recalculate;
};
