#include "console/terminal/TerminalCheck.h"

#include <cstdlib>

// term.h defines capability names such as `lines` and `columns` as macros, so
// it stays in this file, away from the screen code.
#include <curses.h>
#include <term.h>

namespace piptub::terminal {

std::string terminalProblem(int fd) {
  const char* type = std::getenv("TERM");
  if (!type || !*type) return "TERM is not set, so the terminal type is unknown";

  int error = 0;
  TERMINAL* previous = cur_term;
  if (setupterm(type, fd, &error) != OK) {
    set_curterm(previous);
    return std::string("the terminal type '") + type + "' (TERM) is not known";
  }
  const char* cursorAddress = tigetstr("cup");
  bool usable = cursorAddress && cursorAddress != reinterpret_cast<char*>(-1) && tigetflag("hc") <= 0;
  del_curterm(cur_term);
  set_curterm(previous);
  if (!usable) return std::string("the terminal type '") + type + "' (TERM) cannot place the cursor";
  return {};
}

}  // namespace piptub::terminal
