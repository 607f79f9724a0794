#pragma once

#include "shell/maincommands.h"

#include <QHash>
#include <QLabel>
#include <QList>
#include <QMainWindow>

class QAction;
class QMenu;
class frmOverDueWork;

// The main window: the menu tree, the side bar with the product picture and the quick menu,
// and the dashboard as its one child window. It is opened once per run; closing it stores its
// size for this machine and ends the program.
class frmMainScreen : public QMainWindow
{
    Q_OBJECT
public:
    // `commands` carries the handlers of the screens that are part of the program; the window
    // adds its own (compact, update database, About, Exit).
    explicit frmMainScreen(MainCommandTable commands = {}, QWidget *parent = nullptr);

    frmOverDueWork *dashboard() const { return m_dashboard; }

    QAction *mnuUpdateDatabase() const
    {
        return m_actions.value(QStringLiteral("mnuUpdateDatabase"));
    }
    QMenu *munPasswords() const { return m_menus.value(QStringLiteral("munPasswords")); }
    QAction *mnuusrmanagement() const
    {
        return m_actions.value(QStringLiteral("mnuusrmanagement"));
    }

    // Disables the report commands the logged-in user has no right to.
    void CheckRole();
    // The status line at the window's foot: what the program still does in the background (the
    // start-up copy); an empty text clears it.
    void showStatus(const QString &note);

signals:
    // Closing the window (after storing its size) or File > Exit: the program ends at once,
    // also while independent windows are open.
    void programEndRequested();

protected:
    // The dashboard is filled when the window is first shown (a display may show it without
    // activating it), and again on every later activation: back from a screen over it, it shows
    // what that screen changed.
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void addOwnCommands();
    void buildMenus();
    QWidget *buildSideBar();
    QWidget *buildQuickMenu(QWidget *sideBar);
    void MDIForm_Load();
    void setMenuStateByUser();
    void greyDisabledQuickMenuEntries();
    void runQuickMenu(int index);
    void restoreSize();
    void storeSize();

    void mnuCompactDB_Click();
    void mnuUpdateDatabase_Click();
    void mnuAboutHarvenlode_Click();

    MainCommandTable m_commands;
    QHash<QString, QAction *> m_actions;
    QHash<QString, QMenu *> m_menus;
    frmOverDueWork *m_dashboard = nullptr;
    QWidget *m_picSideMenuBar = nullptr;
    QWidget *m_picHeaderBar = nullptr;
    QList<QLabel *> m_imgQuickMenu;
    QList<QLabel *> m_lblQuickMenu;
    bool m_shown = false;
    // Filled on the first show and no other window focused since: the activation that follows
    // the show has nothing new to fill.
    bool m_filledOnShow = false;
};
