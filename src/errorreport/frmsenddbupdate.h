#pragma once

#include "errorreport/errorreport.h"

#include <QDialog>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;

// The database-update request: after the schema update has failed again, mails a short report
// with the change-script file to the maker. Nothing is kept when the mail fails; the user may
// press Send again.
class frmSendDBUpdate : public QDialog
{
    Q_OBJECT
public:
    explicit frmSendDBUpdate(QWidget *parent = nullptr);
    ~frmSendDBUpdate() override;

    static void ShowSendDBUpdateDetails();

    bool isSending() const;

    void done(int result) override;

private:
    void buildControls();
    void Form_Load();
    void DisplayData();
    void cmdSend_Click();
    void poSendMail_SendSuccesful();
    void poSendMail_SendFailed(const QString &explanation);

    QString m_mailBody;
    QString m_scriptPath;
    bool m_unloaded = false;

    QLineEdit *m_txtEmail = nullptr;
    QList<QWidget *> m_sendingSteps;
    QList<QWidget *> m_doneMarks;
    QPushButton *m_cmdSend = nullptr;
    QPushButton *m_cmdExit = nullptr;
    std::unique_ptr<MailSender> m_poSendMail;
};
