#pragma once

#include <string_view>

#include "frame/ScreenFlow.h"

namespace piptub {

struct Program;

// The shapes a new time ("HH:MM:SS", minutes and seconds optional) and a new
// date ("MM-DD-YY") must have before they are handed to the system clock.
bool timeHasShape(std::string_view text);
bool dateHasShape(std::string_view text);

// File-maintenance choice 9: shows the system date and time and, after "YES",
// sets a new time and then a new date. A text of the wrong shape starts the
// screen over; one the clock refuses goes to the error handler.
Next setDateTime(Program& program);

}  // namespace piptub
