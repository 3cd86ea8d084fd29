/*
 * Shows one notice and polls until readKey() returns a non-empty key, so empty reads never end it.
 */
#include "frame/PlaceholderScreen.h"

namespace piptub {

void runPlaceholder(ConsoleScreen& console) {
  console.locate(std::nullopt, std::nullopt, 0);
  console.setColor(7, 1);
  console.clearScreen();
  console.locate(12, 28);
  console.putText("PIPTUB - press any key.");
  while (console.readKey().empty()) {
  }
}

}  // namespace piptub
