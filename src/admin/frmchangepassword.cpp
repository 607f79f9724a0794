/*
 * A modal dialog in which the logged-in user types the old password, a new one and its
 * confirmation. The three boxes mask their input and accept at most kPasswordLength characters
 * each. Save hands the three texts, unchanged, to changePassword and shows the message that
 * matches the result. Only a successful change closes the dialog with accept; Return rejects it.
 */
#include "admin/frmchangepassword.h"

#include "admin/login.h"
#include "core/prompter.h"
#include "kit/prepareform.h"
#include "kit/typedbox.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

frmChangePassword::frmChangePassword(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmChangePassword"));
    setWindowTitle(QStringLiteral("Change Password"));
    buildControls();
    PrepareForm(this);
}

void frmChangePassword::buildControls()
{
    auto *layout = new QVBoxLayout(this);
    auto *fields = new QFormLayout;
    // The lambda gives all three boxes the same masking and length limit.
    auto passwordBox = [this](const char *name) {
        auto *box = new QLineEdit(this);
        box->setObjectName(QLatin1String(name));
        box->setEchoMode(QLineEdit::Password);
        limitTyping(box, kPasswordLength);
        return box;
    };
    m_txtPassword = passwordBox("txtPassword");
    m_txtNewPassword = passwordBox("txtNewPassword");
    m_txtConfirmPassword = passwordBox("txtConfirmPassword");
    fields->addRow(QStringLiteral("Old Password"), m_txtPassword);
    fields->addRow(QStringLiteral("New Password"), m_txtNewPassword);
    fields->addRow(QStringLiteral("Confirm Password"), m_txtConfirmPassword);
    layout->addLayout(fields);

    auto *buttons = new QHBoxLayout;
    m_cmdSave = new QPushButton(QStringLiteral("&Save"), this);
    m_cmdSave->setObjectName(QStringLiteral("cmdSave"));
    m_cmdExit = new QPushButton(QStringLiteral("&Return"), this);
    m_cmdExit->setObjectName(QStringLiteral("cmdExit"));
    // With auto-default off on both buttons, Enter does not go to whichever button has focus;
    // setDefault below makes Enter always mean Save.
    for (QPushButton *b : {m_cmdSave, m_cmdExit}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    m_cmdSave->setDefault(true);
    // A stretch at index 0 pushes both buttons to the right edge.
    buttons->insertStretch(0, 1);
    layout->addLayout(buttons);

    connect(m_cmdSave, &QPushButton::clicked, this, &frmChangePassword::cmdSave_Click);
    connect(m_cmdExit, &QPushButton::clicked, this, &QDialog::reject);
}

void frmChangePassword::cmdSave_Click()
{
    switch (changePassword(
        m_txtPassword->text(), m_txtNewPassword->text(), m_txtConfirmPassword->text())) {
    case PasswordChange::Changed:
        prompter().inform(QLatin1String(kPasswordChangedMessage), Prompter::Icon::None);
        accept();
        break;
    case PasswordChange::OldPasswordWrong:
        prompter().inform(QLatin1String(kOldPasswordWrongMessage), Prompter::Icon::None);
        break;
    case PasswordChange::ConfirmationDiffers:
        prompter().inform(QLatin1String(kConfirmationDiffersMessage), Prompter::Icon::None);
        break;
    // Failed shows no message from this switch and leaves the dialog open.
    case PasswordChange::Failed:
        break;
    }
}

void frmChangePassword::ShowChangePassword()
{
    // The dialog is parented to whichever window is active; QApplication::activeWindow gives null
    // when none is.
    frmChangePassword window(QApplication::activeWindow());
    window.exec();
}
