#include "admin/login.h"

#include "admin/userrights.h"
#include "core/database.h"
#include "core/errorhandler.h"
#include "core/passwords.h"
#include "core/transaction.h"
#include "core/usernames.h"

namespace {

constexpr int kNoCurrentRecord = 3021;

// The stored password of a user, found by its stored name; a null value when there is no such
// user or no password.
Result<QVariant> storedPassword(const QString &userName)
{
    return Sql::selectValue(gcnMain.db(),
                            QStringLiteral("SELECT Password FROM tblUser WHERE UserName = ?"),
                            {userName});
}

// Writes a new password hash into the row of one user, found by its stored name.
Status storePassword(const QString &userName, const QString &password)
{
    const auto hashed = Passwords::hash(password);
    if (!hashed)
        return hashed.error();
    TransactionScope scope;
    if (!scope.started())
        return scope.started();
    const auto changed = Sql::execute(gcnMain.db(),
                                      QStringLiteral("UPDATE tblUser SET Password = ? "
                                                     "WHERE UserName = ?"),
                                      {hashed.value(), userName});
    if (!changed)
        return changed.error();
    if (changed.value() != 1)
        return SqlError{kNoCurrentRecord,
                        QStringLiteral("The user \"%1\" no longer exists.").arg(userName)};
    return scope.commit();
}

} // namespace

Result<QString> authenticate(const QString &userName, const QString &password)
{
    const auto names = UserNames::readStoredNames();
    if (!names)
        return names.error();
    const std::optional<QString> user = UserNames::pick(names.value(), userName);
    QString stored; // an unknown user is checked against no hash, which takes as long
    if (user) {
        const auto found = storedPassword(*user);
        if (!found)
            return found.error();
        stored = found.value().toString();
    }
    if (!Passwords::verify(password, stored))
        return QString();
    return *user;
}

Result<bool> credentialsMatch(const QString &userName, const QString &password)
{
    const auto user = authenticate(userName, password);
    if (!user)
        return user.error();
    return !user.value().isEmpty();
}

LoginAttempts::Outcome LoginAttempts::attempt(const QString &userName, const QString &password)
{
    ++m_count;
    m_refused = true;
    const auto user = authenticate(userName, password);
    if (!user) {
        HandleError(QStringLiteral("frmLogin"), QStringLiteral("cmdContinue_Click"), user.error());
        return Outcome::Failed;
    }
    if (!user.value().isEmpty()) {
        m_refused = false;
        gstrUserName = user.value();
        return Outcome::LoggedIn;
    }
    // An attempt whose check failed still counts, so the chances end also after a failure.
    return m_count >= kChances ? Outcome::NoChancesLeft : Outcome::TryAgain;
}

PasswordChange ChangePassword(const QString &oldPassword,
                              const QString &newPassword,
                              const QString &confirmation)
{
    const QString module = QStringLiteral("Change Password");
    const QString procedure = QStringLiteral("cmdSave_Click");
    const auto match = credentialsMatch(gstrUserName, oldPassword);
    if (!match) {
        HandleError(module, procedure, match.error());
        return PasswordChange::Failed;
    }
    if (!match.value())
        return PasswordChange::OldPasswordWrong;
    if (newPassword != confirmation)
        return PasswordChange::ConfirmationDiffers;
    const Status stored = storePassword(gstrUserName, newPassword);
    if (!stored) {
        HandleError(module, procedure, stored.error());
        return PasswordChange::Failed;
    }
    return PasswordChange::Changed;
}

bool isAdministrator()
{
    return gstrUserName == QLatin1String(kAdministratorName);
}

bool hasAdministratorRights()
{
    return gstrUserName.isEmpty() || isAdministrator();
}

Result<bool> administratorHasPassword()
{
    const auto stored = storedPassword(QLatin1String(kAdministratorName));
    if (!stored)
        return stored.error();
    return !stored.value().toString().isEmpty();
}

Status SetAdministratorPassword(const QString &password)
{
    return storePassword(QLatin1String(kAdministratorName), password);
}
