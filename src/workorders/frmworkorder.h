#pragma once

#include "workorders/crewfilter.h"

#include <QDialog>

class DataGrid;
class RowSet;
class OptionalDateEdit;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;

// The work-order screen: tab 0 prints (units with due services and open work orders, filtered by
// crew and date, generation of work orders), tab 1 records work orders. One window for both
// modes; the entry procedures choose the tab.
class frmWorkorder : public QDialog
{
    Q_OBJECT
public:
    explicit frmWorkorder(QWidget *parent = nullptr);

    // The print tab; `unitNo` selects that unit's row. Opens the window modally unless `shown`.
    void ShowPrintWorkorder(bool shown = false, const QString &unitNo = {});
    // The record tab (its lists belong to the recording side of the screen).
    void ShowCompleteWorkorder(bool shown = false, qint64 workOrderNo = 0);
    // The program's entry: the screen on its print tab, modally.
    static void OpenPrintWorkorder(const QString &unitNo);

    // The list buttons' enabled state from the row counts of their lists.
    void EnableControls();
    void RefreshPrintWo();
    void RefreshPrintServiceGrid(qint64 workOrderNo);
    void RefreshPrintPartGrid(qint64 lineId);
    void RefreshGenServiceGrid(qint64 equipmentId);
    void RefreshGenPartGrid(qint64 serviceUsedId);
    void RefreshGenServiceNoteGrid(qint64 serviceUsedId);
    void RefreshPrintServiceNoteGrid(qint64 lineId);
    // Selects the first unit row (no work order) of the print list with this unit number.
    void FindNSelectPrintWorkorder(const QString &unitNo);
    // Generates the work orders of every ticked unit row, all or none; false after a failure
    // (reported).
    bool GenerateWorkorder();

    // The numbers of the work orders generated since the last print, each followed by ",".
    const QString &generatedWorkOrders() const { return m_strGeneratedWo; }
    bool isHelpMode() const { return m_helpMode; }
    void setHelpMode(bool on);

    void done(int result) override;

private:
    void buildControls();
    QWidget *buildPrintTab();
    QWidget *buildRecordTab();
    QFrame *buildGenerationFrame();
    QFrame *buildPrintFrame();
    void connectHandlers();
    void loadOptions();

    // The filter of the fields for the print list (with the unit's crew) or for lines and
    // generation; a refused filter is told and gives false.
    bool filterExpression(bool assignCrew, FilterExpression &expression);
    // In help mode: opens the topic, leaves the mode and returns true.
    bool answerHelp(int topic);

    void tabClicked(int index);
    void printRowFocused(int row);
    void printTickChanged(int row, int column);
    void deleteClicked();
    void generateClicked();
    void generationFrameClicked();
    void dateFromChanged();
    void dateToChanged();
    void bindList(DataGrid *grid, const RowSet &rows);
    qint64 focusedNumber(DataGrid *grid, const char *column) const;

    QString m_strGeneratedWo;
    bool m_blnLoadingGrid = false;
    bool m_blnSelectingAll = false;
    // The record side's guard around a line's skip and completion processing.
    bool m_blnUpdatingService = false;
    bool m_switchingTab = false;
    bool m_helpMode = false;

    QTabWidget *m_sstabWorkorder = nullptr;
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
    QPushButton *m_cmdExit = nullptr;
    QToolButton *m_cmdHelp = nullptr;

    DataGrid *m_grdPrintWO = nullptr;
    QPushButton *m_cmdDelete = nullptr;
    QPushButton *m_cmdGenrateWo = nullptr;
    QFrame *m_fraGen = nullptr;
    DataGrid *m_grdGenService = nullptr;
    DataGrid *m_grdGenPart = nullptr;
    QPlainTextEdit *m_txtGenServiceNote = nullptr;
    QFrame *m_fraPrint = nullptr;
    DataGrid *m_grdPrintService = nullptr;
    DataGrid *m_grdPrintPart = nullptr;
    QPlainTextEdit *m_txtPrintNote = nullptr;

    DataGrid *m_grdRecordWo = nullptr;
    DataGrid *m_grdRecordService = nullptr;
    DataGrid *m_grdRecordPart = nullptr;
    QPlainTextEdit *m_txtRecordNote = nullptr;
};
