#pragma once

#include "core/result.h"
#include "core/rowset.h"

#include <QString>

// What the user-management screen reads and how its controls follow its mode.
namespace UserManagement {

enum class Mode { Browse, Add, Modify };

// Every user but the administrator, by name: the columns UserName and EmployeeID. Passwords
// are never read for display.
Result<RowSet> GetUserInfo();

// Whether a user of that name exists, in any letter case; the administrator counts.
Result<bool> IsUserExist(const QString &userName);

// The state of the screen's controls in one mode.
struct Controls
{
    bool userNameEditable;  // a locked box shows its text and takes the focus, but no typing
    bool fieldsEditable;    // password box and employee combo
    bool employeeButton;
    bool add;
    bool remove;
    bool roles;
    bool saveCancelShown;   // the Save/Revert pair instead of the Return/disabled-Save pair
    bool mayClose;
    bool whiteFields;       // else the fields take the system's button-face colour

    bool operator==(const Controls &) const = default;
};
Controls controlsFor(Mode mode, bool listEmpty);

} // namespace UserManagement
