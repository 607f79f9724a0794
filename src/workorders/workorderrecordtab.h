#pragma once

#include "workorders/recording.h"
#include "workorders/workorderscreen.h"

#include <QWidget>
#include <optional>

class DataGrid;
class QKeyEvent;
class QPlainTextEdit;
class QPushButton;

// The work-order screen's record page: the open work orders, their lines and part lines, and
// every recording of work on them, up to posting.
class WorkOrderRecordTab : public QWidget
{
    Q_OBJECT
public:
    explicit WorkOrderRecordTab(WorkOrderScreen::Shared &shared);

    // The window's Post button, made when the window lays out its buttons.
    QPushButton *makePostButton(QWidget *window);
    void connectHandlers();
    static void setTimeEditor(frmWorkorder::TimeEditor editor);

    DataGrid *list() const { return m_grdRecordWo; }

    void RefreshRecordWorkorder();
    void RefreshRecordServiceGrid(qint64 workOrderNo);
    void RefreshRecordPartGrid(qint64 lineId);
    void RefreshRecordServiceNoteGrid(qint64 lineId);
    void FindNSelectRecordWorkorder(qint64 workOrderNo);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void readAgainNearHere();
    void
    refillRecordWorkorder(const WorkOrderScreen::ListPlace &near, qint64 line, qint64 partLine);
    void colourLateWorkOrders();
    void colourRecordLines();
    void recordRowFocused(int row);
    bool recordKeyPressed(QKeyEvent *event);
    void workOrderEdited(int row, int column, QVariant &value);
    void completedDateEdited(int row, QVariant &value);
    void completeEdited(int row, QVariant &value);
    void reportWorkOrderWrite(qint64 workOrder,
                              const SqlError &error,
                              const QString &module,
                              const QString &procedure);
    void reportLineWrite(const QString &module, const QString &procedure, const SqlError &error);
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
    void skipAllClicked();
    void addPartClicked();
    void recordRemovePartClicked();
    void recordAddServiceClicked();
    void postClicked();

    WorkOrderScreen::Shared &m_shared;
    // The guard around a line's skip and completion processing, Skip All's too.
    bool m_blnUpdatingService = false;
    // The work-order list's guard against the changes its own handling makes.
    bool m_blnWorkorderChanging = false;
    // While Post stores the completed dates: a work order another workstation posted since the
    // list was read is told by the posting, and Post reads the list again afterwards.
    bool m_posting = false;
    // The line whose note the note box shows (0: none); a typed note goes to it.
    qint64 m_recordNoteLine = 0;

    QPushButton *m_cmdPost = nullptr;
    QPushButton *m_cmdSkipAll = nullptr;
    QPushButton *m_cmdRecordAddService = nullptr;
    QPushButton *m_cmdRecordAddPart = nullptr;
    QPushButton *m_cmdRecordRemovePart = nullptr;
    DataGrid *m_grdRecordWo = nullptr;
    DataGrid *m_grdRecordService = nullptr;
    DataGrid *m_grdRecordPart = nullptr;
    QPlainTextEdit *m_txtRecordNote = nullptr;
};
