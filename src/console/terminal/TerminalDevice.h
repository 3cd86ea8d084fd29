#pragma once

#include <array>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "console/ConsoleDevice.h"
#include "console/TerminalHangup.h"
#include "console/terminal/KeyDecoder.h"
#include "console/printer/PrinterPort.h"

namespace piptub {

namespace terminal {
class HangupSignal;
class ResizeSignal;
class WallClockTimer;
}

struct TerminalOptions {
  // Shown in the notice while the terminal is too small.
  std::string programName = "piptub";
  FILE* output = stdout;
  FILE* input = stdin;
  // The terminfo name; empty for $TERM.
  std::string terminalType;
  // Handle SIGWINCH: follow the terminal's size.
  bool followResize = true;
  // Draw on the normal screen, so the last screen stays after the end.
  bool normalScreen = true;
  // Makes the printer that printer lines go to, given what tells it, while
  // it keeps the program waiting, whether Esc was typed. Without it every
  // printout ends in 25 device fault.
  printer::PrinterMaker makePrinter;
  // SIGHUP and SIGTERM noted by the program, which the device raises as a
  // TerminalHangup at its next wait; none when null.
  const terminal::HangupSignal* hangupSignal = nullptr;
};

// The console device on a real terminal, drawn with ncursesw on the
// terminal's normal screen. The 80 x 25 screen sits at the top left; a smaller
// terminal shows a short notice instead until it is made large enough. Keys
// are read from the input with poll/read and decoded by KeyDecoder, so curses'
// own key handling (and ESCDELAY) plays no part.
class TerminalDevice : public ConsoleDevice {
 public:
  explicit TerminalDevice(TerminalOptions options);
  ~TerminalDevice() override;
  TerminalDevice(const TerminalDevice&) = delete;
  TerminalDevice& operator=(const TerminalDevice&) = delete;

  // Ends curses and leaves the terminal as the program left it: the last
  // screen stays, attributes are off, and the cursor shows where the
  // program's cursor was. Also done by the destructor; later calls do nothing.
  // (Stopped by a signal instead, the program leaves the cursor on the row
  // below its screen; see TerminalRestore.)
  void close();
  // The same for a program that a signal ends (SIGHUP, SIGTERM, which it
  // took as a hang-up): the cursor goes where the signal would have left it
  // at once, to column 1 of the row below the screen.
  void closeAfterSignal();

  // True when the locale is UTF-8 and code page 437 glyphs go out as Unicode.
  bool unicode() const { return unicode_; }
  bool tooSmall() const { return tooSmall_; }
  // Whether the cursor was left at the start of a line (for messages after the end).
  bool cursorAtLineStart() const { return cursorColumn_ == 0; }

  // ConsoleDevice
  void present(const ScreenBuffer& screen) override;
  std::string pollKey(std::optional<std::chrono::milliseconds> wait) override;
  std::string waitingKey() override;
  void pause(std::chrono::milliseconds duration) override;
  void beep() override;
  int playTune(std::string_view music) override;
  std::tm localTime() override;
  std::chrono::milliseconds untilChange(const std::tm& shown, ClockUnit unit) override;
  int setLocalTime(const std::tm& time) override;
  void printerBeginJob(std::string_view title) override;
  int printerSend(std::string_view bytes) override;
  int printerFinishJob() override;
  void printerCancelJob() override;

 private:
  struct Curses;

  // Ends curses, then writes `reset`.
  void finish(const std::string& reset);
  void layout();
  void draw();
  void showNotice();
  void placeCursor(int row, int column, bool visible);
  void followSize();
  // What ended a wait.
  enum class Woken { input, resize, timeout, signal, timer };
  // Waits up to timeoutMs (without a limit when negative) for input, or
  // without wantInput only for a resize, and with wantTimer for the armed
  // wall-clock timer too; handles a resize when it comes.
  // Raises TerminalHangup from the first wait after SIGHUP or SIGTERM too.
  Woken wait(int timeoutMs, bool wantInput, bool wantTimer = false);
  // Raises TerminalHangup once SIGHUP or SIGTERM has come.
  void raiseHangupSignal() const;
  void readInput();
  // Asked while the printer keeps the program waiting: takes in what the
  // terminal has sent and tells whether Esc is among it. The keys typed
  // before the Esc are dropped, and the Esc stays waiting.
  bool escapeTyped();

  TerminalOptions options_;
  std::unique_ptr<printer::PrinterPort> printer_;  // none when no maker was given
  int inputFd_;
  int outputFd_;
  int inputFlags_ = -1;   // as found, to put back at the end
  int outputFlags_ = -1;
  bool unicode_ = false;
  std::unique_ptr<Curses> curses_;
  std::unique_ptr<terminal::ResizeSignal> resize_;
  std::unique_ptr<terminal::WallClockTimer> timer_;
  KeyDecoder decoder_;
  // The terminal went away (or SIGHUP or SIGTERM came) while the printer
  // waited: raised only once the printer's call has returned, which must
  // first end its talk with the print server.
  bool hungUpWhilePrinting_ = false;

  // What the program last presented, and what the terminal shows of it.
  ScreenBuffer wanted_;
  std::array<Cell, ScreenBuffer::rows * ScreenBuffer::columns> shown_{};
  bool shownValid_ = false;
  bool presented_ = false;
  bool tooSmall_ = false;

  // Where the cursor was left, 0-based, for close().
  int cursorRow_ = 0;
  int cursorColumn_ = 0;
  int cursorVisible_ = -1;
};

}  // namespace piptub
