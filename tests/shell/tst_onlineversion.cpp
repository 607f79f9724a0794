/*
 * Tests the online update check against a local Python web server that serves a version document
 * from a temporary folder. The fixture starts the server, writes the installed version and points
 * the kVersionDocumentSetting registry value at the server. It also swaps the URL opener for one
 * that records each address and reports success. Each case places a document with serve(), runs
 * checkForUpdatesOnline, and then compares the prompts, the opened addresses and the error
 * reports. fetchVersionDocument's time limit and versionDocumentAddress's default are checked
 * separately.
 */
#include "admin/onlineversion.h"
#include "core/registry.h"
#include "kit/urlopener.h"
#include "shell/windowcommands.h"
#include "support/loopbackserver.h"
#include "support/testdataroot.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

// Readable texts in failure messages.
void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// This path is used both under the served folder and in the request address.
const char *const kDocumentPath = "/setup/LatestUPT/Harvenlode.xml";

// A web server on the loopback interface (tests/shell/versionserver.py) serving its folder.
class VersionServer
{
public:
    VersionServer()
    {
        // The server is started with the script and the folder to serve, and the port it listens
        // on is kept. SetUp asserts that the port is positive.
        m_port = startLoopbackServer(
            m_process,
            QStringLiteral(HARVENLODE_TEST_PYTHON),
            {QStringLiteral(HARVENLODE_SHELL_TEST_DIR "/versionserver.py"), m_folder.path()});
    }
    ~VersionServer()
    {
        // The server is killed and waited on for up to five seconds so that it does not outlive
        // the test.
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    int port() const { return m_port; }
    QUrl address() const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(kDocumentPath));
    }
    // The document the server answers with; null: none (the server answers 404).
    void serve(const QByteArray &document)
    {
        const QString path = m_folder.path() + QLatin1String(kDocumentPath);
        QDir().mkpath(QFileInfo(path).path());
        // The previous document is removed first, so a null argument leaves nothing to serve.
        QFile::remove(path);
        if (document.isNull())
            return;
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(document);
    }
    // Every request waits a minute before it is answered.
    void beSlow()
    {
        // An empty marker file named "slow" in the served folder switches the server to the delay
        // described above.
        QFile marker(m_folder.path() + QStringLiteral("/slow"));
        marker.open(QIODevice::WriteOnly);
    }

private:
    QTemporaryDir m_folder;
    QProcess m_process;
    int m_port = 0;
};

QByteArray announcement(const QByteArray &version,
                        const QByteArray &download = "https://www.harvenlode.com/download")
{
    // The Text element starts with a space, so version 2.0 gives the message "Harvenlode 2.0 is
    // available.", that is, "Harvenlode" followed by the text and " is available.".
    return "<HARVENLODE><Version>" + version + "</Version><Url>" + download + "</Url><Text> " +
           version + "</Text></HARVENLODE>";
}

int closedPort()
{
    // The server takes a free port and is destroyed on return, so nothing listens on that port
    // afterwards.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return server.serverPort();
}

class OnlineVersionTest : public DataRootTest
{
protected:
    void SetUp() override
    {
        DataRootTest::SetUp();
        ASSERT_GT(m_server.port(), 0) << "the loopback web server did not start";
        clsRegistry registry;
        registry.RootKey(clsRegistry::HKEY_LOCAL_MACHINE);
        registry.CreateKey(QLatin1String(kProgramKey));
        // The announced versions in the cases are compared with this installed version.
        SetRegistryValue(QStringLiteral("VERSION"), QLatin1String(kInstalledVersion));
        SetRegistryValue(QLatin1String(kVersionDocumentSetting), m_server.address().toString());
        // The opener records each address and reports that it was opened.
        setUrlOpener([this](const QUrl &url) {
            m_opened << url.toString();
            return true;
        });
    }
    void TearDown() override
    {
        setUrlOpener({});
        DataRootTest::TearDown();
    }

    VersionServer m_server;
    QStringList m_opened;
};

} // namespace

