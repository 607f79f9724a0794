/*
 * Hands addresses to an installed opener, or to QDesktopServices while none is set, and warns
 * through the prompter when nothing takes one. The opener is a single function-local static, so
 * setUrlOpener changes it for all later calls, and an empty function brings back the desktop path.
 */
#include "kit/urlopener.h"

#include "core/prompter.h"

#include <QDesktopServices>
#include <QDir>

namespace {
UrlOpener &opener()
{
    static UrlOpener o;
    return o;
}

QString cannotOpenMessage(const QUrl &url)
{
    // A local file is named by its native path; any other address is blamed on the web browser.
    if (url.isLocalFile())
        return QStringLiteral("\"%1\" could not be opened: no program on this computer is set to "
                              "open this kind of file.\n\nInstall a program for it (for a PDF "
                              "file, a PDF reader) or choose one in the desktop's settings, then "
                              "try again.")
            .arg(QDir::toNativeSeparators(url.toLocalFile()));
    return QStringLiteral("No web browser could open %1.\n\nSet a default web browser on this "
                          "computer, then try again.")
        .arg(url.toDisplayString());
}
} // namespace

bool openExternalUrl(const QUrl &url)
{
    if (opener())
        return opener()(url);
    return QDesktopServices::openUrl(url);
}

void setUrlOpener(UrlOpener o)
{
    opener() = std::move(o);
}

bool openUrlOrTell(const QUrl &url)
{
    if (openExternalUrl(url))
        return true;
    prompter().inform(cannotOpenMessage(url), Prompter::Icon::Warning);
    return false;
}
