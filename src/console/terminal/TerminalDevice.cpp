#include "console/terminal/TerminalDevice.h"

// Wide-character curses, without the function-like macros (erase, clear,
// move, ...) that would clash with the standard library.
#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS 1
#include <curses.h>

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <cwctype>
#include <optional>
#include <stdexcept>

#include "console/Cp437.h"
#include "console/Failure.h"
#include "console/terminal/ColourMap.h"
#include "console/terminal/GlyphMap.h"
#include "console/terminal/HangupSignal.h"
#include "console/terminal/NormalScreenTerminfo.h"
#include "console/terminal/ResizeSignal.h"
#include "console/terminal/SizeNotice.h"
#include "console/terminal/TerminalRestore.h"
#include "console/terminal/WallClockTimer.h"

namespace piptub {
namespace {

using Clock = KeyDecoder::Clock;
constexpr int screenRows = ScreenBuffer::rows;
constexpr int screenColumns = ScreenBuffer::columns;

// A terminfo string without its padding specifications ($<5>, $<2*/>): the
// bytes go out with write(), and a terminal emulator needs no delays.
std::string withoutPadding(const char* text) {
  std::string result;
  for (const char* p = text; *p; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* close = std::strchr(p + 2, '>');
      bool padding = close != nullptr;
      for (const char* q = p + 2; padding && q < close; ++q)
        padding = (*q >= '0' && *q <= '9') || *q == '.' || *q == '*' || *q == '/';
      if (padding) {
        p = close;
        continue;
      }
    }
    result.push_back(*p);
  }
  return result;
}

const char* terminfoString(const char* name) {
  const char* text = tigetstr(name);
  return text == reinterpret_cast<const char*>(-1) ? nullptr : text;
}

std::string capability(const char* name) {
  const char* text = terminfoString(name);
  return text ? withoutPadding(text) : std::string();
}

std::string capability(const char* name, int first, int second) {
  const char* text = terminfoString(name);
  if (!text) return {};
  const char* expanded = tiparm(text, first, second);
  return expanded ? withoutPadding(expanded) : std::string();
}

// Clears O_NONBLOCK on a descriptor another program may have left so, and
// returns the flags to put back at the end.
int blockingFlags(int fd) {
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0 && (flags & O_NONBLOCK)) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return flags;
}

// A wait for poll(), in milliseconds from 0 to INT_MAX.
int pollTimeout(std::chrono::milliseconds left) {
  return static_cast<int>(std::clamp<long long>(left.count(), 0, INT_MAX));
}

// A character this locale can put out as one narrow cell.
bool encodable(wchar_t character) {
  char bytes[MB_LEN_MAX];
  std::mbstate_t state{};
  return std::wcrtomb(bytes, character, &state) != static_cast<std::size_t>(-1) && std::iswprint(character) &&
         wcwidth(character) == 1;
}

}  // namespace

// Everything that needs curses' own types.
struct TerminalDevice::Curses {
  SCREEN* screen = nullptr;
  terminal::ColourPlan plan = terminal::ColourPlan::choose(false, 0, 0);

  // How each code page 437 byte goes out: a character and the attributes it
  // needs (A_ALTCHARSET for line drawing).
  struct Glyph {
    wchar_t character;
    attr_t attributes;
  };
  std::array<Glyph, 256> glyphs{};

  // How each cell attribute goes out.
  struct Look {
    attr_t attributes;
    short pair;
    bool hidden;
  };
  std::array<Look, 256> looks{};

  std::array<cchar_t, screenColumns> run{};

  void setUpColours() {
    bool colours = has_colors() && start_color() == OK;
    plan = terminal::ColourPlan::choose(colours, COLORS, COLOR_PAIRS);
    if (plan.depth() != terminal::ColourPlan::Depth::monochrome) {
      // Pair 0 is the terminal's own colours (the notice, the area beside a
      // larger terminal's 80 x 25) unless every pair is needed.
      if (plan.pairZeroIsWhiteOnBlack())
        assume_default_colors(COLOR_WHITE, COLOR_BLACK);
      else
        use_default_colors();
      for (int combination = 0; combination < plan.combinations(); ++combination) {
        auto pair = plan.pairOfCombination(combination);
        if (pair.pair != 0)
          init_pair(static_cast<short>(pair.pair), static_cast<short>(pair.foreground),
                    static_cast<short>(pair.background));
      }
    }
    for (int value = 0; value < 256; ++value) {
      Attribute attribute{static_cast<std::uint8_t>(value)};
      auto rendition = plan.rendition(attribute);
      attr_t attributes = A_NORMAL;
      if (rendition.bold) attributes |= A_BOLD;
      if (rendition.reverse) attributes |= A_REVERSE;
      if (attribute.blinks()) attributes |= A_BLINK;
      looks[value] = Look{attributes, static_cast<short>(rendition.pair), rendition.hidden};
    }
  }

