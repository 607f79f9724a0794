/*
 * Drives the error-report windows through their widgets: frmSendEmail for one error,
 * frmSendDBUpdate for the update request, and frmMessages. Each test builds a window, finds
 * controls by object name through control(), types into them with fill() and clicks through QTest.
 * It then checks tblErrorList through keptRows(), errors.log, the prompts shown, the URLs handed
 * to the URL opener and the mail an SmtpSink received. ReportWindowTest sets a company address and
 * swaps the URL opener for one that only records URLs in m_opened, restoring it in TearDown.
 */
#include "core/database.h"
#include "core/options.h"
#include "core/paths.h"
#include "core/registry.h"
#include "errordatabase.h"
#include "errorreport/frmmessages.h"
#include "errorreport/frmsenddbupdate.h"
#include "errorreport/frmsendemail.h"
#include "kit/urlopener.h"
#include "smtpsink.h"
#include "support/testdataroot.h"

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

namespace {

// The spaces around each field let the tests see that the window shows them trimmed.
const ErrorReport kReport{QStringLiteral("  frmSupplier "),
                          QStringLiteral(" SaveRecord  "),
                          3021,
                          QStringLiteral("  Either BOF or EOF is True  "),
                          120};
// Quotes, an ampersand, angle brackets, non-ASCII letters and a 10000-character tail test HTML
// escaping, mailto encoding and storing the message in full.
const QString kTypedMessage =
    QStringLiteral("I pressed \"Save\" & then <Delete>; naïve café, it's gone. ") +
    QString(10000, QLatin1Char('z'));

// A missing control becomes a test failure that names it, and null is returned.
template <typename T> T *control(QWidget *window, const char *name)
{
    T *w = window->findChild<T *>(QLatin1String(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Counts the reports kept in the local list through gcnIndicator.
int keptRows()
{
    return Sql::selectValue(gcnIndicator.db(), QStringLiteral("SELECT count(*) FROM tblErrorList"))
        .value()
        .toInt();
}

// Creates the key first, then writes one value, so a test can override a single setting after
// configure().
void setSetting(const char *key, const char *name, const QString &value)
{
    clsRegistry registry;
    registry.RootKey(clsRegistry::HKEY_LOCAL_MACHINE);
    registry.CreateKey(QLatin1String(key));
    registry.SetValue(QLatin1String(key), QLatin1String(name), value);
}

// A missing errors.log gives an empty string.
QString logText()
{
    QFile log(DataRoot::path(DataRoot::kLogFolder) + QStringLiteral("/errors.log"));
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

class ReportWindowTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // Every test starts with a company address, which the window offers until a typed address
        // is remembered.
        SetOption(OptionKey::CompanyEmail, QStringLiteral("office@fleet.com"), false);
        // The opener records each URL and reports success, so the mailto fallback can be checked
        // without opening a mail program.
        setUrlOpener([this](const QUrl &url) {
            m_opened << url;
            return true;
        });
    }
    void TearDown() override
    {
        // Cleared before teardown, so the lambda, which captures this fixture, is not called after
        // the fixture is gone.
        setUrlOpener({});
        DatabaseTest::TearDown();
    }

    // Types the address and message, presses Send and waits until the window has closed.
    void sendAndWait(frmSendEmail &window,
                     const QString &address = QStringLiteral("mechanic@fleet.com"))
    {
        // The spy exists before the click, so a finished signal sent during the click is not
        // missed; the wait allows 30 seconds for the send to end.
        QSignalSpy finished(&window, &QDialog::finished);
        fill(window, address);
        QTest::mouseClick(control<QPushButton>(&window, "cmdSend"), Qt::LeftButton);
        ASSERT_TRUE(finished.wait(30000));
    }

    static void fill(QWidget &window, const QString &address)
    {
        auto *email = control<QLineEdit>(&window, "txtEmail");
        // The address is cleared and typed key by key as a user would; the message field is
        // optional, as the update window may not have one, and its text is set in one step.
        email->clear();
        QTest::keyClicks(email, address);
        if (auto *message = window.findChild<QPlainTextEdit *>(QStringLiteral("txtUserMsg")))
            message->setPlainText(kTypedMessage);
    }

    QList<QUrl> m_opened;
};

} // namespace

TEST_F(ReportWindowTest, ShowsTheErrorAndOffersTheCompanyAddress)
{
    // kReport's padded fields must show up trimmed, the description without its spaces.
    frmSendEmail window(kReport);
    window.show();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Error Report"));
    EXPECT_EQ(control<QLineEdit>(&window, "txtModuleName")->text(), QStringLiteral("frmSupplier"));
    EXPECT_EQ(control<QLineEdit>(&window, "txtProcedure")->text(), QStringLiteral("SaveRecord"));
    EXPECT_EQ(control<QLineEdit>(&window, "txtErrorNo")->text(), QStringLiteral("3021"));
    EXPECT_EQ(control<QPlainTextEdit>(&window, "txtErrorDescription")->toPlainText(),
              QStringLiteral("Either BOF or EOF is True"));
    EXPECT_EQ(control<QLineEdit>(&window, "txtLineNo")->text(), QStringLiteral("120"));
    EXPECT_TRUE(control<QLineEdit>(&window, "txtModuleName")->isReadOnly());
    EXPECT_EQ(control<QLineEdit>(&window, "txtEmail")->text(), QStringLiteral("office@fleet.com"));
    EXPECT_TRUE(control<QPlainTextEdit>(&window, "txtUserMsg")->toPlainText().isEmpty());
    // lblProgress stays hidden until a send starts.
    EXPECT_FALSE(control<QLabel>(&window, "lblProgress")->isVisible());
    EXPECT_EQ(control<QPushButton>(&window, "cmdSend")->text(), QStringLiteral("&Send"));
    EXPECT_EQ(control<QPushButton>(&window, "cmdExit")->text(), QStringLiteral("&Return"));
    // Tab runs down the window: the description, then the address, then the buttons.
    QWidget *next = control<QPlainTextEdit>(&window, "txtUserMsg")->nextInFocusChain();
    // The walk stops at whichever of the two it meets first, so it ends even if the address field
    // is not in the chain.
    while (next != control<QLineEdit>(&window, "txtEmail") &&
           next != control<QPushButton>(&window, "cmdSend"))
        next = next->nextInFocusChain();
    EXPECT_EQ(next, control<QLineEdit>(&window, "txtEmail"));
}

TEST_F(ReportWindowTest, TheAddressIsCheckedBeforeAnythingIsSentOrKept)
{
    // A running, configured sink means a send would reach it; the empty message list at the end
    // shows none was sent.
    SmtpSink sink;
    sink.configure();
    // Blank and whitespace-only addresses get the enter prompt, invalid ones the valid-address
    // prompt, each as the only prompt.
    const std::pair<const char *, const char *> cases[] = {
        {"", "Please enter your email Address."},
        {"    ", "Please enter your email Address."},
        {"me@home", "Please enter a valid email Address, so that we can get back to you."},
        {"me @home.com", "Please enter a valid email Address, so that we can get back to you."}};
    frmSendEmail window(kReport);
    window.show();
    for (const auto &[address, message] : cases) {
        prompts().clear();
        fill(window, QString::fromUtf8(address));
        QTest::mouseClick(control<QPushButton>(&window, "cmdSend"), Qt::LeftButton);
        EXPECT_EQ(prompts().texts(), QStringList{QString::fromUtf8(message)}) << address;
        // After a refused address no send starts and the window stays open for another try.
        EXPECT_FALSE(window.isSending());
        EXPECT_TRUE(window.isVisible());
    }
    EXPECT_EQ(keptRows(), 0);
    EXPECT_TRUE(sink.messages().isEmpty());
}

TEST_F(ReportWindowTest, ReturnKeepsTheReportOnceAndRemembersTheTypedAddress)
{
    {
        frmSendEmail window(kReport);
        window.show();
        fill(window, QStringLiteral("mechanic@fleet.com"));
        // Return keeps the report with the typed address and the full message.
        QTest::mouseClick(control<QPushButton>(&window, "cmdExit"), Qt::LeftButton);
        EXPECT_FALSE(window.isVisible());
    }
    const RowSet rows =
        Sql::select(gcnIndicator.db(), QStringLiteral("SELECT * FROM tblErrorList")).value();
    ASSERT_EQ(rows.count(), 1);
    EXPECT_EQ(rows.valueAt(0, "UserEmail").toString(), QStringLiteral("mechanic@fleet.com"));
    EXPECT_EQ(rows.valueAt(0, "UserMsg").toString(), kTypedMessage);
    EXPECT_EQ(rows.valueAt(0, "ModuleName").toString(), QStringLiteral("frmSupplier"));

    EXPECT_EQ(GetOption(OptionKey::CompanyEmail, false), QStringLiteral("office@fleet.com"))
        << "the company's address is not the reporter's";
    // Closing stores the window's width and height as options but no left position.
    EXPECT_FALSE(GetOption("frmSendEmailWIDTH", true).isEmpty());
    EXPECT_FALSE(GetOption("frmSendEmailHEIGHT", true).isEmpty());
    EXPECT_TRUE(GetOption("frmSendEmailLEFT", true).isEmpty());

    // A new window offers the remembered address, not the company one.
    frmSendEmail next(kReport);
    EXPECT_EQ(control<QLineEdit>(&next, "txtEmail")->text(), QStringLiteral("mechanic@fleet.com"));
}

TEST_F(ReportWindowTest, ClosingTheWindowAnyOtherWayKeepsTheReportToo)
{
    // Escape and close() must each keep the report, one more row each time.
    const std::function<void(frmSendEmail &)> closes[] = {
        [](frmSendEmail &w) { QTest::keyClick(&w, Qt::Key_Escape); },
        [](frmSendEmail &w) { w.close(); },
    };
    int expected = 0;
    for (const auto &close : closes) {
        frmSendEmail window(kReport);
        window.show();
        close(window);
        EXPECT_FALSE(window.isVisible());
        EXPECT_EQ(keptRows(), ++expected);
    }
}

TEST_F(ReportWindowTest, SendWritesTheRemoteRowAndMailsTheEscapedReport)
{
    SmtpSink sink;
    ASSERT_TRUE(sink.isRunning());
    // Both the report and the developer mailbox become recipients of the same mail.
    sink.configure(QStringLiteral("errors@example.org"), QStringLiteral("dev@example.org"));

    const RemoteErrorDatabase remote =
        makeErrorDatabase(root() + QStringLiteral("/remote.db"),
                          testsOnServer() ? newServerDatabase() : DatabaseSettings{});
    configureErrorDatabase(remote);

    frmSendEmail window(kReport);
    window.show();
    EXPECT_TRUE(control<QLabel>(&window, "lblDescription2")->text().startsWith("Please send us"));
    sendAndWait(window);

    EXPECT_EQ(prompts().texts(),
              QStringList{QStringLiteral("Thank You for reporting this error. This goes "
                                         "directly to our programmers for diagnosis and repair.")});
    // A report that is both mailed and written to the remote database leaves no local row and
    // opens no mailto.
    EXPECT_EQ(keptRows(), 0) << "a mailed report is not kept locally";
    EXPECT_TRUE(m_opened.isEmpty());
    ASSERT_TRUE(sink.waitForMessages(1));
    const QJsonObject mail = sink.messages().first();
    // The typed address is the sender of the mail.
    EXPECT_EQ(mail.value("mail_from").toString(), QStringLiteral("mechanic@fleet.com"));
    EXPECT_EQ(
        mail.value("rcpt_tos").toVariant().toStringList(),
        QStringList({QStringLiteral("errors@example.org"), QStringLiteral("dev@example.org")}));
    EXPECT_EQ(mail.value("subject").toString(), QStringLiteral("Error Report"));
    const QString html = mail.value("html").toString();
    // The user's message in the HTML must match Qt's toHtmlEscaped form of kTypedMessage.
    EXPECT_TRUE(html.contains(QStringLiteral(" <BR><BR> <B> User Msg:- </B>") +
                              kTypedMessage.toHtmlEscaped()));
    EXPECT_FALSE(html.contains(QStringLiteral("<Delete>")));

    const RowSet rows = errorDatabaseRows(remote, QStringLiteral("UserMsg, ModuleName, Reply"));
    ASSERT_EQ(rows.count(), 1);
    EXPECT_EQ(rows.valueAt(0, "UserMsg").toString(), kTypedMessage);
    EXPECT_EQ(rows.valueAt(0, "ModuleName").toString(), QStringLiteral("frmSupplier"));
}

TEST_F(ReportWindowTest, AFailedMailIsKeptAndHandedToTheUsersMailProgram)
{
    SmtpSink sink;
    sink.configure();
    // The mail port points at a port nothing listens on and the error database at a file in a
    // missing folder, so both routes fail.
    setSetting(ReportSettingKey::Mail, "Port", QString::number(SmtpSink::closedPort()));
    setSetting(ReportSettingKey::ErrorDatabase, "Driver", QStringLiteral("QSQLITE"));
    setSetting(
        ReportSettingKey::ErrorDatabase, "Database", root() + QStringLiteral("/nowhere/remote.db"));

    frmSendEmail window(kReport);
    window.show();
    sendAndWait(window);

    // On failure the report is kept once, no prompt is shown, and exactly one mailto URL goes to
    // the opener.
    EXPECT_EQ(keptRows(), 1);
    EXPECT_TRUE(prompts().messages().isEmpty());
    ASSERT_EQ(m_opened.size(), 1);
    const QUrl mailto = m_opened.first();
    EXPECT_EQ(mailto.scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(mailto.path(), QStringLiteral("errors@example.org"));
    const QString body =
        QUrlQuery(mailto).queryItemValue(QStringLiteral("Body"), QUrl::FullyDecoded);
    // Decoded, the body holds the message on its own line between LF breaks; encoded, its spaces,
    // colon, quotes and ampersand are all percent-escaped.
    EXPECT_TRUE(
        body.contains(QStringLiteral("\n User Msg:- ") + kTypedMessage + QStringLiteral("\n")));
    EXPECT_TRUE(QString::fromLatin1(mailto.toEncoded())
                    .contains(QStringLiteral(
                        "%0A%20User%20Msg%3A-%20I%20pressed%20%22Save%22%20%26%20then")));
}

TEST_F(ReportWindowTest, WithoutAMailServerTheReportIsKeptWithAClearMessage)
{
    // No sink is configured in this test, so there is no mail server setting to use.
    frmSendEmail window(kReport);
    window.show();
    // Said first, in the window, before the address is asked for.
    EXPECT_TRUE(control<QLabel>(&window, "lblDescription2")
                    ->text()
                    .startsWith("Mail is not set up on this computer"))
        << control<QLabel>(&window, "lblDescription2")->text().toStdString();
    EXPECT_TRUE(
        control<QLabel>(&window, "lblDescription2")->text().contains("kept in the error list"));
    // Send still closes the window and keeps the report, with one prompt and no mailto.
    sendAndWait(window);
    EXPECT_EQ(keptRows(), 1);
    EXPECT_TRUE(m_opened.isEmpty());
    EXPECT_EQ(prompts().texts(),
              QStringList{
                  QStringLiteral("No mail server is set up for error reports. The report has been "
                                 "kept in the error list.")});
}

TEST_F(ReportWindowTest, OnASlowServerTheWindowStaysResponsiveAndClosesKeepingTheReport)
{
    // A send to this sink stays pending, which lets the test act while it runs.
    SmtpSink slow(SmtpSink::Mode::Silent);
    ASSERT_TRUE(slow.isRunning());
    slow.configure();
    {
        frmSendEmail window(kReport);
        window.show();
        fill(window, QStringLiteral("mechanic@fleet.com"));
        QTest::mouseClick(control<QPushButton>(&window, "cmdSend"), Qt::LeftButton);
        // While pending, the window shows progress, disables Send and still takes typing; Return
        // then closes it at once.
        EXPECT_TRUE(window.isSending());
        EXPECT_TRUE(control<QLabel>(&window, "lblProgress")->isVisible());
        EXPECT_FALSE(control<QPushButton>(&window, "cmdSend")->isEnabled()) << "one send at a time";
        QTest::keyClicks(control<QPlainTextEdit>(&window, "txtUserMsg"), QStringLiteral(" more"));
        QTest::mouseClick(control<QPushButton>(&window, "cmdExit"), Qt::LeftButton);
        EXPECT_FALSE(window.isVisible());
    }
    // The short wait lets the abandoned send end; the report must then be kept exactly once, with
    // no mailto and no prompt.
    QTest::qWait(200);
    EXPECT_EQ(keptRows(), 1);
    EXPECT_TRUE(m_opened.isEmpty());
    EXPECT_TRUE(prompts().messages().isEmpty());
}

TEST_F(ReportWindowTest, BeforeTheConnectionsAreOpenTheReportGoesToTheLog)
{
    // With gcnIndicator closed the address field starts empty, and Return writes the report to
    // errors.log without recording an error.
    gcnIndicator.close();
    frmSendEmail window(kReport);
    window.show();
    EXPECT_TRUE(control<QLineEdit>(&window, "txtEmail")->text().isEmpty());
    fill(window, QStringLiteral("mechanic@fleet.com"));
    QTest::mouseClick(control<QPushButton>(&window, "cmdExit"), Qt::LeftButton);
    EXPECT_TRUE(logText().contains(QStringLiteral("frmSupplier (SaveRecord)")));
    EXPECT_TRUE(logText().contains(QStringLiteral("User Email: mechanic@fleet.com")));
    EXPECT_TRUE(errors().isEmpty());
}

TEST_F(ReportWindowTest, TheUpdateRequestMailsTheChangeScriptAndStaysOpen)
{
    SmtpSink sink;
    ASSERT_TRUE(sink.isRunning());
    sink.configure(QStringLiteral("errors@example.org"), {}, QStringLiteral("update@example.org"));
    // The client version must reach the mail, and the remembered address is what the window
    // offers.
    SetRegistryValue(QStringLiteral("CLIENTVERSION"), QStringLiteral("3.1"));
    rememberReportAddress(QStringLiteral("mechanic@fleet.com"));
    QFile script(DataRoot::changeScriptPath());
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The script holds a zero byte; the length 22 (15 letters, the zero, then 6 more) keeps it, so
    // the attachment check shows binary data arriving intact.
    script.write(QByteArray("SQLite format 3\0script", 22));
    script.close();

    frmSendDBUpdate window;
    window.show();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Send Database Update Error Report"));
    EXPECT_EQ(control<QLineEdit>(&window, "txtEmail")->text(),
              QStringLiteral("mechanic@fleet.com"));
    EXPECT_FALSE(control<QLabel>(&window, "lblExporting")->isVisible());
    // The address is changed before Send to show that this window does not remember it.
    control<QLineEdit>(&window, "txtEmail")->setText(QStringLiteral("other@fleet.com"));
    QTest::mouseClick(control<QPushButton>(&window, "cmdSend"), Qt::LeftButton);
    // Right after the click every step label and image is already visible.
    for (const char *step :
         {"lblCheckData", "Image1", "lblGenerating_XML", "Image2", "lblExporting"})
        EXPECT_TRUE(control<QWidget>(&window, step)->isVisible()) << step;
    ASSERT_TRUE(sink.waitForMessages(1));
    // lblDone can appear after the mail has arrived, so it is waited for separately.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return control<QLabel>(&window, "lblDone")->isVisible(); }, 30000));

    // After a success the window stays open with Send disabled.
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(control<QPushButton>(&window, "cmdSend")->isEnabled());
    EXPECT_TRUE(control<QWidget>(&window, "Image3")->isVisible());
    EXPECT_EQ(prompts().texts().size(), 1);
    const QJsonObject mail = sink.messages().first();
    EXPECT_EQ(mail.value("rcpt_tos").toVariant().toStringList(),
              QStringList{QStringLiteral("update@example.org")});
    EXPECT_TRUE(mail.value("html").toString().contains(
        QStringLiteral(" <BR><BR> <B> CLIENTVESION:- </B>3.1")));
    ASSERT_EQ(mail.value("attachments").toArray().size(), 1);
    EXPECT_EQ(attachmentData(mail), QByteArray("SQLite format 3\0script", 22));

    window.close();
    EXPECT_EQ(defaultReportAddress(), QStringLiteral("mechanic@fleet.com"))
        << "this window never changes it";
    EXPECT_EQ(GetOption(OptionKey::CompanyEmail, false), QStringLiteral("office@fleet.com"));
}

TEST_F(ReportWindowTest, AFailedUpdateRequestLetsTheUserSendAgain)
{
    SmtpSink sink;
    sink.configure();
    setSetting(ReportSettingKey::Mail, "Port", QString::number(SmtpSink::closedPort()));
    frmSendDBUpdate window;
    window.show();
    // fleet.info has a four-letter suffix, so this first click only prompts for a valid address.
    control<QLineEdit>(&window, "txtEmail")->setText(QStringLiteral("mechanic@fleet.info"));
    QTest::mouseClick(control<QPushButton>(&window, "cmdSend"), Qt::LeftButton);
    EXPECT_EQ(prompts().texts(),
              QStringList{QStringLiteral(
                  "Please enter a valid email Address, so that we can get back to you.")});
    prompts().clear();
    control<QLineEdit>(&window, "txtEmail")->setText(QStringLiteral("mechanic@fleet.com"));
    QTest::mouseClick(control<QPushButton>(&window, "cmdSend"), Qt::LeftButton);
    // The failure prompt arrives only after the send fails, hence the wait of up to 30 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !prompts().messages().isEmpty(); }, 30000));
    EXPECT_TRUE(
        prompts().texts().first().startsWith(QStringLiteral("The report could not be sent.")));
    // Send is enabled again and lblDone stays hidden, so the user can retry; nothing is kept
    // locally.
    EXPECT_TRUE(control<QPushButton>(&window, "cmdSend")->isEnabled());
    EXPECT_FALSE(control<QLabel>(&window, "lblDone")->isVisible());
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(keptRows(), 0) << "an update request is never kept";
}

TEST(UpdateWait, SaysWhatItWaitsFor)
{
    // The waiting window is checked for its fixed text and for having no frame.
    frmMessages window;
    EXPECT_EQ(
        window.findChild<QLabel *>("lblMsg")->text(),
        QStringLiteral("Checking for Harvenlode update. Please wait this might take some time."));
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
}
