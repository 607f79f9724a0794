/*
 * Fetches the version document over HTTP within a time limit, reads its last announcement and
 * decides whether the installed release is older. fetchVersionDocument yields the raw bytes or a
 * failure, readVersionDocument turns the bytes into an optional announcement, and
 * decideOnlineUpdate turns that into a message plus an accepted or refused download address.
 * unreachableServerMessage wraps a fetch failure's text, and versionDocumentAddress prefers the
 * registry setting over the built-in address.
 */
#include "admin/onlineversion.h"

#include "admin/updatecheck.h"
#include "core/registry.h"

#include <QDomDocument>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace {

SqlError failure(int number, const QString &description)
{
    // The third member of SqlError is left empty; only the number and the description are filled
    // in.
    return SqlError{number, description, {}};
}

// The children that count, by position: every node but text that is only white space.
QList<QDomNode> countedChildren(const QDomElement &element)
{
    QList<QDomNode> children;
    for (QDomNode n = element.firstChild(); !n.isNull(); n = n.nextSibling()) {
        // Skipping white-space text keeps indentation between elements from shifting positions;
        // comments and other non-text nodes still count.
        if (n.isText() && n.nodeValue().trimmed().isEmpty())
            continue;
        children << n;
    }
    return children;
}

QString nodeText(const QDomNode &node)
{
    // For an element this is the text of all its descendants joined together; any other node gives
    // its own value.
    return node.isElement() ? node.toElement().text() : node.nodeValue();
}

} // namespace

Result<std::optional<VersionAnnouncement>> readVersionDocument(const QByteArray &reply)
{
    QDomDocument document;
    QString error;
    int line = 0;
    if (!document.setContent(reply, &error, &line))
        return failure(kNotXmlReply,
                       QStringLiteral("The version document is not an XML document (line %1: %2).")
                           .arg(line)
                           .arg(error));
    const QDomNodeList announcements = document.elementsByTagName(QStringLiteral("HARVENLODE"));
    // A document without the element means there is no announcement, not a failure.
    if (announcements.isEmpty())
        return std::optional<VersionAnnouncement>();
    const QList<QDomNode> children =
        countedChildren(announcements.at(announcements.size() - 1).toElement());
    // Fewer than three counted children fails with number 1; any children past the third are
    // ignored.
    if (children.size() < 3)
        return failure(1,
                       QStringLiteral("The version document's announcement has %1 of its three "
                                      "parts (version, download address, text).")
                           .arg(children.size()));
    return std::optional<VersionAnnouncement>(VersionAnnouncement{
        nodeText(children[0]).trimmed(),
        nodeText(children[1]).trimmed(),
        QStringLiteral("Harvenlode") + nodeText(children[2]) + QStringLiteral(" is available.")});
}

QUrl versionDocumentAddress()
{
    const QString configured = GetRegistryValue(QLatin1String(kVersionDocumentSetting)).trimmed();
    return QUrl(configured.isEmpty() ? QLatin1String(kDefaultVersionDocument) : configured);
}

Result<QByteArray> fetchVersionDocument(const QUrl &address, int timeoutMs)
{
    QNetworkAccessManager network;
    QNetworkRequest request(address);
    request.setTransferTimeout(timeoutMs);
    QNetworkReply *reply = network.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, reply, &QNetworkReply::abort);
    // The timer and the transfer timeout both bound the wait; when the timer fires it aborts the
    // reply, which then finishes and quits the loop.
    limit.start(timeoutMs);
    // A reply that has already finished would never emit finished again, so the loop would wait
    // until the abort.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    // A still-active timer means the reply finished before the limit.
    const bool timedOut = !limit.isActive();
    reply->deleteLater();
    // Status is 0 when no HTTP answer arrived, so the check below lets such replies fall through
    // to the network-error test.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (timedOut || reply->error() == QNetworkReply::OperationCanceledError ||
        reply->error() == QNetworkReply::TimeoutError)
        return failure(int(QNetworkReply::TimeoutError),
                       QStringLiteral("The update server at %1 did not answer within %2 seconds.")
                           .arg(address.toDisplayString())
                           .arg(QString::number(timeoutMs / 1000.0)));
    if (status != 0 && status != 200)
        return failure(
            status,
            QStringLiteral("The update server answered %1 %2 for %3.")
                .arg(status)
                .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString(),
                     address.toDisplayString()));
    if (reply->error() != QNetworkReply::NoError)
        return failure(int(reply->error()),
                       QStringLiteral("The update server at %1 could not be reached: %2")
                           .arg(address.toDisplayString(), reply->errorString()));
    return reply->readAll();
}

QString unreachableServerMessage(const QString &why)
{
    return QStringLiteral("Harvenlode could not reach the update server, so it cannot tell "
                          "whether a newer release is available.\n\n%1\n\nCheck that this "
                          "computer is connected to the internet, then choose Check For Updates "
                          "again.")
        .arg(why);
}

OnlineCheckOutcome decideOnlineUpdate(const std::optional<VersionAnnouncement> &announcement,
                                      const QString &installedVersion)
{
    OnlineCheckOutcome outcome;
    if (!announcement || announcement->newestVersion.isEmpty() ||
        compareVersions(announcement->newestVersion, installedVersion.trimmed()) <= 0) {
        outcome.message = QLatin1String(kNoUpdatesMessage);
        return outcome;
    }
    outcome.newer = true;
    outcome.message = announcement->text;
    const QUrl download(announcement->downloadAddress, QUrl::StrictMode);
    const QString scheme = download.scheme().toLower();
    // Only an absolute http or https address with a host is offered; otherwise newer stays true
    // and the text is shown, but the address goes to refusedDownload.
    if (download.isValid() && !download.host().isEmpty() &&
        (scheme == QLatin1String("http") || scheme == QLatin1String("https")))
        outcome.download = download;
    else
        outcome.refusedDownload = announcement->downloadAddress;
    return outcome;
}
