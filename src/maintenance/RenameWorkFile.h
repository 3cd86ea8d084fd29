#pragma once

#include "frame/ScreenFlow.h"

namespace piptub {

struct Program;

// File-maintenance choice 4: renames a work file of the maintenance folder
// once the user types "YES", then returns to the file-maintenance menu. It
// never replaces a file that has the new name already.
Next renameWorkFile(Program& program);

}  // namespace piptub
