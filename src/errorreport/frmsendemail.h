#pragma once

#include "core/errorhandler.h"
#include "errorreport/errorreport.h"

#include <QDialog>
#include <memory>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

// The error-report window: shows one trapped error, asks for the sender's address and what led
// to the error, and either sends the report (remote error table and mail, off the user-interface
// thread) or keeps it in the local error list. A report that was not mailed is kept once,
// however the window closes, so none is lost.
class frmSendEmail : public QDialog
{
    Q_OBJECT
public:
    explicit frmSendEmail(const ErrorReport &report, QWidget *parent = nullptr);
    ~frmSendEmail() override;

    // Shows the window modally for one report; 1 once it has closed.
    static short ShowErrorReportDetails(const ErrorReport &report);

    bool isSending() const;

    void done(int result) override;

private:
    void buildControls();
    void Form_Load();
    void DisplayData();
    void cmdSend_Click();
    void cmdExit_Click();
    void SaveErrorList();
    void poSendMail_Progress(int percentComplete);
    void poSendMail_SendSuccesful();
    void poSendMail_SendFailed(const QString &explanation);
    void Form_Unload();

    ErrorReport m_report;
    ErrorReportContext m_context;
    QString m_mailBody;
    bool m_reportKept = false;
    bool m_sent = false;
    bool m_unloaded = false;

    QLineEdit *m_txtModuleName = nullptr;
    QLineEdit *m_txtProcedure = nullptr;
    QLineEdit *m_txtErrorNo = nullptr;
    QPlainTextEdit *m_txtErrorDescription = nullptr;
    QLineEdit *m_txtLineNo = nullptr;
    QPlainTextEdit *m_txtUserMsg = nullptr;
    QLineEdit *m_txtEmail = nullptr;
    QLabel *m_lblProgress = nullptr;
    QProgressBar *m_progressBar = nullptr;
    QPushButton *m_cmdSend = nullptr;
    QPushButton *m_cmdExit = nullptr;
    std::unique_ptr<MailSender> m_poSendMail;
};

// The address check of both report windows: an empty address gives "Please enter your email
// Address.", one that ValidateEmail refuses "Please enter a valid email Address, so that we can
// get back to you."; either way the address field gets the focus.
bool VailidateFields(QLineEdit *txtEmail);
