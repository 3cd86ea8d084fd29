#pragma once

#include <optional>
#include <string>

namespace piptub::terminal {

// Removes the capabilities that switch to and from the alternate screen
// (smcup, rmcup) from a compiled terminfo entry, by marking their string
// offsets absent. False when the bytes are not a compiled entry.
bool dropAlternateScreen(std::string& compiledEntry);

// Curses switches to the alternate screen when it starts and back when it
// ends, which would take the program's last screen away with it. While this
// exists, curses reads a private copy of the terminal's terminfo entry without
// those two capabilities (TERMINFO points at a temporary folder holding it),
// so everything is drawn on the normal screen. Make it, set up curses, then
// let it go: curses reads the entry once, when it is set up.
class NormalScreenTerminfo {
 public:
  explicit NormalScreenTerminfo(const std::string& terminalName);
  ~NormalScreenTerminfo();
  NormalScreenTerminfo(const NormalScreenTerminfo&) = delete;
  NormalScreenTerminfo& operator=(const NormalScreenTerminfo&) = delete;

  // False when the terminal's entry was not found as a file (a built-in or
  // unreadable entry); curses then uses the entry as it is.
  bool active() const { return !folder_.empty(); }

 private:
  std::string folder_;
  std::optional<std::string> previousTerminfo_;
};

}  // namespace piptub::terminal
