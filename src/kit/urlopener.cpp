#include "kit/urlopener.h"

#include <QDesktopServices>

namespace {
UrlOpener &opener()
{
    static UrlOpener o;
    return o;
}
} // namespace

bool OpenUrl(const QUrl &url)
{
    if (opener())
        return opener()(url);
    return QDesktopServices::openUrl(url);
}

void setUrlOpener(UrlOpener o)
{
    opener() = std::move(o);
}
