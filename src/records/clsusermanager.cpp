#include "records/clsusermanager.h"

#include "records/managersupport.h"

#include "core/passwords.h"
#include "core/usernames.h"

using namespace ManagerSupport;

namespace {
const QString kModule = QStringLiteral("Class User manager");

// A new user's name must be one that no stored name folds onto (core/usernames.h), which no key of
// the database can hold. So every addition first claims the users' rows (the statement changes no
// value): on the server an addition on another workstation waits until this one has ended, and
// its test then reads the name added here (SQLite's write transaction holds the whole file
// already).
Status nameIsFree(const clsUser &u)
{
    if (Status claimed =
            executeAny(gcnMain.db(), QStringLiteral("UPDATE tblUser SET UserName = UserName"));
        !claimed)
        return claimed;
    const auto names = UserNames::readStoredNames();
    if (!names)
        return names.error();
    if (UserNames::collides(names.value(), u.UserName()))
        return SqlError{kKeyTaken,
                        QStringLiteral("The user name \"%1\" is taken, or too like one that is.")
                            .arg(u.UserName())};
    return success();
}

// `hash` is empty when an update keeps the stored password.
Status saveUser(const clsUser &u, Mode mode, const QString &hash)
{
    const QSqlDatabase db = gcnMain.db();
    if (mode == Mode::Add)
        return changeExactlyOneRow(
            db,
            QStringLiteral("INSERT INTO tblUser (UserName, Password, EmployeeID) VALUES (?, ?, ?)"),
            {u.UserName(), hash, u.EmployeeID()});
    const QString table = QStringLiteral("tblUser");
    const QString key = QStringLiteral("UserName");
    if (hash.isEmpty())
        return updateLoaded(db,
                            table,
                            key,
                            u.UserName(),
                            QStringLiteral("EmployeeID = ?"),
                            {u.EmployeeID()},
                            u.RowVersion());
    return updateLoaded(db,
                        table,
                        key,
                        u.UserName(),
                        QStringLiteral("Password = ?, EmployeeID = ?"),
                        {hash, u.EmployeeID()},
                        u.RowVersion());
}
} // namespace

bool clsUser_Manager::SaveRecord(const clsUser &objUser, const QString &strMode)
{
    Status s = [&]() -> Status {
        auto mode = parseMode(strMode);
        if (!mode)
            return mode.error();
        // Hashed before the transaction: the write lock is not held while the hash is computed.
        if (mode.value() == Mode::Add && objUser.Password().trimmed().isEmpty())
            return SqlError{kTypeMismatch, QStringLiteral("A new user needs a password.")};
        QString hash;
        if (mode.value() == Mode::Add || !objUser.Password().isEmpty()) {
            auto hashed = Passwords::hash(objUser.Password());
            if (!hashed)
                return hashed.error();
            hash = hashed.value();
        }
        return inTransaction([&] {
            if (mode.value() == Mode::Add) {
                if (Status free = nameIsFree(objUser); !free)
                    return free;
            }
            return saveUser(objUser, mode.value(), hash);
        });
    }();
    if (!s)
        report(kModule, QStringLiteral("SaveRecord"), s.error());
    return s.ok();
}

bool clsUser_Manager::DeleteRecord(const QString &strUserName)
{
    Status s = inTransaction([&] {
        return changeExactlyOneRow(
            gcnMain.db(), QStringLiteral("DELETE FROM tblUser WHERE UserName = ?"), {strUserName});
    });
    if (!s)
        report(kModule, QStringLiteral("DeleteRecord"), s.error());
    return s.ok();
}
