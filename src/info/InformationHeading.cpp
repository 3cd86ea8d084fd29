#include "info/InformationHeading.h"

namespace piptub {

void drawInformationHeading(ConsoleScreen& console) {
  console.locate(3, 28);
  console.setColor(colours::heading);
  console.putText(" PIP");
  console.setColor(31, 3);
  console.putText("-");
  console.setColor(colours::heading);
  console.putLine("TUB INFORMATION. ");

  console.setColor(colours::normal);
  console.putLine();
}

}  // namespace piptub
