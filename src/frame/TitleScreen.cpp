/*
 * Paints a 23-column box row by row from fixed text and the product banner, changing colour within
 * a row where the lettering differs from the frame, then pauses.
 */
#include "frame/TitleScreen.h"

#include <string>

#include "info/ProductBanner.h"

namespace piptub {
namespace {

constexpr char topLeft = '\xC9';
constexpr char topRight = '\xBB';
constexpr char bottomLeft = '\xC8';
constexpr char bottomRight = '\xBC';
constexpr char horizontal = '\xCD';
constexpr char vertical = '\xBA';

// The two notice lines, each exactly the 21 columns inside the box.
constexpr char noticeLine1[] = " A TASK-LIST KEEPER  ";
constexpr char noticeLine2[] = "  by the PIPTUB team ";
// sizeof counts the terminating null, hence the minus 1.
static_assert(sizeof noticeLine1 - 1 == 21 && sizeof noticeLine2 - 1 == 21);

}  // namespace

void titleScreen(ConsoleScreen& console) {
  const std::string rule(21, horizontal);
  console.setColor(colours::normal);
  console.locate(2, 28);
  console.putLine(topLeft + rule + topRight);

  console.locate(3, 28);
  console.putText(std::string(1, vertical));
  putProductBanner(console, {.letters = colours::label, .before = "      ", .gap = " ", .after = "      "});
  console.setColor(colours::normal);
  // The right wall goes wherever the cursor stands, so the banner with its padding must fill
  // exactly 21 columns to reach column 50.
  console.putLine(std::string(1, vertical));

  console.locate(4, 28);
  // Without the std::string, char plus array would be pointer arithmetic, not joined text.
  console.putLine(vertical + std::string(noticeLine1) + vertical);

  console.locate(5, 28);
  console.putText(std::string(1, vertical));
  console.setColor(colours::label);
  console.putText(noticeLine2);
  console.setColor(colours::normal);
  console.putLine(std::string(1, vertical));

  console.locate(6, 28);
  console.putLine(bottomLeft + rule + bottomRight);

  console.pause(titlePause);
}

}  // namespace piptub
