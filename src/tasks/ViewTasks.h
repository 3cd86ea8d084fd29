#pragma once

#include "frame/Program.h"
#include "frame/ScreenFlow.h"

namespace piptub {

// Main-menu choice 3: lists the entries one row per key, due dates blinking,
// under a statistics line that counts the due entries shown so far. Changes
// nothing; ends at the main menu.
Next viewTasks(Program& program);

}  // namespace piptub
