#pragma once

#include "frame/Program.h"
#include "frame/ScreenFlow.h"

namespace piptub {

// Main-menu choice 2: every entry is shown in turn and kept with "A" or
// dropped with "D"; after the last one the kept entries are written as the
// new work file, and the copied notice and the re-run question follow. A
// TerminalHangup before the last answer deletes nothing: a deletion half
// answered is not what the user asked for.
Next deleteTasks(Program& program);

}  // namespace piptub
