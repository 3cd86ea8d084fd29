// TerminalDevice on a pseudo-terminal: what it writes for a change, how keys
// typed on the other end come back, how long it waits, what a hangup does,
// and the last bytes when a signal stops the program.

#include "console/terminal/TerminalDevice.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <mutex>
#include <regex>
#include <thread>

#include "console/KeyText.h"
#include "console/terminal/TerminalRestore.h"
#include "support/PseudoTerminal.h"

namespace piptub {
namespace {

using namespace std::chrono_literals;

class TerminalDeviceOnPty : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pty_.opened());
    // Polls rather than blocks, so that it can be stopped before the master
    // is closed (a read in progress would keep the line from hanging up).
    drain_ = std::thread([this, master = pty_.master()] {
      char buffer[4096];
      while (!stop_) {
        pollfd ready{master, POLLIN, 0};
        if (poll(&ready, 1, 10) <= 0) continue;
        ssize_t count = read(master, buffer, sizeof buffer);
        if (count <= 0) break;
        std::lock_guard lock(mutex_);
        output_.append(buffer, static_cast<std::size_t>(count));
        ++reads_;
      }
    });

    previousLocale_ = std::setlocale(LC_ALL, nullptr);
    setenv("LC_ALL", "C.UTF-8", 1);
    TerminalOptions options = pty_.deviceOptions();
    output_file_ = options.output;
    input_file_ = options.input;
    device_ = std::make_unique<TerminalDevice>(std::move(options));
    startOutput_ = takeOutput();
  }

  void TearDown() override {
    device_.reset();
    stopDrain();
    pty_.closeMaster();
    pty_.closeSlave();
    if (output_file_) std::fclose(output_file_);
    if (input_file_) std::fclose(input_file_);
    unsetenv("LC_ALL");
    std::setlocale(LC_ALL, previousLocale_.c_str());
  }

  // What the device wrote since the last call, once nothing more arrives.
  std::string takeOutput() {
    std::uint64_t seen = ~0ULL;
    for (int quiet = 0; quiet < 3;) {
      std::this_thread::sleep_for(5ms);
      std::lock_guard lock(mutex_);
      quiet = reads_ == seen ? quiet + 1 : 0;
      seen = reads_;
    }
    std::lock_guard lock(mutex_);
    std::string text;
    text.swap(output_);
    return text;
  }

  void stopDrain() {
    stop_ = true;
    if (drain_.joinable()) drain_.join();
  }

  void type(std::string_view bytes) {
    ASSERT_EQ(write(pty_.master(), bytes.data(), bytes.size()), ssize_t(bytes.size()));
  }

  static ScreenBuffer filled(std::uint8_t character, Attribute attribute) {
    ScreenBuffer screen;
    screen.fillRows(1, ScreenBuffer::rows, Cell{character, attribute});
    return screen;
  }

  PseudoTerminal pty_;
  std::thread drain_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::string output_;
  std::uint64_t reads_ = 0;
  std::string startOutput_;
  std::string previousLocale_;
  FILE* output_file_ = nullptr;
  FILE* input_file_ = nullptr;
  std::unique_ptr<TerminalDevice> device_;
};

TEST_F(TerminalDeviceOnPty, SendsOnlyWhatChanged) {
  ScreenBuffer screen = filled('.', Attribute::of(7, 1));
  device_->present(screen);
  EXPECT_GT(takeOutput().size(), 2000u);

  screen.set(12, 40, Cell{'X', Attribute::of(14, 4)});
  device_->present(screen);
  std::string change = takeOutput();
  EXPECT_NE(change.find('X'), std::string::npos);
  EXPECT_LT(change.size(), 64u) << change;

  device_->present(screen);
  EXPECT_EQ(takeOutput(), "");
}

TEST_F(TerminalDeviceOnPty, DrawsCodePageGlyphsAsUnicode) {
  ASSERT_TRUE(device_->unicode());
  ScreenBuffer screen = filled(' ', Attribute::of(7, 0));
  screen.set(1, 1, Cell{0x01, Attribute::of(7, 0)});
  screen.set(1, 2, Cell{0xC9, Attribute::of(7, 0)});
  screen.set(1, 3, Cell{0xDB, Attribute::of(7, 0)});
  screen.set(1, 4, Cell{0x00, Attribute::of(7, 0)});
  screen.set(1, 5, Cell{0x7F, Attribute::of(7, 0)});
  device_->present(screen);
  // NUL shows as a blank.
  EXPECT_NE(takeOutput().find("\u263A\u2554\u2588 \u2302"), std::string::npos);
}

TEST_F(TerminalDeviceOnPty, PlacesAndHidesTheCursor) {
  ScreenBuffer screen = filled(' ', Attribute::of(7, 0));
  device_->present(screen);
  takeOutput();

  // Column 81 ("beyond the last column") shows on column 80.
  screen.moveCursor(5, 81);
  device_->present(screen);
  EXPECT_NE(takeOutput().find("\x1b[5;80H"), std::string::npos);

  screen.showCursor(false);
  device_->present(screen);
  EXPECT_NE(takeOutput().find("\x1b[?25l"), std::string::npos);
}

