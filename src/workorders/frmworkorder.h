#pragma once

#include "core/rowset.h"
#include "workorders/lateness.h"
#include "workorders/workordershared.h"

#include <QDialog>
#include <QHash>
#include <functional>
#include <optional>

class DataGrid;
class QPushButton;
class QTabWidget;
class QToolButton;
class WorkOrderPrintTab;
class WorkOrderRecordTab;

// The work-order screen: tab 0 prints (units with due services and open work orders, filtered by
// crew and date, generation of work orders; `WorkOrderPrintTab`), tab 1 records work orders
// (`WorkOrderRecordTab`). One window for both modes; the entry procedures choose the tab, the
// window holds the buttons under the pages, the help mode and the unscheduled work orders.
class frmWorkorder : public QDialog
{
    Q_OBJECT
public:
    explicit frmWorkorder(QWidget *parent = nullptr);
    ~frmWorkorder() override;

    // The print tab; `unitNo` selects that unit's row. Opens the window modally unless `shown`.
    void ShowPrintWorkorder(bool shown = false, const QString &unitNo = {});
    // The record tab; `workOrderNo` selects that work order's row. Opens the window modally
    // unless `shown`.
    void ShowCompleteWorkorder(bool shown = false, qint64 workOrderNo = 0);
    // The program's entries: the screen on its print tab, or on its record tab, modally.
    static void OpenPrintWorkorder(const QString &unitNo);
    static void OpenCompleteWorkorder(qint64 workOrderNo);

    // The record tab's lists: every open work order (late ones red), the lines of one work order
    // (0: none).
    void RefreshRecordWorkorder();
    void RefreshRecordServiceGrid(qint64 workOrderNo);
    // Selects the row of this work order in the record list.
    void FindNSelectRecordWorkorder(qint64 workOrderNo);

    // The list buttons' enabled state from the row counts of their lists.
    void EnableControls();
    // The print tab's list of units with due services and open work orders.
    void RefreshPrintWo();
    // Selects the first unit row (no work order) of the print list with this unit number.
    void FindNSelectPrintWorkorder(const QString &unitNo);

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
    // The service-time dialog of a record line: the line, its start, end and hours ("HH:mm") and
    // the version the line was read at. The dialog unless a test installs another.
    using TimeEditor = std::function<void(qint64 lineId,
                                          const QString &start,
                                          const QString &end,
                                          const QString &hours,
                                          std::optional<qint64> loaded)>;
    static void setTimeEditor(TimeEditor editor);
    // Colours the rows of a list by their "Next Service Date": red with white text, or pale
    // yellow, as late as the thresholds say.
    static void
    ColourLateLines(DataGrid *grid, const Lateness::Thresholds &thresholds, const QDate &today);

    // The numbers of the work orders generated since the last print, each followed by ",".
    const QString &generatedWorkOrders() const;
    bool isHelpMode() const;
    void setHelpMode(bool on);

    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void connectHandlers();
    void connectLayouts();
    void registerHelp();
    void tabClicked(int index);
    int tabTopic() const;
    // In help mode: opens the topic, leaves the mode and returns true.
    bool answerHelp(int topic);
    void unscheduledClicked();

    // What the pages share with the window; declared before them, which refer to it.
    WorkOrderScreen::Shared m_shared;
    bool m_switchingTab = false;
    // The controls that answer help mode with their topic (-1: the topic of the tab shown).
    QHash<QObject *, int> m_helpTopics;

    WorkOrderPrintTab *m_printTab = nullptr;
    WorkOrderRecordTab *m_recordTab = nullptr;
    QTabWidget *m_sstabWorkorder = nullptr;
    QPushButton *m_cmdExit = nullptr;
    QPushButton *m_cmdPrint = nullptr;
    QPushButton *m_cmdPost = nullptr;
    QPushButton *m_cmdUnschedule = nullptr;
    QToolButton *m_cmdHelp = nullptr;
};
