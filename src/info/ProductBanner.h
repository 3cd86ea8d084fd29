#pragma once

#include <string_view>

#include "console/ConsoleScreen.h"

namespace piptub {

// How a screen shows the product's name, "PIP-TUB": all of it in the
// letters' colours but the hyphen, which blinks bright white on the same
// background.
struct ProductBanner {
  ColourPair letters;
  // Written before "PIP".
  std::string_view before{};
  // Written on each side of the hyphen.
  std::string_view gap{};
  // Written after "TUB".
  std::string_view after{};
};

// Writes the banner at the cursor, as one piece of text; leaves the letters'
// colours set and the cursor after it. The title screen, the information
// screens of both programs and the program's end all draw the name so.
void putProductBanner(ConsoleScreen& console, const ProductBanner& banner);

}  // namespace piptub
