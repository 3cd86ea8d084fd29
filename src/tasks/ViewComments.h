#pragma once

#include "frame/Program.h"
#include "frame/ScreenFlow.h"

namespace piptub {

// Main-menu choice 4: shows the entries one screen at a time with their
// comments; "E" replaces an entry's comments, "P" prints its sheet. Replaced
// comments are written once, when the walk-through is left; it always ends at
// the main menu. A TerminalHangup on the way writes the comments replaced so
// far, as leaving would, and is raised on.
Next viewComments(Program& program);

}  // namespace piptub
