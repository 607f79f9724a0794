/*
 * Tests the error-report functions: address validation, the HTML, text and mailto forms of a
 * report, keeping a report in tblErrorList or in errors.log, sending it to the remote error
 * database, the remembered reply address, and HandleError. sampleReport and sampleContext give
 * fixed inputs whose values appear in the expected strings, and logText reads the log the
 * fallbacks write. The store tests run on DatabaseTest and the handler tests on DataRootTest; on
 * server runs the remote database is a server database of its own.
 */
#include "core/database.h"
#include "core/options.h"
#include "core/paths.h"
#include "core/transaction.h"
#include "errordatabase.h"
#include "errorreport/errorreport.h"
#include "support/testdataroot.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QUrlQuery>

namespace {

ErrorReport sampleReport()
{
    return {QStringLiteral("frmSupplier"),
            QStringLiteral("SaveRecord"),
            3021,
            QStringLiteral("Either BOF or EOF is True <b>&'x'</b>"),
            120};
}

ErrorReportContext sampleContext()
{
    ErrorReportContext c;
    c.appVersion = QStringLiteral("1.6.0.9");
    // The spaces around the database version must survive in the remote row, while the mail forms
    // expect 42 with no leading space.
    c.dbVersion = QStringLiteral(" 42 ");
    c.mainApp = QStringLiteral("Main");
    c.clientVersion = QStringLiteral("7");
    c.computerName = QStringLiteral("OFFICE-PC");
    c.windowsVersion = QStringLiteral("Debian GNU/Linux 12");
    c.winVersionNo = QStringLiteral("6.1");
    // An empty service pack makes both forms end right after their last label, which the endsWith
    // checks rely on.
    c.servicePack = QStringLiteral("");
    // Single-digit month, day and hour and a zero-led minute and second let the expected strings
    // show which parts each format pads.
    c.time = QDateTime(QDate(2026, 3, 4), QTime(9, 5, 7));
    return c;
}

// A missing or unreadable errors.log gives an empty string, so the contains checks fail instead of
// erroring.
QString logText()
{
    QFile log(DataRoot::path(DataRoot::kLogFolder) + QStringLiteral("/errors.log"));
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

} // namespace

TEST(ValidateEmail, RefusesWithTheFirstFailingReason)
{
    const std::pair<const char *, const char *> cases[] = {
        {"a@b.com", "Too short"},
        {"   a@b.co   ", "Too short"},
        {"abcdefgh", "Missing the @"},
        {"ab@cd@ef.com", "Too many @"},
        {"abcd@efgh", "Missing the period"},
        {"@abcd.com", "Invalid format"},
        {"abcd.efg@", "Invalid format"},
        {".abc@def.com", "Invalid format"},
        {"abc@defcom.", "Invalid format"},
        {"ab cd@ef.com", "Invalid character"},
        {"jörg@example.com", "Invalid character"},
        {"a+b@example.com", "Invalid character"},
        {"abcd@ef.g", "Suffix too short"},
        {"abcd@efg.info", "Suffix too long"},
        {"abcd@efg.hij.", "Suffix too long"},
        {"john@doe.com", ""},
        {"john@doe.co.uk", ""},
        {"john_x-y@doe.uk", ""},
        {"  john@doe.com  ", ""},
    };
    for (const auto &[address, expected] : cases) {
        // The reason starts non-empty, so a passing address shows that ValidateEmail clears it
        // rather than leaving it as it was.
        QString reason = QStringLiteral("left over");
        EXPECT_EQ(ValidateEmail(QString::fromUtf8(address), reason), QByteArray(expected).isEmpty())
            << address;
        EXPECT_EQ(reason, QString::fromUtf8(expected)) << address;
    }
}

TEST(errorReportMail, TheHtmlBodyShowsWhatWasTypedWithoutRunningIt)
{
    const QString html =
        errorReportHtml(sampleReport(),
                        QStringLiteral("me@example.com"),
                        QStringLiteral("<script>alert(1)</script> \"Tom & Jerry\" ünï"),
                        sampleContext());
    // Thirty dashes stand on each side of the heading.
    const QString rule(30, QLatin1Char('-'));
    EXPECT_TRUE(html.startsWith(
        QStringLiteral(" <Font Color=Red><B>%1Product Information%1</B></Font> ").arg(rule)));
    EXPECT_TRUE(html.contains(
        QStringLiteral(" <BR><BR> <B> DBVERSION:- </B>42 <BR><BR> <B> MainApp:- </B>Main")));
    EXPECT_TRUE(html.contains(
        QStringLiteral(" <BR><BR> <B> Err No:-  </B>3021 <Br><BR> <B> Description:- </B>"
                       "Either BOF or EOF is True &lt;b&gt;&amp;'x'&lt;/b&gt;")));
    EXPECT_TRUE(html.contains(
        QStringLiteral("&lt;script&gt;alert(1)&lt;/script&gt; &quot;Tom &amp; Jerry&quot; ünï")));
    // No raw script tag may survive anywhere in the page, not only in the user's message.
    EXPECT_FALSE(html.contains(QStringLiteral("<script>")));
    EXPECT_TRUE(html.endsWith(QStringLiteral(" <BR><BR> <B> Service Pack/misc:- </B>")));

    // The update report takes only an address and the context; it has no module section, and its
    // address is escaped as well.
    const QString update = dbUpdateReportHtml(QStringLiteral("a&b@example.com"), sampleContext());
    EXPECT_TRUE(update.contains(QStringLiteral(
        " <BR><BR> <B> CLIENTVESION:- </B>7 <BR><BR> <B> User Email:- </B>a&amp;b@example.com")));
    EXPECT_FALSE(update.contains(QStringLiteral("Module Name")));
}

TEST(errorReportMail, TheMailtoAddressCarriesTheWholeTextEncoded)
{
    // The message holds everything that can break a query string: an ampersand, a hash, a question
    // mark, a percent sign, a non-ASCII letter and a CRLF.
    const QString message = QStringLiteral("Step 1 & step 2 # ? 100% naïve\r\nline two");
    const QString text =
        errorReportText(sampleReport(), QStringLiteral("me@example.com"), message, sampleContext());
    EXPECT_TRUE(
        text.startsWith(QStringLiteral(" App Version:- 1.6.0.9\r\n DBVERSION:- 42\r\n "
                                       "MainApp:-Main Err Date Time:- 3/4/2026 9:05:07 AM\r\n")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n Service Pack/misc:- ")));

    const QUrl url = errorReportMailto(QStringLiteral("errors@example.org"), text);
    ASSERT_TRUE(url.isValid());
    EXPECT_EQ(url.scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(url.path(), QStringLiteral("errors@example.org"));
    const QString encoded = QString::fromLatin1(url.toEncoded());
    // Line breaks are encoded only as %0A, so the CR of each CRLF is dropped, and every space is
    // encoded.
    EXPECT_TRUE(encoded.contains(QStringLiteral("%0A"))) << encoded.toStdString();
    EXPECT_FALSE(encoded.contains(QStringLiteral("%0D")));
    EXPECT_FALSE(encoded.contains(QLatin1Char(' ')));
    const QUrlQuery query(url);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("Subject"), QUrl::FullyDecoded),
              QStringLiteral("Error Report"));
    // The decoded body must equal the whole text with CRLF turned into LF; any character that
    // ended the Body item early would make it shorter.
    QString expected = text;
    expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("Body"), QUrl::FullyDecoded), expected)
        << "an ampersand or a hash in the text must not cut the body short";
}

