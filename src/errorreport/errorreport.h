#pragma once

#include "core/errorhandler.h"
#include "core/result.h"
#include "errorreport/smtpmailer.h"

#include <QDateTime>
#include <QString>
#include <QUrl>

// The error report and the database-update request: what they carry, how they are written, where
// they go. The windows (errorreport_ui) only bind their fields to these.

// The address check of the report windows. On refusal `reason` says why ("Too short", "Missing
// the @", "Too many @", "Missing the period", "Invalid format", "Invalid character", "Suffix too
// short", "Suffix too long"); on success it is "".
bool ValidateEmail(const QString &address, QString &reason);

// What a report says of the program and the machine it ran on.
struct ErrorReportContext
{
    QString appVersion;    // settings value VERSION
    QString dbVersion;     // option DBVERSION
    QString mainApp;       // settings value MainApp
    QString clientVersion; // settings value CLIENTVERSION
    QString computerName;
    QString windowsVersion;
    QString winVersionNo;
    QString servicePack;
    QDateTime time;
};
ErrorReportContext currentErrorReportContext();

// The mail bodies. Every value is HTML-escaped, so what the user typed is shown, never run.
QString errorReportHtml(const ErrorReport &report,
                        const QString &userEmail,
                        const QString &userMessage,
                        const ErrorReportContext &context);
QString dbUpdateReportHtml(const QString &userEmail, const ErrorReportContext &context);
// The plain-text copy handed to the user's mail program when the mail fails; lines end in CRLF.
QString errorReportText(const ErrorReport &report,
                        const QString &userEmail,
                        const QString &userMessage,
                        const ErrorReportContext &context);
// "mailto:" the mailbox with subject "Error Report" and the text as body, every character that
// is not plain in a URL percent-encoded (line breaks as %0A).
QUrl errorReportMailto(const QString &mailbox, const QString &text);

// Keeps a report that was not mailed: a row of tblErrorList (over gcnIndicator, so it survives a
// rollback of the data transaction), or, while that connection is closed or the row cannot be
// written, an entry of the error log. The report is never lost.
void SaveErrorList(const ErrorReport &report, const QString &userEmail, const QString &userMessage);

// The optional remote error table (tblError of another database), from the settings file. Off
// while no driver is set.
struct RemoteErrorDatabase
{
    QString driver; // a QtSql driver name: "QPSQL", "QODBC", "QSQLITE", ...
    QString host;
    int port = -1;
    QString database; // for QSQLITE, the file (never created)
    QString user;
    QString password;
    QString options; // driver connect options, e.g. a connect time-out

    bool isConfigured() const { return !driver.trimmed().isEmpty(); }
};
RemoteErrorDatabase remoteErrorDatabaseSettings();

// Inserts one tblError row (Reply 0) through its own connection, opened and closed here; safe to
// run on a worker thread.
Status ErrSend(const RemoteErrorDatabase &remote,
               const ErrorReport &report,
               const QString &userEmail,
               const QString &userMessage,
               const ErrorReportContext &context);

// Where reports are mailed, from the settings file; empty when not set up.
struct ReportMailboxes
{
    QString report;    // the error reports
    QString developer; // copy of every report
    QString update;    // the database-update requests
};
ReportMailboxes reportMailboxSettings();
MailServer reportMailServerSettings();

// The mails as the windows send them.
MailMessage errorReportMail(const QString &userEmail,
                            const QString &html,
                            const ReportMailboxes &to,
                            const QDateTime &date);
MailMessage dbUpdateMail(const QString &userEmail,
                         const QString &html,
                         const QString &scriptPath,
                         const ReportMailboxes &to,
                         const QDateTime &date);

// The address a report window offers: the one typed in the last report, else the company's
// e-mail option. Remembering the typed address never changes the company's option.
QString defaultReportAddress();
void rememberReportAddress(const QString &address);

// Settings of the error reports in the settings file (below the program's key).
namespace ReportSettingKey {
inline constexpr const char *Mail = "Software\\Harvenlode\\Mail";
inline constexpr const char *ErrorDatabase = "Software\\Harvenlode\\ErrorDatabase";
} // namespace ReportSettingKey

// Option holding the address typed in the last report.
inline constexpr const char *kReportAddressOption = "ERRORREPORT_EMAIL";
