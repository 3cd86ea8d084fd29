#pragma once

#include "frame/Program.h"

namespace piptub {

enum class Menu { main, fileMaintenance };

// Reads a choice from 1 to 9 on a menu whose nine entries stand on rows 7 to
// 15: a marker moved with the up and down arrows and taken with Enter, or a
// digit. While it waits, the clock on row 24 runs. The right arrow on the
// main menu and the left arrow on the file-maintenance menu switch menus:
// control then passes to the other menu (a Transfer), not back to the caller.
int menuChoice(Program& program, Menu menu);

}  // namespace piptub