class ErrorReportStoreTest : public DatabaseTest
{
};

TEST_F(ErrorReportStoreTest, AKeptReportIsARowOfTheLocalListThatSurvivesARollback)
{
    // The 10000-character tail shows the message is stored without being cut, and the quotes,
    // ampersand and ü that it is stored as typed.
    const QString longMessage =
        QStringLiteral("It's \"broken\" & ü ") + QString(10000, QLatin1Char('x'));
    {
        // The report is saved inside a transaction that is then rolled back, and the row must
        // remain, so the caller's rollback does not undo SaveErrorList's write.
        TransactionScope edit;
        SaveErrorList(sampleReport(), QStringLiteral("o'neil@example.com"), longMessage);
        edit.rollback();
    }
    const RowSet rows =
        Sql::select(gcnIndicator.db(), QStringLiteral("SELECT * FROM tblErrorList")).value();
    ASSERT_EQ(rows.count(), 1);
    EXPECT_EQ(rows.valueAt(0, "ErrNumber").toInt(), 3021);
    EXPECT_EQ(rows.valueAt(0, "LineNumber").toInt(), 120);
    EXPECT_EQ(rows.valueAt(0, "ModuleName").toString(), QStringLiteral("frmSupplier"));
    EXPECT_EQ(rows.valueAt(0, "ProcedureName").toString(), QStringLiteral("SaveRecord"));
    EXPECT_EQ(rows.valueAt(0, "ErrDescription").toString(), sampleReport().description);
    EXPECT_EQ(rows.valueAt(0, "UserMsg").toString(), longMessage);
    EXPECT_EQ(rows.valueAt(0, "UserEmail").toString(), QStringLiteral("o'neil@example.com"));
    // The time is set by the store itself, so only its presence is checked.
    EXPECT_FALSE(rows.valueAt(0, "ErrDateTime").toString().isEmpty());
}

