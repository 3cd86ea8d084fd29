#pragma once

#include "frame/ScreenFlow.h"

namespace piptub {

struct Program;

// File-maintenance choice 6: one screen of notes on using the program and its
// notices, then back to the file-maintenance menu after any key.
Next showProgramInformation(Program& program);

}  // namespace piptub
