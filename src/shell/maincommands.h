#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>
#include <functional>

// The main window's commands: its menu tree in display order and the eight quick-menu entries,
// as one table. The window builds its menus and side bar from it. A command runs its handler;
// a command without a handler is shown disabled, so no item ever does nothing. The window fills
// in the handlers of the commands it carries out itself (compact, update database, About, Exit);
// the program fills in the others from the screen modules that are part of it.
struct MainCommand
{
    enum class Kind {
        Menu,    // a top menu or a submenu; only opens its children
        Command, // a menu item that runs its handler
        Separator,
        QuickMenu // an entry of the side bar's quick menu (icon and label)
    };

    Kind kind = Kind::Command;
    QString parent;     // objectName of the menu that holds it; empty for top menus and quick menu
    QString objectName; // the action's (or quick-menu label's) object name
    QString caption;    // as shown; "&" marks the access key, "&&" shows one ampersand
    QKeySequence shortcut;
    bool visible = true;
    std::function<void()> handler;
};

class MainCommandTable
{
public:
    // Every menu, command and quick-menu entry of the main window, without handlers.
    MainCommandTable();

    const QList<MainCommand> &entries() const { return m_entries; }
    // The entry of that object name; null when there is none.
    const MainCommand *find(const QString &objectName) const;
    // Gives a command or quick-menu entry its handler; false (and nothing changes) when no such
    // entry exists or it is a menu or separator.
    bool setHandler(const QString &objectName, std::function<void()> handler);

private:
    QList<MainCommand> m_entries;
};

// The quick menu's find-and-open loop: the finder opens with the last record preselected (none
// the first time) and returns the chosen key, blank for no choice; the record screen opens on
// the chosen key and returns the key of the record it shows when it closes, which the finder
// then preselects. The loop ends when the finder returns no choice.
using RecordFinder = std::function<QString(const QString &selectedKey)>;
using RecordOpener = std::function<QString(const QString &key)>;
std::function<void()> findAndOpenLoop(RecordFinder find, RecordOpener open);
