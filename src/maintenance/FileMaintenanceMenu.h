#pragma once

#include "frame/ScreenFlow.h"

namespace piptub {

struct Program;

// The file-maintenance menu, entered from its beginning.
Next fileMaintenanceMenuEntry();

// Choice 1: the names in the maintenance folder, then a key.
Next displayDirectory(Program& program);

// Choice 2: a new maintenance folder, taken as typed with a "\" at its end.
Next changeWorkPath(Program& program);

}  // namespace piptub
