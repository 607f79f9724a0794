/*
 * Shows an error report, lets the user add a description and an address, and mails the report. The
 * constructor trims the report's text fields, builds the controls and connects the buttons and the
 * MailSender's progress, success and failure signals. Send checks the address, builds the HTML
 * body and the mail, and gives the sender a task that writes the remote tblError row first. On
 * success the window closes. On failure the report is saved to the error list and offered to the
 * user's mail program. Closing through done() or the destructor runs Form_Unload once; it stops a
 * pending send, keeps an unsent report and remembers the address.
 */
#include "errorreport/frmsendemail.h"

#include "core/prompter.h"
#include "kit/colorscheme.h"
#include "kit/namedcontrols.h"
#include "kit/prepareform.h"
#include "kit/urlopener.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Also used as the module name of error-log entries written when the remote row fails.
const QString kWindowName = QStringLiteral("frmSendEmail");
// Shown instead of the send instruction when no mail server is configured. The promise holds
// because Form_Unload and cmdExit_Click save any report that was not sent.
const char *const kMailNotSetUpNotice =
    "Mail is not set up on this computer, so this report cannot be sent.\nIt is kept in the "
    "error list when you close this window.";

QLineEdit *readOnlyBox(const char *name, QWidget *parent)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setReadOnly(true);
    return box;
}

QPlainTextEdit *multiLineBox(const char *name, bool readOnly, QWidget *parent)
{
    auto *box = new QPlainTextEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setReadOnly(readOnly);
    // The scroll bar is always shown. Tab moves focus instead of typing a tab, so the user can tab
    // from the message to the address.
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box->setTabChangesFocus(true);
    return box;
}

QFrame *separator(const char *name, QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setObjectName(QLatin1String(name));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

} // namespace

// Shared with frmSendDBUpdate. An address that is empty after trimming, such as "   ", gets its
// own prompt. Anything else goes to ValidateEmail, whose reason is not shown. In both refusals
// focus returns to the box.
bool VailidateFields(QLineEdit *txtEmail)
{
    if (txtEmail->text().trimmed().isEmpty()) {
        prompter().inform(QStringLiteral("Please enter your email Address."));
        txtEmail->setFocus();
        return false;
    }
    QString reason;
    if (!ValidateEmail(txtEmail->text(), reason)) {
        prompter().inform(
            QStringLiteral("Please enter a valid email Address, so that we can get back to you."));
        txtEmail->setFocus();
        return false;
    }
    return true;
}

frmSendEmail::frmSendEmail(const ErrorReport &report, QWidget *parent)
    : QDialog(parent)
    , m_report{report.module.trimmed(),
               report.procedure.trimmed(),
               report.number,
               report.description.trimmed(),
               report.line}
    , m_poSendMail(std::make_unique<MailSender>())
{
    setObjectName(kWindowName);
    setWindowTitle(QStringLiteral("Error Report"));
    setModal(true);
    buildControls();
    Form_Load();
}

frmSendEmail::~frmSendEmail()
{
    // A window destroyed without done() being called still keeps its report and remembers the
    // address.
    if (!m_unloaded)
        Form_Unload();
    m_poSendMail->disconnect(this);
    m_poSendMail.reset();
}

