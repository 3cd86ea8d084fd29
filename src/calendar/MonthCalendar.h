#pragma once

#include "frame/ScreenFlow.h"

namespace piptub {

struct Program;

// The perpetual monthly calendar: today's month as a grid of days under
// weekday headings that start on Saturday, paged by month with the up and
// down arrows and by year with the left and right arrows, from year 1 to
// year 32767. Esc leads to the main menu, Enter to the file-maintenance menu;
// any other key beeps. Switches Num Lock off and leaves it so.
Next monthCalendar(Program& program);

}  // namespace piptub
