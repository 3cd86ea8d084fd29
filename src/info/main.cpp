/*
 * Passes the arguments to runCommandLine first: a status from it ends the program, and without one
 * the information screen runs on the terminal.
 */
#include "commandline/CommandLine.h"
#include "console/terminal/TerminalProgram.h"
#include "info/TubInfo.h"

int main(int argc, char** argv) {
  // Arguments are answered before anything touches the terminal.
  if (auto status = piptub::commandline::runCommandLine(piptub::commandline::ProgramKind::tubInfo, argc, argv))
    return *status;
  return piptub::runOnTerminal("tub-info", [](piptub::ConsoleScreen& console) { piptub::runTubInfo(console); });
}
