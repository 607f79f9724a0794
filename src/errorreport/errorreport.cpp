/*
 * Gathers, formats and sends error reports. currentErrorReportContext collects the versions,
 * machine and time. errorReportHtml, dbUpdateReportHtml and errorReportText render a report with
 * that context, either HTML-escaped or as CRLF-separated plain text, and errorReportMailto packs
 * text into a mailto URL. SaveErrorList keeps the report in tblErrorList on the indicator
 * connection or falls back to the error log. ErrSend inserts it into tblError on a remote database
 * set up from machine-wide registry settings. Mail and database settings are read afresh on each
 * call, and the report address is remembered as an option only while the indicator connection is
 * open.
 */
#include "errorreport/errorreport.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/options.h"
#include "core/paths.h"
#include "core/privateconnection.h"
#include "core/registry.h"
#include "errorreport/systemversion.h"

#include <QAtomicInt>
#include <QLocale>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSysInfo>
#include <algorithm>

namespace {

// Thirty hyphens, placed on both sides of each red section title.
const QString kRule(30, QLatin1Char('-'));
const QString kSubject = QStringLiteral("Error Report");
const QString kSenderName = QStringLiteral("User---");
const QString kRecipientName = QStringLiteral("Harvenlode--Administrator");

// Only ASCII letters, digits and @ . - _ pass; any other character, including a blank inside the
// address or a non-ASCII letter, gives Invalid character.
bool isPlainAddressCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '@' ||
           u == '.' || u == '-' || u == '_';
}

// The part after the last period, as the address check measures it: taken from the last four
// characters, and only trimmed when those hold a period.
QString addressSuffix(const QString &s)
{
    // Examples: last four ".com" drops its leading period and gives "com"; "b.co" has a period at
    // the start of its last three, giving "co"; four characters without a period come back whole.
    QString suffix = s.right(4);
    if (!suffix.contains(QLatin1Char('.')))
        return suffix;
    if (suffix.startsWith(QLatin1Char('.')))
        suffix = suffix.right(3);
    if (suffix.right(3).startsWith(QLatin1Char('.')))
        suffix = suffix.right(2);
    if (suffix.right(2).startsWith(QLatin1Char('.')))
        suffix = suffix.right(1);
    return suffix;
}

// Every value that comes from outside this file goes through here before entering the HTML body.
QString html(const QString &value)
{
    return value.toHtmlEscaped();
}

QString productRule()
{
    return QStringLiteral(" <Font Color=Red><B>%1Product Information%1</B></Font> ").arg(kRule);
}

// The machine name is printed under the User Name label.
QString windowsPart(const ErrorReportContext &c)
{
    return QStringLiteral(" <BR><BR> <Font color=Red> <B>%1Windows Information%1</B></Font>  ")
               .arg(kRule) +
           QStringLiteral(" <BR><BR> <B> User Name:- </B>") + html(c.computerName) +
           QStringLiteral(" <BR><BR> <B> Windows Version:- </B>") + html(c.windowsVersion) +
           QStringLiteral(" <BR><BR> <B> Version number:- </B>") + html(c.winVersionNo) +
           QStringLiteral(" <BR><BR> <B> Service Pack/misc:- </B>") + html(c.servicePack);
}

// The error time of the mail: long date, one blank, long time.
QString longDateTime(const QDateTime &t)
{
    // The default QLocale is used, so the long formats follow whatever locale the application runs
    // with.
    const QLocale locale;
    return locale.toString(t.date(), QLocale::LongFormat) + QLatin1Char(' ') +
           locale.toString(t.time(), QLocale::LongFormat);
}

QString generalDateTime(const QDateTime &t)
{
    // A fixed month/day/year pattern with a 12-hour clock, the same whatever the locale.
    return t.toString(QStringLiteral("M/d/yyyy h:mm:ss AP"));
}

QString setting(const char *key, const char *name)
{
    // Read from HKEY_LOCAL_MACHINE on every call, so a changed setting takes effect on the next
    // report without a restart.
    clsRegistry registry;
    registry.RootKey(clsRegistry::HKEY_LOCAL_MACHINE);
    return registry.GetValueDirect(QLatin1String(key), QLatin1String(name)).trimmed();
}

int numberSetting(const char *key, const char *name, int fallback)
{
    bool ok = false;
    const int n = setting(key, name).toInt(&ok);
    // Text that is not a whole number, or is zero or negative, gives the fallback: "587" gives
    // 587, while "" or "0" gives the fallback.
    return ok && n > 0 ? n : fallback;
}

MailServer::Security securitySetting(const QString &text)
{
    // The comparison ignores case: tls or ssl gives Tls, none gives None, and anything else, empty
    // text included, gives StartTls.
    const QString t = text.toLower();
    if (t == QLatin1String("tls") || t == QLatin1String("ssl"))
        return MailServer::Security::Tls;
    if (t == QLatin1String("none"))
        return MailServer::Security::None;
    return MailServer::Security::StartTls;
}

