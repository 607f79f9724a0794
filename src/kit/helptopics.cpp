#include "kit/helptopics.h"

#include "kit/prepareform.h"
#include "kit/urlopener.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTextBrowser>

namespace {

QString &folder()
{
    static QString f;
    return f;
}

QPointer<QTextBrowser> &window()
{
    static QPointer<QTextBrowser> w;
    return w;
}

// Pages link to each other by file name; a link that leaves the help folder (a web page, a
// mail address) goes to the desktop's program for it.
void followLink(QTextBrowser *browser, const QUrl &link)
{
    const QUrl target = browser->source().resolved(link);
    if (target.isLocalFile() && QFileInfo(target.toLocalFile()).isFile())
        browser->setSource(target);
    else if (!target.isLocalFile())
        OpenUrlOrTell(target);
}

QTextBrowser *openWindow()
{
    if (window())
        return window();
    auto *browser = new QTextBrowser;
    browser->setObjectName(QStringLiteral("frmHelp"));
    browser->setAttribute(Qt::WA_DeleteOnClose);
    browser->setWindowTitle(QStringLiteral("Harvenlode Help"));
    browser->setWindowIcon(ProgramIcon());
    browser->setOpenLinks(false);
    QObject::connect(browser, &QTextBrowser::anchorClicked, browser, [browser](const QUrl &link) {
        followLink(browser, link);
    });
    browser->resize(720, 540);
    window() = browser;
    return browser;
}

} // namespace

void setHelpFolder(const QString &f)
{
    folder() = f.trimmed();
}

QString helpFolder()
{
    return folder();
}

QString helpPagePath(int contextId)
{
    return QDir(folder()).filePath(QStringLiteral("%1.html").arg(contextId));
}

QString ShowHelpTopic(int contextId)
{
    if (folder().isEmpty())
        return QStringLiteral("No help folder is set up (the setting SYSFOLDER is empty).");
    if (!QFileInfo(folder()).isDir())
        return QStringLiteral("The help folder \"%1\" does not exist.").arg(folder());
    const QString page = helpPagePath(contextId);
    if (!QFileInfo(page).isFile())
        return QStringLiteral("The help page \"%1\" does not exist.").arg(page);
    QTextBrowser *browser = openWindow();
    browser->setSource(QUrl::fromLocalFile(page));
    browser->show();
    browser->raise();
    browser->activateWindow();
    return {};
}

QTextBrowser *helpWindow()
{
    return window();
}

void CloseHelpWindows()
{
    if (window())
        window()->close();
}