  // In a UTF-8 locale every byte shows its Unicode glyph. Otherwise a glyph
  // the locale can encode goes out as it is, line drawing uses the terminal's
  // line-drawing set (acs_map is known once curses is set up), and the rest
  // falls back to ASCII.
  void setUpGlyphs(bool unicode) {
    for (int value = 0; value < 256; ++value) {
      auto byte = static_cast<std::uint8_t>(value);
      auto character = static_cast<wchar_t>(cp437::glyph(byte));
      if (unicode || (character >= 32 && character < 127) || encodable(character)) {
        glyphs[value] = Glyph{character, A_NORMAL};
      } else if (char letter = terminal::lineDrawingLetter(byte)) {
        chtype drawing = NCURSES_ACS(letter);
        glyphs[value] = Glyph{static_cast<wchar_t>(drawing & A_CHARTEXT), static_cast<attr_t>(drawing & A_ATTRIBUTES)};
      } else {
        glyphs[value] = Glyph{static_cast<wchar_t>(cp437::asciiFallback(byte)), A_NORMAL};
      }
    }
  }

  void render(Cell cell, cchar_t& out) const {
    const Look& look = looks[cell.attribute.value];
    const Glyph& glyph = glyphs[cell.character];
    wchar_t text[2] = {look.hidden ? L' ' : glyph.character, L'\0'};
    attr_t attributes = look.attributes | (look.hidden ? A_NORMAL : glyph.attributes);
    setcchar(&out, text, attributes, look.pair, nullptr);
  }

  // Bytes that leave the terminal usable with the cursor at row, column
  // (0-based): full scrolling region (which homes the cursor, so it comes
  // first), attributes and colours off, cursor placed and shown.
  static std::string resetFor(int row, int column) {
    return capability("csr", 0, LINES - 1) + capability("sgr0") + capability("op") + capability("cup", row, column) +
           capability("cnorm");
  }

  // What a signal handler writes when the program is stopped from outside:
  // the reset with the cursor at column 1 of the row below the program's 25,
  // a line feed from the 25th row that scrolls one row where the terminal
  // has no more, so that the shell goes on at a row of its own and not in
  // the middle of the screen. Depends only on the terminal's height.
  static std::string signalReset() { return resetFor(std::min(screenRows, LINES) - 1, 0) + "\n"; }
  static void armSignalReset() { terminal::TerminalRestore::setResetBytes(signalReset()); }
};

TerminalDevice::TerminalDevice(TerminalOptions options)
    : options_(std::move(options)), inputFd_(fileno(options_.input)), outputFd_(fileno(options_.output)) {
  inputFlags_ = blockingFlags(inputFd_);
  outputFlags_ = blockingFlags(outputFd_);
  std::setlocale(LC_ALL, "");
  unicode_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  decoder_ = KeyDecoder(unicode_);
  if (options_.makePrinter) printer_ = options_.makePrinter([this] { return escapeTyped(); });

  std::string type = options_.terminalType;
  if (type.empty())
    if (const char* environment = std::getenv("TERM")) type = environment;

  // Before curses starts, so that it leaves SIGWINCH to us.
  if (options_.followResize) resize_ = std::make_unique<terminal::ResizeSignal>();
  timer_ = std::make_unique<terminal::WallClockTimer>();

  // The size comes from the terminal, not from LINES and COLUMNS.
  use_env(FALSE);
  use_tioctl(TRUE);
  SCREEN* screen = nullptr;
  {
    std::optional<terminal::NormalScreenTerminfo> normalScreen;
    if (options_.normalScreen) normalScreen.emplace(type);
    screen = newterm(type.empty() ? nullptr : type.c_str(), options_.output, options_.input);
  }
  if (!screen) throw std::runtime_error("cannot drive the terminal type '" + type + "'");
  curses_ = std::make_unique<Curses>();
  curses_->screen = screen;

  raw();
  noecho();
  nonl();
  keypad(stdscr, FALSE);
  // No meta(): raw() already passes 8-bit input, and meta mode would switch
  // the terminal's Alt key to 8-bit characters and leave it so.
  intrflush(stdscr, FALSE);
  scrollok(stdscr, FALSE);
  leaveok(stdscr, FALSE);
  // Keys waiting must not hold back drawing: the program draws, then reads.
  typeahead(-1);

  curses_->setUpColours();
  curses_->setUpGlyphs(unicode_);
  layout();
}

