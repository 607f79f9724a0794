#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// The logged-in user replaces the own password: the old one, the new one and its confirmation.
class frmChangePassword : public QDialog
{
    Q_OBJECT
public:
    explicit frmChangePassword(QWidget *parent = nullptr);

    static void ShowChangePassword();

    // The longest password a user can have (the user-management screen's limit), so that every
    // stored password can be typed here as the old one.
    static constexpr int kPasswordLength = 35;

private:
    void buildControls();
    void cmdSave_Click();

    QLineEdit *m_txtPassword = nullptr;
    QLineEdit *m_txtNewPassword = nullptr;
    QLineEdit *m_txtConfirmPassword = nullptr;
    QPushButton *m_cmdSave = nullptr;
    QPushButton *m_cmdExit = nullptr;
};
