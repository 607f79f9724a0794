#include "admin/desktop.h"

#include "kit/urlopener.h"

#include <QApplication>
#include <QFileDialog>

namespace {

FolderPicker &folderPicker()
{
    static FolderPicker picker;
    return picker;
}

FilePicker &filePicker()
{
    static FilePicker picker;
    return picker;
}

} // namespace

void launchIt(const QString &path)
{
    OpenUrl(QUrl::fromLocalFile(path));
}

QString BrowseForFolder(const QString &title)
{
    if (folderPicker())
        return folderPicker()(title);
    return QFileDialog::getExistingDirectory(nullptr, title, QString(), QFileDialog::ShowDirsOnly);
}

void setFolderPicker(FolderPicker picker)
{
    folderPicker() = std::move(picker);
}

QString BrowseForFile(const QString &title, const QString &filter, const QString &startPath)
{
    if (filePicker())
        return filePicker()(title, filter, startPath);
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), title, startPath, filter);
}

void setFilePicker(FilePicker picker)
{
    filePicker() = std::move(picker);
}