TerminalDevice::~TerminalDevice() {
  close();
  if (inputFlags_ >= 0) fcntl(inputFd_, F_SETFL, inputFlags_);
  if (outputFlags_ >= 0 && outputFd_ != inputFd_) fcntl(outputFd_, F_SETFL, outputFlags_);
}

void TerminalDevice::close() {
  if (curses_) finish(Curses::resetFor(cursorRow_, cursorColumn_));
}

void TerminalDevice::closeAfterSignal() {
  if (curses_) finish(Curses::signalReset());
}

void TerminalDevice::finish(const std::string& reset) {
  // Unless pair 0 is the terminal's own colours, endwin clears the bottom
  // line to them, which would wipe row 25 of the last screen.
  if (curses_->plan.depth() != terminal::ColourPlan::Depth::monochrome) use_default_colors();
  // endwin puts the cursor on the bottom line; the reset then puts it where
  // the program's end leaves it, so what follows (a shell prompt) appears
  // there.
  endwin();
  std::fflush(options_.output);
  terminal::writeAll(outputFd_, reset);
  // The terminal is as the program leaves it; a signal from here on has
  // nothing more to put right than the modes.
  terminal::TerminalRestore::setResetBytes({});
  delscreen(curses_->screen);
  curses_.reset();
}

// --- Display ------------------------------------------------------------------

void TerminalDevice::layout() {
  Curses::armSignalReset();
  tooSmall_ = LINES < screenRows || COLS < screenColumns;
  shownValid_ = false;
  werase(stdscr);
  if (tooSmall_)
    showNotice();
  else if (presented_)
    draw();
}

void TerminalDevice::present(const ScreenBuffer& screen) {
  if (!curses_) return;
  wanted_ = screen;
  presented_ = true;
  if (!tooSmall_) draw();
}

void TerminalDevice::draw() {
  Curses& curses = *curses_;
  for (int row = 0; row < screenRows; ++row) {
    Cell* shown = &shown_[static_cast<std::size_t>(row * screenColumns)];
    auto changed = [&](int column) { return !shownValid_ || shown[column] != wanted_.at(row + 1, column + 1); };
    int column = 0;
    while (column < screenColumns) {
      if (!changed(column)) {
        ++column;
        continue;
      }
      int start = column;
      int count = 0;
      for (; column < screenColumns && changed(column); ++column) {
        Cell cell = wanted_.at(row + 1, column + 1);
        curses.render(cell, curses.run[static_cast<std::size_t>(count++)]);
        shown[column] = cell;
      }
      mvwadd_wchnstr(stdscr, row, start, curses.run.data(), count);
    }
  }
  shownValid_ = true;
  // Column 81, "beyond the last column", shows on the last column.
  placeCursor(wanted_.cursorRow() - 1, std::min(wanted_.cursorColumn(), screenColumns) - 1, wanted_.cursorVisible());
}

void TerminalDevice::showNotice() {
  auto lines = terminal::sizeNotice(options_.programName, COLS, LINES);
  for (std::size_t i = 0; i < lines.size(); ++i) mvwaddnstr(stdscr, static_cast<int>(i), 0, lines[i].c_str(), COLS);
  placeCursor(std::min(static_cast<int>(lines.size()), LINES - 1), 0, false);
}

void TerminalDevice::placeCursor(int row, int column, bool visible) {
  wmove(stdscr, row, column);
  // Hide before drawing and show after, so no cursor runs across the update.
  bool change = cursorVisible_ != static_cast<int>(visible);
  if (change && !visible) curs_set(0);
  wrefresh(stdscr);
  if (change && visible) curs_set(1);
  cursorVisible_ = visible;
  cursorRow_ = row;
  cursorColumn_ = column;
}

