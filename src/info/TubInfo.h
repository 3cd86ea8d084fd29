#pragma once

#include "console/ConsoleScreen.h"

namespace piptub {

// The one screen of TUB-INFO: what the package holds and how to reach the
// main program's own information screen. Ends on any key, leaving the screen
// cleared in white on black.
void runTubInfo(ConsoleScreen& console);

}  // namespace piptub
