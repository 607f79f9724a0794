#include "admin/login.h"

#include "admin/userrights.h"
#include "core/database.h"
#include "core/errorhandler.h"
#include "core/passwords.h"
#include "core/transaction.h"

namespace {

constexpr int kNoCurrentRecord = 3021;

// The stored password of a user; a null value when there is no such user or no password.
Result<QVariant> storedPassword(const QString &userName)
{
    return Sql::selectValue(gcnMain.db(),
                            QStringLiteral("SELECT Password FROM tblUser WHERE UserName = ?"),
                            {userName});
}

// Writes a new password hash into the row of one user.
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

Result<bool> credentialsMatch(const QString &userName, const QString &password)
{
    const auto stored = storedPassword(userName);
    if (!stored)
        return stored.error();
    return Passwords::verify(password, stored.value().toString());
}

LoginAttempts::Outcome LoginAttempts::attempt(const QString &userName, const QString &password)
{
    ++m_count;
    m_refused = true;
    const auto match = credentialsMatch(userName, password);
    if (!match) {
        HandleError(QStringLiteral("frmLogin"), QStringLiteral("cmdContinue_Click"), match.error());
        return Outcome::Failed;
    }
    if (match.value()) {
        m_refused = false;
        gstrUserName = userName.toUpper();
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
    return gstrUserName == QString::fromLatin1(kAdministratorName).toUpper();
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
