#pragma once

#include <QDialog>
#include <functional>

class DataGrid;
class QPushButton;

// The second import screen: the files of the import folder, "I&mport" applies the chosen one
// (tables form, handheld.md), "View Log" shows the log of the last run, "&Import Data" runs the
// fixed-folder routine. No command of the program opens it.
class frmImportXML : public QDialog
{
    Q_OBJECT
public:
    explicit frmImportXML(QWidget *parent = nullptr);

    static void ShowImportXmlDetails();

    // The handlers of the buttons, public for the tests.
    void cmdImport_Click();
    void cmdImportData_Click();
    void cmdViewLog_Click();
    DataGrid *grid() const { return m_grid; }
    // Opens the log viewer after an import; tests replace it.
    void setLogViewer(std::function<void()> viewer) { m_viewLog = std::move(viewer); }

private:
    void buildControls();
    void ShowGrid();
    void EnableControls();
    bool Backup_xml(const QString &fileName, const QByteArray &bytes);

    DataGrid *m_grid = nullptr;
    QPushButton *m_cmdImport = nullptr;
    QPushButton *m_cmdViewLog = nullptr;
    QPushButton *m_cmdImportData = nullptr;
    QPushButton *m_cmdExit = nullptr;
    std::function<void()> m_viewLog;
};