void TerminalDevice::followSize() {
  winsize size{};
  if (ioctl(outputFd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
    resize_term(size.ws_row, size.ws_col);
  // Whatever the terminal did with its contents, paint everything afresh.
  clearok(curscr, TRUE);
  layout();
}

// --- Keyboard and time ------------------------------------------------------------

void TerminalDevice::raiseHangupSignal() const {
  if (options_.hangupSignal && options_.hangupSignal->received()) throw TerminalHangup();
}

TerminalDevice::Woken TerminalDevice::wait(int timeoutMs, bool wantInput, bool wantTimer) {
  raiseHangupSignal();
  pollfd fds[4];
  nfds_t count = 0;
  if (wantInput) fds[count++] = pollfd{inputFd_, POLLIN, 0};
  // Readable once SIGHUP or SIGTERM has come; never emptied, so every later
  // wait ends at once too.
  if (options_.hangupSignal) fds[count++] = pollfd{options_.hangupSignal->fd(), POLLIN, 0};
  int resizeSlot = -1;
  if (resize_) {
    resizeSlot = static_cast<int>(count);
    fds[count++] = pollfd{resize_->fd(), POLLIN, 0};
  }
  int timerSlot = -1;
  if (wantTimer) {
    timerSlot = static_cast<int>(count);
    fds[count++] = pollfd{timer_->fd(), POLLIN, 0};
  }
  int ready = poll(count ? fds : nullptr, count, timeoutMs);
  raiseHangupSignal();
  if (ready == 0) return Woken::timeout;
  if (ready < 0) return Woken::signal;
  if (resizeSlot >= 0 && fds[resizeSlot].revents != 0 && resize_->takePending() && curses_) followSize();
  // POLLHUP and POLLERR count as ready too: the read then reports the hangup.
  if (wantInput && fds[0].revents != 0) return Woken::input;
  return timerSlot >= 0 && fds[timerSlot].revents != 0 ? Woken::timer : Woken::resize;
}

void TerminalDevice::readInput() {
  char buffer[512];
  ssize_t count = read(inputFd_, buffer, sizeof buffer);
  if (count > 0) {
    decoder_.feed(std::string_view(buffer, static_cast<std::size_t>(count)), Clock::now());
    return;
  }
  if (count < 0 && (errno == EINTR || errno == EAGAIN)) return;
  throw TerminalHangup();
}

std::string TerminalDevice::pollKey(std::optional<std::chrono::milliseconds> waitFor) {
  // A limited wait is one for a clock on screen to change: it ends on the
  // wall clock's timer where there is one, else after the time has run on
  // the steady clock.
  const bool onTimer = waitFor && timer_->arm(*waitFor);
  struct Disarm {
    terminal::WallClockTimer* timer;
    ~Disarm() {
      if (timer) timer->disarm();
    }
  } disarm{onTimer ? timer_.get() : nullptr};
  std::optional<Clock::time_point> deadline;
  if (waitFor && !onTimer) deadline = Clock::now() + *waitFor;
  for (;;) {
    // Once told to end, the program takes no more keys, not even those
    // typed before.
    raiseHangupSignal();
    auto now = Clock::now();
    decoder_.expire(now);
    if (auto key = decoder_.next()) {
      // Keys pressed at the size notice would act on a screen nobody sees.
      if (tooSmall_) continue;
      return *key;
    }

    int timeout = deadline ? pollTimeout(std::chrono::ceil<std::chrono::milliseconds>(*deadline - now)) : -1;
    // A lone Esc waits only until it can be told from the start of a sequence.
    if (auto expiry = decoder_.timeToExpiry(now)) {
      int untilExpiry = pollTimeout(*expiry);
      timeout = timeout < 0 ? untilExpiry : std::min(timeout, untilExpiry);
    }
    Woken woken = wait(timeout, true, onTimer);
    if (woken == Woken::input) {
      readInput();
      continue;
    }
    const bool over = onTimer ? woken == Woken::timer : deadline ? Clock::now() >= *deadline : woken != Woken::timeout;
    if (over) {
      // Time is up, or without a limit a resize or a signal came: the caller
      // may have something to show.
      decoder_.expire(Clock::now());
      while (auto key = decoder_.next())
        if (!tooSmall_) return *key;
      return {};
    }
  }
}

// Takes in what the terminal has already sent, without waiting for more. A
// sequence still incomplete is no key yet: it is left for the next poll.
std::string TerminalDevice::waitingKey() {
  for (;;) {
    raiseHangupSignal();  // as in pollKey
    decoder_.expire(Clock::now());
    if (auto key = decoder_.next()) {
      if (tooSmall_) continue;  // as in pollKey
      return *key;
    }
    if (wait(0, true) != Woken::input) return {};
    readInput();
  }
}

void TerminalDevice::pause(std::chrono::milliseconds duration) {
  if (curses_) doupdate();
  // Keys typed meanwhile are read as they come, so that their timing (an Esc
  // alone, or the start of a sequence) is kept; they wait in the decoder for
  // the next pollKey.
  const auto deadline = Clock::now() + duration;
  for (auto now = Clock::now(); now < deadline; now = Clock::now()) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
    if (auto expiry = decoder_.timeToExpiry(now)) left = std::min<long long>(left, std::max<long long>(0, expiry->count()));
    if (wait(pollTimeout(std::chrono::milliseconds{left}), true) == Woken::input) readInput();
    decoder_.expire(Clock::now());
  }
}

void TerminalDevice::beep() {
  if (curses_) ::beep();
}

int TerminalDevice::playTune(std::string_view) { return errors::advancedFeature; }

// The same clock for the time and for the wait until it changes: time() may
// read a coarser copy that lags the second by a few milliseconds, and a clock
// woken at its second would then show the old one.
std::tm TerminalDevice::localTime() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::time_t seconds = now.tv_sec;
  std::tm local{};
  localtime_r(&seconds, &local);
  return local;
}