// The last screen stays: no alternate screen, nothing erased on the way out
// (not even the bottom line), and the cursor back where the program had it.
TEST_F(TerminalDeviceOnPty, ClosingLeavesTheLastScreenInPlace) {
  ScreenBuffer screen = filled('.', Attribute::of(7, 1));
  screen.moveCursor(15, 1);
  device_->present(screen);
  std::string drawing = takeOutput();

  device_->close();
  std::string closing = takeOutput();
  for (const std::string& output : {startOutput_, drawing, closing}) EXPECT_EQ(output.find("\x1b[?1049"), std::string::npos);
  for (const char* erase : {"\x1b[K", "\x1b[J", "\x1b[2J", "\x1b[1K"})
    EXPECT_EQ(closing.find(erase), std::string::npos) << "erases with " << erase + 1;

  std::smatch cup;
  std::string lastCup;
  for (auto rest = closing; std::regex_search(rest, cup, std::regex("\x1b\\[(\\d+);(\\d+)H")); rest = cup.suffix())
    lastCup = cup[1].str() + "," + cup[2].str();
  EXPECT_EQ(lastCup, "15,1");
  EXPECT_NE(closing.rfind("\x1b[?25h"), std::string::npos);
}

TEST_F(TerminalDeviceOnPty, DecodesTypedKeysInOrder) {
  type("a\x1b[A\r");
  EXPECT_EQ(device_->pollKey(500ms), "a");
  EXPECT_EQ(device_->pollKey(500ms), keys::up);
  EXPECT_EQ(device_->pollKey(500ms), "\r");
  EXPECT_EQ(device_->pollKey(0ms), "");
}

TEST_F(TerminalDeviceOnPty, WaitingKeysAreTakenWithoutWaiting) {
  EXPECT_EQ(device_->waitingKey(), "");
  type("a\x1b[B");
  // Until the bytes have crossed the line nothing is waiting; then both keys are.
  std::string first;
  for (int tries = 0; tries < 100 && first.empty(); ++tries) {
    first = device_->waitingKey();
    if (first.empty()) std::this_thread::sleep_for(5ms);
  }
  EXPECT_EQ(first, "a");
  EXPECT_EQ(device_->waitingKey(), keys::down);
  EXPECT_EQ(device_->waitingKey(), "");
  // The start of a sequence is no key yet; it stays for the next poll.
  type("\x1b[");
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(device_->waitingKey(), "");
  type("C");
  EXPECT_EQ(device_->pollKey(500ms), keys::right);
}

TEST_F(TerminalDeviceOnPty, LoneEscapeArrivesWithoutAFollowingKey) {
  type("\x1b");
  std::string key;
  for (int poll = 0; poll < 20 && key.empty(); ++poll) key = device_->pollKey(40ms);
  EXPECT_EQ(key, "\x1b");
}

