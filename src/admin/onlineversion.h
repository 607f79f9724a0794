#pragma once

#include "core/result.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <optional>

// Help > Check For Updates asks the maker's web server for its version document: any XML
// document in which every element HARVENLODE is an announcement whose first three children, by
// position, hold the newest version, the download address and the tail of the announcement
// text. The last announcement in the document counts.
struct VersionAnnouncement
{
    QString newestVersion;
    QString downloadAddress;
    QString text; // "Harvenlode" followed by the third child's text and " is available."
};

// The announcement of a version document; no value when it holds none. Fails when the reply is
// not a well-formed XML document (number kNotXmlReply) or an announcement has fewer than three
// children.
inline constexpr int kNotXmlReply = 2;
Result<std::optional<VersionAnnouncement>> readVersionDocument(const QByteArray &reply);

// Where the document is fetched: the setting VersionDocument of the program's key, else the
// maker's address.
inline constexpr const char *kVersionDocumentSetting = "VersionDocument";
inline constexpr const char *kDefaultVersionDocument =
    "https://www.harvenlode.com/setup/LatestUPT/Harvenlode.xml";
QUrl versionDocumentAddress();

// Fetches the document and waits for it, letting queued paint and timer events run (never user
// input). Fails when no answer came within `timeoutMs`, the request failed or the server
// answered with a status other than 200.
inline constexpr int kVersionCheckTimeoutMs = 20000;
Result<QByteArray> fetchVersionDocument(const QUrl &address,
                                        int timeoutMs = kVersionCheckTimeoutMs);

// What the user reads when no version document arrived: no network, a server that does not
// answer or answers with an error, or a reply that is not XML (a network that first wants a
// sign-in answers with its own page). An everyday condition, told with its reason and what to
// do, never as an error report.
QString unreachableServerMessage(const QString &why);

// What the check tells the user, given the announcement and the installed version (compared
// number by number).
struct OnlineCheckOutcome
{
    bool newer = false;
    QString message;         // the announcement, or "No updates available"
    QUrl download;           // a newer release's http or https download address
    QString refusedDownload; // a newer release's download address that is not a web address
};
inline constexpr const char *kNoUpdatesMessage = "No updates available";
OnlineCheckOutcome decideOnlineUpdate(const std::optional<VersionAnnouncement> &announcement,
                                      const QString &installedVersion);
