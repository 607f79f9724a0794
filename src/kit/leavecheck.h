#pragma once

#include <functional>

class QWidget;

// A check made when the focus is about to leave a field for another control of the same window
// (by Tab, Shift+Tab, a click or a shortcut; not for a popup, a menu or another window), the rule
// the date field Kalendo follows for its Validate signal. `passes` returns false to keep the
// focus in the field; a click that took the focus away is then swallowed, so the clicked button
// does not act on the refused value.
void InstallLeaveCheck(QWidget *field, std::function<bool()> passes);