// Without a limit the wait ends only for a key; an incomplete sequence
// still resolves after the Esc delay, and one that resolves to no key goes on
// waiting. The same holds for a long wait for a clock (on the wall-clock
// timer), which the Esc delay must not outlast. A typist who presses "!"
// every half second ends the wait should it not end by itself, so a fault
// fails rather than hangs; a key resolved by the Esc delay comes before the
// first "!".
TEST_F(TerminalDeviceOnPty, AWaitWithoutALimitOrForAClockEndsForAKeyOrTheEscDelay) {
  const struct {
    const char* what;
    std::string typed;
    std::string key;
  } cases[] = {{"nothing typed yet", "", "!"},
               {"a lone Esc", "\x1b", "\x1b"},
               {"Esc O, as Alt+Shift+O sends it", "\x1bO", std::string{'\0', '\x18'}},
               {"a cut sequence, dropped", "\x1b[1", "!"}};
  for (std::optional<std::chrono::milliseconds> limit : {std::optional<std::chrono::milliseconds>{}, {60'000ms}}) {
    for (const auto& item : cases) {
      type(item.typed);
      std::atomic<bool> returned{false};
      std::atomic<bool> typed{false};
      std::thread typist([this, &returned, &typed] {
        for (int tick = 1; !returned; ++tick) {
          std::this_thread::sleep_for(10ms);
          if (tick % 50 == 0) {
            typed = true;
            type("!");
          }
        }
      });
      std::string key = device_->pollKey(limit);
      const bool beforeTypist = !typed;
      returned = true;
      typist.join();
      EXPECT_EQ(key, item.key) << item.what << (limit ? " (waiting for a clock)" : "");
      if (item.key != "!") {
        EXPECT_TRUE(beforeTypist) << item.what << (limit ? " (waiting for a clock)" : "");
      }
      while (!device_->pollKey(50ms).empty()) {
      }
    }
  }
}

// Woken when the second it showed is over, the program reads the next one;
// a minute or a day is waited on to its own end, counted from the time shown.
TEST_F(TerminalDeviceOnPty, TheClockHasMovedOnWhenItsChangeIsDue) {
  for (int tries = 0; tries < 3; ++tries) {
    const std::tm before = device_->localTime();
    std::this_thread::sleep_for(device_->untilChange(before, ClockUnit::second));
    const std::tm after = device_->localTime();
    EXPECT_NE(before.tm_sec, after.tm_sec);
  }
  const std::tm now = device_->localTime();
  const auto minute = device_->untilChange(now, ClockUnit::minute);
  EXPECT_LE(minute, std::chrono::seconds(60 - now.tm_sec));
  // A second may pass between reading the clock and asking how long to wait.
  EXPECT_GT(minute, std::chrono::seconds(58 - now.tm_sec));
  const auto day = device_->untilChange(now, ClockUnit::day);
  const int secondsToday = now.tm_hour * 3600 + now.tm_min * 60 + now.tm_sec;
  // A day of 23 to 25 hours, with daylight saving.
  EXPECT_GT(day, std::chrono::hours(23) - std::chrono::seconds(secondsToday + 2));
  EXPECT_LE(day, std::chrono::hours(25) - std::chrono::seconds(secondsToday));
  std::tm earlier = now;
  earlier.tm_mday -= 1;
  earlier.tm_isdst = -1;
  std::mktime(&earlier);
  for (ClockUnit unit : {ClockUnit::second, ClockUnit::minute, ClockUnit::day})
    EXPECT_EQ(device_->untilChange(earlier, unit), 0ms);
}

TEST_F(TerminalDeviceOnPty, KeysTypedDuringAPauseStayWaiting) {
  type("xy");
  device_->pause(20ms);
  EXPECT_EQ(device_->pollKey(500ms), "x");
  EXPECT_EQ(device_->pollKey(500ms), "y");
}

TEST_F(TerminalDeviceOnPty, AnEscTypedDuringAPauseKeepsItsOwnTime) {
  // Esc, then a letter well after the Esc delay: two keys, not Alt+letter.
  std::thread typist([this] {
    type("\x1b");
    std::this_thread::sleep_for(150ms);
    type("x");
  });
  device_->pause(400ms);
  typist.join();
  EXPECT_EQ(device_->pollKey(500ms), "\x1b");
  EXPECT_EQ(device_->pollKey(500ms), "x");
}

TEST_F(TerminalDeviceOnPty, HangupEndsThePoll) {
  stopDrain();
  pty_.closeMaster();
  EXPECT_THROW(device_->pollKey(500ms), TerminalHangup);
}

// A program stopped from outside leaves the shell a row of its own: after
// the reset, the cursor goes to column 1 of row 25 (or of the last row of a
// smaller terminal) and a line feed takes it to the row below the screen,
// scrolling where there is none. Run in a child that the signal ends.
TEST(TerminalDeviceStoppedBySignal, LastBytesPutTheCursorOnTheRowBelowTheScreen) {
  for (int rows : {25, 30, 20}) {
    SCOPED_TRACE(std::to_string(rows) + " rows");
    PseudoTerminal pty(rows);
    ASSERT_TRUE(pty.opened());
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      pty.closeMaster();
      setenv("LC_ALL", "C.UTF-8", 1);
      terminal::TerminalRestore restore(pty.slave());
      TerminalDevice device(pty.deviceOptions());
      ScreenBuffer screen;
      screen.fillRows(1, ScreenBuffer::rows, Cell{'.', Attribute::of(7, 1)});
      screen.moveCursor(12, 40);
      device.present(screen);
      kill(getpid(), SIGTERM);
      _exit(1);
    }
    pty.closeSlave();
    std::string output;
    char buffer[4096];
    for (ssize_t count; (count = read(pty.master(), buffer, sizeof buffer)) > 0;)
      output.append(buffer, static_cast<std::size_t>(count));
    pty.closeMaster();
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);

    // The drawing (on a terminal too small for it, the size notice) comes
    // first and ends with the program's cursor; then the reset: full
    // scrolling region, colours off, the row below, cursor shown.
    const std::string lastRow = "\x1b[" + std::to_string(std::min(rows, 25)) + ";1H";
    std::size_t reset = output.rfind("\x1b[1;" + std::to_string(rows) + "r");
    ASSERT_NE(reset, std::string::npos) << testing::PrintToString(output);
    if (rows >= 25) {
      EXPECT_LT(output.rfind("\x1b[12;40H"), reset);
    }
    const std::string tail = output.substr(reset);
    std::size_t placed = tail.rfind(lastRow);
    ASSERT_NE(placed, std::string::npos) << testing::PrintToString(tail);
    // Only the line feed and the cursor's modes (cnorm) follow.
    const std::string modes = "(\x1b\\[\\?[0-9;]+[hl])*";
    EXPECT_TRUE(std::regex_match(tail.substr(placed + lastRow.size()), std::regex(modes + "\r?\n" + modes)))
        << testing::PrintToString(tail);
    EXPECT_NE(tail.find("\x1b[39;49m"), std::string::npos) << testing::PrintToString(tail);
  }
}

}  // namespace
}  // namespace piptub
