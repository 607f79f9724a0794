/*
 * Reads and writes the 28 right columns of one tblUser row, in catalogue order, for the roles
 * screen.
 */
#include "admin/userroles.h"

#include "core/database.h"
#include "core/transaction.h"

namespace UserRoles {
namespace {

SqlError noSuchUser(const QString &userName)
{
    return SqlError{3021, QStringLiteral("The user \"%1\" no longer exists.").arg(userName)};
}

// Builds one assignment per catalogue right, giving "UPDATE tblUser SET EqAdd = ?, EqMod = ?, ...,
// InvPartHistory = ? WHERE UserName = ?", which has 29 placeholders.
QString updateStatement()
{
    QStringList assignments;
    for (const UserRight &right : userRightCatalogue())
        assignments << QLatin1String(right.column) + QStringLiteral(" = ?");
    return QStringLiteral("UPDATE tblUser SET ") + assignments.join(QStringLiteral(", ")) +
           QStringLiteral(" WHERE UserName = ?");
}

} // namespace

Result<Rights> readRights(const QString &userName)
{
    const auto row = Sql::select(
        gcnMain.db(), QStringLiteral("SELECT * FROM tblUser WHERE UserName = ?"), {userName});
    if (!row)
        return row.error();
    // An empty result means the name matched no row.
    if (row.value().isEmpty())
        return noSuchUser(userName);
    Rights rights{};
    for (int i = 0; i < kUserRightCount; ++i)
        rights[i] = row.value().value(QLatin1String(userRightCatalogue()[i].column)).toString() ==
                    QLatin1String("1");
    return rights;
}

Status saveRights(const QString &userName, const Rights &rights)
{
    QVariantList binds;
    for (bool granted : rights)
        binds << QString(granted ? QLatin1Char('1') : QLatin1Char('0'));
    // The name is bound last so that it fills the WHERE placeholder after the 28 rights.
    binds << userName;
    TransactionScope scope;
    if (!scope.started())
        return scope.started();
    const auto changed = Sql::execute(gcnMain.db(), updateStatement(), binds);
    if (!changed)
        return changed.error();
    // Any count other than one, such as zero when the row is gone, reports the user as missing and
    // returns without committing.
    if (changed.value() != 1)
        return noSuchUser(userName);
    return scope.commit();
}

} // namespace UserRoles