void frmSendEmail::buildControls()
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(namedLabel(
        "lblErrorLable", QStringLiteral("An error has occurred during the process."), this));
    // Without a mail server the window says so before it asks for anything.
    layout->addWidget(namedLabel(
        "lblDescription2",
        reportMailServerSettings().isConfigured()
            ? QStringLiteral(
                  "Please send us the error report simply by clicking on the Send button.")
            : QLatin1String(kMailNotSetUpNotice),
        this));
    layout->addWidget(separator("lblLine1", this));

    auto *details = new QGridLayout;
    m_txtModuleName = readOnlyBox("txtModuleName", this);
    m_txtProcedure = readOnlyBox("txtProcedure", this);
    m_txtErrorNo = readOnlyBox("txtErrorNo", this);
    m_txtErrorDescription = multiLineBox("txtErrorDescription", true, this);
    m_txtLineNo = readOnlyBox("txtLineNo", this);
    details->addWidget(namedLabel("lblModuleName", QStringLiteral("Module:"), this), 0, 0);
    details->addWidget(m_txtModuleName, 0, 1);
    details->addWidget(namedLabel("lblProcedure", QStringLiteral("Procedure:"), this), 1, 0);
    details->addWidget(m_txtProcedure, 1, 1);
    details->addWidget(namedLabel("lblErrorNumber", QStringLiteral("Error Number:"), this), 2, 0);
    details->addWidget(m_txtErrorNo, 2, 1);
    details->addWidget(
        namedLabel("lblErrorDescription", QStringLiteral("Error Description:"), this),
        3,
        0,
        Qt::AlignTop);
    details->addWidget(m_txtErrorDescription, 3, 1);
    details->addWidget(namedLabel("lblLineNumber", QStringLiteral("Line Number:"), this), 4, 0);
    details->addWidget(m_txtLineNo, 4, 1);
    layout->addLayout(details);
    layout->addWidget(separator("lblLine2", this));

    auto *user = new QGridLayout;
    auto *prompt = new QVBoxLayout;
    prompt->addWidget(namedLabel("lblPlease_enter_a", QStringLiteral("Please enter a"), this));
    prompt->addWidget(
        namedLabel("lbldescription_of_that", QStringLiteral("description of the"), this));
    prompt->addWidget(namedLabel("lblStepsThat", QStringLiteral("steps that"), this));
    prompt->addWidget(
        namedLabel("lblproduced_the_error", QStringLiteral("produced the error."), this));
    prompt->addStretch(1);
    m_txtUserMsg = multiLineBox("txtUserMsg", false, this);
    m_txtEmail = new QLineEdit(this);
    m_txtEmail->setObjectName(QStringLiteral("txtEmail"));
    user->addLayout(prompt, 0, 0);
    user->addWidget(m_txtUserMsg, 0, 1);
    user->addWidget(namedLabel("lblSenderEmail", QStringLiteral("Sender Email:"), this), 1, 0);
    user->addWidget(m_txtEmail, 1, 1);
    layout->addLayout(user, 1);
    layout->addWidget(separator("lblLine3", this));

    // The label appears only once Send is pressed. The bar is visible from the start at 0, and its
    // range matches the 0 to 100 percent that Progress reports.
    m_lblProgress = namedLabel("lblProgress", QStringLiteral("Sending Error Report....."), this);
    m_lblProgress->hide();
    m_progressBar = new QProgressBar(this);
    m_progressBar->setObjectName(QStringLiteral("ProgressBar1"));
    m_progressBar->setRange(0, 100);
    m_progressBar->setValue(0);
    layout->addWidget(m_lblProgress);
    layout->addWidget(m_progressBar);

    m_cmdSend = defaultButton("cmdSend", QStringLiteral("&Send"), this);
    m_cmdExit = commandButton("cmdExit", QStringLiteral("&Return"), this);
    layout->addLayout(rightAlignedRow({m_cmdSend, m_cmdExit}));

    connect(m_cmdSend, &QPushButton::clicked, this, &frmSendEmail::cmdSend_Click);
    connect(m_cmdExit, &QPushButton::clicked, this, &frmSendEmail::cmdExit_Click);
    connect(m_poSendMail.get(), &MailSender::Progress, this, &frmSendEmail::poSendMail_Progress);
    connect(m_poSendMail.get(),
            &MailSender::SendSuccesful,
            this,
            &frmSendEmail::poSendMail_SendSuccesful);
    connect(
        m_poSendMail.get(), &MailSender::SendFailed, this, &frmSendEmail::poSendMail_SendFailed);
}

short frmSendEmail::ShowErrorReportDetails(const ErrorReport &report)
{
    frmSendEmail window(report, QApplication::activeWindow());
    window.exec();
    // Returns 1 however the window was closed.
    return 1;
}

bool frmSendEmail::isSending() const
{
    return m_poSendMail->isSending();
}

void frmSendEmail::Form_Load()
{
    resize(465, 587);
    PrepareForm(this);
    // The bar's base colour is set after PrepareForm has styled the window.
    QPalette p = m_progressBar->palette();
    p.setColor(QPalette::Base, BackgroundColor());
    m_progressBar->setPalette(p);
    DisplayData();
    // The report fields are read-only, so the cursor starts in the address box.
    m_txtEmail->setFocus();
}

void frmSendEmail::DisplayData()
{
    m_txtModuleName->setText(m_report.module);
    m_txtProcedure->setText(m_report.procedure);
    m_txtErrorNo->setText(QString::number(m_report.number));
    m_txtErrorDescription->setPlainText(m_report.description);
    m_txtLineNo->setText(QString::number(m_report.line));
    m_txtEmail->setText(defaultReportAddress());
    // The user's description starts empty each time the window opens.
    m_txtUserMsg->clear();
}

