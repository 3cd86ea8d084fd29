#pragma once

#include <chrono>

#include "console/ConsoleScreen.h"

namespace piptub {

// How long the title stays before the next dialog reacts to keys.
inline constexpr std::chrono::milliseconds titlePause{250};

// The title in its double-lined box on rows 2 to 6, columns 28 to 50, held
// for a short pause. Draws over what the caller cleared; reads no key, so a
// key pressed meanwhile waits for the next screen. Leaves white on blue with
// the cursor at row 7, column 1.
void titleScreen(ConsoleScreen& console);

}  // namespace piptub
