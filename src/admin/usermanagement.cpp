/*
 * Reads the user table for the user-management screen and works out, from the screen's mode,
 * whether leaving a record asks first and which controls are on; the two mode functions keep no
 * state and never touch the database.
 */
#include "admin/usermanagement.h"

#include "admin/login.h"
#include "core/database.h"
#include "core/usernames.h"

namespace UserManagement {

Result<RowSet> GetUserInfo()
{
    // The administrator's name is bound as a parameter rather than pasted into the text, and the
    // rows come back sorted by name.
    return Sql::select(gcnMain.db(),
                       QStringLiteral("SELECT UserName, EmployeeID FROM tblUser "
                                      "WHERE UserName <> ? ORDER BY UserName"),
                       {QLatin1String(kAdministratorName)});
}

Result<std::optional<qint64>> getUserVersion(const QString &userName)
{
    auto r = Sql::selectValue(gcnMain.db(),
                              QStringLiteral("SELECT RowVersion FROM tblUser WHERE UserName = ?"),
                              {userName});
    if (!r)
        return r.error();
    // A null value becomes std::nullopt; any other value is read as a 64-bit integer.
    return r.value().isNull() ? std::nullopt : std::optional<qint64>(r.value().toLongLong());
}

Result<bool> IsUserExist(const QString &userName)
{
    const auto names = UserNames::readStoredNames();
    if (!names)
        return names.error();
    // A failed read of the stored names returns that error rather than false.
    return UserNames::collides(names.value(), userName);
}

bool asksBeforeLeaving(Mode mode, bool changed)
{
    return mode != Mode::Browse && changed;
}

Controls controlsFor(Mode mode, bool listEmpty)
{
    switch (mode) {
    case Mode::Add:
        // Values follow the field order of Controls; in Add, roles are on only when the list
        // already holds a user.
        return {true, true, true, false, false, !listEmpty, true, false, true};
    case Mode::Modify:
        return {false, true, true, false, false, true, true, false, true};
    case Mode::Browse:
        break;
    }
    if (listEmpty)
        return {false, false, false, true, false, false, false, true, false};
    return {false, true, true, true, true, true, false, true, false};
}

} // namespace UserManagement
