// The main menu's clock on a real terminal: it shows hours and minutes, so
// the program sleeps until the minute turns and wakes only then.

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "ShellScript.h"
#include "support/TempFolder.h"
#include "StartUpDialog.h"
#include "TmuxSession.h"

namespace piptub::e2e {
namespace {

using namespace std::chrono_literals;
using WallClock = std::chrono::system_clock;

constexpr const char* piptub = PIPTUB_PATH;

// How often the process has gone to sleep of its own accord (waiting for
// input or for time), summed over its threads: each wake-up that ends in
// sleep again counts one.
long voluntarySwitches(int pid) {
  long sum = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
    std::ifstream status(task.path() / "status");
    for (std::string line; std::getline(status, line);) {
      std::istringstream fields(line);
      std::string name;
      long value = 0;
      if (fields >> name >> value && name == "voluntary_ctxt_switches:") sum += value;
    }
  }
  return sum;
}

std::tm localTime(WallClock::time_point at) {
  std::time_t seconds = WallClock::to_time_t(at);
  std::tm local{};
  localtime_r(&seconds, &local);
  return local;
}

// "TIME :  HH:MM" as the menu shows it at `at`.
std::string clockLine(WallClock::time_point at) {
  char text[32];
  std::tm local = localTime(at);
  std::snprintf(text, sizeof text, "TIME :  %02d:%02d", local.tm_hour, local.tm_min);
  return text;
}

// The start of the minute after `at`.
WallClock::time_point nextMinute(WallClock::time_point at) {
  const std::tm local = localTime(at);
  auto second = std::chrono::time_point_cast<std::chrono::seconds>(at);
  if (second > at) second -= 1s;
  return second + std::chrono::seconds(60 - local.tm_sec);
}

TEST(MenuClockTerminal, TheMainMenuClockTurnsAtTheMinuteWithNoWakeUpBefore) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  TempFolder folder;
  folder.write("JOB.DAT", "");
  TmuxSession::Options options;
  options.command = "cd " + quoted(folder.path().string()) + " && exec " + quoted(piptub);
  TmuxSession tmux(options);
  ASSERT_NO_FATAL_FAILURE(openJobDat(tmux));
  const int pid = tmux.panePid();

  // Too close to the minute, the span would be too short to tell one
  // wake-up from one a second: then the turn is watched first, and the
  // span without a turn after it.
  auto turn = nextMinute(WallClock::now());
  constexpr auto shortest = 6s;
  const bool watchTurnFirst = turn - WallClock::now() < shortest;
  if (watchTurnFirst) {
    std::this_thread::sleep_until(turn);
    EXPECT_TRUE(tmux.waitUntil([&] { return tmux.row(24).find(clockLine(turn)) != std::string::npos; }, 2s))
        << tmux.row(24) << " at " << clockLine(turn);
    std::this_thread::sleep_for(500ms);
    turn = nextMinute(WallClock::now());
  }

  const long before = voluntarySwitches(pid);
  const auto start = WallClock::now();
  if (watchTurnFirst) {
    std::this_thread::sleep_until(start + shortest);
    EXPECT_EQ(voluntarySwitches(pid), before) << "woken in " << shortest.count() << " s without a turn";
    return;
  }
  std::this_thread::sleep_until(turn - 200ms);
  const long beforeTurn = voluntarySwitches(pid);
  const std::string oldClock = clockLine(turn - 1s);
  EXPECT_NE(tmux.row(24).find(oldClock), std::string::npos) << tmux.row(24) << " before the turn";
  EXPECT_TRUE(tmux.waitUntil([&] { return tmux.row(24).find(clockLine(turn)) != std::string::npos; }, 2s))
      << tmux.row(24) << " after the turn to " << clockLine(turn);
  std::this_thread::sleep_for(100ms);  // back in its wait
  const long after = voluntarySwitches(pid);
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(turn - start).count();
  EXPECT_EQ(beforeTurn, before) << "woken in the " << seconds << " s before the minute";
  // The turn itself: woken once, back to sleep once (a write to the
  // terminal that has to wait may add one).
  EXPECT_GE(after - before, 1);
  EXPECT_LE(after - before, 2);
}

}  // namespace
}  // namespace piptub::e2e
