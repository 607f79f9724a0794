/*
 * Exercises sendMail and MailSender against SmtpSink, a local SMTP receiver that records each
 * delivered message as a JSON object holding envelope, headers, HTML body and attachments.
 * reportMessage builds a baseline message that each test copies and changes, and sendTo wraps
 * sendMail with a progress callback that returns true on every call. A successful send is checked
 * by waiting on the sink and reading the recorded fields. A failed send is checked through the
 * returned explanation, which must not be empty and must not contain the password. The MailSender
 * test checks the thread its signals arrive on, and that cancelling or destroying it does not hang
 * on a server that never answers.
 */
#include "errorreport/smtpmailer.h"
#include "smtpsink.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// Baseline message with a named sender, one named To recipient, a subject, an HTML body and a
// fixed date; each test copies it and changes only the field it is about.
MailMessage reportMessage()
{
    MailMessage m;
    m.from = {QStringLiteral("me@example.com"), QStringLiteral("User---")};
    m.to = {{QStringLiteral("errors@example.org"), QStringLiteral("Harvenlode--Administrator")}};
    m.subject = QStringLiteral("Error Report");
    m.htmlBody = QStringLiteral("<B>Report</B>");
    m.date = QDateTime(QDate(2026, 3, 4), QTime(9, 5, 7));
    return m;
}

// The callback never asks to stop, so only the server or the message can make the send fail; the
// result is empty on success and an explanation otherwise.
QString sendTo(const MailServer &server, const MailMessage &message)
{
    return sendMail(server, message, [](int) { return true; });
}

} // namespace

TEST(SmtpMailer, DeliversTheHtmlBodyAndTheAttachmentToEveryRecipient)
{
    SmtpSink sink;
    ASSERT_TRUE(sink.isRunning());
    QTemporaryDir dir;
    const QString attachment = dir.filePath(QStringLiteral("DBChanges.db"));
    // 70,000 bytes cycling through 0..255 (about 273 rounds), so the attachment holds every byte
    // value, including zero and line-ending bytes.
    QByteArray bytes;
    for (int i = 0; i < 70000; ++i)
        bytes.append(char(i % 256));
    QFile file(attachment);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();

    MailMessage message = reportMessage();
    message.cc = {{QStringLiteral("dev@example.org"), {}}};
    // Non-ASCII letters followed by a 10,000-character run check that the body comes back
    // unchanged after encoding.
    message.htmlBody =
        QStringLiteral("<B> User Msg:- </B>naïve café ") + QString(10000, QLatin1Char('x'));
    message.attachmentPath = attachment;
    QList<int> progress;
    // Every progress report is kept, so the test can check that the reports never go down and that
    // the last one is 100.
    const QString why = sendMail(sink.server(), message, [&](int p) {
        progress << p;
        return true;
    });
    ASSERT_EQ(why, QString());
    ASSERT_TRUE(sink.waitForMessages(1));

    const QJsonObject got = sink.messages().first();
    EXPECT_EQ(got.value("mail_from").toString(), QStringLiteral("me@example.com"));
    // The envelope lists the To address first and then the Cc address, even though the Cc entry
    // has no display name.
    EXPECT_EQ(
        got.value("rcpt_tos").toVariant().toStringList(),
        QStringList({QStringLiteral("errors@example.org"), QStringLiteral("dev@example.org")}));
    EXPECT_EQ(got.value("subject").toString(), QStringLiteral("Error Report"));
    // The From header is written as "display name <address>".
    EXPECT_EQ(got.value("from").toString(), QStringLiteral("User--- <me@example.com>"));
    EXPECT_EQ(got.value("to").toString(),
              QStringLiteral("Harvenlode--Administrator <errors@example.org>"));
    EXPECT_EQ(got.value("html").toString(), message.htmlBody);
    EXPECT_EQ(got.value("attachments").toArray().first().toObject().value("filename").toString(),
              QStringLiteral("DBChanges.db"));
    // The recorded attachment must equal the written bytes exactly.
    EXPECT_EQ(attachmentData(got), bytes);
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.last(), 100);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
}

