/*
 * Runs each printer call through ErrorHandler::attempt under the caller's step number, which all
 * lines of one printLines call share.
 */
#include "tasks/PrinterOutput.h"

#include "frame/ErrorHandler.h"

namespace piptub {

void printLines(Program& program, int location, const std::vector<std::string>& lines) {
  for (const std::string& line : lines)
    ErrorHandler::attempt(program, location, [&] { program.console.printerLine(line); });
}

void finishPrintout(Program& program, int location) {
  ErrorHandler::attempt(program, location, [&] { program.console.endPrintout(); });
}

}  // namespace piptub
