#pragma once

#include <cstdint>

namespace piptub::terminal {

// The line-drawing character that stands for a code page 437 byte on a
// terminal that cannot show the byte's Unicode glyph: box corners, tees and
// lines (double lines drawn single), shade and solid blocks, arrows and a few
// symbols. Given as the letter curses' alternate character set is indexed by
// (acs_map['q'] is the horizontal line); 0 where the set has nothing close.
char lineDrawingLetter(std::uint8_t byte);

}  // namespace piptub::terminal
