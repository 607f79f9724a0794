#pragma once

#include "core/result.h"
#include "workorders/crewfilter.h"
#include "workorders/generation.h"
#include "workorders/workorderscreen.h"

#include <QWidget>
#include <functional>
#include <optional>

class DataGrid;
class OptionalDateEdit;
class QCheckBox;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The work-order screen's print page with the filter fields above the pages: units with due
// services and open work orders by crew and date, generation, printing, and the lines and part
// lines of a work order before it is printed.
class WorkOrderPrintTab : public QWidget
{
    Q_OBJECT
public:
    // The filter fields are made as children of `window`, which lays out `filterRow()`.
    WorkOrderPrintTab(WorkOrderScreen::Shared &shared, QWidget *window);

    QHBoxLayout *filterRow() const { return m_filters; }
    // The window's Print button, made when the window lays out its buttons.
    QPushButton *makePrintButton(QWidget *window);
    void connectHandlers();
    // The stored filter, read as the window opens and stored as it closes.
    void loadOptions();
    void storeOptions() const;
    // The filter fields and Print are shown with this page only.
    void setFiltersShown(bool shown);

    DataGrid *list() const { return m_grdPrintWO; }
    const QString &generatedWorkOrders() const { return m_strGeneratedWo; }

    void RefreshPrintWo();
    void RefreshPrintServiceGrid(qint64 workOrderNo);
    void RefreshPrintPartGrid(qint64 lineId);
    void RefreshGenServiceGrid(qint64 equipmentId);
    void RefreshGenPartGrid(qint64 serviceUsedId);
    void RefreshGenServiceNoteGrid(qint64 serviceUsedId);
    void RefreshPrintServiceNoteGrid(qint64 lineId);
    // Selects the first unit row (no work order) of the print list with this unit number.
    void FindNSelectPrintWorkorder(const QString &unitNo);
    // Selects the row of this work order in the print list.
    void FindNSelectPrintWorkorderByWO(qint64 workOrderNo);
    // Generates the work orders of every ticked unit row, all or none; nothing after a failure
    // (reported).
    std::optional<WorkOrderGeneration::Generated> GenerateWorkorder();

signals:
    // Work orders were generated from the ticked rows: the window shows the page afresh.
    void generated();

private:
    void buildFilters(QWidget *window);
    QFrame *buildGenerationFrame();
    QFrame *buildPrintFrame();

    // The filter of the fields for the print list (with the unit's crew) or for lines and
    // generation; a refused filter is told and gives false.
    bool filterExpression(bool assignCrew, FilterExpression &expression);
    void dateFromChanged();
    void dateToChanged();

    void readAgainNearHere();
    void refillPrintWo(const WorkOrderScreen::ListPlace &near, qint64 line, qint64 partLine);
    void printRowFocused(int row);
    void printTickChanged(int row, int column);
    void deleteClicked();
    void generateClicked();
    void generationFrameClicked();
    // Keeps the numbers made for Print and tells the units that got no work order because
    // another workstation put their due services on work orders since the list was read.
    void takeGenerated(const WorkOrderGeneration::Generated &made);
    void colourUnitRows();
    void printClicked();
    void selectAllClicked();
    void selectUnprintedClicked();
    void setAllTicks(const std::function<bool(int row)> &ticked);
    void addServiceClicked();
    void removeServiceClicked();
    void addPartClicked();
    void removePartClicked();
    void priceEdited(int row, int column, QVariant &value);
    bool printNoteLeft();
    bool genNoteLeft();
    void readAgainAfterNote();

    WorkOrderScreen::Shared &m_shared;
    QString m_strGeneratedWo;
    // The line whose note the print note box shows, and the attached service whose note the
    // generation frame shows (0: none); a typed note goes to it, over the version its row was
    // read at.
    qint64 m_printNoteLine = 0;
    qint64 m_genNoteService = 0;
    qint64 m_printNoteVersion = 0;
    qint64 m_genNoteVersion = 0;

    QHBoxLayout *m_filters = nullptr;
    QLabel *m_lblDateRange = nullptr;
    QLabel *m_lblto = nullptr;
    QLabel *m_lblCrewRange = nullptr;
    QLabel *m_lblAssginCrew = nullptr;
    OptionalDateEdit *m_datDateFrom = nullptr;
    OptionalDateEdit *m_datDateTo = nullptr;
    QLineEdit *m_txtCrewRange = nullptr;
    QLineEdit *m_txtAssignCrew = nullptr;
    QCheckBox *m_chkGroupWo = nullptr;
    QPushButton *m_cmdRefreshWo = nullptr;
    QPushButton *m_cmdPrint = nullptr;

    DataGrid *m_grdPrintWO = nullptr;
    QPushButton *m_cmdDelete = nullptr;
    QPushButton *m_cmdGenrateWo = nullptr;
    QPushButton *m_cmdPrintSelect = nullptr;
    QPushButton *m_cmdPrintUnSelect = nullptr;
    QPushButton *m_cmdPrintAddService = nullptr;
    QPushButton *m_cmdPrintRemoveService = nullptr;
    QPushButton *m_cmdPrintAddPart = nullptr;
    QPushButton *m_cmdPrintRemovePart = nullptr;
    QFrame *m_fraGen = nullptr;
    DataGrid *m_grdGenService = nullptr;
    DataGrid *m_grdGenPart = nullptr;
    QPlainTextEdit *m_txtGenServiceNote = nullptr;
    QFrame *m_fraPrint = nullptr;
    DataGrid *m_grdPrintService = nullptr;
    DataGrid *m_grdPrintPart = nullptr;
    QPlainTextEdit *m_txtPrintNote = nullptr;
};
