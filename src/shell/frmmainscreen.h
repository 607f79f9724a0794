#pragma once

#include <QLabel>
#include <QList>
#include <QMainWindow>

class QAction;
class QMenu;
class frmOverDueWork;

// The main window: side bar with the quick menu, header bar, menus, and the dashboard as its
// one child window.
class frmMainScreen : public QMainWindow
{
    Q_OBJECT
public:
    explicit frmMainScreen(QWidget *parent = nullptr);

    frmOverDueWork *dashboard() const { return m_dashboard; }
    // The side bar's width in twips; windows without a stored position open at this left.
    int sideBarWidthTwips() const;

    QAction *mnuUpdateDatabase() const { return m_mnuUpdateDatabase; }
    QMenu *munPasswords() const { return m_munPasswords; }
    QAction *mnuusrmanagement() const { return m_mnuusrmanagement; }

    static inline const QStringList kQuickMenuCaptions = {
        QStringLiteral("Work Orders"), QStringLiteral("Equipment"), QStringLiteral("Services"),
        QStringLiteral("Suppliers"), QStringLiteral("Employees"), QStringLiteral("Part Inventory"),
        QStringLiteral("Reports"), QStringLiteral("Help && Support")};

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void MDIForm_Load();
    void buildMenus();
    QWidget *buildSideBar();
    void setMenuStateByUser();
    void restoreSize();
    void storeSize();
    void mnuUpdateDatabase_Click();

    frmOverDueWork *m_dashboard = nullptr;
    QWidget *m_picSideMenuBar = nullptr;
    QWidget *m_picHeaderBar = nullptr;
    QList<QLabel *> m_lblQuickMenu;
    QAction *m_mnuUpdateDatabase = nullptr;
    QMenu *m_munPasswords = nullptr;
    QAction *m_mnuChangePassword = nullptr;
    QAction *m_mnuusrmanagement = nullptr;
};