// The change is counted from the time shown, not from now, so a clock read
// just before its minute and waited on just after is woken at once.
std::chrono::milliseconds TerminalDevice::untilChange(const std::tm& shown, ClockUnit unit) {
  std::tm next = shown;  // its daylight-saving flag tells an hour that comes twice
  std::time_t change = std::mktime(&next);
  if (change == static_cast<std::time_t>(-1)) return std::chrono::milliseconds{0};
  switch (unit) {
    case ClockUnit::second:
      change += 1;
      break;
    case ClockUnit::minute:
      change += 60 - shown.tm_sec;
      break;
    case ClockUnit::day:
      // Midnight of the next day, however long this day is (a change of
      // daylight saving makes it 23 or 25 hours), or the first time of it
      // where the clock skips midnight.
      next = shown;
      next.tm_mday += 1;
      next.tm_hour = next.tm_min = next.tm_sec = 0;
      next.tm_isdst = -1;
      change = std::mktime(&next);
      if (change == static_cast<std::time_t>(-1)) return std::chrono::milliseconds{0};
      break;
  }
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const auto left = std::chrono::seconds{change - now.tv_sec} - std::chrono::nanoseconds{now.tv_nsec};
  return std::max(std::chrono::milliseconds{0}, std::chrono::ceil<std::chrono::milliseconds>(left));
}

int TerminalDevice::setLocalTime(const std::tm& time) {
  std::tm wanted = time;
  wanted.tm_isdst = -1;
  std::time_t seconds = std::mktime(&wanted);
  if (seconds == static_cast<std::time_t>(-1)) return errors::illegalFunctionCall;
  timespec value{};
  value.tv_sec = seconds;
  if (clock_settime(CLOCK_REALTIME, &value) == 0) return 0;
  return errno == EPERM ? errors::permissionDenied : errors::illegalFunctionCall;
}

bool TerminalDevice::escapeTyped() {
  try {
    while (wait(0, true) == Woken::input) readInput();
  } catch (const TerminalHangup&) {
    hungUpWhilePrinting_ = true;
    return true;
  }
  decoder_.expire(Clock::now());
  return decoder_.skipTo("\x1B");
}

void TerminalDevice::printerBeginJob(std::string_view title) {
  if (printer_) printer_->begin(title);
}

int TerminalDevice::printerSend(std::string_view bytes) {
  if (!printer_) return errors::deviceFault;
  const int code = printer_->send(bytes);
  if (hungUpWhilePrinting_) throw TerminalHangup();
  return code;
}

int TerminalDevice::printerFinishJob() {
  if (!printer_) return errors::deviceFault;
  const int code = printer_->finish();
  if (hungUpWhilePrinting_) throw TerminalHangup();
  return code;
}

void TerminalDevice::printerCancelJob() {
  if (printer_) printer_->cancel();
}

}  // namespace piptub
