#pragma once

#include "shell/frmmainscreen.h"

// What joins the program's modules: the main window's commands that open other modules' screens,
// and the seams through which one module's screen opens another's (the navigator's entries, the
// record screens' finders and reports, the equipment screen's list pages, ...). The program and
// the window check build their windows over the same wiring.

MainCommandTable programCommands();

// Installs every seam, before the first window opens; a second call installs the same again.
void installProgramScreens();
