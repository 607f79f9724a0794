#pragma once

#include <QString>
#include <QWidget>

class QLineEdit;
class QTextBrowser;

// Local help: the pages of HelpBook (core/helpbook.h) in the help folder, one per screen with a
// section per topic id. The main window sets the folder when it loads (the settings value
// SYSFOLDER); every screen that offers help opens its topics through openHelpTopic. Pages are
// shown in one help window beside the program's windows; the main window closes it when the
// program ends.
void setHelpFolder(const QString &folder);
QString helpFolder();

// Shows the section of `contextId` in the help window (opened or raised, over the window it is
// opened from, a modal one included, and whole on its screen); a topic that has no
// section shows HelpBook::kNoHelpText there. Returns an empty text, or why nothing is shown: no
// help folder is set, the folder or the topic's page does not exist.
QString showHelpTopic(int contextId);

// showHelpTopic, telling the user why when nothing is shown.
void openHelpTopic(int contextId);

// The help window: the find box over the pages and the page shown. Enter in the find box lists
// the sections that hold every word typed, each a link to its section.
class HelpWindow : public QWidget
{
public:
    HelpWindow();

    QTextBrowser *browser() const { return m_browser; }
    QLineEdit *findBox() const { return m_find; }
    void showNoHelp();
    void find(const QString &words);

private:
    QLineEdit *m_find;
    QTextBrowser *m_browser;
};

// The help window while it is open; null otherwise.
HelpWindow *helpWindow();

// Closes the help window.
void closeHelpWindows();
