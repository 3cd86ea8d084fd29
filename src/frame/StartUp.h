#pragma once

#include "console/ConsoleScreen.h"
#include "frame/ScreenFlow.h"

namespace piptub {

// The task-list program from its start to its end on this console.
void runPiptub(ConsoleScreen& console);

// The start-up dialog from the top: a blue screen, the title, Caps Lock on,
// then the choice of a work file.
Next startUpSequence(Program& program);

}  // namespace piptub
