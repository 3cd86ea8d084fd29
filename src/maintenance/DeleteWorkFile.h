#pragma once

#include "frame/ScreenFlow.h"

namespace piptub {

struct Program;

// File-maintenance choice 3: deletes the work files matching a typed root name
// (wildcards included) in the maintenance folder once the user types "YES",
// then starts over at the title screen and the start-up dialog. Any other
// answer returns to the file-maintenance menu.
Next deleteWorkFile(Program& program);

}  // namespace piptub
