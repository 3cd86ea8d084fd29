#pragma once

#include <string>

#include "console/ConsoleScreen.h"

namespace piptub {

// Keyed text at the cursor, at most 36 keys: each key is echoed where it was
// typed and kept in a cell of its own (an extended key as its two
// characters). Enter ends the entry; Backspace takes the last key back. A
// 37th key ends the entry as Enter would and is lost. The double quote and
// Ctrl-Z are refused with a beep: in a work file the one would end the field
// and the other the file.
std::string textEntry(ConsoleScreen& console);

}  // namespace piptub
