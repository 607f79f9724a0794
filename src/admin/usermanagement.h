#pragma once

#include "core/result.h"
#include "core/rowset.h"

#include <QString>
#include <optional>

// What the user-management screen reads and how its controls follow its mode.
namespace UserManagement {

enum class Mode { Browse, Add, Modify };

// Every user but the administrator, by name: the columns UserName and EmployeeID. Passwords
// are never read for display.
Result<RowSet> GetUserInfo();

// The version of a user's row as it is stored now (column RowVersion); none when there is no
// such user.
Result<std::optional<qint64>> getUserVersion(const QString &userName);

// Whether a stored name folds onto this one (core/usernames.h), so that it may not be added; the
// administrator counts.
Result<bool> IsUserExist(const QString &userName);

// Asked before the list shows another user while an add or a change is not saved.
inline constexpr const char *kDiscardQuestion =
    "The changes to this record have not been saved. Do you want to discard them?";
// Whether choosing another user in the list asks kDiscardQuestion first: while adding or
// modifying with something typed or chosen.
bool asksBeforeLeaving(Mode mode, bool changed);

// The state of the screen's controls in one mode.
struct Controls
{
    bool userNameEditable; // a locked box shows its text and takes the focus, but no typing
    bool fieldsEditable;   // password box and employee combo
    bool employeeButton;
    bool add;
    bool remove;
    bool roles;
    bool saveCancelShown; // the Save/Revert pair instead of the Return/disabled-Save pair
    bool mayClose;
    bool whiteFields; // else the fields take the system's button-face colour

    bool operator==(const Controls &) const = default;
};
Controls controlsFor(Mode mode, bool listEmpty);

} // namespace UserManagement
