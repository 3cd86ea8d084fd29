#pragma once

#include "console/ConsoleScreen.h"

namespace piptub {

// The heading both information screens open with: " PIP-TUB INFORMATION. "
// in black on cyan on row 3 from column 28, its hyphen blinking bright white,
// then an empty row 4. Leaves white on blue and the cursor at row 5, column 1.
void drawInformationHeading(ConsoleScreen& console);

}  // namespace piptub
