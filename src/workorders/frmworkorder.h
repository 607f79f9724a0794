#pragma once

#include "core/result.h"
#include "core/rowset.h"
#include "workorders/crewfilter.h"
#include "workorders/lateness.h"
#include "workorders/recording.h"

#include <QDialog>
#include <QHash>
#include <functional>

class DataGrid;
class OptionalDateEdit;
class QCheckBox;
class QFrame;
class QKeyEvent;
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
    // The record tab; `workOrderNo` selects that work order's row. Opens the window modally
    // unless `shown`.
    void ShowCompleteWorkorder(bool shown = false, qint64 workOrderNo = 0);
    // The program's entries: the screen on its print tab, or on its record tab, modally.
    static void OpenPrintWorkorder(const QString &unitNo);
    static void OpenCompleteWorkorder(qint64 workOrderNo);

    // The record tab's lists: every open work order (late ones red), the lines of one work order
    // (0: none), the part lines and the note of one line (0: none).
    void RefreshRecordWorkorder();
    void RefreshRecordServiceGrid(qint64 workOrderNo);
    void RefreshRecordPartGrid(qint64 lineId);
    void RefreshRecordServiceNoteGrid(qint64 lineId);
    // Selects the row of this work order in the record list.
    void FindNSelectRecordWorkorder(qint64 workOrderNo);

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
    // Selects the row of this work order in the print list.
    void FindNSelectPrintWorkorderByWO(qint64 workOrderNo);

    // The services list in pick mode: given the ids to leave out (comma list), the unit and the
    // origin ("SL"), it returns true with the picked ids and their origin. The program installs
    // the services list; without one the print tab cannot add service lines.
    using ServicePicker = std::function<bool(QString &ids, qint64 equipmentId, QString &origin)>;
    static void setServicePicker(ServicePicker picker);
    // The part picker: given the part numbers to leave out (quoted comma list), true with the
    // part selection. The part picker window unless a test installs another.
    using PartPicker = std::function<bool(QString &parts)>;
    static void setPartPicker(PartPicker picker);
    // The unit quick find of the unscheduled work order: given the units to leave out, the
    // chosen units' ids (comma list), empty for none. The quick find unless a test installs
    // another.
    using UnitFinder = std::function<QString(const QVariantList &excludedUnits)>;
    static void setUnitFinder(UnitFinder finder);
    // The service-time dialog of a record line: the line, its start, end and hours ("HH:mm").
    // The dialog unless a test installs another.
    using TimeEditor = std::function<void(
        qint64 lineId, const QString &start, const QString &end, const QString &hours)>;
    static void setTimeEditor(TimeEditor editor);
    // Colours the rows of a list by their "Next Service Date": red with white text, or pale
    // yellow, as late as the thresholds say.
    static void
    ColourLateLines(DataGrid *grid, const Lateness::Thresholds &thresholds, const QDate &today);

    // The numbers of the work orders generated since the last print, each followed by ",".
    const QString &generatedWorkOrders() const { return m_strGeneratedWo; }
    bool isHelpMode() const { return m_helpMode; }
    void setHelpMode(bool on);

    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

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
    void fillPartList(DataGrid *grid,
                      const Result<RowSet> &rows,
                      const char *procedure,
                      const std::function<void()> &columns);
    void connectLayouts();
    void registerHelp();
    int tabTopic() const;
    // Row colours right after a fill: late lines, units without a work order.
    void colourLateLines(DataGrid *grid);
    void colourUnitRows();
    void printClicked();
    void selectAllClicked();
    void selectUnprintedClicked();
    void setAllTicks(const std::function<bool(int row)> &ticked);
    void addServiceClicked();
    static QString serviceExclusions(const DataGrid *lines);
    bool addServices(const QString &ids,
                     const QString &origin,
                     qint64 workOrder,
                     qint64 unit,
                     int complete,
                     const char *procedure);
    void removeServiceClicked();
    void addPartClicked(bool record);
    void removePartClicked();
    void priceEdited(int row, int column, QVariant &value);
    qint64 focusedNumber(DataGrid *grid, const char *column) const;

    // The record tab (frmworkorderrecord.cpp).
    void connectRecordHandlers();
    void colourLateWorkOrders();
    void colourRecordLines();
    void recordRowFocused(int row);
    bool recordKeyPressed(QKeyEvent *event);
    void workOrderEdited(int row, int column, QVariant &value);
    void completedDateEdited(int row, QVariant &value);
    void completeEdited(int row, QVariant &value);
    void workOrderTickShown(int row, int column);
    void lineEdited(int row, int column, QVariant &value);
    void countEdited(int row, qint64 line, QVariant &value);
    void skipTicked(int row, qint64 line, QVariant &value);
    void completedTicked(int row, qint64 line, QVariant &value);
    std::optional<WorkOrderRecording::HeaderTick> headerTickNeeded() const;
    void showHeaderTicked();
    void partEdited(int row, int column, QVariant &value);
    void recordLineClicked(int column);
    bool recordNoteLeft();
    bool printNoteLeft();
    bool genNoteLeft();
    void skipAllClicked();
    void recordRemovePartClicked();
    void recordAddServiceClicked();
    void unscheduledClicked();
    void postClicked();
    int recordLineRow(qint64 lineId) const;

    QString m_strGeneratedWo;
    bool m_blnLoadingGrid = false;
    bool m_blnSelectingAll = false;
    // The record side's guard around a line's skip and completion processing, Skip All's too.
    bool m_blnUpdatingService = false;
    // The record list's guard against the changes its own handling makes.
    bool m_blnWorkorderChanging = false;
    // The line whose note the record note box shows (0: none); a typed note goes to it.
    qint64 m_recordNoteLine = 0;
    // The same for the print tab's line and the generation frame's attached service.
    qint64 m_printNoteLine = 0;
    qint64 m_genNoteService = 0;
    bool m_switchingTab = false;
    bool m_helpMode = false;
    bool m_thresholdsTold = false;
    // The controls that answer help mode with their topic (-1: the topic of the tab shown).
    QHash<QObject *, int> m_helpTopics;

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
    QPushButton *m_cmdPrint = nullptr;
    QToolButton *m_cmdHelp = nullptr;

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

    QPushButton *m_cmdPost = nullptr;
    QPushButton *m_cmdSkipAll = nullptr;
    QPushButton *m_cmdUnschedule = nullptr;
    QPushButton *m_cmdRecordAddService = nullptr;
    QPushButton *m_cmdRecordAddPart = nullptr;
    QPushButton *m_cmdRecordRemovePart = nullptr;
    DataGrid *m_grdRecordWo = nullptr;
    DataGrid *m_grdRecordService = nullptr;
    DataGrid *m_grdRecordPart = nullptr;
    QPlainTextEdit *m_txtRecordNote = nullptr;
};
