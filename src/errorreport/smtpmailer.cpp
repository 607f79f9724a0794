/*
 * Sends one HTML report mail through an SMTP server with libcurl, and runs such sends on a worker
 * thread for the report windows. sendMail checks the server and addresses with refusal first, then
 * builds the URL, envelope, headers and MIME body in a Transfer that frees the libcurl handles on
 * return. It reports upload progress through the caller's callback, and a false answer from that
 * callback aborts the transfer. MailSender::send starts a thread that runs the optional `before`
 * step and then sendMail, and emits Progress and one outcome signal through a shared Job. The
 * sender's destructor clears the Job's owner pointer under its mutex, and workers still running at
 * that point are parked and joined by a Qt post routine when the application ends.
 */
#include "errorreport/smtpmailer.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QUuid>
#include <algorithm>
#include <curl/curl.h>
#include <mutex>
#include <vector>

namespace {

// An address goes into the SMTP dialogue and the headers as it is, so it may hold none of the
// characters that end a header or an address.
bool isSafeAddress(const QString &address)
{
    if (address.isEmpty())
        return false;
    for (const QChar c : address) {
        // Code points up to 32 are the control characters and the space, and 127 is DEL. With the
        // listed specials also refused, no line break, angle bracket or list separator can reach
        // the envelope or the To and Cc headers; "a b@x" fails on its space.
        if (c.unicode() <= 32 || c.unicode() == 127 || QStringLiteral("<>\"(),;:\\[]").contains(c))
            return false;
    }
    // Exactly one '@' is required, so "a@b@c" and "ab" are refused; nothing else about the
    // address's form is checked.
    return address.count(QLatin1Char('@')) == 1;
}

// A host name or address literal; anything that would change the meaning of the URL is refused.
bool isSafeHost(const QString &host)
{
    if (host.isEmpty())
        return false;
    // Letters and digits, dot, hyphen, underscore and the colon of an IPv6 literal pass. A '/',
    // '@', '?' or space fails, so the host cannot add user info, a path or a query to the URL.
    for (const QChar c : host) {
        if (!(c.isLetterOrNumber() || c == QLatin1Char('.') || c == QLatin1Char('-') ||
              c == QLatin1Char(':') || c == QLatin1Char('_')))
            return false;
    }
    return true;
}

// Printable ASCII only, 32 to 126: a tab, a line break or any non-ASCII character gives false.
bool isAscii(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() > 126 || c.unicode() < 32)
            return false;
    }
    return true;
}

// A header text: plain when it is printable ASCII, else an encoded word.
QByteArray headerText(const QString &text)
{
    if (isAscii(text))
        return text.toLatin1();
    // Text that is not printable ASCII becomes one base64 encoded word over its UTF-8 bytes,
    // however long the text is.
    return "=?UTF-8?B?" + text.toUtf8().toBase64() + "?=";
}

QByteArray mailbox(const MailAddress &a)
{
    // Without a display name the mailbox is just the bracketed address.
    if (a.name.isEmpty())
        return '<' + a.address.toLatin1() + '>';
    QString name = a.name;
    if (isAscii(name)) {
        // An ASCII name is quoted, with its backslashes and quotes escaped first: Al "Bo" becomes
        // "Al \"Bo\"" <a@b>. A non-ASCII name goes unquoted as an encoded word.
        name.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
            .replace(QLatin1Char('"'), QLatin1String("\\\""));
        return '"' + name.toLatin1() + "\" <" + a.address.toLatin1() + '>';
    }
    return headerText(name) + " <" + a.address.toLatin1() + '>';
}

QByteArray mailboxList(const QList<MailAddress> &list)
{
    QByteArrayList parts;
    for (const MailAddress &a : list)
        parts << mailbox(a);
    // Mailboxes are joined by comma and space; an empty list gives an empty text.
    return parts.join(", ");
}

int defaultPort(MailServer::Security security)
{
    switch (security) {
    case MailServer::Security::StartTls:
        return 587;
    case MailServer::Security::Tls:
        return 465;
    case MailServer::Security::None:
        return 25;
    }
    // Reached only by a value outside the three enumerators.
    return 25;
}

