#include "console/terminal/TerminalProgram.h"
#include "frame/StartUp.h"

int main() { return piptub::runOnTerminal("piptub", piptub::runPiptub); }