TEST_F(ErrorReportStoreTest, WithoutTheConnectionAReportGoesToTheLog)
{
    // Closing gcnIndicator takes away the local list, so SaveErrorList falls back to errors.log;
    // the message's line break becomes " | " to keep one line per report, and no error is recorded
    // in errors().
    gcnIndicator.close();
    SaveErrorList(sampleReport(),
                  QStringLiteral("me@example.com"),
                  QStringLiteral("first line\nsecond line"));
    const QString log = logText();
    EXPECT_TRUE(log.contains(QStringLiteral("frmSupplier (SaveRecord)"))) << log.toStdString();
    EXPECT_TRUE(log.contains(
        QStringLiteral("User Email: me@example.com | User Msg: first line | second line")));
    EXPECT_EQ(log.count(QLatin1Char('\n')), 1) << "one line per report";
    EXPECT_TRUE(errors().isEmpty());
}

// On PostgreSQL runs the error database is a server database of its own.
TEST_F(ErrorReportStoreTest, TheRemoteTableGetsOneRowThroughTheConfiguredConnection)
{
    // The settings go to the registry and are read back through remoteErrorDatabaseSettings, so
    // the send uses the stored form, not the struct made here.
    configureErrorDatabase(
        makeErrorDatabase(root() + QStringLiteral("/remote-errors.db"),
                          testsOnServer() ? newServerDatabase() : DatabaseSettings{}));
    const RemoteErrorDatabase remote = remoteErrorDatabaseSettings();
    ASSERT_TRUE(remote.isConfigured());

    // Shaped like an SQL injection, with a non-ASCII letter: it must come back unchanged, and
    // tblError must still exist for the rows to be read.
    const QString message = QStringLiteral("it's late'); DROP TABLE tblError; -- ü");
    const Status sent = ErrSend(
        remote, sampleReport(), QStringLiteral("o'neil@example.com"), message, sampleContext());
    ASSERT_TRUE(sent.ok()) << sent.error().description.toStdString();
    const RowSet rows =
        errorDatabaseRows(remote,
                          QStringLiteral("ErrNumber, ErrDescription, LineNumber, UserMsg, "
                                         "UserEmail, Username, DBversion, Reply, ErrdateTime"));
    ASSERT_EQ(rows.count(), 1);
    EXPECT_EQ(rows.valueAt(0, "ErrNumber").toInt(), 3021);
    EXPECT_EQ(rows.valueAt(0, "ErrDescription").toString(), sampleReport().description);
    EXPECT_EQ(rows.valueAt(0, "LineNumber").toInt(), 120);
    EXPECT_EQ(rows.valueAt(0, "UserMsg").toString(), message);
    EXPECT_EQ(rows.valueAt(0, "UserEmail").toString(), QStringLiteral("o'neil@example.com"));
    // Username comes from the context's computer name, and a new row's Reply is zero.
    EXPECT_EQ(rows.valueAt(0, "Username").toString(), QStringLiteral("OFFICE-PC"));
    EXPECT_EQ(rows.valueAt(0, "DBversion").toString(), QStringLiteral(" 42 "));
    EXPECT_EQ(rows.valueAt(0, "Reply").toInt(), 0);
    EXPECT_EQ(rows.valueAt(0, "ErrdateTime").toString(), QStringLiteral("2026-03-04 09:05:07"));
}

