/*
 * Writes the heading in three pieces, because the hyphen needs a color of its own.
 */
#include "info/InformationHeading.h"

namespace piptub {

void drawInformationHeading(ConsoleScreen& console) {
  console.locate(3, 28);
  console.setColor(0, 3);
  console.putText(" PIP");
  // 31 is bright white, 15, plus 16 for blinking.
  console.setColor(31, 3);
  console.putText("-");
  console.setColor(0, 3);
  console.putLine("TUB INFORMATION. ");

  console.setColor(7, 1);
  console.putLine();
}

}  // namespace piptub
