#pragma once

namespace piptub {

// A foreground and a background as the screens set them together:
// foreground 0-15, plus 16 to blink; background 0-7.
struct ColourPair {
  int foreground;
  int background;
};

// The pairs the screens of both programs come back to. A colour that one
// place alone uses stays a number there.
namespace colours {

// White on blue: the text of every screen.
inline constexpr ColourPair normal{7, 1};
// Cyan on blue: labels, frames, markers, the work file's name and the blank
// fields to type into.
inline constexpr ColourPair label{3, 1};
// Black on cyan: headings and the prompts in a bar.
inline constexpr ColourPair heading{0, 3};
// White on black: what the user gave (names, comments) set off from the
// blue, and the plain screen a program leaves or blanks.
inline constexpr ColourPair plain{7, 0};
// Yellow on blue: an error the user can put right.
inline constexpr ColourPair warning{14, 1};
// Blinking white on blue: a notice that must catch the eye.
inline constexpr ColourPair alarm{23, 1};

}  // namespace colours

}  // namespace piptub