// The open handles of a file in this process.
int handlesOn(const QString &file)
{
    // Counts entries of /proc/self/fd whose link target equals the file's canonical path, so the
    // check only works on Linux.
    const QString target = QFileInfo(file).canonicalFilePath();
    int handles = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QFileInfo &fd : fds.entryInfoList(QDir::AllEntries | QDir::System))
        handles += fd.symLinkTarget() == target ? 1 : 0;
    return handles;
}

// The client sessions on a server database (its autovacuum workers aside), once those that were
// closing have gone.
int sessionsOn(const QString &database, int expected)
{
    // Polls for up to five seconds until the count equals `expected`, since a closed session can
    // stay listed for a short while; a failed query counts as -1, and the last count is returned
    // either way.
    int sessions = -1;
    QElapsedTimer waited;
    waited.start();
    do {
        sessions = Sql::selectValue(gcnMain.db(),
                                    QStringLiteral("SELECT count(*) FROM pg_stat_activity "
                                                   "WHERE datname = ? AND backend_type = "
                                                   "'client backend'"),
                                    {database})
                       .valueOr(-1)
                       .toInt();
    } while (sessions != expected && waited.elapsed() < 5000);
    return sessions;
}

// Each report's connection goes with the report: none stays open, holding its file or its
// session, until the program ends.
TEST_F(ErrorReportStoreTest, EveryReportClosesItsConnectionToTheErrorDatabase)
{
    const QString file = root() + QStringLiteral("/remote-errors.db");
    const RemoteErrorDatabase remote =
        makeErrorDatabase(file, testsOnServer() ? newServerDatabase() : DatabaseSettings{});
    // Server runs count sessions and wait for `expected`; SQLite runs count the file's open
    // handles once and ignore `expected`.
    const auto opened = [&](int expected) {
        return testsOnServer() ? sessionsOn(remote.database, expected) : handlesOn(file);
    };
    // Taken after makeErrorDatabase has removed its own connection, so later counts are compared
    // with a baseline that holds none of it.
    const int before = opened(0);
    for (int report = 0; report < 5; ++report) {
        const Status sent = ErrSend(remote, sampleReport(), {}, {}, sampleContext());
        ASSERT_TRUE(sent.ok()) << sent.error().description.toStdString();
    }
    // Five reports in a row must leave the count where it began, and all five rows must have
    // arrived.
    EXPECT_EQ(opened(before), before);
    EXPECT_EQ(errorDatabaseRows(remote, QStringLiteral("ErrNumber")).count(), 5);
}

TEST_F(ErrorReportStoreTest, AnUnreachableErrorDatabaseFailsWithoutCreatingOne)
{
    EXPECT_FALSE(remoteErrorDatabaseSettings().isConfigured()) << "off by default";
    const QString missing = root() + QStringLiteral("/no-such-folder/errors.db");
    const QString notThere = root() + QStringLiteral("/not-there.db");
    // The SQLite cases are a file in a folder that does not exist, a driver that does not exist,
    // and a file that is not there; the check after the loop makes sure the last one was not
    // created.
    QList<RemoteErrorDatabase> cases = {
        {QStringLiteral("QSQLITE"), {}, -1, missing, {}, {}, {}},
        {QStringLiteral("QNOSUCHDRIVER"), {}, -1, missing, {}, {}, {}},
        {QStringLiteral("QSQLITE"), {}, -1, notThere, {}, {}, {}}};
    if (testsOnServer()) {
        const DatabaseSettings server = serverSettings();
        // A database that is not there, and one without the table (the program's own).
        cases.append({QStringLiteral("QPSQL"),
                      server.host,
                      server.port,
                      server.database + QStringLiteral("_none"),
                      server.user,
                      {},
                      QStringLiteral("connect_timeout=10")});
        // The database opens but has no tblError, so only the write can fail.
        cases.append({QStringLiteral("QPSQL"),
                      server.host,
                      server.port,
                      server.database,
                      server.user,
                      {},
                      QStringLiteral("connect_timeout=10")});
    }
    for (const RemoteErrorDatabase &remote : cases) {
        const Status sent = ErrSend(remote, sampleReport(), {}, {}, sampleContext());
        ASSERT_FALSE(sent.ok()) << remote.driver.toStdString() << " "
                                << remote.database.toStdString();
        // Each failure carries a description to show the user.
        EXPECT_FALSE(sent.error().description.isEmpty());
    }
    EXPECT_FALSE(QFile::exists(notThere));
}

