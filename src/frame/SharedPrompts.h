#pragma once

#include "console/ConsoleScreen.h"
#include "frame/Program.h"

namespace piptub {

// " Press Enter to Continue " on row 24, then any key (consumed).
void pressEnterToContinue(ConsoleScreen& console);

// The short sound cue; a beep where music strings cannot play.
void soundCue(Program& program);

}  // namespace piptub
