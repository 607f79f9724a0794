#pragma once

#include <functional>

// A window that waits for a person while a write transaction is open (writeUnderWay()) holds
// every other workstation's write with it. What must only be shown, not asked (a notice, an
// error report), goes through here: shown at once when no write is under way, else kept until
// the outermost write scope has ended (committed or rolled back), in the order given.
void showAfterWrite(std::function<void()> show);
