#pragma once

#include "equipment/frmequipment.h"

#include <functional>

class DataGrid;
class QLabel;
class QScrollArea;

// Opens the picture dialog for a unit, modally; without an installed one, frmEquipmentImage.
void installEquipmentImageDialog(std::function<void(qint32 equipmentId)> show);

// The Pictures tab: the unit's picture names, the picture of the selected name at its own size
// (scrolling when larger than the view), Add through the picture dialog and Delete. Both change
// the unit inside the screen's edit.
class EquipmentPicturesPage : public EquipmentListPage
{
public:
    EquipmentPicturesPage(EquipmentScreenHost &host, QWidget *parent);

    QWidget *widget() override { return m_page; }
    void refresh(qint32 equipmentId) override { RefreshImageGrid(equipmentId); }
    int rowCount() const override;
    void storeLayout() override {}
    QPushButton *deleteButton() override { return m_remove; }

    void RefreshImageGrid(qint32 lngEquipmentID);
    // Shows the picture of the selected name from its stored bytes.
    void LoadEquipmentPicture();
    void cmdAddImage_Click();
    void cmdRemoveImage_Click();

private:
    EquipmentScreenHost &m_host;
    QWidget *m_page;
    DataGrid *m_grid;
    QPushButton *m_add;
    QPushButton *m_remove;
    QScrollArea *m_scroller;
    QLabel *m_picture;
    qint32 m_equipmentId = 0;
};
