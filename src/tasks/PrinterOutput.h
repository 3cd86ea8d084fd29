#pragma once

#include <string>
#include <vector>

#include "frame/Program.h"

namespace piptub {

// Sends each line as a step of its own at `location`, so that after a
// printer fault and the user's key only the line that failed is sent again
// (Esc there abandons the printout for the file-maintenance menu).
void printLines(Program& program, int location, const std::vector<std::string>& lines);

// Hands the printout to the printer as one job, retried the same way.
void finishPrintout(Program& program, int location);

}  // namespace piptub