TEST_F(OnlineVersionTest, TheCheckTellsWhatTheServersDocumentAnnounces)
{
    const QString noUpdates = QLatin1String(kNoUpdatesMessage);
    struct Case
    {
        const char *name;
        QByteArray document;
        QStringList messages;
        QStringList opened;
    };
    const Case cases[] = {
        {"newer release",
         "<?xml version=\"1.0\"?><Updates>" + announcement("1.6.1.0") + "</Updates>",
         {"Harvenlode 1.6.1.0 is available."},
         {"https://www.harvenlode.com/download"}},
        {"same release", announcement("1.6.0.9"), {noUpdates}, {}},
        {"older release", announcement("1.5.9"), {noUpdates}, {}},
        {"numbers, not texts, are compared",
         announcement("1.6.0.10"),
         {"Harvenlode 1.6.0.10 is available."},
         {"https://www.harvenlode.com/download"}},
        {"the last announcement counts",
         "<R>" + announcement("1.7") + announcement("1.6.0.9") + "</R>",
         {noUpdates},
         {}},
        {"children by position, white space is no child",
         "<HARVENLODE>\n  <a>2.0</a>\n  <b>http://dl.example.org/h.zip</b>\n  <c> Pro "
         "2.0</c>\n</HARVENLODE>\n",
         {"Harvenlode Pro 2.0 is available."},
         {"http://dl.example.org/h.zip"}},
        {"no announcement", "<Updates><Other>9.9</Other></Updates>", {noUpdates}, {}},
        {"a download address that is no web address",
         announcement("2.0", "file:///etc/passwd"),
         {"Harvenlode 2.0 is available.",
          "The announced download address \"file:///etc/passwd\" is not a web address; it was not "
          "opened."},
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        prompts().clear();
        m_opened.clear();
        // Each case replaces the served document before the check runs.
        m_server.serve(c.document);
        checkForUpdatesOnline();
        EXPECT_EQ(prompts().texts(), c.messages);
        EXPECT_EQ(m_opened, c.opened);
        EXPECT_TRUE(errors().isEmpty());
    }
}

// No network, a server that is down or answers with an error, a page that is not the document
// (a network that wants a sign-in first): everyday conditions, told in a plain message with the
// reason. Only a document the maker got wrong goes to the error report. Nothing is opened.
TEST_F(OnlineVersionTest, AFailedCheckIsToldPlainlyAndNothingIsOpened)
{
    struct Case
    {
        const char *name;
        std::function<void()> prepare;
        QString description;
        bool reported;
    };
    const Case cases[] = {
        {"not found",
         [this] { m_server.serve(QByteArray()); },
         "The update server answered 404",
         false},
        {"an HTML page",
         [this] { m_server.serve("<html><body>Oops<br></body></html>"); },
         "The version document is not an XML document",
         false},
        {"server down",
         [] {
             // The address is pointed at a port where nothing listens.
             SetRegistryValue(QLatin1String(kVersionDocumentSetting),
                              QStringLiteral("http://127.0.0.1:%1/x.xml").arg(closedPort()));
         },
         "could not be reached",
         false},
        {"fewer than three children",
         [this] {
             // The address is restored because the previous case changed it, so the order of the
             // cases matters.
             SetRegistryValue(QLatin1String(kVersionDocumentSetting),
                              m_server.address().toString());
             m_server.serve("<HARVENLODE><v>2.0</v> <u>x</u></HARVENLODE>");
         },
         "The version document's announcement has 2 of its three parts",
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        prompts().clear();
        // The report count is taken before the check so that only new reports are counted.
        const qsizetype reports = errors().size();
        c.prepare();
        checkForUpdatesOnline();
        EXPECT_TRUE(m_opened.isEmpty());
        // A wrong document is reported under MainForm and mnuCheckForUpdates_Click, and no message
        // is shown.
        if (c.reported) {
            EXPECT_TRUE(prompts().texts().isEmpty());
            ASSERT_EQ(errors().size(), reports + 1);
            EXPECT_EQ(errors().last().module, "MainForm");
            EXPECT_EQ(errors().last().procedure, "mnuCheckForUpdates_Click");
            EXPECT_TRUE(errors().last().description.contains(c.description))
                << errors().last().description.toStdString();
            continue;
        }
        EXPECT_EQ(errors().size(), reports);
        ASSERT_EQ(prompts().texts().size(), 1);
        const QString told = prompts().texts().first();
        EXPECT_TRUE(told.startsWith("Harvenlode could not reach the update server"))
            << told.toStdString();
        EXPECT_TRUE(told.contains(c.description)) << told.toStdString();
        EXPECT_TRUE(told.contains("Check that this computer is connected to the internet"))
            << told.toStdString();
    }
}

// A browser that does not take the announced download page is told, naming the address.
TEST_F(OnlineVersionTest, ADownloadPageNoBrowserTakesIsTold)
{
    // The opener refuses the download page, so the second message names the address.
    setUrlOpener([](const QUrl &) { return false; });
    m_server.serve(announcement("2.0"));
    checkForUpdatesOnline();
    EXPECT_EQ(prompts().texts(),
              QStringList({"Harvenlode 2.0 is available.",
                           "No web browser could open https://www.harvenlode.com/download.\n\n"
                           "Set a default web browser on this computer, then try again."}));
    EXPECT_TRUE(errors().isEmpty());
}

TEST_F(OnlineVersionTest, ASlowServerIsGivenUpAfterTheTimeLimit)
{
    m_server.serve(announcement("2.0"));
    m_server.beSlow();
    QElapsedTimer waited;
    waited.start();
    // The limit is 700 ms. The 10-second bound shows that the check gave up without waiting out
    // the server's minute.
    const auto reply = fetchVersionDocument(m_server.address(), 700);
    EXPECT_LT(waited.elapsed(), 10000);
    ASSERT_FALSE(reply.ok());
    // The limit appears in seconds, so 700 ms reads "0.7 seconds".
    EXPECT_EQ(reply.error().description,
              QStringLiteral("The update server at %1 did not answer within 0.7 seconds.")
                  .arg(m_server.address().toDisplayString()));
}

TEST_F(OnlineVersionTest, TheDocumentsAddressIsASettingThatDefaultsToHttps)
{
    // An empty setting falls back to kDefaultVersionDocument, which uses https.
    SetRegistryValue(QLatin1String(kVersionDocumentSetting), QString());
    EXPECT_EQ(versionDocumentAddress().toString(), QLatin1String(kDefaultVersionDocument));
    EXPECT_EQ(versionDocumentAddress().scheme(), "https");
}
