#pragma once

#include <QUrl>
#include <functional>

// Hands an address (a "mailto:" address, a web page, a file) to the desktop's program for it.
// Tests install a recorder. Returns false when no program took it.
using UrlOpener = std::function<bool(const QUrl &)>;
bool OpenUrl(const QUrl &url);
void setUrlOpener(UrlOpener opener);
