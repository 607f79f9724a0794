/*
 * Runs a Python SMTP server script as a child process for each test and reads what it received.
 * The constructor starts the script with a temporary folder and a mode name, and
 * startLoopbackServer returns the port it listens on. server() and configure() turn that port into
 * a MailServer entry and into registry values under the mail key. messages() reads the JSON files
 * the script leaves in the folder, in name order. The destructor closes the script's input and
 * waits, killing it after five seconds.
 */
#include "smtpsink.h"

#include "core/registry.h"
#include "errorreport/errorreport.h"
#include "support/loopbackserver.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpServer>
#include <QThread>

namespace {
// Maps each mode to the argument the script takes; the final return covers a value outside the
// enum.
const char *modeName(SmtpSink::Mode mode)
{
    switch (mode) {
    case SmtpSink::Mode::Accept:
        return "accept";
    case SmtpSink::Mode::Reject:
        return "reject";
    case SmtpSink::Mode::Silent:
        return "silent";
    case SmtpSink::Mode::TlsAuth:
        return "tls-auth";
    }
    return "accept";
}

// Paths are built on the compile-time test directory macro.
QString testFile(const char *name)
{
    return QStringLiteral(HARVENLODE_ERRORREPORT_TEST_DIR "/") + QLatin1String(name);
}

// Each call makes its own registry object and creates the mail key before writing, so values can
// be written one at a time in any order.
void setMailValue(const char *name, const QString &value)
{
    clsRegistry registry;
    registry.RootKey(clsRegistry::HKEY_LOCAL_MACHINE);
    registry.CreateKey(QLatin1String(ReportSettingKey::Mail));
    registry.SetValue(QLatin1String(ReportSettingKey::Mail), QLatin1String(name), value);
}
} // namespace

SmtpSink::SmtpSink(Mode mode, const QString &user, const QString &password)
    : m_mode(mode)
    , m_user(user)
    , m_password(password)
{
    // The script always gets the folder and the mode name; only TlsAuth adds the user, the
    // password and the test certificate and key files.
    QStringList args{testFile("smtpsink.py"), m_folder.path(), QLatin1String(modeName(mode))};
    if (mode == Mode::TlsAuth)
        args << user << password << testFile("smtp-test-cert.pem") << testFile("smtp-test-key.pem");
    // A port of zero or less means the server did not start, which isRunning reports as false.
    m_port = startLoopbackServer(m_process, QStringLiteral(HARVENLODE_TEST_PYTHON), args);
}

SmtpSink::~SmtpSink()
{
    // The script's standard input is closed first, then up to five seconds are allowed for it to
    // exit; after that it is killed and waited for again.
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

// Always points at loopback and the sink's port with a 20-second timeout; TlsAuth adds STARTTLS,
// the credentials and the test certificate as CA file, and every other mode uses no security.
MailServer SmtpSink::server() const
{
    MailServer s;
    s.host = QStringLiteral("127.0.0.1");
    s.port = m_port;
    s.timeoutSeconds = 20;
    if (m_mode == Mode::TlsAuth) {
        s.security = MailServer::Security::StartTls;
        s.user = m_user;
        s.password = m_password;
        s.caFile = testFile("smtp-test-cert.pem");
    } else {
        s.security = MailServer::Security::None;
    }
    return s;
}

void SmtpSink::configure(const QString &reportMailbox,
                         const QString &developerMailbox,
                         const QString &updateMailbox) const
{
    const MailServer s = server();
    setMailValue("Host", s.host);
    setMailValue("Port", QString::number(s.port));
    // Only "none" or "starttls" can be written, the two security values server() produces.
    setMailValue("Security",
                 s.security == MailServer::Security::None ? QStringLiteral("none")
                                                          : QStringLiteral("starttls"));
    // Every value is written even when empty, so each one under the key holds this sink's setting.
    setMailValue("User", s.user);
    setMailValue("Password", s.password);
    setMailValue("CaFile", s.caFile);
    setMailValue("TimeoutSeconds", QString::number(s.timeoutSeconds));
    setMailValue("ReportMailbox", reportMailbox);
    setMailValue("DeveloperMailbox", developerMailbox);
    setMailValue("UpdateMailbox", updateMailbox);
}

QList<QJsonObject> SmtpSink::messages() const
{
    QList<QJsonObject> result;
    const QDir folder(m_folder.path());
    for (const QString &name :
         folder.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
        QFile file(folder.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            result << QJsonDocument::fromJson(file.readAll()).object();
    }
    return result;
}

bool SmtpSink::waitForMessages(int count) const
{
    // Polls for up to 30 seconds, processing events between reads so queued work on this thread's
    // event loop keeps running while the test waits.
    QDeadlineTimer deadline(30000);
    while (messages().size() < count) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
    }
    return true;
}

int SmtpSink::closedPort()
{
    // Port 0 lets the system choose a free loopback port; the listener is then closed, leaving
    // nothing on that port.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const int port = probe.serverPort();
    probe.close();
    return port;
}

QByteArray attachmentData(const QJsonObject &message, int index)
{
    // An index or field that is not there yields an empty string, so the result is an empty byte
    // array.
    const QJsonArray list = message.value(QStringLiteral("attachments")).toArray();
    return QByteArray::fromBase64(
        list.at(index).toObject().value(QStringLiteral("data")).toString().toLatin1());
}
