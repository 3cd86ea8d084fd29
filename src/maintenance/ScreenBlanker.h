#pragma once

#include <string_view>

#include "frame/ScreenFlow.h"

namespace piptub {

struct Program;

// The row of the blanker's clock for a time "HH:MM:SS": 2 for a minute ending
// in 0, two rows lower for each further digit, 20 for one ending in 9.
int blankerClockRow(std::string_view timeText);

// File-maintenance choice 8: a black screen with only a clock, two rows lower
// every minute; any key leads to the main menu.
Next blankScreen(Program& program);

}  // namespace piptub
