/*
 * Holds the installed pickers as function-local statics: when one is set, it answers in place of
 * the Qt dialog. Otherwise the folder dialog opens without a parent, and the file dialog opens
 * over the active window with its filter rewritten.
 */
#include "admin/desktop.h"

#include "kit/urlopener.h"

#include <QApplication>
#include <QFileDialog>
#include <QRegularExpression>

namespace {

FolderPicker &folderPicker()
{
    // A function-local static, so an installed picker lives until exit and exists before any first
    // call.
    static FolderPicker picker;
    return picker;
}

FilePicker &filePicker()
{
    static FilePicker picker;
    return picker;
}

// The file dialog matches "*.*" literally, so a name without a dot would not be listed: every
// "*.*" pattern of the filter becomes "*".
QString dialogFilter(const QString &filter)
{
    static const QRegularExpression allFiles(QStringLiteral("(^|[\\s(;])\\*\\.\\*(?=$|[\\s);])"));
    // For example, "Backups (*.*)" becomes "Backups (*)", while "a*.*" stays, since its "*.*"
    // follows a letter.
    return QString(filter).replace(allFiles, QStringLiteral("\\1*"));
}

} // namespace

void launchIt(const QString &path)
{
    openUrlOrTell(QUrl::fromLocalFile(path));
}

QString BrowseForFolder(const QString &title)
{
    // An empty std::function tests false, so setting an empty picker brings the dialog back.
    if (folderPicker())
        return folderPicker()(title);
    return QFileDialog::getExistingDirectory(nullptr, title, QString(), QFileDialog::ShowDirsOnly);
}

void setFolderPicker(FolderPicker picker)
{
    folderPicker() = std::move(picker);
}

QString browseForFile(const QString &title, const QString &filter, const QString &startPath)
{
    if (filePicker())
        return filePicker()(title, filter, startPath);
    return QFileDialog::getOpenFileName(
        QApplication::activeWindow(), title, startPath, dialogFilter(filter));
}

void setFilePicker(FilePicker picker)
{
    filePicker() = std::move(picker);
}
