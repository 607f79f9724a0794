#pragma once

#include <functional>

namespace WorkOrderScreen {

// The window's state that both pages read or set, and what the window does for them.
struct Shared
{
    // Set while a list is refilled: its changes are not the user's, and no layout is stored.
    bool loadingGrid = false;
    // Set while the print list's ticks are set all at once: no row is focused for them.
    bool selectingAll = false;
    bool helpMode = false;
    // An unreadable lateness threshold is told once a window.
    bool thresholdsTold = false;
    // In help mode: opens the topic, leaves the mode and returns true.
    std::function<bool(int topic)> answerHelp;
    // The list buttons' enabled state from the row counts of their lists.
    std::function<void()> enableControls;
};

} // namespace WorkOrderScreen
