#include "commandline/CommandLine.h"
#include "commandline/WorkFileCommands.h"
#include "console/printer/CupsPrinter.h"
#include "console/terminal/TerminalProgram.h"
#include "frame/StartUp.h"

int main(int argc, char** argv) {
  // Arguments are answered before anything touches the terminal.
  if (auto status = piptub::commandline::runCommandLine(piptub::commandline::ProgramKind::piptub, argc, argv,
                                                        piptub::commandline::runWorkFileCommand))
    return *status;
  // Printer lines go to the system print spooler.
  return piptub::runOnTerminal("piptub", piptub::runPiptub, [](std::function<bool()> escapeTyped) {
    piptub::printer::CupsPrinter::Settings settings;
    settings.escapeTyped = std::move(escapeTyped);
    return std::make_unique<piptub::printer::CupsPrinter>(std::move(settings));
  });
}
