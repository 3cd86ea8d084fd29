#pragma once

#include <string_view>

namespace piptub::terminal {

// Puts the terminal back the way the program found it on every way out. The
// terminal modes are saved when it is made and restored when it goes (the
// normal end, an exception unwinding). For SIGTERM, SIGHUP, SIGINT, SIGQUIT
// and the crash signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP,
// SIGSYS, SIGXCPU, SIGXFSZ), a handler running on a stack of its own
// writes the reset bytes the display last gave (attributes off, cursor shown
// at the start of the row below the program's screen), restores the modes,
// and raises the signal again with its default action, so the exit status
// still tells what happened.
// Signals the caller ignores (nohup) stay ignored. One may exist at a time.
// Writes all the bytes with async-signal-safe calls only; a terminal that
// lags, or a descriptor left non-blocking, gets a bounded wait.
void writeAll(int fd, std::string_view bytes);

class TerminalRestore {
 public:
  explicit TerminalRestore(int terminalFd);
  ~TerminalRestore();
  TerminalRestore(const TerminalRestore&) = delete;
  TerminalRestore& operator=(const TerminalRestore&) = delete;

  // Sets the modes back now; the destructor does it again.
  void restoreModes() const;

  // The bytes a signal handler writes before it restores the modes. Safe to
  // call at any time, also while no TerminalRestore exists. Bytes that do not
  // fit the handler's fixed buffer are refused (false), keeping the last ones:
  // a cut escape sequence would do more harm than an old cursor position.
  static bool setResetBytes(std::string_view bytes);

 private:
  int fd_;
};

}  // namespace piptub::terminal
