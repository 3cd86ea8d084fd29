#pragma once

#include "console/ConsoleScreen.h"

namespace piptub {

// The program's start until its menus exist: hide the cursor, white on blue,
// a cleared screen with a notice, and an end on any key.
void runPlaceholder(ConsoleScreen& console);

}  // namespace piptub