TEST_F(ErrorReportStoreTest, TheTypedAddressIsRememberedApartFromTheCompanyAddress)
{
    // Empty until the company address is set; a typed address then takes precedence, a blank one
    // falls back to the company address, and the company option keeps its value throughout.
    EXPECT_EQ(defaultReportAddress(), QString());
    SetOption(OptionKey::CompanyEmail, QStringLiteral("office@fleet.example"), false);
    EXPECT_EQ(defaultReportAddress(), QStringLiteral("office@fleet.example"));
    rememberReportAddress(QStringLiteral("mechanic@fleet.example"));
    EXPECT_EQ(defaultReportAddress(), QStringLiteral("mechanic@fleet.example"));
    EXPECT_EQ(GetOption(OptionKey::CompanyEmail, false), QStringLiteral("office@fleet.example"));
    rememberReportAddress(QStringLiteral("  "));
    EXPECT_EQ(defaultReportAddress(), QStringLiteral("office@fleet.example"));
}

class ErrorHandlerTest : public DataRootTest
{
};

// Number zero returns false and records nothing; a non-zero number, here a large negative one,
// returns true and is recorded with its line.
TEST_F(ErrorHandlerTest, ErrorNumberZeroIsNoError)
{
    int number = 0;
    EXPECT_FALSE(HandleError("Module", "Procedure", number, "nothing", "", 1));
    EXPECT_TRUE(errors().isEmpty());
    number = -2147467259;
    EXPECT_TRUE(HandleError("Module", "Procedure", number, "failed", "", 7));
    ASSERT_EQ(errors().size(), 1);
    EXPECT_EQ(errors().first().number, -2147467259);
    EXPECT_EQ(errors().first().line, 7);
}

TEST_F(ErrorHandlerTest, AnErrorWhileTheReportWindowIsOpenGoesToTheLogNotToASecondWindow)
{
    int windows = 0;
    // The window callback raises a second error from inside itself; HandleError must return true
    // for it but send it to the log, so `windows` stays at one.
    setErrorReportWindow([&](const ErrorReport &) {
        ++windows;
        int inner = 5;
        EXPECT_TRUE(
            HandleError("frmSendErrorReport", "VailidateFields", inner, "Invalid procedure call"));
    });
    int number = 91;
    EXPECT_TRUE(HandleError("MainForm", "MDIForm_Load", number, "Object variable not set"));
    EXPECT_EQ(windows, 1);
    EXPECT_TRUE(logText().contains(QStringLiteral("frmSendErrorReport (VailidateFields)")));

    // Once the window has closed, the next error opens it again.
    number = 11;
    HandleError("MainForm", "MDIForm_Load", number, "Division by zero");
    EXPECT_EQ(windows, 2);
}

TEST_F(ErrorHandlerTest, WithoutAWindowTheReportIsLoggedAndTold)
{
    // An empty callback means there is no window: the report is logged with module, procedure,
    // number, description and line, and a single critical prompt is shown.
    setErrorReportWindow({});
    int number = 53;
    EXPECT_TRUE(HandleError("Main", "BackupDB", number, "File not found", "", 3));
    EXPECT_TRUE(
        logText().contains(QStringLiteral("Main (BackupDB) | Error 53: File not found (line 3)")));
    ASSERT_EQ(prompts().messages().size(), 1);
    EXPECT_EQ(prompts().messages().first().icon, Prompter::Icon::Critical);
}
