#pragma once

#include "services/servicerecords.h"

#include <QWidget>
#include <functional>
#include <memory>

class DataGrid;
class QLabel;
class QPushButton;

// The service screen's parts and costs: the parts grid ("Parts Needed") with Add Part and
// Remove, the part cost and the total cost (the labour cost plus the part cost). Every add,
// removal and edit of a quantity or price is written at once, inside the screen's edit
// transaction, which the host opens by turning the screen to modify.
class ServicePartsGrid : public QWidget
{
    Q_OBJECT
public:
    struct Host
    {
        // While adding: asks whether to save the new service first and saves it; true once it is
        // saved.
        std::function<bool()> saveNewRecord;
        // Browse to modify (the edit transaction opens); false when the screen refuses.
        std::function<bool()> enterModify;
        // Whether the screen is adding a new service.
        std::function<bool()> adding;
    };

    ServicePartsGrid(std::shared_ptr<Services::Target> target, Host host, QWidget *parent);

    // Loads the service's parts and shows the part cost.
    void RefreshPartGrid();
    // The part cost of the shown service (0 without parts).
    double SetPastCost();
    // Follows the screen's state: the grid and its buttons take changes only while `editable`;
    // the parts are read again for another service, when an edit ends (saved or reverted) and
    // when what it wrote was `undone` (a refused commit) while it goes on.
    void followScreen(bool editing, bool editable, bool undone);
    // The labour cost the total adds to the part cost.
    void setLaborCost(double laborCost);

    DataGrid *grid() const { return m_grid; }

private:
    void cmdAddPart_Click();
    void cmdRemove_Click();
    void cellChanging(int row, int column, QVariant &value);
    bool startEdit();
    void showCosts();
    QString partAt(int row) const;

    std::shared_ptr<Services::Target> m_target;
    Host m_host;
    DataGrid *m_grid = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_remove = nullptr;
    QLabel *m_partCost = nullptr;
    QLabel *m_totalCost = nullptr;
    bool m_noParts = true;
    bool m_editable = false;
    bool m_editing = false;
    qint32 m_shownKey = -1;
    double m_partCostValue = 0;
    double m_laborCost = 0;
};
