#pragma once

#include "admin/login.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

// The log-in window of start-up: three attempts to give the name and password of a user.
class frmLogin : public QDialog
{
    Q_OBJECT
public:
    explicit frmLogin(QWidget *parent = nullptr);

    // Shows the window modally; true when a user logged in, false when the window was
    // cancelled, closed or refused after the third attempt.
    static bool ShowLoginForm();

    bool refused() const { return m_attempts.refused(); }

private:
    void buildControls();
    void cmdContinue_Click();

    LoginAttempts m_attempts;
    QLineEdit *m_txtUserName = nullptr;
    QLineEdit *m_txtPassword = nullptr;
    QPushButton *m_cmdContinue = nullptr;
    QPushButton *m_cmdCancel = nullptr;
};
