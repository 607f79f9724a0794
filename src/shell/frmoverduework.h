#pragma once

#include <QDateTime>
#include <QWidget>

class LinkTree;
class QLabel;
class QToolButton;
class QTreeWidgetItem;

// The dashboard: the main window's one child window, with the logo bar and its task bar, the
// work tree (units with services due, open work orders) and the report navigator.
class frmOverDueWork : public QWidget
{
    Q_OBJECT
public:
    explicit frmOverDueWork(QWidget *parent = nullptr);

    // Rebuilds the work tree from the database. The main window runs it each time it becomes
    // active again, so work done in a screen over it shows at once. Its groups come closed, and
    // their lines are read when one is first opened.
    void LoadData();
    // Builds the report navigator (once, when the dashboard is made).
    void ShowReports();
    // Shows or hides the report pane; the work pane keeps its half of the window.
    void LoadUnloadReportsNavigator(bool blnShowHide);
    bool reportsShown() const;

signals:
    void dataLoaded();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createTaskBar();
    void updateTaskBar();
    void runTask(int index);
    void fillWorkTree(const QDateTime &now, int openWork, int overDue);
    void workLinkClicked(QTreeWidgetItem *row);
    void reportLinkClicked(QTreeWidgetItem *row);

    QWidget *m_picLogoBar = nullptr;
    QWidget *m_picReports = nullptr;
    QLabel *m_lblOverDueHeader = nullptr;
    QLabel *m_lblReport = nullptr;
    QLabel *m_imgClose = nullptr;
    LinkTree *m_grdEquipWithSer = nullptr;
    LinkTree *m_grdReport = nullptr;
    QList<QToolButton *> m_cmdToolbar;
};
