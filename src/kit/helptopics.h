#pragma once

#include <QString>

class QTextBrowser;

// Local help: one HTML page per context id, `<id>.html` in the help folder. The main window sets
// the folder when it loads (the settings value SYSFOLDER); every screen that offers help opens
// its pages through ShowHelpTopic. Pages are shown in one help window beside the program's
// windows; the main window closes it when the program ends.
void setHelpFolder(const QString &folder);
QString helpFolder();

// The page of a context id in the help folder.
QString helpPagePath(int contextId);

// Shows the page of `contextId` in the help window (opened or raised). Returns an empty text,
// or why nothing is shown: no help folder is set, the folder or the page does not exist.
QString ShowHelpTopic(int contextId);

// The help window while it is open; null otherwise.
QTextBrowser *helpWindow();

// Closes the help window.
void CloseHelpWindows();
