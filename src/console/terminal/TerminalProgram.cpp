#include "console/terminal/TerminalProgram.h"

#include <unistd.h>

#include <cstdio>
#include <exception>
#include <string>

#include "console/terminal/HangupSignal.h"
#include "console/terminal/TerminalCheck.h"
#include "console/terminal/TerminalDevice.h"
#include "console/terminal/TerminalRestore.h"

namespace piptub {
namespace {

// Draws what the program left before it failed, so the screen it failed on
// stays visible; a terminal that has gone away is no reason for more trouble.
void presentQuietly(ConsoleScreen& console) {
  try {
    console.present();
  } catch (...) {
  }
}

// The program ended by a hang-up. A terminal that went away without a signal
// (closed under the program, its input at an end) ends it as the SIGHUP a
// hang-up brings would: with the same status, 129 where SIGHUP is ignored.
int hungUp(terminal::HangupSignal& hangupSignal) {
  hangupSignal.takeAsHangup();
  return 128 + hangupSignal.received();
}

}  // namespace

int runOnTerminal(const char* programName, const std::function<void(ConsoleScreen&)>& program,
                  const printer::PrinterMaker& makePrinter) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fprintf(stderr, "%s: standard input and output must be a terminal\n", programName);
    return 1;
  }
  if (std::string problem = terminal::terminalProblem(STDOUT_FILENO); !problem.empty()) {
    std::fprintf(stderr, "%s: %s\n", programName, problem.c_str());
    return 1;
  }

  // Saves the terminal modes and covers the signals from here on.
  terminal::TerminalRestore restore(STDOUT_FILENO);
  // SIGHUP and SIGTERM end the program at its next wait instead, so that what
  // it is doing (a save) is done and an operation can keep what was entered.
  terminal::HangupSignal hangupSignal;
  int status = 0;
  std::string message;
  bool atLineStart = true;
  try {
    TerminalOptions options;
    options.programName = programName;
    options.hangupSignal = &hangupSignal;
    options.makePrinter = makePrinter;
    TerminalDevice device(std::move(options));
    ConsoleScreen console(device);
    try {
      program(console);
      console.present();
    } catch (const TerminalHangup&) {
      status = hungUp(hangupSignal);
    } catch (const std::exception& error) {
      presentQuietly(console);
      message = error.what();
      status = 1;
    } catch (...) {
      presentQuietly(console);
      message = "stopped by an unexpected error";
      status = 1;
    }
    // Ended by a signal, the terminal is put right here, where no second
    // signal can cut it short, and the screen is left as the signal would
    // have left it at once.
    if (hangupSignal.received()) {
      device.closeAfterSignal();
    } else {
      atLineStart = device.cursorAtLineStart();
      device.close();
    }
  } catch (const TerminalHangup&) {
    status = hungUp(hangupSignal);
  } catch (const std::exception& error) {
    message = error.what();
    status = 1;
  }
  restore.restoreModes();

  if (!message.empty()) {
    // The cursor is where the program left it; start the message on a line of its own.
    const char* lineBreak = !atLineStart && isatty(STDERR_FILENO) ? "\r\n" : "";
    std::fprintf(stderr, "%s%s: %s\n", lineBreak, programName, message.c_str());
  }
  // SIGHUP or SIGTERM, whenever it came, ends the program by that signal.
  hangupSignal.endBySignal();
  return status;
}

}  // namespace piptub
