#pragma once

#include "frame/ScreenFlow.h"

namespace piptub {

struct Program;

// File-maintenance choice 8: a black screen with only a clock, two rows lower
// every minute; any key leads to the main menu.
Next blankScreen(Program& program);

}  // namespace piptub
