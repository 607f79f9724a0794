/*
 * The start-up log-in dialog. A heading shows the program's icon, name and version, followed by
 * the user name and password boxes. Continue passes both texts to the LoginAttempts member, which
 * counts the tries. Its outcome either accepts the dialog, keeps it open after a message, or
 * rejects it after a message. ShowLoginForm decides from refused() on that member, not from the
 * value exec returns.
 */
#include "admin/frmlogin.h"

#include "core/prompter.h"
#include "core/registry.h"
#include "kit/colorscheme.h"
#include "kit/namedcontrols.h"
#include "kit/prepareform.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

frmLogin::frmLogin(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("Login"));
    setWindowIcon(programIcon());
    buildControls();
    // This dialog does not call PrepareForm; it sets a fixed light grey background, RGB 231, 232,
    // 231.
    setWidgetColors(this, QColor(231, 232, 231));
}

void frmLogin::buildControls()
{
    auto *layout = new QVBoxLayout(this);
    auto *heading = new QHBoxLayout;
    auto *picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("imgProduct"));
    // The heading picture is the program icon drawn at 48 by 48 pixels.
    picture->setPixmap(programIcon().pixmap(48, 48));
    heading->addWidget(picture);
    auto *names = new QVBoxLayout;
    auto *product = new QLabel(QStringLiteral("Harvenlode"), this);
    product->setObjectName(QStringLiteral("lblProductName"));
    QFont big = product->font();
    // The product name is six points larger than the label's normal font, and bold.
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    product->setFont(big);
    auto *version = new QLabel(GetVersionNo(), this);
    version->setObjectName(QStringLiteral("lblVersion"));
    names->addWidget(product);
    names->addWidget(version);
    // Stretch factor 1 gives the name-and-version column all the spare width beside the picture.
    heading->addLayout(names, 1);
    layout->addLayout(heading);

    auto *fields = new QFormLayout;
    m_txtUserName = new QLineEdit(this);
    m_txtUserName->setObjectName(QStringLiteral("txtUserName"));
    m_txtPassword = new QLineEdit(this);
    m_txtPassword->setObjectName(QStringLiteral("txtPassword"));
    // The password is masked. Unlike Change Password, this box sets no length limit.
    m_txtPassword->setEchoMode(QLineEdit::Password);
    fields->addRow(QStringLiteral("User Name"), m_txtUserName);
    fields->addRow(QStringLiteral("Password"), m_txtPassword);
    layout->addLayout(fields);

    m_cmdContinue = new QPushButton(QStringLiteral("Continue"), this);
    m_cmdContinue->setObjectName(QStringLiteral("cmdContinue"));
    // Continue is the default button, so Enter in either box makes a log-in attempt.
    m_cmdContinue->setDefault(true);
    m_cmdCancel = commandButton("cmdCancel", QStringLiteral("Cancel"), this);
    layout->addLayout(rightAlignedRow({m_cmdContinue, m_cmdCancel}));

    connect(m_cmdContinue, &QPushButton::clicked, this, &frmLogin::cmdContinue_Click);
    connect(m_cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void frmLogin::cmdContinue_Click()
{
    // Each click counts as one attempt; LoginAttempts keeps the count across clicks.
    switch (m_attempts.attempt(m_txtUserName->text(), m_txtPassword->text())) {
    case LoginAttempts::Outcome::LoggedIn:
        accept();
        break;
    case LoginAttempts::Outcome::TryAgain:
        prompter().inform(QLatin1String(kInvalidLoginMessage), Prompter::Icon::None);
        break;
    case LoginAttempts::Outcome::NoChancesLeft:
        prompter().inform(QLatin1String(kNoChancesLeftMessage), Prompter::Icon::None);
        // After the last-chance message, reject ends exec with the attempts marked as refused.
        reject();
        break;
    case LoginAttempts::Outcome::Failed:
        break;
    }
}

bool frmLogin::ShowLoginForm()
{
    // The window has no parent because it is shown before any main window exists.
    frmLogin window;
    window.exec();
    return !window.refused();
}
