#include "console/terminal/TerminalProgram.h"
#include "info/TubInfo.h"

int main() {
  return piptub::runOnTerminal("tub-info", [](piptub::ConsoleScreen& console) { piptub::runTubInfo(console); });
}
