#include "admin/login.h"

#include "admin/userrights.h"
#include "core/database.h"
#include "core/errorhandler.h"
#include "core/passwords.h"
#include "core/transaction.h"
#include "core/usernames.h"

#include <optional>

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

// Writes a new hash of `password` into the row of one user, found by its stored name; with
// `onlyOver`, only while the row still holds that hash. The number of rows changed.
Result<int> writeHash(const QString &userName,
                      const QString &password,
                      const std::optional<QString> &onlyOver = std::nullopt)
{
    const auto hashed = Passwords::hash(password);
    if (!hashed)
        return hashed.error();
    TransactionScope scope;
    if (!scope.started())
        return scope.started().error();
    QString sql = QStringLiteral("UPDATE tblUser SET Password = ? WHERE UserName = ?");
    QVariantList binds{hashed.value(), userName};
    if (onlyOver) {
        sql += QStringLiteral(" AND Password = ?");
        binds << *onlyOver;
    }
    const auto changed = Sql::execute(gcnMain.db(), sql, binds);
    if (!changed)
        return changed.error();
    if (Status committed = scope.commit(); !committed)
        return committed.error();
    return changed.value();
}

Status storePassword(const QString &userName, const QString &password)
{
    const auto changed = writeHash(userName, password);
    if (!changed)
        return changed.error();
    if (changed.value() != 1)
        return SqlError{kNoCurrentRecord,
                        QStringLiteral("The user \"%1\" no longer exists.").arg(userName)};
    return success();
}

// The user whom a name and password log in (empty when none) and the hash that was checked.
struct Checked
{
    QString user;
    QString stored;
};

Result<Checked> check(const QString &userName, const QString &password)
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
        return Checked{};
    return Checked{*user, stored};
}

// A hash made with weaker limits than new ones get (a restored backup of an older release may
// carry one) is made anew with the password just typed. Only the hash that was checked is
// replaced, so a password changed meanwhile at another workstation stays. A database busy
// elsewhere leaves the renewal to a later log-in; the log-in itself goes on in any case.
void renewWeakHash(const Checked &checked, const QString &password)
{
    if (!Passwords::needsRehash(checked.stored))
        return;
    const auto renewed = writeHash(checked.user, password, checked.stored);
    if (!renewed && !renewed.error().isBusy())
        HandleError(
            QStringLiteral("frmLogin"), QStringLiteral("cmdContinue_Click"), renewed.error());
}

} // namespace

Result<QString> authenticate(const QString &userName, const QString &password)
{
    const auto checked = check(userName, password);
    if (!checked)
        return checked.error();
    return checked.value().user;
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
    const auto checked = check(userName, password);
    if (!checked) {
        HandleError(
            QStringLiteral("frmLogin"), QStringLiteral("cmdContinue_Click"), checked.error());
        return Outcome::Failed;
    }
    if (!checked.value().user.isEmpty()) {
        m_refused = false;
        gstrUserName = checked.value().user;
        renewWeakHash(checked.value(), password);
        return Outcome::LoggedIn;
    }
    // An attempt whose check failed still counts, so the chances end also after a failure.
    return m_count >= kChances ? Outcome::NoChancesLeft : Outcome::TryAgain;
}

PasswordChange
changePassword(const QString &oldPassword, const QString &newPassword, const QString &confirmation)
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

Status setAdministratorPassword(const QString &password)
{
    return storePassword(QLatin1String(kAdministratorName), password);
}
