#pragma once

#include <functional>

#include "console/ConsoleScreen.h"
#include "console/printer/PrinterPort.h"

namespace piptub {

// Runs one program on the real terminal: sets up the terminal backend, hands
// the program its ConsoleScreen, and restores the terminal on every way out
// (normal end, SIGTERM, SIGHUP, SIGINT, a crash), leaving the program's last
// screen in place: at a normal end with the cursor where the program put it,
// after a signal at the start of the row below the screen. Returns the exit
// status. SIGHUP and SIGTERM, like a terminal that goes away, reach the
// program as a TerminalHangup at its next wait; once it has unwound, the
// signal ends the process as it would have at once, and a terminal gone
// without a signal ends it as SIGHUP would (status 129). Printer lines go to the
// printer `makePrinter` makes; without it every printout ends in 25.
int runOnTerminal(const char* programName, const std::function<void(ConsoleScreen&)>& program,
                  const printer::PrinterMaker& makePrinter = {});

}  // namespace piptub
