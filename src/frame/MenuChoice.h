#pragma once

#include <array>

#include "frame/Program.h"

namespace piptub {

enum class Menu { main, fileMaintenance };

// The screen both menus share: cleared white on blue, the heading on row 4
// and the nine entries on rows 7 to 15, column 31. Leaves white on blue.
void drawMenu(ConsoleScreen& console, const std::array<const char*, 9>& entries);

// Reads a choice from 1 to 9 on a menu whose nine entries stand on rows 7 to
// 15: a marker moved with the up and down arrows and taken with Enter, or a
// digit. While it waits, the clock on row 24 runs, turning at each minute. The right arrow on the
// main menu and the left arrow on the file-maintenance menu switch menus:
// control then passes to the other menu (a Transfer), not back to the caller.
int menuChoice(Program& program, Menu menu);

}  // namespace piptub
