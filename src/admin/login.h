#pragma once

#include "core/result.h"

#include <QString>

// Log-in at start-up, the change of one's own password, and the administrator. Names follow the
// one rule of core/usernames.h; passwords compare exactly, blanks and letter case included,
// against their stored hash.

// The administrator's row in tblUser. The administrator is the user whose stored name is exactly
// this text; a typed name is never compared with it.
inline constexpr const char *kAdministratorName = "admin";

inline constexpr const char *kInvalidLoginMessage = "Invalid Username or Password!";
inline constexpr const char *kNoChancesLeftMessage = "You have tried all three chances.";

// The stored name of the user whom the typed name and password log in; an empty text when they
// do not. Every call makes one password check, also for a name that is unknown or has no
// password, so the time it takes never tells which names exist. Fails only when tblUser cannot
// be read.
Result<QString> authenticate(const QString &userName, const QString &password);
// Whether the typed name and password log a user in.
Result<bool> credentialsMatch(const QString &userName, const QString &password);

// The attempts of one log-in window: three chances.
class LoginAttempts
{
public:
    static constexpr int kChances = 3;

    enum class Outcome {
        LoggedIn,      // gstrUserName now holds the user's stored name
        TryAgain,      // tell kInvalidLoginMessage; the window stays open
        NoChancesLeft, // tell kNoChancesLeftMessage; the window closes refused
        Failed         // the check could not be made (reported); the window stays open
    };

    // One press of Continue with the name and password as typed. A log-in renews the user's
    // stored hash when it was made with weaker limits than a new one gets.
    Outcome attempt(const QString &userName, const QString &password);
    // True unless the last attempt logged in.
    bool refused() const { return m_refused; }

private:
    int m_count = 0;
    bool m_refused = true;
};

inline constexpr const char *kOldPasswordWrongMessage = "Existing password did not match.";
inline constexpr const char *kConfirmationDiffersMessage =
    "New password and Confirm Password are not the same.";
inline constexpr const char *kPasswordChangedMessage =
    "Your password has been changed successfully.";

enum class PasswordChange { Changed, OldPasswordWrong, ConfirmationDiffers, Failed };
// Replaces the logged-in user's password when the old one is right and the confirmation equals
// the new one exactly. An empty new password is allowed. Failures are reported.
PasswordChange
changePassword(const QString &oldPassword, const QString &newPassword, const QString &confirmation);

// Whether the administrator is the logged-in user (the one who manages users).
bool isAdministrator();
// Whether the user may do what changes who may do what: switch log-in on or off, restore the
// database (which brings back its users and passwords). The administrator may, and anyone while
// log-in is off (nobody is logged in then).
bool hasAdministratorRights();

// Whether the administrator has a password yet (a new database has none until set-up sets it).
Result<bool> administratorHasPassword();
// Sets the administrator's password, through gcnMain.
Status setAdministratorPassword(const QString &password);
