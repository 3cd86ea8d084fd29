#pragma once

#include <string_view>

#include "console/ConsoleScreen.h"

namespace piptub {

// Writes a field's text from the cursor, but no further than `lastColumn` of
// the cursor's row. The input screens keep every field short enough for its
// place; a file written elsewhere may not, and a longer value would otherwise
// run on into the next row or scroll the whole screen.
void putTextUpTo(ConsoleScreen& console, std::string_view text, int lastColumn);

}  // namespace piptub
