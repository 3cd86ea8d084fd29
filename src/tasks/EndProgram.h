#pragma once

#include "frame/ScreenFlow.h"

namespace piptub {

// The closing screen, then the end of the program. Writes nothing.
Next endProgram(Program& program);

}  // namespace piptub
