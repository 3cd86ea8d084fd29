/*
 * Lets runCommandLine, given runWorkFileCommand for work-file commands, answer the arguments
 * first. The screens start through runPiptub only when no status comes back.
 */
#include "commandline/CommandLine.h"
#include "commandline/WorkFileCommands.h"
#include "console/terminal/TerminalProgram.h"
#include "frame/StartUp.h"

int main(int argc, char** argv) {
  // Arguments are answered before anything touches the terminal.
  if (auto status = piptub::commandline::runCommandLine(piptub::commandline::ProgramKind::piptub, argc, argv,
                                                        piptub::commandline::runWorkFileCommand))
    return *status;
  return piptub::runOnTerminal("piptub", piptub::runPiptub);
}
