/*
 * Runs the placeholder screen on the terminal and returns runOnTerminal's status.
 */
#include "console/terminal/TerminalProgram.h"
#include "frame/PlaceholderScreen.h"

int main() {
  return piptub::runOnTerminal("piptub", [](piptub::ConsoleScreen& console) { piptub::runPlaceholder(console); });
}