QByteArray serverUrl(const MailServer &server)
{
    const QString host = server.host.trimmed();
    const QString literal =
        host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    const int port = server.port > 0 ? server.port : defaultPort(server.security);
    // Only Tls uses smtps. StartTls begins on smtp and is upgraded through CURLOPT_USE_SSL in
    // sendMail.
    const char *scheme = server.security == MailServer::Security::Tls ? "smtps://" : "smtp://";
    return scheme + literal.toUtf8() + ':' + QByteArray::number(port);
}

// Checks what goes into the SMTP dialogue before anything is sent.
QString refusal(const MailServer &server, const MailMessage &message)
{
    // The first check that fails decides the message, and nothing is connected before all of them
    // pass.
    if (!server.isConfigured())
        return QStringLiteral("No mail server is set up.");
    if (!isSafeHost(server.host.trimmed()))
        return QStringLiteral("The mail server's name is not valid.");
    // A login over an unencrypted connection is refused, so the user name and password are never
    // sent in clear.
    if (!server.user.isEmpty() && server.security == MailServer::Security::None)
        return QStringLiteral(
            "The mail server's login needs an encrypted connection (STARTTLS or TLS).");
    if (!isSafeAddress(message.from.address))
        return QStringLiteral("The sender address is not valid.");
    if (message.to.isEmpty())
        return QStringLiteral("No recipient is set up for this mail.");
    // To and Cc are checked alike, because both go into the envelope.
    for (const QList<MailAddress> *list : {&message.to, &message.cc}) {
        for (const MailAddress &a : *list) {
            if (!isSafeAddress(a.address))
                return QStringLiteral("The recipient address \"%1\" is not valid.").arg(a.address);
        }
    }
    // A missing or unreadable attachment is named in plain words before any connection is made.
    if (!message.attachmentPath.isEmpty() && !QFileInfo(message.attachmentPath).isReadable())
        return QStringLiteral("The file \"%1\" cannot be read.").arg(message.attachmentPath);
    return {};
}

struct ProgressContext
{
    // Points at the caller's callback, which must outlive curl_easy_perform; sendMail keeps it on
    // its stack for that long.
    const MailProgress *progress;
};

int onTransferInfo(void *data, curl_off_t, curl_off_t, curl_off_t ultotal, curl_off_t ulnow)
{
    const auto *context = static_cast<ProgressContext *>(data);
    // Only the upload counts are used. With 3000 of 12000 bytes sent the callback gets 25, and
    // before libcurl knows the total (0) it gets 0. A nonzero return makes libcurl abort with
    // CURLE_ABORTED_BY_CALLBACK.
    const int percent =
        ultotal > 0 ? int(std::clamp<curl_off_t>(ulnow * 100 / ultotal, 0, 100)) : 0;
    return (*context->progress)(percent) ? 0 : 1;
}

// Owns the handles of one transfer.
struct Transfer
{
    // curl_easy_init can return null, which sendMail checks. The libcurl free functions accept
    // null, so a half-built transfer is released too, and the mime is freed before the easy handle
    // it was made with.
    CURL *curl = curl_easy_init();
    curl_mime *mime = nullptr;
    curl_slist *recipients = nullptr;
    curl_slist *headers = nullptr;
    ~Transfer()
    {
        curl_slist_free_all(recipients);
        curl_slist_free_all(headers);
        curl_mime_free(mime);
        curl_easy_cleanup(curl);
    }
};

void addHeader(curl_slist *&list, const QByteArray &header)
{
    // curl_slist_append copies the text, so the temporary byte array may go right after the call.
    list = curl_slist_append(list, header.constData());
}

