#pragma once

#include "frame/Program.h"
#include "frame/ScreenFlow.h"

namespace piptub {

// Main-menu choice 1: loads the work file and adds entries to it.
Next addTasks(Program& program);

// The entry loop: one entry after another on the entry screen, until an
// empty task text (or a full table) saves the file. A TerminalHangup on the
// way saves the entries finished so far, and the one on screen once its task
// text was entered, and is raised on.
Next taskEntryLoop(Program& program);

}  // namespace piptub
