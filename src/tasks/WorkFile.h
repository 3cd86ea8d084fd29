#pragma once

#include "frame/Program.h"
#include "frame/ScreenFlow.h"

namespace piptub {

// Empties the task table and reads the whole work file into it.
void loadWorkFile(Program& program);

// Writes rows 1 to entryCount - 1 as the new work file. After View and edit
// comments it goes back to the main menu; otherwise it shows
// "** F I L E   W R I T T E N **" and asks whether to run again.
Next saveWorkFile(Program& program);

}  // namespace piptub