TEST(SmtpMailer, FailuresAreExplainedAndNothingIsDelivered)
{
    // Reject mode refuses recipients, and every case below must fail; the last check confirms that
    // the sink recorded nothing from any of them.
    SmtpSink refusing(SmtpSink::Mode::Reject);
    ASSERT_TRUE(refusing.isRunning());
    MailServer closed = refusing.server();
    // Same host, but a port where nothing listens.
    closed.port = SmtpSink::closedPort();
    // A default-constructed server, with no host set.
    MailServer none;
    // A login on a server with no encryption must fail, and the explanation must not contain this
    // password.
    MailServer plainLogin = refusing.server();
    plainLogin.user = QStringLiteral("reporter");
    plainLogin.password = QStringLiteral("secret-word");
    MailServer badHost = refusing.server();
    // A host string with a path and a query, which would point somewhere else if it became part of
    // an address, must be refused.
    badHost.host = QStringLiteral("127.0.0.1/evil?x=");
    MailMessage injected = reportMessage();
    // A CR LF in the address would start a new header line if it were written as is, so the send
    // must be refused.
    injected.from.address = QStringLiteral("me@example.com>\r\nBcc: victim@example.org");
    MailMessage noRecipient = reportMessage();
    noRecipient.to.clear();
    MailMessage missingFile = reportMessage();
    missingFile.attachmentPath = QStringLiteral("/no/such/DBChanges.db");

    const struct
    {
        const char *what;
        MailServer server;
        MailMessage message;
    } cases[] = {{"refused recipient", refusing.server(), reportMessage()},
                 {"nobody listening", closed, reportMessage()},
                 {"no server set up", none, reportMessage()},
                 {"login without encryption", plainLogin, reportMessage()},
                 {"host that changes the address", badHost, reportMessage()},
                 {"header in the address", refusing.server(), injected},
                 {"no recipient", refusing.server(), noRecipient},
                 {"attachment missing", refusing.server(), missingFile}};
    // Each case must give a non-empty reason, and no reason may include the password, not even in
    // the login case.
    for (const auto &c : cases) {
        const QString why = sendTo(c.server, c.message);
        EXPECT_FALSE(why.isEmpty()) << c.what;
        EXPECT_FALSE(why.contains(QStringLiteral("secret-word"))) << c.what;
    }
    EXPECT_TRUE(refusing.messages().isEmpty());
}

TEST(SmtpMailer, TheLoginTravelsOnlyOverAVerifiedEncryptedConnection)
{
    // TlsAuth mode requires an encrypted connection and this login; server() returns the matching
    // user, password and CA file.
    SmtpSink sink(
        SmtpSink::Mode::TlsAuth, QStringLiteral("reporter"), QStringLiteral("s3cret word"));
    ASSERT_TRUE(sink.isRunning());

    MailServer wrongPassword = sink.server();
    wrongPassword.password = QStringLiteral("guess");
    EXPECT_FALSE(sendTo(wrongPassword, reportMessage()).isEmpty()) << "a refused login";
    MailServer untrusted = sink.server();
    // Without the CA file the sink's certificate cannot be verified, so the send must fail.
    untrusted.caFile.clear();
    EXPECT_FALSE(sendTo(untrusted, reportMessage()).isEmpty()) << "an unknown certificate";
    EXPECT_TRUE(sink.messages().isEmpty());

    // Once both refusals have left the sink empty, the correctly set-up send must succeed.
    EXPECT_EQ(sendTo(sink.server(), reportMessage()), QString());
    ASSERT_TRUE(sink.waitForMessages(1));
    EXPECT_EQ(sink.messages().first().value("html").toString(), QStringLiteral("<B>Report</B>"));
}

TEST(MailSender, ReportsOnTheReceiversThreadAndCanBeStoppedOnASlowServer)
{
    SmtpSink sink;
    ASSERT_TRUE(sink.isRunning());
    MailSender sender;
    QObject receiver;
    QList<bool> onMainThread;
    // Records, for each Progress signal, whether the slot ran on the receiver's thread.
    QObject::connect(&sender, &MailSender::Progress, &receiver, [&] {
        onMainThread << (QThread::currentThread() == receiver.thread());
    });
    // Counted on this thread (a signal spy would count on the thread that sends the signal).
    int succeeded = 0;
    int failed = 0;
    QObject::connect(&sender, &MailSender::SendSuccesful, &receiver, [&] { ++succeeded; });
    QObject::connect(&sender, &MailSender::SendFailed, &receiver, [&] { ++failed; });
    bool beforeRan = false;
    // The callback given to send must have run by the time success is reported.
    sender.send(sink.server(), reportMessage(), [&] { beforeRan = true; });
    // send returns at once while the delivery goes on, so isSending is true here and false after
    // success.
    EXPECT_TRUE(sender.isSending());
    ASSERT_TRUE(QTest::qWaitFor([&] { return succeeded == 1; }, 30000));
    EXPECT_TRUE(beforeRan);
    EXPECT_FALSE(sender.isSending());
    EXPECT_FALSE(onMainThread.isEmpty());
    EXPECT_FALSE(onMainThread.contains(false));

    // Silent mode accepts the connection but never answers, so only cancel can end this send, and
    // it must end as a failure.
    SmtpSink slow(SmtpSink::Mode::Silent);
    ASSERT_TRUE(slow.isRunning());
    sender.send(slow.server(), reportMessage());
    sender.cancel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return failed == 1; }, 30000));
    // The cancelled send must not count as a second success.
    EXPECT_EQ(succeeded, 1);

    // A sender that goes away while the server still says nothing neither waits for it nor
    // reports to anyone afterwards.
    auto abandoned = std::make_unique<MailSender>();
    abandoned->send(slow.server(), reportMessage());
    // Destroying the sender while the silent server keeps it waiting must return without blocking
    // the test.
    abandoned.reset();
}
