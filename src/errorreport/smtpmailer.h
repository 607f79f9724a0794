#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

// The mail server that reports go through. Nothing of it is built into the program: it comes
// from the settings file, and without a host no mail is sent.
struct MailServer
{
    enum class Security {
        StartTls, // plain connection upgraded to TLS before anything else is said; required
        Tls,      // TLS from the first byte (smtps)
        None      // no encryption: allowed only without a login
    };

    QString host;
    int port = 0; // 0: the usual port of the security mode
    Security security = Security::StartTls;
    QString user;
    QString password;
    QString caFile; // certificates to trust instead of the system's, for a private mail server
    int timeoutSeconds = 60;

    bool isConfigured() const { return !host.trimmed().isEmpty(); }
};

struct MailAddress
{
    QString address;
    QString name;
};

struct MailMessage
{
    MailAddress from;
    QList<MailAddress> to;
    QList<MailAddress> cc;
    QString subject;
    QString htmlBody;
    QString attachmentPath; // empty: no attachment
    QDateTime date;
};

// Told the percent of the message sent so far; answers false to stop the sending.
using MailProgress = std::function<bool(int percent)>;

// Sends one HTML message through the server and waits for the outcome. Returns an empty text on
// success, otherwise why the mail was not sent (never a password).
QString
sendMail(const MailServer &server, const MailMessage &message, const MailProgress &progress);

// The mail component of the report windows: sends on a worker thread so that the window stays
// responsive and can be closed on a slow server. Every send ends in exactly one SendSuccesful or
// SendFailed, delivered to receivers on their own thread.
class MailSender : public QObject
{
    Q_OBJECT
public:
    explicit MailSender(QObject *parent = nullptr);
    // Stops a send in flight. A worker still waiting on a slow server is left to end on its own
    // (it no longer reports to anyone) and is waited for when the program ends.
    ~MailSender() override;

    // Starts a send. `before` runs first on the worker thread: a slow step that must not block
    // the window either (the remote error table). Ignored while a send is in flight.
    void
    send(const MailServer &server, const MailMessage &message, std::function<void()> before = {});
    // Asks a send in flight to stop; it then ends in SendFailed.
    void cancel();
    bool isSending() const { return m_sending; }

signals:
    void Progress(int percentComplete);
    void SendSuccesful();
    void SendFailed(const QString &explanation);

private:
    struct Job;
    std::shared_ptr<Job> m_job;
    std::thread m_worker;
    std::atomic_bool m_sending = false;
};
