#pragma once

#include "frame/Program.h"
#include "frame/ScreenFlow.h"

namespace piptub {

// Where printing the task list was started, and so where it ends.
enum class PrintOrigin {
  mainMenu,             // ends at the main menu
  fileMaintenanceMenu,  // returns to that menu, redrawn on a cleared screen
};

// Prints the task list of the work file on disk (number, task, reference and
// due date of each entry under a heading), then offers to print another work
// file, which becomes the current one. A printer fault shows its message and
// waits; Esc there abandons printing for the file-maintenance menu.
Next printTasks(Program& program, PrintOrigin origin);

}  // namespace piptub
