#pragma once

#include <QUrl>
#include <functional>

// Hands an address (a "mailto:" address, a web page, a file) to the desktop's program for it.
// Tests install a recorder. Returns false when no program took it.
using UrlOpener = std::function<bool(const QUrl &)>;
bool openExternalUrl(const QUrl &url);
void setUrlOpener(UrlOpener opener);

// openExternalUrl for what a person asked to see: when no program takes it, the user is told in a
// plain message which file or address could not be opened and what to set up, never left without an
// answer. Returns whether a program took it.
bool openUrlOrTell(const QUrl &url);