QList<MailAddress> mailboxes(const QString &address)
{
    // An unset mailbox gives no recipient rather than an empty address.
    if (address.isEmpty())
        return {};
    return {{address, kRecipientName}};
}

QList<MailAddress> copyTo(const QString &address)
{
    // The copy address carries no display name, and an unset one gives no copy.
    if (address.isEmpty())
        return {};
    return {{address, {}}};
}

} // namespace

// The checks run in order and the first that fails names the reason; success clears reason.
// Because the text is at least 8 characters, the last four always exist. When they hold no period,
// the suffix is those four characters and is always too long, so ".info" ending in "info" gives
// Suffix too long; a one-character suffix such as "a.b.c.d.e" ending in "d.e" gives "e" and Suffix
// too short.
bool ValidateEmail(const QString &address, QString &reason)
{
    const QString s = address.trimmed();
    const int at = s.indexOf(QLatin1Char('@'));
    const int period = s.indexOf(QLatin1Char('.'));
    if (s.size() < 8)
        reason = QStringLiteral("Too short");
    else if (at < 0)
        reason = QStringLiteral("Missing the @");
    else if (s.indexOf(QLatin1Char('@'), at + 1) >= 0)
        reason = QStringLiteral("Too many @");
    else if (period < 0)
        reason = QStringLiteral("Missing the period");
    else if (at == 0 || at == s.size() - 1 || period == 0 || period == s.size() - 1)
        reason = QStringLiteral("Invalid format");
    else if (!std::all_of(s.begin(), s.end(), isPlainAddressCharacter))
        reason = QStringLiteral("Invalid character");
    else if (const QString suffix = addressSuffix(s);
             s.right(4).contains(QLatin1Char('.')) && suffix.size() < 2)
        reason = QStringLiteral("Suffix too short");
    else if (suffix.size() > 3)
        reason = QStringLiteral("Suffix too long");
    else
        reason.clear();
    return reason.isEmpty();
}

ErrorReportContext currentErrorReportContext()
{
    ErrorReportContext c;
    c.appVersion = GetRegistryValue(QStringLiteral("VERSION"));
    c.mainApp = GetRegistryValue(QStringLiteral("MainApp"));
    c.clientVersion = GetRegistryValue(QStringLiteral("CLIENTVERSION"));
    // Before the connections are open (an error during start-up) the version is not known.
    if (gcnIndicator.isOpen())
        c.dbVersion = GetOption(QLatin1String(OptionKey::DbVersion), false);
    // The ComputerName environment variable is used when set, else the host name.
    c.computerName = qEnvironmentVariable("ComputerName", QSysInfo::machineHostName());
    c.windowsVersion = gWindowsVersion.WindowVersion;
    c.winVersionNo = gWindowsVersion.WinVersionNO;
    c.servicePack = gWindowsVersion.ServicePack;
    // The time is taken once here, so every rendering and ErrSend show the same moment for one
    // report.
    c.time = Clock::now();
    return c;
}

QString errorReportHtml(const ErrorReport &r,
                        const QString &userEmail,
                        const QString &userMessage,
                        const ErrorReportContext &c)
{
    // Outside values are escaped, numbers are printed as they are, and the sections run product,
    // error description, then Windows.
    return productRule() + QStringLiteral(" <BR><BR> <B> App Version:- </B>") + html(c.appVersion) +
           QStringLiteral(" <BR><BR> <B> DBVERSION:- </B>") + html(c.dbVersion.trimmed()) +
           QStringLiteral(" <BR><BR> <B> MainApp:- </B>") + html(c.mainApp) +
           QStringLiteral(" <BR><BR> <Font color=Red><B>%1Error Description%1</B></Font>  ")
               .arg(kRule) +
           QStringLiteral(" <BR><BR> <B> Err DateTime:- </B>") + html(longDateTime(c.time)) +
           QStringLiteral(" <BR><BR> <B> Module Name:-  </B>") + html(r.module) +
           QStringLiteral(" <BR><BR> <B> Procedure Name:-  </B>") + html(r.procedure) +
           QStringLiteral(" <BR><BR> <B> Err No:-  </B>") + QString::number(r.number) +
           QStringLiteral(" <Br><BR> <B> Description:- </B>") + html(r.description) +
           QStringLiteral(" <BR><BR> <B> Line Number:- </B>") + QString::number(r.line) +
           QStringLiteral(" <BR><BR> <B> User Email:- </B>") + html(userEmail) +
           QStringLiteral(" <BR><BR> <B> User Msg:- </B>") + html(userMessage) + windowsPart(c);
}

