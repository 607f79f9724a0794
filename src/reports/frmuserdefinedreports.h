#pragma once

#include "reports/reportlist.h"

#include <QDialog>

class DataGrid;
class QGroupBox;
class QPushButton;
class QRadioButton;

// "Report(s) List": the report files of one folder to pick from. Its two entries show it
// modally and return the chosen file's full path, "A" for Add New, or "" for Return.
class frmUserDefinedReports : public QDialog
{
    Q_OBJECT
public:
    enum class Entry {
        View,   // the user-defined reports only, "&View Report"
        Modify, // shipped or user-defined, "&Modify Report"
    };
    explicit frmUserDefinedReports(Entry entry, QWidget *parent = nullptr);

    static QString ShowUserDefinedReportDetatils(QWidget *parent = nullptr);
    static QString ShowReportList(QWidget *parent = nullptr);

    // Fills the list from one folder and selects its first row.
    void ShowGrid(ReportListFolder folder);
    void cmdViewReport_Click();
    void cmdAdd_Click();
    void cmdExit_Click();

    QString answer() const { return m_answer; }
    DataGrid *grid() const { return grdDisplay; }

private:
    void EnableControls();

    DataGrid *grdDisplay = nullptr;
    QGroupBox *fraReports = nullptr;
    QRadioButton *optDefaultReport = nullptr;
    QRadioButton *optUserReport = nullptr;
    QPushButton *cmdViewReport = nullptr;
    QPushButton *cmdAdd = nullptr;
    QPushButton *cmdExit = nullptr;
    QString m_answer;
};
