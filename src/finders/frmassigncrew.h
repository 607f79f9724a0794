#pragma once

#include <QDialog>

class QComboBox;
class QLabel;

// Moves one unit to another crew (or to none) without opening the equipment screen.
class frmAssignCrew : public QDialog
{
    Q_OBJECT
public:
    explicit frmAssignCrew(QWidget *parent = nullptr);

    // Shows the unit and its crew; false (reported) when the unit cannot be read.
    bool Load(qint32 equipmentId);

    // Opens the dialog for the unit and returns when it has closed.
    static void ShowAssignCrewForm(qint32 equipmentId);

    void done(int result) override;

private:
    void save();

    qint32 m_equipmentId = 0;
    qint64 m_crewId = 0;
    qint64 m_loadedVersion = 0; // of the unit as shown
    QLabel *m_lblUnitNoData = nullptr;
    QLabel *m_lblEquipmentNameData = nullptr;
    QLabel *m_lblOldCrewData = nullptr;
    QComboBox *m_cboCrew = nullptr;
};
