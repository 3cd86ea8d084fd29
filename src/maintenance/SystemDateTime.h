#pragma once

#include "frame/ScreenFlow.h"

namespace piptub {

struct Program;

// File-maintenance choice 9: shows the system date and time and, after "YES",
// sets a new time and then a new date. A text of the wrong shape starts the
// screen over; one the clock refuses goes to the error handler.
Next setDateTime(Program& program);

}  // namespace piptub
