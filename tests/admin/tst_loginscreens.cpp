/*
 * Drives the login and change-password windows through their widgets, typing into named line edits
 * and clicking named buttons, against a database whose administrator password is set to "Secret"
 * before each test. LoginScreenTest supplies that password and an attempt helper.
 * ChangePasswordScreenTest builds on it and also sets gstrUserName to "admin", the user whose
 * password the change-password window checks and replaces. Each test then checks the window's
 * visibility, its refused() flag, the prompts recorded and the stored credentials.
 */
#include "admin/frmchangepassword.h"
#include "admin/frmlogin.h"
#include "admin/login.h"
#include "admin/userrights.h"
#include "core/registry.h"
#include "screendriving.h"
#include "support/testdataroot.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Replaces the box's text by typing.
void retype(QWidget &window, const char *box, const QString &text)
{
    // Clearing first makes a later call replace what an earlier attempt left in the box rather
    // than add to it; the window keeps typed text after a refusal.
    child<QLineEdit>(window, box)->clear();
    type(window, box, text);
}

} // namespace

class LoginScreenTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // Every test in both fixtures relies on this password, and its case matters; a failed set
        // stops the test before any window is built.
        ASSERT_TRUE(setAdministratorPassword("Secret").ok());
    }

    // Types the name and password and presses Continue.
    void attempt(frmLogin &window, const QString &name, const QString &password)
    {
        retype(window, "txtUserName", name);
        retype(window, "txtPassword", password);
        click(window, "cmdContinue");
    }
};

TEST_F(LoginScreenTest, AWrongAttemptKeepsTheWindowOpenAndALaterRightOneLogsIn)
{
    frmLogin window;
    window.show();
    // The window shows the version number and hides the password as it is typed.
    EXPECT_EQ(child<QLabel>(window, "lblVersion")->text(), GetVersionNo());
    EXPECT_EQ(child<QLineEdit>(window, "txtPassword")->echoMode(), QLineEdit::Password);

    // The first attempt differs only in the password's case and is refused. The second changes the
    // user name's case instead and succeeds, so names match without regard to case and the stored
    // user name is the lower-case one.
    attempt(window, "admin", "secret");
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(child<QLineEdit>(window, "txtUserName")->text(), "admin") << "what was typed stays";
    attempt(window, "Admin", "Secret");
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(window.refused());
    EXPECT_EQ(gstrUserName, "admin");
    // Only the refusal produced a prompt; the successful login shows none, and the refusal message
    // carries no icon.
    ASSERT_EQ(prompts().messages().size(), 1);
    EXPECT_EQ(prompts().messages()[0].text, "Invalid Username or Password!");
    EXPECT_EQ(prompts().messages()[0].icon, Prompter::Icon::None);
}

TEST_F(LoginScreenTest, TheThirdWrongAttemptClosesTheWindowRefused)
{
    frmLogin window;
    window.show();
    // The first two refusals each show the invalid message. The third shows the last-chance
    // message instead, closes the window and sets no user.
    for (int i = 0; i < 3; ++i)
        attempt(window, "admin", "guess");
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(window.refused());
    EXPECT_EQ(prompts().texts(),
              (QStringList{"Invalid Username or Password!",
                           "Invalid Username or Password!",
                           "You have tried all three chances."}));
    EXPECT_TRUE(gstrUserName.isEmpty());
}

TEST_F(LoginScreenTest, CancelEscapeAndCloseRefuse)
{
    // Each way runs on a fresh window after one wrong attempt, which alone leaves the window open.
    // Way 0 is the Cancel button, 1 the Escape key and 2 close().
    for (int way = 0; way < 3; ++way) {
        frmLogin window;
        window.show();
        attempt(window, "admin", "wrong");
        if (way == 0)
            click(window, "cmdCancel");
        else if (way == 1)
            QTest::keyClick(&window, Qt::Key_Escape);
        else
            window.close();
        EXPECT_FALSE(window.isVisible()) << way;
        EXPECT_TRUE(window.refused()) << way;
    }
}

class ChangePasswordScreenTest : public LoginScreenTest
{
protected:
    void SetUp() override
    {
        LoginScreenTest::SetUp();
        gstrUserName = "admin";
    }

    void
    fill(frmChangePassword &window, const QString &old, const QString &next, const QString &confirm)
    {
        retype(window, "txtPassword", old);
        retype(window, "txtNewPassword", next);
        retype(window, "txtConfirmPassword", confirm);
    }
};

TEST_F(ChangePasswordScreenTest, WrongOldPasswordOrConfirmationKeepTheDialogOpen)
{
    frmChangePassword window;
    window.show();
    // Each save fails one check: first the old password in the wrong case, then a confirmation
    // that differs only in case. The stored password stays "Secret".
    fill(window, "secret", "new", "new");
    click(window, "cmdSave");
    fill(window, "Secret", "new", "New");
    click(window, "cmdSave");
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(prompts().texts(),
              (QStringList{"Existing password did not match.",
                           "New password and Confirm Password are not the same."}));
    EXPECT_TRUE(credentialsMatch("admin", "Secret").value());
    click(window, "cmdExit");
    EXPECT_FALSE(window.isVisible());
}

TEST_F(ChangePasswordScreenTest, ALongPasswordCanBeReplacedAndTheNewOneLogsIn)
{
    // A password exactly as long as the boxes allow, so any further key overflows it.
    const QString longPassword = QString("a").repeated(frmChangePassword::kPasswordLength);
    ASSERT_TRUE(setAdministratorPassword(longPassword).ok());
    frmChangePassword window;
    window.show();
    for (const char *box : {"txtPassword", "txtNewPassword", "txtConfirmPassword"})
        EXPECT_EQ(child<QLineEdit>(window, box)->echoMode(), QLineEdit::Password) << box;
    // The keys past the box's length are kept, and leaving the box refuses them with a word,
    // the text selected so that the password typed again replaces it.
    QApplication::setActiveWindow(&window);
    // Focus only moves within an active window, so the Tab check below waits for activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto *old = child<QLineEdit>(window, "txtPassword");
    old->setFocus();
    // Four keys past the limit. The expected message gives a limit of 35, so the box holds 35 + 4
    // = 39 characters.
    QTest::keyClicks(old, longPassword + "more");
    EXPECT_EQ(old->text(), longPassword + "more");
    QTest::keyClick(old, Qt::Key_Tab);
    QCoreApplication::processEvents();
    EXPECT_TRUE(old->hasFocus());
    QTest::keyClicks(old, longPassword);
    retype(window, "txtNewPassword", "Fresh one");
    retype(window, "txtConfirmPassword", "Fresh one");
    click(window, "cmdSave");
    // The overflow message comes first, raised on leaving the box; the success message comes from
    // Save, which also closes the dialog.
    EXPECT_EQ(prompts().texts(),
              (QStringList{"You typed 39 characters; this field takes up to 35.",
                           "Your password has been changed successfully."}));
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(credentialsMatch("admin", "Fresh one").value());
}