QString dbUpdateReportHtml(const QString &userEmail, const ErrorReportContext &c)
{
    // The same product and Windows sections as the error report, with the client version in place
    // of the error details.
    return productRule() + QStringLiteral(" <BR><BR> <B> App Version:- </B>") + html(c.appVersion) +
           QStringLiteral(" <BR><BR> <B> DBVERSION:- </B>") + html(c.dbVersion.trimmed()) +
           QStringLiteral(" <BR><BR> <B> CLIENTVESION:- </B>") + html(c.clientVersion) +
           QStringLiteral(" <BR><BR> <B> User Email:- </B>") + html(userEmail) + windowsPart(c);
}

QString errorReportText(const ErrorReport &r,
                        const QString &userEmail,
                        const QString &userMessage,
                        const ErrorReportContext &c)
{
    // Plain text, unescaped, with lines split by CRLF; MainApp and the error time share one line,
    // and the time uses generalDateTime.
    const QString crlf = QStringLiteral("\r\n");
    return QStringLiteral(" App Version:- ") + c.appVersion + crlf +
           QStringLiteral(" DBVERSION:- ") + c.dbVersion.trimmed() + crlf +
           QStringLiteral(" MainApp:-") + c.mainApp + QStringLiteral(" Err Date Time:- ") +
           generalDateTime(c.time) + crlf + QStringLiteral(" Module Name:- ") + r.module + crlf +
           QStringLiteral(" Procedure Name:- ") + r.procedure + crlf +
           QStringLiteral(" Err No:- ") + QString::number(r.number) + crlf +
           QStringLiteral(" Description:- ") + r.description + crlf +
           QStringLiteral(" Line Number:-") + QString::number(r.line) + crlf +
           QStringLiteral(" User Email:-") + userEmail + crlf + QStringLiteral(" User Msg:- ") +
           userMessage + crlf + QStringLiteral(" User Name:- ") + c.computerName + crlf +
           QStringLiteral(" Windows Version:-") + c.windowsVersion + crlf +
           QStringLiteral(" Version number:- ") + c.winVersionNo + crlf +
           QStringLiteral(" Service Pack/misc:- ") + c.servicePack;
}

QUrl errorReportMailto(const QString &mailbox, const QString &text)
{
    QString body = text;
    // CRLF becomes LF before encoding. The mailbox keeps its @ unencoded, subject and body are
    // fully percent-encoded, and strict parsing gives an invalid QUrl for a malformed result.
    body.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    const QByteArray encoded = "mailto:" + QUrl::toPercentEncoding(mailbox, "@") +
                               "?Subject=" + QUrl::toPercentEncoding(kSubject) +
                               "&Body=" + QUrl::toPercentEncoding(body);
    return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}

