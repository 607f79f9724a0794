#pragma once

#include "services/serviceslist.h"

#include <QDialog>

class DataGrid;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

// "Services Manager": the service library, to browse (each service opens in the service screen),
// add and delete services; and the services picker, whose Select column lets the caller's user
// tick services of the library or of one unit and hand them back.
class frmServicesManager : public QDialog
{
    Q_OBJECT
public:
    struct Request
    {
        QList<qint64> excluded;     // library services the caller holds already
        bool selectCaption = false; // the Process button reads "Select"
        qint32 unitId = 0;          // the caller's unit, 0 for none
        ServiceListKind kind = ServiceListKind::Library;
        bool selectionColumn = false;
        bool addingService = false; // the caller attaches services to a unit
    };

    explicit frmServicesManager(const Request &request, QWidget *parent = nullptr);

    // The picker over the caller's exclusion list; the pick holds ids only after Process with
    // the Select column.
    static ServicesPick ShowServicePicker(const Request &request);

    // The same in the callers' text form: `strid` carries the exclusion list in ("Select" for
    // none, with Process captioned "Select") and the id text out; `lngEquipID` the unit and
    // `strServiceCommingFrom` the list kind ("SL" or "EL"). An exclusion list that is not a list
    // of whole numbers is reported, opens nothing and gives the empty text and false.
    static bool ShowServiceManager(QString &strid,
                                   qint32 &lngEquipID,
                                   QString &strServiceCommingFrom,
                                   bool blnSelectionColumn = false,
                                   bool blnAddingService = false);

    // After the window closed.
    const ServicesPick &pick() const { return m_pick; }

    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ShowGrid(qint64 serviceId);
    void EnableControls();
    void formatGrid();
    int currentRow() const;
    qint64 serviceIdAt(int row) const;
    void process();
    void openService(qint64 serviceId);
    void addService();
    void deleteService();
    void masterListChosen();
    void unitListChosen();

    Request m_request;
    ServicesPick m_pick;
    bool m_empty = true;
    int m_selectCol = -1;
    DataGrid *m_grid = nullptr;
    QGroupBox *m_fraServices = nullptr;
    QRadioButton *m_optServiceMaster = nullptr;
    QRadioButton *m_optEquipmentService = nullptr;
    QLabel *m_lblUnitNo = nullptr;
    QLabel *m_lblEquipmentName = nullptr;
    QPushButton *m_cmdAdd = nullptr;
    QPushButton *m_cmdDelete = nullptr;
    QPushButton *m_cmdSelect = nullptr;
};
