/*
 * Feeds scripted keys to menuChoice and checks the number it returns, the beeps and the place of
 * the marker, then the clock that runs while it waits. The marker stands in column 29 on rows 7 to
 * 15, so Enter on row r gives choice r - 6. A switch to the other menu does not return but throws
 * Transfer, which the caller has to catch. Where a test loops over cases or menus, each round
 * builds its own console and program, so that no key, beep or marker carries over.
 */
#include "frame/MenuChoice.h"

#include "frame/FrameFixture.h"
#include "frame/ScreenFlow.h"
#include "support/ShowsInColour.h"

namespace piptub {
namespace {

class MenuChoiceTest : public FrameFixture {};

// One round: the keys sent and what must come of them. Each key list ends with a key that makes
// menuChoice return or throw.
struct Case {
  const char* what;
  Menu menu;
  std::vector<std::string> keys;
  int choice;      // 0: the menu switched
  int beeps;
  int markerRow;   // where the marker stands at the end
};

TEST_F(MenuChoiceTest, KeysGiveChoicesBeepsAndMarkerMoves) {
  const std::string enter = "\r";
  const std::vector<std::string> eightDown(8, keys::down);
  // Takes the keys by value, so eightDown stays as it is for the next case.
  auto with = [](std::vector<std::string> keys, std::initializer_list<std::string> more) {
    keys.insert(keys.end(), more);
    return keys;
  };
  // H, P, K and M are the second bytes a PC keyboard gives after a NUL for up, down, left and
  // right, and the menu takes the bare letters as those arrows. Eight downs lead from row 7 to row
  // 15, the last entry; a ninth beeps and stays there.
  const Case cases[] = {
      {"Enter at once takes entry 1", Menu::main, {enter}, 1, 0, 7},
      {"a digit is taken at once, marker unmoved", Menu::main, {"5"}, 5, 0, 7},
      {"down eight times and Enter", Menu::main, with(eightDown, {enter}), 9, 0, 15},
      {"a ninth down beeps", Menu::main, with(eightDown, {keys::down, enter}), 9, 1, 15},
      {"up on row 7 beeps", Menu::main, {keys::up, enter}, 1, 1, 7},
      {"down, down, up", Menu::main, {keys::down, keys::down, keys::up, enter}, 2, 0, 8},
      {"P and H are down and up", Menu::main, {"P", "P", "H", enter}, 2, 0, 8},
      {"0, letters, Esc and function keys are ignored", Menu::main,
       {"0", "A", "\x1B", keys::functionKey(1), "\t", "3"}, 3, 0, 7},
      {"left on the main menu beeps", Menu::main, {keys::left, "K", enter}, 1, 2, 7},
      {"right on the file menu beeps", Menu::fileMaintenance, {keys::right, "M", "2"}, 2, 2, 7},
      {"right on the main menu switches", Menu::main, {keys::down, keys::right}, 0, 0, 8},
      {"M on the main menu switches", Menu::main, {"M"}, 0, 0, 7},
      {"left on the file menu switches", Menu::fileMaintenance, {keys::left}, 0, 0, 7},
  };
  for (const Case& item : cases) {
    HeadlessConsole fresh;
    Program freshProgram(fresh.console);
    fresh.console.setColor(7, 1);
    fresh.console.clearScreen();
    for (const std::string& key : item.keys) fresh.device.key(key);
    int choice = -1;
    try {
      choice = menuChoice(freshProgram, item.menu);
    } catch (const Transfer&) {
      // The switch has no return value, so 0, which is no menu entry, stands for it.
      choice = 0;
    }
    EXPECT_EQ(choice, item.choice) << item.what;
    EXPECT_EQ(fresh.device.beeps(), item.beeps) << item.what;
    for (int row = 7; row <= 15; ++row) {
      // The other eight rows must be blank in column 29, so a move has to wipe the marker from the
      // row it leaves.
      char expected = row == item.markerRow ? '\x1A' : ' ';
      EXPECT_EQ(fresh.text(row, 29, 1)[0], expected) << item.what << " row " << row;
    }
    EXPECT_TRUE(fresh.coloured(item.markerRow, 29, 1, 3, 1)) << item.what;
    // A key left over would mean that the menu ended too early, for instance at a key it should
    // ignore.
    EXPECT_TRUE(fresh.device.scriptDone()) << item.what;
  }
}

TEST_F(MenuChoiceTest, PromptAndTheClockThatRunsWhileItWaits) {
  device.setNow(2026, 12, 22, 9, 59, 0);
  device.check([&] {
    EXPECT_TRUE(showsInColour(twin, 18, 29, "ENTER THE NUMBER OF YOUR CHOICE: ", 7, 1));
  });
  device.wait(std::chrono::milliseconds(100));
  device.check([&] {
    EXPECT_TRUE(showsInColour(twin, 24, 31, "TIME :  ", 3, 1));
    EXPECT_TRUE(showsInColour(twin, 24, 39, "09:59", 7, 1));
    EXPECT_EQ(at(24, 44), ' ');  // hours and minutes only
  });
  // 61 seconds after 09:59:00 and the first 100 milliseconds it is just past 10:00:01, so the hour
  // has to turn with the minute.
  device.wait(std::chrono::seconds(61));
  device.check([&] { EXPECT_EQ(twin.text(24, 39, 5), "10:00"); });
  device.type("4");
  EXPECT_EQ(menuChoice(program, Menu::main), 4);
}

// On a terminal a poll waits without a limit unless a clock has been read:
// each menu shows its clock before its first poll, and a key that leaves the
// menu up leaves the clock's wake-up at its next minute, the clock showing
// no seconds.
TEST_F(MenuChoiceTest, TheClockStandsFromTheFirstPollAndRunsOnAfterAKey) {
  for (Menu menu : {Menu::main, Menu::fileMaintenance}) {
    HeadlessConsole fresh;
    Program freshProgram(fresh.console);
    fresh.device.setNow(2026, 12, 22, 9, 59, 0);
    fresh.console.setColor(7, 1);
    fresh.console.clearScreen();
    fresh.device.check([&] {
      EXPECT_EQ(fresh.text(24, 31, 13), "TIME :  09:59") << "first poll";
      EXPECT_EQ(fresh.device.lastWait(), fresh.device.untilNext(ClockUnit::minute)) << "first poll";
    });
    // One step down puts the marker on row 8, so the Enter below gives 2 on both menus.
    fresh.device.key(keys::down);
    fresh.device.check([&] {
      EXPECT_EQ(fresh.device.lastWait(), fresh.device.untilNext(ClockUnit::minute)) << "after the marker moved";
    });
    fresh.device.type("\r");
    EXPECT_EQ(menuChoice(freshProgram, menu), 2);
  }
}

}  // namespace
}  // namespace piptub
