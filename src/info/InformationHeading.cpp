/*
 * Places the cursor, has putProductBanner draw the name, then resets the colours, which the banner
 * leaves as the heading's.
 */
#include "info/InformationHeading.h"

#include "info/ProductBanner.h"

namespace piptub {

void drawInformationHeading(ConsoleScreen& console) {
  console.locate(3, 28);
  putProductBanner(console, {.letters = colours::heading, .before = " ", .after = " INFORMATION. "});
  console.putLine();

  console.setColor(colours::normal);
  console.putLine();
}

}  // namespace piptub