void initialiseCurl()
{
    static std::once_flag once;
    // curl_global_init runs once per process, and call_once keeps that true when senders start on
    // several worker threads at the same time.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

QString sendMail(const MailServer &server, const MailMessage &message, const MailProgress &progress)
{
    if (const QString why = refusal(server, message); !why.isEmpty())
        return why;
    initialiseCurl();
    Transfer t;
    if (!t.curl)
        return QStringLiteral("The mail could not be prepared.");

    const QByteArray url = serverUrl(server);
    curl_easy_setopt(t.curl, CURLOPT_URL, url.constData());
    // Sends run on a worker thread, so libcurl must not use signals for its timeouts.
    curl_easy_setopt(t.curl, CURLOPT_NOSIGNAL, 1L);
    // timeoutSeconds bounds the connect and each server reply. A stall below 1 byte per second for
    // that long also aborts; with the default 60 that means a minute.
    curl_easy_setopt(t.curl, CURLOPT_CONNECTTIMEOUT, long(server.timeoutSeconds));
    curl_easy_setopt(t.curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(server.timeoutSeconds));
    curl_easy_setopt(t.curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(t.curl, CURLOPT_LOW_SPEED_TIME, long(server.timeoutSeconds));
    if (server.security == MailServer::Security::StartTls)
        curl_easy_setopt(t.curl, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    const QByteArray caFile = server.caFile.toLocal8Bit();
    // An empty CA file leaves libcurl's default trust store in use.
    if (!caFile.isEmpty())
        curl_easy_setopt(t.curl, CURLOPT_CAINFO, caFile.constData());
    const QByteArray user = server.user.toUtf8();
    const QByteArray password = server.password.toUtf8();
    // Credentials are set only with a user name; without one no login is attempted.
    if (!user.isEmpty()) {
        curl_easy_setopt(t.curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(t.curl, CURLOPT_PASSWORD, password.constData());
    }

    // Envelope addresses go in angle brackets, and Cc recipients join the envelope just like To
    // recipients.
    const QByteArray from = '<' + message.from.address.toLatin1() + '>';
    curl_easy_setopt(t.curl, CURLOPT_MAIL_FROM, from.constData());
    for (const QList<MailAddress> *list : {&message.to, &message.cc}) {
        for (const MailAddress &a : *list)
            t.recipients =
                curl_slist_append(t.recipients, ('<' + a.address.toLatin1() + '>').constData());
    }
    curl_easy_setopt(t.curl, CURLOPT_MAIL_RCPT, t.recipients);

    // With a MIME post, libcurl writes the list given through CURLOPT_HTTPHEADER as the mail's
    // top-level headers.
    addHeader(t.headers, "Date: " + message.date.toString(Qt::RFC2822Date).toLatin1());
    addHeader(t.headers, "From: " + mailbox(message.from));
    addHeader(t.headers, "To: " + mailboxList(message.to));
    if (!message.cc.isEmpty())
        addHeader(t.headers, "Cc: " + mailboxList(message.cc));
    addHeader(t.headers, "Subject: " + headerText(message.subject));
    // Each call makes a fresh UUID, so a resent report gets a new message id.
    addHeader(t.headers,
              "Message-ID: <" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces) +
                  "@harvenlode.invalid>");
    curl_easy_setopt(t.curl, CURLOPT_HTTPHEADER, t.headers);

    // The body travels base64-encoded: a long report has lines far beyond what SMTP allows.
    t.mime = curl_mime_init(t.curl);
    const QByteArray html = message.htmlBody.toUtf8();
    curl_mimepart *body = curl_mime_addpart(t.mime);
    curl_mime_data(body, html.constData(), size_t(html.size()));
    curl_mime_type(body, "text/html; charset=UTF-8");
    curl_mime_encoder(body, "base64");
    const QByteArray attachment = message.attachmentPath.toLocal8Bit();
    // The attachment is a second part. libcurl reads it from the file during the send and names it
    // by its file name only, not its path.
    if (!attachment.isEmpty()) {
        curl_mimepart *file = curl_mime_addpart(t.mime);
        curl_mime_filedata(file, attachment.constData());
        curl_mime_filename(file, QFileInfo(message.attachmentPath).fileName().toUtf8().constData());
        curl_mime_type(file, "application/octet-stream");
        curl_mime_encoder(file, "base64");
    }
    curl_easy_setopt(t.curl, CURLOPT_MIMEPOST, t.mime);

    ProgressContext context{&progress};
    curl_easy_setopt(t.curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(t.curl, CURLOPT_XFERINFOFUNCTION, onTransferInfo);
    curl_easy_setopt(t.curl, CURLOPT_XFERINFODATA, &context);
    // The buffer is zero-filled, so an empty first character after a failure means libcurl wrote
    // no detail, and curl_easy_strerror is used instead.
    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(t.curl, CURLOPT_ERRORBUFFER, errorText);

    const CURLcode rc = curl_easy_perform(t.curl);
    if (rc == CURLE_OK) {
        // The last transfer-info call may have reported less than 100, so success always ends with
        // a 100.
        progress(100);
        return {};
    }
    // A stop asked for through the callback gets its own text, and MailSender passes it on as
    // SendFailed.
    if (rc == CURLE_ABORTED_BY_CALLBACK)
        return QStringLiteral("The sending was stopped.");
    const QString detail = QString::fromUtf8(errorText[0] ? errorText : curl_easy_strerror(rc));
    return QStringLiteral("The mail could not be sent: %1").arg(detail);
}

struct MailSender::Job
{
    // The Job is shared by the sender and its worker, so it outlives whichever of them ends first.
    // The mutex guards owner; cancel and done are atomics and are read without it.
    std::mutex mutex;
    MailSender *owner = nullptr; // null once the sender is gone
    std::atomic_bool cancel = false;
    std::atomic_bool done = false;
};

namespace {

// Workers whose sender went away while they still waited on a server; joined when the program
// ends, so none outlives the application.
std::mutex &strayMutex()
{
    static std::mutex m;
    return m;
}

std::vector<std::thread> &strays()
{
    static std::vector<std::thread> threads;
    return threads;
}

// The list is swapped out under the lock and joined outside it, so a keepStray call made meanwhile
// is not blocked by a slow join.
void joinStrays()
{
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(strayMutex());
        threads.swap(strays());
    }
    for (std::thread &t : threads)
        t.join();
}

void keepStray(std::thread thread)
{
    std::lock_guard lock(strayMutex());
    static bool registered = false;
    // The post routine is registered once, under the same lock; Qt runs it when the application
    // object is destroyed.
    if (!registered) {
        qAddPostRoutine(joinStrays);
        registered = true;
    }
    strays().push_back(std::move(thread));
}

} // namespace

MailSender::MailSender(QObject *parent)
    : QObject(parent)
{
}

MailSender::~MailSender()
{
    // Clearing owner under the mutex means a worker either finishes its emit before this
    // destructor goes on, or finds null and emits nothing. A worker already done is joined at
    // once; one still waiting on a server is parked for joinStrays.
    if (!m_job)
        return;
    {
        std::lock_guard lock(m_job->mutex);
        m_job->owner = nullptr;
    }
    m_job->cancel = true;
    if (m_job->done)
        m_worker.join();
    else
        keepStray(std::move(m_worker));
}

void MailSender::cancel()
{
    // Does nothing before the first send. The flag is read at the next progress callback, so a
    // worker still in `before` or in a connect stops only after that step returns.
    if (m_job)
        m_job->cancel = true;
}

void MailSender::send(const MailServer &server,
                      const MailMessage &message,
                      std::function<void()> before)
{
    // A second send during one in flight is dropped without any signal.
    if (m_sending)
        return;
    // The previous worker may still be finishing after it cleared m_sending, and a joinable
    // std::thread must be joined before it is replaced.
    if (m_worker.joinable())
        m_worker.join();
    m_sending = true;
    // Each send gets a fresh Job, so an earlier cancel does not carry over to it.
    m_job = std::make_shared<Job>();
    m_job->owner = this;
    // The server, the message and `before` are captured by copy, so the caller's objects may go
    // away once send returns.
    m_worker = std::thread([job = m_job, server, message, before = std::move(before)] {
        if (before)
            before();
        // last starts at -1 so that the first percent, even 0, is emitted, and repeats are not: 0,
        // 0, 25, 25, 100 gives 0, 25, 100. Receivers on other threads get the signals queued.
        int last = -1;
        const QString why = sendMail(server, message, [&](int percent) {
            if (percent != last) {
                last = percent;
                std::lock_guard lock(job->mutex);
                if (job->owner)
                    emit job->owner->Progress(percent);
            }
            // Answers false once cancel is set, which aborts sendMail.
            return !job->cancel;
        });
        std::lock_guard lock(job->mutex);
        if (job->owner) {
            // m_sending is cleared before the outcome signal, so isSending is already false when a
            // receiver handles it.
            job->owner->m_sending = false;
            if (why.isEmpty())
                emit job->owner->SendSuccesful();
            else
                emit job->owner->SendFailed(why);
        }
        // done is set last, after the final locked block, so the destructor joins only a worker
        // that will no longer touch its sender.
        job->done = true;
    });
}
