#pragma once

#include "console/Cell.h"

namespace piptub::terminal {

// Colour numbers on a curses terminal differ from the PC's: the PC counts
// black, blue, green, cyan, red, magenta, brown, white; curses counts black,
// red, green, yellow, blue, magenta, cyan, white. Bright colours are 8 more in
// both. Takes and gives 0-15.
int cursesColour(int pcColour);

// How the 16 foregrounds on 8 backgrounds of an attribute are shown on a
// terminal with the given colour support. Pure, so it can be checked without
// a terminal; the device sets the pairs up from it.
class ColourPlan {
 public:
  enum class Depth {
    monochrome,  // no colours: reverse, bold and blanks stand in for them
    eight,       // eight colours; bold makes a foreground bright
    sixteen,     // the bright colours 8-15 are drawn directly
  };

  // What one attribute turns into; blinking is the caller's (A_BLINK).
  struct Rendition {
    int pair = 0;
    bool bold = false;
    bool reverse = false;
    bool hidden = false;  // foreground and background look alike: draw a blank
    friend bool operator==(const Rendition&, const Rendition&) = default;
  };

  // colours and pairs as the terminal reports them (COLORS, COLOR_PAIRS).
  static ColourPlan choose(bool hasColours, int colours, int pairs);

  Depth depth() const { return depth_; }
  // The number of foreground/background combinations in use: 128, 64 or 0.
  int combinations() const;
  // With as many pairs as combinations, pair 0 has to carry one of them
  // (white on black), set with assume_default_colors; otherwise pair 0 keeps
  // the terminal's own colours for the area outside the 80 x 25 screen.
  bool pairZeroIsWhiteOnBlack() const { return pairZeroUsed_; }

  Rendition rendition(Attribute attribute) const;

  // The curses colours pair `pair` has to be given (1 <= pair, or 0 when
  // pairZeroIsWhiteOnBlack()); for pairs of every combination index.
  struct PairColours {
    int pair;
    int foreground;
    int background;
  };
  PairColours pairOfCombination(int combination) const;

 private:
  ColourPlan(Depth depth, bool pairZeroUsed) : depth_(depth), pairZeroUsed_(pairZeroUsed) {}
  int pairNumber(int combination) const;

  Depth depth_;
  bool pairZeroUsed_;
};

}  // namespace piptub::terminal
