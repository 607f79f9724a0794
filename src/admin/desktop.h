#pragma once

#include <QString>
#include <functional>

// The desktop's own pickers and programs. The pickers can be replaced (tests install answers;
// the desktop's dialogs wait for a person).

// Opens a document with the desktop's program for it; when none takes it the user is told which
// file could not be opened and what to set up.
void launchIt(const QString &path);

// The folder picker: the chosen folder's full path, "" when cancelled.
QString BrowseForFolder(const QString &title);
using FolderPicker = std::function<QString(const QString &title)>;
void setFolderPicker(FolderPicker picker);

// The file-open picker: the chosen file's full path, "" when cancelled. A "*.*" of the filter
// lists every file, also one without a dot in its name (the default backup name has none).
QString browseForFile(const QString &title, const QString &filter, const QString &startPath);
using FilePicker =
    std::function<QString(const QString &title, const QString &filter, const QString &startPath)>;
void setFilePicker(FilePicker picker);
