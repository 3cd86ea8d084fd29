#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace piptub::terminal {

// The notice shown instead of the screen while the terminal is smaller than
// 80 x 25, word-wrapped to the terminal's width (and cut to its height). A
// size ("80 x 25;") stays on one line wherever the width has room for it.
std::vector<std::string> sizeNotice(std::string_view programName, int columns, int rows);

}  // namespace piptub::terminal
