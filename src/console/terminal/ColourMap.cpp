#include "console/terminal/ColourMap.h"

namespace piptub::terminal {
namespace {

constexpr int pcToCurses[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Rough brightness of the PC's 16 colours (luma of the usual RGB values, in
// per cent), for choosing reverse video on a monochrome terminal.
constexpr int brightness[16] = {0, 8, 39, 47, 20, 27, 40, 67, 33, 41, 72, 80, 53, 61, 92, 100};

// The combination index (foreground * 8 + background) of white on black,
// the one pair 0 carries when every pair is needed.
constexpr int whiteOnBlack = 7 * 8 + 0;

}  // namespace

int cursesColour(int pcColour) { return pcToCurses[pcColour & 7] + (pcColour & 8); }

ColourPlan ColourPlan::choose(bool hasColours, int colours, int pairs) {
  if (!hasColours || colours < 8) return ColourPlan(Depth::monochrome, false);
  // Pair numbers run 0..pairs-1; a plan that keeps pair 0 free needs one more.
  auto fits = [pairs](int combinations) { return pairs >= combinations; };
  if (colours >= 16 && fits(128)) return ColourPlan(Depth::sixteen, pairs == 128);
  if (fits(64)) return ColourPlan(Depth::eight, pairs == 64);
  return ColourPlan(Depth::monochrome, false);
}

int ColourPlan::combinations() const {
  switch (depth_) {
    case Depth::sixteen: return 128;
    case Depth::eight: return 64;
    case Depth::monochrome: break;
  }
  return 0;
}

int ColourPlan::pairNumber(int combination) const {
  if (!pairZeroUsed_) return combination + 1;
  int count = combinations();
  return (combination - whiteOnBlack + count) % count;
}

ColourPlan::PairColours ColourPlan::pairOfCombination(int combination) const {
  int foreground = combination / 8;
  int background = combination % 8;
  return {pairNumber(combination), cursesColour(foreground), cursesColour(background)};
}

ColourPlan::Rendition ColourPlan::rendition(Attribute attribute) const {
  int foreground = attribute.foreground();
  int background = attribute.background();
  Rendition result;
  switch (depth_) {
    case Depth::sixteen:
      result.pair = pairNumber(foreground * 8 + background);
      break;
    case Depth::eight:
      result.pair = pairNumber((foreground & 7) * 8 + background);
      result.bold = foreground >= 8;
      break;
    case Depth::monochrome:
      if (foreground == background) {
        result.hidden = true;
      } else if (brightness[background] > brightness[foreground]) {
        result.reverse = true;
      } else {
        result.bold = foreground > 8;
      }
      break;
  }
  return result;
}

}  // namespace piptub::terminal
