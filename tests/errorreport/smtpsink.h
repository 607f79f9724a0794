#pragma once

#include "errorreport/smtpmailer.h"

#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QTemporaryDir>

// A real SMTP server on the loopback interface (tests/errorreport/smtpsink.py), started per test.
class SmtpSink
{
public:
    enum class Mode { Accept, Reject, Silent, TlsAuth };

    explicit SmtpSink(Mode mode = Mode::Accept,
                      const QString &user = {},
                      const QString &password = {});
    ~SmtpSink();

    bool isRunning() const { return m_port > 0; }
    int port() const { return m_port; }
    // A mail server entry that reaches this sink (plain, or STARTTLS with the test certificate).
    MailServer server() const;
    // Writes server() and the given mailboxes into the settings file.
    void configure(const QString &reportMailbox = QStringLiteral("errors@example.org"),
                   const QString &developerMailbox = {},
                   const QString &updateMailbox = QStringLiteral("update@example.org")) const;

    // Waits until `count` messages have arrived; false when they did not come.
    bool waitForMessages(int count) const;
    QList<QJsonObject> messages() const;

    // A loopback port where nothing listens.
    static int closedPort();

private:
    Mode m_mode;
    QString m_user;
    QString m_password;
    QTemporaryDir m_folder;
    QProcess m_process;
    int m_port = 0;
};

// Decoded attachment bytes of a received message.
QByteArray attachmentData(const QJsonObject &message, int index = 0);
