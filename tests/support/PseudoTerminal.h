#pragma once

#include <pty.h>
#include <unistd.h>

#include <cstdio>

#include "console/terminal/TerminalDevice.h"

namespace piptub {

// A pseudo-terminal of `rows` x `columns` (the screen's 25 x 80 unless told)
// for a TerminalDevice: the program's end (slave) for the device, the other
// end (master) for the test or benchmark, which reads what the device draws
// and types keys into it. Whichever end is still open is closed at the end.
class PseudoTerminal {
 public:
  explicit PseudoTerminal(int rows = 25, int columns = 80) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) master_ = slave_ = -1;
  }
  ~PseudoTerminal() {
    closeMaster();
    closeSlave();
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  // False when the system had no pseudo-terminal to give.
  bool opened() const { return master_ >= 0; }
  int master() const { return master_; }
  int slave() const { return slave_; }
  void closeMaster() { closeEnd(master_); }
  void closeSlave() { closeEnd(slave_); }

  // A device on the program's end as an xterm-256color of a fixed size: it
  // writes and reads streams on copies of the end, which stay the caller's
  // to close.
  TerminalOptions deviceOptions() const {
    TerminalOptions options;
    options.output = fdopen(dup(slave_), "w");
    options.input = fdopen(dup(slave_), "r");
    options.terminalType = "xterm-256color";
    options.followResize = false;
    return options;
  }

 private:
  static void closeEnd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }

  int master_ = -1;
  int slave_ = -1;
};

}  // namespace piptub
