#pragma once

#include <QDialog>

class QLabel;
class QTimer;

// The export screen: three progress rows ticked off once a second; the third tick writes the
// handheld export file, tells the outcome and the screen closes a tick later. One export per
// opening: the timer stands still while the export and its message run.
class frmExportXML : public QDialog
{
    Q_OBJECT
public:
    explicit frmExportXML(QWidget *parent = nullptr);
    ~frmExportXML() override;

    // Opens the screen modally and returns when it has closed.
    static void ShowExportXmlDetails();

    // One tick of the progress timer (the timer calls it every second).
    void Timer1_Timer();
    int exportRuns() const { return m_exportRuns; }

private:
    void buildControls();
    void runExport();
    void restorePointer();

    QLabel *m_image[3] = {};
    QLabel *m_lblDone = nullptr;
    QTimer *m_timer = nullptr;
    int m_step = 1;
    bool m_finished = false;
    bool m_pointerBusy = false;
    int m_exportRuns = 0;
};