void frmSendEmail::cmdSend_Click()
{
    if (isSending() || !VailidateFields(m_txtEmail))
        return;
    m_lblProgress->show();
    // The bar goes back to its minimum for every send.
    m_progressBar->setValue(m_progressBar->minimum());
    setCursor(Qt::BusyCursor);
    m_cmdSend->setEnabled(false);

    // Kept in a member because poSendMail_SendFailed builds the plain-text copy from the same time
    // and machine details as the mail.
    m_context = currentErrorReportContext();
    const QString email = m_txtEmail->text();
    const QString message = m_txtUserMsg->toPlainText();
    m_mailBody = errorReportHtml(m_report, email, message, m_context);
    const MailMessage mail =
        errorReportMail(email, m_mailBody, reportMailboxSettings(), m_context.time);

    // The remote table is written before the mail, on the mail's thread: a slow or unreachable
    // database must not hold the window. Its failure leaves the mail to carry the report.
    const RemoteErrorDatabase remote = remoteErrorDatabaseSettings();
    auto writeRemote = [remote, report = m_report, email, message, context = m_context] {
        if (!remote.isConfigured())
            return;
        const Status written = ErrSend(remote, report, email, message, context);
        if (!written)
            writeErrorLog({kWindowName,
                           QStringLiteral("ErrSend"),
                           written.error().number,
                           written.error().description,
                           0});
    };
    m_poSendMail->send(reportMailServerSettings(), mail, writeRemote);
}

void frmSendEmail::cmdExit_Click()
{
    // Saves first unless the report is already kept. The close that follows reaches Form_Unload,
    // which then finds m_reportKept set and does not write a second entry.
    if (!m_reportKept)
        SaveErrorList();
    close();
}

void frmSendEmail::SaveErrorList()
{
    ::SaveErrorList(m_report, m_txtEmail->text(), m_txtUserMsg->toPlainText());
    // This flag stops a second entry when several paths reach the save: Return, a failed send and
    // unloading.
    m_reportKept = true;
}

void frmSendEmail::poSendMail_Progress(int percentComplete)
{
    if (m_unloaded)
        return;
    m_progressBar->setValue(percentComplete);
}

void frmSendEmail::poSendMail_SendSuccesful()
{
    if (m_unloaded)
        return;
    unsetCursor();
    // Set before close, so Form_Unload does not keep a report that was delivered.
    m_sent = true;
    prompter().inform(
        QStringLiteral("Thank You for reporting this error. This goes directly to our "
                       "programmers for diagnosis and repair."));
    m_lblProgress->hide();
    close();
}

// The sender's explanation is not used here. The report is saved first, so it is kept even if
// nothing else works.
void frmSendEmail::poSendMail_SendFailed(const QString &)
{
    if (m_unloaded)
        return;
    SaveErrorList();
    const ReportMailboxes mailboxes = reportMailboxSettings();
    const QString text =
        errorReportText(m_report, m_txtEmail->text(), m_txtUserMsg->toPlainText(), m_context);
    // If the report mailbox is empty, no mail program is opened and handedOver is false. Otherwise
    // it is the result of opening the mailto link.
    const bool handedOver =
        !mailboxes.report.isEmpty() && openExternalUrl(errorReportMailto(mailboxes.report, text));
    unsetCursor();
    // A message appears only when the mail program did not take the text. Its wording depends on
    // whether a mail server is configured at all.
    if (!handedOver) {
        prompter().inform(
            reportMailServerSettings().isConfigured()
                ? QStringLiteral("The error report could not be sent. It has been kept "
                                 "in the error list.")
                : QStringLiteral("No mail server is set up for error reports. The "
                                 "report has been kept in the error list."));
    }
    close();
}

void frmSendEmail::done(int result)
{
    // Only the first call runs Form_Unload; the destructor checks the same flag.
    if (!m_unloaded)
        Form_Unload();
    QDialog::done(result);
}

void frmSendEmail::Form_Unload()
{
    // Set first so that progress, success and failure handlers arriving from now on return at
    // once.
    m_unloaded = true;
    // A mail still on its way is stopped; the report is then kept here instead.
    if (isSending()) {
        // Disconnect comes before cancel, so a failure the cancel may report does not save the
        // report or open the mail program a second time.
        m_poSendMail->disconnect(this);
        m_poSendMail->cancel();
    }
    if (!m_sent && !m_reportKept)
        SaveErrorList();
    unsetCursor();
    m_reportKept = false;
    // The typed address is remembered whether or not the mail went out. It is used for the next
    // report window.
    rememberReportAddress(m_txtEmail->text());
    storeFormGeometry(this, false);
}
