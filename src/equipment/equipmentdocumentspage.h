#pragma once

#include "equipment/equipmentdocuments.h"
#include "equipment/frmequipment.h"

class DataGrid;

// The Documents tab: the unit's document names; Add copies a chosen file into the unit's folder,
// Open (or a double click) opens the file with the desktop's program for it, Delete removes the
// document. Adds and deletes change the unit inside the screen's edit, and the files follow Save
// or Revert (EquipmentDocuments).
class EquipmentDocumentsPage : public EquipmentListPage
{
public:
    EquipmentDocumentsPage(EquipmentScreenHost &host, QWidget *parent);

    QWidget *widget() override { return m_page; }
    void refresh(qint32 equipmentId) override { RefreshDocumentGrid(equipmentId); }
    int rowCount() const override;
    void storeLayout() override {}
    QPushButton *deleteButton() override { return m_remove; }
    void editEnded(bool saved) override { m_documents.editEnded(saved); }

    void RefreshDocumentGrid(qint32 lngEquipmentID);
    void cmdAddDocument_Click();
    void cmdPreview_Click();
    void cmdRemoveDocument_Click();

private:
    QString focusedName() const;

    EquipmentScreenHost &m_host;
    QWidget *m_page;
    DataGrid *m_grid;
    QPushButton *m_add;
    QPushButton *m_open;
    QPushButton *m_remove;
    EquipmentDocuments m_documents;
};
