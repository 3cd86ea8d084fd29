#include "console/ConsoleScreen.h"

#include "console/ClockText.h"
#include "console/KeyText.h"

namespace piptub {
namespace {

constexpr char cursorLeft = 29;

// With Caps Lock on, a PC keyboard gives upper case for unshifted letters and
// lower case for shifted ones; a terminal reports only the resulting letter,
// so the layer swaps the case of letters while the flag is set.
void applyCapsLock(std::string& key) {
  if (key.size() != 1) return;
  char& c = key[0];
  if (c >= 'a' && c <= 'z')
    c = static_cast<char>(c - 'a' + 'A');
  else if (c >= 'A' && c <= 'Z')
    c = static_cast<char>(c - 'A' + 'a');
}

std::string trimmed(std::string_view text) {
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  std::size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

}  // namespace

void ConsoleScreen::raise(int errorCode) const { throw Failure(errorCode, location_); }

void ConsoleScreen::requireRange(int value, int low, int high) const {
  if (value < low || value > high) raise(errors::illegalFunctionCall);
}

Cell ConsoleScreen::blank() const { return Cell{' ', Attribute::of(foreground_, background_)}; }

// --- Screen output ----------------------------------------------------------

void ConsoleScreen::clearScreen() {
  screen_.fillRows(windowTop_, windowBottom_, blank());
  if (windowBottom_ < ScreenBuffer::rows) screen_.fillRows(ScreenBuffer::rows, ScreenBuffer::rows, blank());
  screen_.moveCursor(windowTop_, 1);
  // A clock read before no longer shows anywhere: the next screen waits for
  // its own, or for keys alone.
  if (windowTop_ == 1 && windowBottom_ >= ScreenBuffer::rows - 1) clockShown_.fill(std::nullopt);
}

void ConsoleScreen::locate(std::optional<int> row, std::optional<int> column, std::optional<int> show) {
  int newRow = row.value_or(screen_.cursorRow());
  int newColumn = column.value_or(cursorColumn());
  if (row) {
    requireRange(*row, 1, ScreenBuffer::rows);
    if (*row != ScreenBuffer::rows && (*row < windowTop_ || *row > windowBottom_))
      raise(errors::illegalFunctionCall);
  }
  if (column) requireRange(*column, 1, ScreenBuffer::columns);
  if (show) requireRange(*show, 0, 1);
  if (row || column) screen_.moveCursor(newRow, newColumn);
  if (show) screen_.showCursor(*show == 1);
}

void ConsoleScreen::setColor(std::optional<int> foreground, std::optional<int> background) {
  if (foreground) requireRange(*foreground, 0, 31);
  if (background) requireRange(*background, 0, 7);
  if (foreground) foreground_ = *foreground;
  if (background) background_ = *background;
}

int ConsoleScreen::cursorColumn() const {
  return screen_.cursorColumn() > ScreenBuffer::columns ? 1 : screen_.cursorColumn();
}

// A line end: column 1 of the next row. On the window's bottom row the
// window's rows move up instead; on row 25 below the window the cursor only
// returns to column 1, since rows outside the window never move.
void ConsoleScreen::lineEnd() {
  int row = screen_.cursorRow();
  if (row == windowBottom_) {
    screen_.scrollUp(windowTop_, windowBottom_, blank());
  } else if (row < ScreenBuffer::rows) {
    ++row;
  }
  screen_.moveCursor(row, 1);
}

void ConsoleScreen::writeCharacter(unsigned char character) {
  if (screen_.cursorColumn() > ScreenBuffer::columns) lineEnd();
  int row = screen_.cursorRow();
  int column = screen_.cursorColumn();
  screen_.set(row, column, Cell{character, Attribute::of(foreground_, background_)});
  screen_.moveCursor(row, column + 1);
}

void ConsoleScreen::putText(std::string_view text) {
  for (char c : text) {
    if (c == cursorLeft) {
      int column = screen_.cursorColumn();
      if (column > 1) screen_.moveCursor(screen_.cursorRow(), column - 1);
    } else {
      writeCharacter(static_cast<unsigned char>(c));
    }
  }
}

void ConsoleScreen::putTextAt(int row, int column, std::string_view text) {
  locate(row, column);
  putText(text);
}

void ConsoleScreen::putLine(std::string_view text) {
  putText(text);
  lineEnd();
}

std::string ConsoleScreen::numberText(long long value) {
  if (value < 0) return "-" + std::to_string(-(value + 1) + 1ULL);
  return " " + std::to_string(value);
}

void ConsoleScreen::putNumber(long long value) { putText(numberText(value) + " "); }

void ConsoleScreen::tabTo(int column) {
  // Columns past the row wrap round, as a BASIC TAB did.
  column = column < 1 ? 1 : (column - 1) % ScreenBuffer::columns + 1;
  if (screen_.cursorColumn() >= column) lineEnd();
  while (screen_.cursorColumn() < column) writeCharacter(' ');
}

void ConsoleScreen::putSpaces(int count) {
  for (int i = 0; i < count; ++i) writeCharacter(' ');
}

void ConsoleScreen::setTextWindow(int top, int bottom) {
  requireRange(top, 1, ScreenBuffer::rows);
  requireRange(bottom, top, ScreenBuffer::rows);
  windowTop_ = top;
  windowBottom_ = bottom;
  screen_.moveCursor(top, 1);
}

void ConsoleScreen::setTextWindow() { setTextWindow(1, 24); }

void ConsoleScreen::present() {
  if (screen_.generation() != presented_) {
    device_.present(screen_);
    presented_ = screen_.generation();
  }
}

// --- Keyboard -----------------------------------------------------------------

std::string ConsoleScreen::readKey() {
  present();
  std::optional<std::chrono::milliseconds> wait;
  for (std::size_t unit = 0; unit < clockShown_.size(); ++unit) {
    if (!clockShown_[unit]) continue;
    auto untilChange = device_.untilChange(*clockShown_[unit], static_cast<ClockUnit>(unit));
    if (!wait || untilChange < *wait) wait = untilChange;
  }
  std::string key = device_.pollKey(wait);
  // A key leaves a clock on screen standing, still to be kept current; only
  // a wait that ran out is where its screen reads it afresh, or shows none.
  if (key.empty()) clockShown_.fill(std::nullopt);
  if (keyboardFlags_ & capsLock) applyCapsLock(key);
  return key;
}

std::string ConsoleScreen::readWaitingKey() {
  std::string key = device_.waitingKey();
  if (keyboardFlags_ & capsLock) applyCapsLock(key);
  return key;
}

std::string ConsoleScreen::waitForKey() {
  std::string key;
  while ((key = readKey()).empty()) {
  }
  return key;
}

std::string ConsoleScreen::readLine(std::string_view prompt, bool keepLine, EchoAtRowEnd atRowEnd) {
  putText(prompt);
  std::string typed;
  // How many of the typed characters stand on the screen: all of them unless
  // the echo stopped at the end of the row.
  std::size_t shown = 0;
  for (;;) {
    std::string key = readKey();
    if (key.size() != 1) continue;  // nothing yet, or an extended key
    unsigned char c = static_cast<unsigned char>(key[0]);
    if (c == keys::enter) break;
    if (c == keys::backspace) {
      if (typed.empty()) continue;
      typed.pop_back();
      if (shown <= typed.size()) continue;  // the character was never shown
      --shown;
      int row = screen_.cursorRow();
      int column = screen_.cursorColumn();
      // The character before column 1 stands at the end of the row above,
      // except on row 25 below the window, where the echo went on in
      // column 1 of the same row.
      if (column > 1) {
        --column;
      } else if (row == ScreenBuffer::rows && row > windowBottom_) {
        column = ScreenBuffer::columns;
      } else if (row > windowTop_) {
        --row;
        column = ScreenBuffer::columns;
      }
      screen_.moveCursor(row, column);
      screen_.set(row, column, blank());
    } else if (c >= 32) {
      typed.push_back(static_cast<char>(c));
      if (atRowEnd == EchoAtRowEnd::stops && screen_.cursorColumn() > ScreenBuffer::columns) continue;
      writeCharacter(c);
      ++shown;
    }
  }
  if (!keepLine) lineEnd();
  return typed;
}

std::vector<std::string> ConsoleScreen::readFields(std::string_view prompt, bool questionMark, int count) {
  std::string fullPrompt(prompt);
  if (questionMark) fullPrompt += "? ";
  std::string line = readLine(fullPrompt, false);

  // Fields are separated by commas; a field that starts with a double quote
  // runs to the closing quote, commas included.
  std::vector<std::string> fields;
  std::size_t position = 0;
  while (static_cast<int>(fields.size()) < count) {
    if (position > line.size()) {
      fields.emplace_back();
      continue;
    }
    std::size_t start = line.find_first_not_of(' ', position);
    if (start != std::string::npos && line[start] == '"') {
      std::size_t close = line.find('"', start + 1);
      std::size_t stop = close == std::string::npos ? line.size() : close;
      fields.push_back(line.substr(start + 1, stop - start - 1));
      std::size_t comma = line.find(',', stop);
      position = comma == std::string::npos ? line.size() + 1 : comma + 1;
    } else {
      std::size_t comma = line.find(',', position);
      std::size_t stop = comma == std::string::npos ? line.size() : comma;
      fields.push_back(trimmed(std::string_view(line).substr(position, stop - position)));
      position = stop + 1;
    }
  }
  return fields;
}

// --- Sound ----------------------------------------------------------------------

void ConsoleScreen::beep() {
  present();
  device_.beep();
}

void ConsoleScreen::playTune(std::string_view music) {
  if (int code = device_.playTune(music)) raise(code);
}

// --- Clock ----------------------------------------------------------------------

void ConsoleScreen::clockRead(const std::tm& time, ClockUnit unit) {
  auto& shown = clockShown_[static_cast<std::size_t>(unit)];
  if (!shown) shown = time;
}

std::string ConsoleScreen::todayText() {
  const std::tm now = device_.localTime();
  clockRead(now, ClockUnit::day);
  return clock_text::dateText(now);
}

std::string ConsoleScreen::timeText() {
  const std::tm now = device_.localTime();
  clockRead(now, ClockUnit::second);
  return clock_text::timeText(now);
}

std::string ConsoleScreen::hoursMinutesText() {
  const std::tm now = device_.localTime();
  clockRead(now, ClockUnit::minute);
  return clock_text::timeText(now).substr(0, 5);
}

void ConsoleScreen::setSystemDate(std::string_view text) {
  auto date = clock_text::parseDate(text);
  if (!date) raise(errors::illegalFunctionCall);
  std::tm time = device_.localTime();
  time.tm_year = date->year - 1900;
  time.tm_mon = date->month - 1;
  time.tm_mday = date->day;
  time.tm_isdst = -1;
  if (int code = device_.setLocalTime(time)) raise(code);
}

void ConsoleScreen::setSystemTime(std::string_view text) {
  auto timeOfDay = clock_text::parseTime(text);
  if (!timeOfDay) raise(errors::illegalFunctionCall);
  std::tm time = device_.localTime();
  time.tm_hour = timeOfDay->hours;
  time.tm_min = timeOfDay->minutes;
  time.tm_sec = timeOfDay->seconds;
  time.tm_isdst = -1;
  if (int code = device_.setLocalTime(time)) raise(code);
}

void ConsoleScreen::pause(std::chrono::milliseconds duration) {
  present();
  device_.pause(duration);
}

// --- Printer --------------------------------------------------------------------

void ConsoleScreen::beginPrintout(std::string_view title) { device_.printerBeginJob(title); }

void ConsoleScreen::printerText(std::string_view text) {
  for (char c : text) {
    printerPending_.push_back(c);
    if (c == '\r')
      printerColumn_ = 1;
    else if (static_cast<unsigned char>(c) >= 32)
      ++printerColumn_;
  }
}

void ConsoleScreen::printerLine(std::string_view text) {
  printerText(text);
  printerPending_ += "\r\n";
  std::string line;
  line.swap(printerPending_);
  printerColumn_ = 1;
  present();
  if (int code = device_.printerSend(line)) raise(code);
}

void ConsoleScreen::printerTabTo(int column) {
  if (column < 1) raise(errors::illegalFunctionCall);
  if (printerColumn_ >= column) printerLine();
  printerSpaces(column - printerColumn_);
}

void ConsoleScreen::printerSpaces(int count) {
  if (count > 0) printerText(std::string(static_cast<std::size_t>(count), ' '));
}

void ConsoleScreen::endPrintout() {
  printerPending_.clear();
  printerColumn_ = 1;
  present();
  if (int code = device_.printerFinishJob()) raise(code);
}

void ConsoleScreen::abandonPrintout() {
  printerPending_.clear();
  printerColumn_ = 1;
  device_.printerCancelJob();
}

}  // namespace piptub