void SaveErrorList(const ErrorReport &r, const QString &userEmail, const QString &userMessage)
{
    // The insert records the current time rather than the context's. If it fails, that failure is
    // logged under SaveErrorList's own name and the report itself is then logged below as well.
    if (gcnIndicator.isOpen()) {
        const auto kept = Sql::execute(
            gcnIndicator.db(),
            QStringLiteral(
                "INSERT INTO tblErrorList (ErrNumber, ErrDescription, LineNumber, UserMsg, "
                "ModuleName, ProcedureName, ErrDateTime, UserEmail) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
            {r.number,
             r.description,
             r.line,
             userMessage,
             r.module,
             r.procedure,
             Clock::now(),
             userEmail});
        if (kept.ok())
            return;
        writeErrorLog({QStringLiteral("frmSendEmail"),
                       QStringLiteral("SaveErrorList"),
                       kept.error().number,
                       kept.error().description,
                       0});
    }
    // Reached when the indicator connection is closed or after a failed insert.
    writeErrorLog(r, userEmail, userMessage);
}

RemoteErrorDatabase remoteErrorDatabaseSettings()
{
    using namespace ReportSettingKey;
    RemoteErrorDatabase d;
    d.driver = setting(ErrorDatabase, "Driver");
    d.host = setting(ErrorDatabase, "Host");
    // -1 stands for an unset port.
    d.port = numberSetting(ErrorDatabase, "Port", -1);
    d.database = setting(ErrorDatabase, "Database");
    d.user = setting(ErrorDatabase, "User");
    d.password = setting(ErrorDatabase, "Password");
    d.options = setting(ErrorDatabase, "Options");
    return d;
}

Status ErrSend(const RemoteErrorDatabase &remote,
               const ErrorReport &r,
               const QString &userEmail,
               const QString &userMessage,
               const ErrorReportContext &c)
{
    // A process-wide atomic counter makes each call's connection name distinct, so repeated or
    // concurrent sends do not reuse a named connection.
    static QAtomicInt serial;
    const QString name =
        QStringLiteral("harvenlode-error-table-%1").arg(serial.fetchAndAddRelaxed(1));
    const PrivateConnection connection(remote.driver, name);
    QSqlDatabase db = connection.db();
    QString options = remote.options;
    if (remote.driver.compare(QLatin1String("QSQLITE"), Qt::CaseInsensitive) == 0) {
        // A file that is not there is an unreachable table, never a new empty database.
        db.setDatabaseName(Sql::fileUri(remote.database, "rw"));
        // The URI and busy-timeout options go first, and any configured options follow after a
        // semicolon.
        options = QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=5000") +
                  (options.isEmpty() ? QString() : QLatin1Char(';') + options);
    } else {
        db.setDatabaseName(remote.database);
        db.setHostName(remote.host);
        db.setPort(remote.port);
        db.setUserName(remote.user);
        db.setPassword(remote.password);
    }
    db.setConnectOptions(options);
    // isValid is false when the named driver cannot be loaded, so that case gets its own message
    // before opening is tried.
    if (!db.isValid())
        return SqlError{
            -1, QStringLiteral("The database driver %1 is not available.").arg(remote.driver), {}};
    if (!db.open())
        // The driver's reason and the settings to check; the password is never in either.
        return SqlError{
            -1,
            QStringLiteral("The error database cannot be opened: %1\nCheck Driver, Host, "
                           "Port, Database, User and Password under %2 in \"%3\".")
                .arg(db.lastError().text().trimmed(),
                     QLatin1String(ReportSettingKey::ErrorDatabase),
                     DataRoot::settingsPath()),
            {}};
    // Reply is always stored as 0, and the error time is the context's time.
    const auto inserted = Sql::execute(
        db,
        QStringLiteral("INSERT INTO tblError (ErrNumber, ErrDescription, LineNumber, UserMsg, "
                       "ModuleName, ProcedureName, UserEmail, Username, APPversion, DBversion, "
                       "WindowVersion, WinVersionNo, ServicePack, Reply, ErrdateTime) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?)"),
        {r.number,
         r.description,
         r.line,
         userMessage,
         r.module,
         r.procedure,
         userEmail,
         c.computerName,
         c.appVersion,
         c.dbVersion,
         c.windowsVersion,
         c.winVersionNo,
         c.servicePack,
         c.time});
    if (!inserted)
        return inserted.error();
    return success();
}

ReportMailboxes reportMailboxSettings()
{
    using namespace ReportSettingKey;
    return {setting(Mail, "ReportMailbox"),
            setting(Mail, "DeveloperMailbox"),
            setting(Mail, "UpdateMailbox")};
}

MailServer reportMailServerSettings()
{
    using namespace ReportSettingKey;
    MailServer s;
    s.host = setting(Mail, "Host");
    // An unset port gives 0 and an unset timeout gives 60 seconds.
    s.port = numberSetting(Mail, "Port", 0);
    s.security = securitySetting(setting(Mail, "Security"));
    s.user = setting(Mail, "User");
    s.password = setting(Mail, "Password");
    s.caFile = setting(Mail, "CaFile");
    s.timeoutSeconds = numberSetting(Mail, "TimeoutSeconds", 60);
    return s;
}

MailMessage errorReportMail(const QString &userEmail,
                            const QString &htmlBody,
                            const ReportMailboxes &to,
                            const QDateTime &date)
{
    // The user's trimmed address is the sender, the report mailbox is the recipient, the developer
    // mailbox gets the copy, and nothing is attached.
    return {{userEmail.trimmed(), kSenderName},
            mailboxes(to.report),
            copyTo(to.developer),
            kSubject,
            htmlBody,
            {},
            date};
}

MailMessage dbUpdateMail(const QString &userEmail,
                         const QString &htmlBody,
                         const QString &scriptPath,
                         const ReportMailboxes &to,
                         const QDateTime &date)
{
    // Built like errorReportMail, but addressed to the update mailbox and with the script path in
    // the place errorReportMail leaves empty.
    return {{userEmail.trimmed(), kSenderName},
            mailboxes(to.update),
            copyTo(to.developer),
            kSubject,
            htmlBody,
            scriptPath,
            date};
}

QString defaultReportAddress()
{
    // No option can be read without the indicator connection. The remembered address comes first,
    // then the company address, and whitespace-only text counts as unset.
    if (!gcnIndicator.isOpen())
        return {};
    const QString typed = GetOption(QLatin1String(kReportAddressOption), false);
    if (!typed.trimmed().isEmpty())
        return typed;
    const QString company = GetOption(QLatin1String(OptionKey::CompanyEmail), false);
    return company.trimmed().isEmpty() ? QString() : company;
}

void rememberReportAddress(const QString &address)
{
    // While the indicator connection is closed, the address is not remembered.
    if (gcnIndicator.isOpen())
        SetOption(QLatin1String(kReportAddressOption), address, false);
}
