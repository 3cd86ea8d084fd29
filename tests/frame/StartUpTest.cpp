/*
 * Runs the program from the title box to the closing screen on the headless twin and compares
 * rows, colours and cursor. The constructor sets the clock and writes an empty JOB.DAT, openJobDat
 * queues the keys that open it, and runProgram then plays the script. Checks are queued among the
 * keys, so each one looks at the screen that is up once the keys before it are used. A run that
 * stops in a waiting menu gives false, one ended by choice 9 gives true.
 */
#include "frame/StartUp.h"

#include "frame/FrameFixture.h"
#include "frame/TitleScreen.h"
#include "support/ShowsInColour.h"

namespace piptub {
namespace {

// rowText gives the full 80 columns, so an expected row is filled up with blanks to match; a
// longer text would be cut.
std::string padded(std::string text) {
  text.resize(80, ' ');
  return text;
}

class StartUpTest : public FrameFixture {
 protected:
  StartUpTest() {
    // Set before any run, since rows 22 and 24 of the main menu show this date and time.
    device.setNow(2026, 12, 22, 14, 5, 0);
    folder.write("JOB.DAT", "");
  }

  // The start-up box and the name dialog answered with E, Enter, Enter: JOB.DAT.
  void openJobDat() { device.type("e\r\r"); }

  // Runs the whole program; true when it ended by itself.
  bool runProgram() {
    HeadlessConsole& t = twin;
    // run gives true when the program still waits after the last key, hence the negation.
    return !t.run([&] { runPiptub(t.console); });
  }

  // using20 is the text of row 20 from column 31 on. The colour checks are counted for a name of
  // seven characters such as JOB.DAT: the label fills columns 31 to 38 and the name 39 to 45.
  void checkMainMenu(const std::string& using20) {
    EXPECT_EQ(twin.rowText(4), padded(std::string(28, ' ') + " Program functions are: "));
    // 24 cells, columns 29 to 52: the blank at each end of the heading is coloured with it.
    EXPECT_TRUE(twin.coloured(4, 29, 24, 0, 3));
    const char* entries[] = {"1 = ADD TASK",  "2 = DELETE TASK", "3 = VIEW TASKS",
                             "4 = VIEW COMMENTS", "5 = PRINT TASKS", "6 = NEW FILE",
                             "7 = FILE MENU", "8 = SEE CALENDAR", "9 = END PROGRAM"};
    for (int i = 0; i < 9; ++i) {
      // The marker starts on the first entry, row 7; the other entries have two blanks in its
      // place, so their texts line up in column 31.
      std::string marker = i == 0 ? "\x1A " : "  ";
      EXPECT_EQ(twin.rowText(7 + i), padded(std::string(28, ' ') + marker + entries[i])) << 7 + i;
    }
    EXPECT_EQ(twin.rowText(18), padded(std::string(28, ' ') + "ENTER THE NUMBER OF YOUR CHOICE: "));
    EXPECT_EQ(twin.rowText(20), padded(std::string(30, ' ') + using20));
    EXPECT_TRUE(twin.coloured(20, 31, 8, 3, 1));
    EXPECT_TRUE(twin.coloured(20, 39, 7, 7, 1));
    EXPECT_EQ(twin.rowText(22), padded(std::string(30, ' ') + "TODAYS'S DATE : 12-22-2026"));
    EXPECT_TRUE(twin.coloured(22, 31, 16, 3, 1));
    EXPECT_TRUE(twin.coloured(22, 47, 10, 7, 1));
    EXPECT_EQ(twin.rowText(24), padded(std::string(30, ' ') + "TIME :  14:05"));
    for (int row : {1, 2, 3, 5, 6, 16, 17, 19, 21, 23, 25}) EXPECT_EQ(twin.rowText(row), padded("")) << row;
    for (int row = 1; row <= 25; ++row)
      for (int column = 1; column <= 80; ++column) {
        Attribute a = twin.attribute(row, column);
        // The heading, the marker column and the three label rows may differ from 7 on 1; the
        // remaining cells, blank ones included, may not.
        bool special = (row == 4 && column >= 29 && column <= 52) || column == 29 || row == 20 || row == 22 ||
                       row == 24;
        if (!special) {
          // ASSERT leaves this helper at the first wrong cell, so a wrong background is reported
          // once and not for up to 2000 cells. The cursor check below is then skipped too.
          ASSERT_TRUE(a.colourNumber() == 7 && a.background() == 1) << row << "," << column;
        }
      }
    EXPECT_FALSE(twin.screen().cursorVisible());
  }
};

TEST_F(StartUpTest, TitleThenMainMenu) {
  device.check([&] {
    EXPECT_EQ(twin.text(3, 28, 23), "\xBA      PIP - TUB      \xBA");
    EXPECT_EQ(twin.text(17, 13, 10), " = MAKE A ");
    EXPECT_FALSE(twin.screen().cursorVisible());
  });
  openJobDat();
  device.wait(std::chrono::milliseconds(100));
  device.check([&] { checkMainMenu("USING : JOB.DAT"); });
  // The script ends with the main menu up, so the program is still waiting and false is the right
  // result.
  EXPECT_FALSE(runProgram());
  // The fixture starts with Caps Lock off, so it is the program that has switched it on.
  EXPECT_EQ(console.keyboardFlags() & ConsoleScreen::capsLock, ConsoleScreen::capsLock);
}

// The start-up box and the name field show no clock and wait for a key
// alone; the main menu, whose clock shows hours and minutes, wakes at each
// minute of the clock.
TEST_F(StartUpTest, OnlyTheMenuWithItsClockWakesWhileTheUserWaits) {
  device.wait(std::chrono::seconds(5));
  device.check([&] { EXPECT_EQ(device.limitedPolls(), 0) << "start-up box"; });
  device.type("e").wait(std::chrono::seconds(5));
  device.check([&] { EXPECT_EQ(device.limitedPolls(), 0) << "name field"; });
  // The scripted waits add up to 12.5 seconds from 14:05:00, so the menu's clock has not yet
  // reached its next minute.
  device.type("\r\r").wait(std::chrono::milliseconds(2500));
  device.check([&] {
    EXPECT_EQ(twin.text(24, 31, 13), "TIME :  14:05");
    EXPECT_GT(device.limitedPolls(), 0);
    EXPECT_EQ(device.lastWait(), device.untilNext(ClockUnit::minute)) << "main menu";
  });
  EXPECT_FALSE(runProgram());
}

TEST_F(StartUpTest, TitleScreenBoxAndItsPause) {
  console.setColor(7, 1);
  console.clearScreen();
  console.locate(1, 1);
  // Text on row 1 shows that titleScreen draws from row 2 down and does not clear what stands
  // above.
  console.putText("row one");
  device.type("k");
  const auto before = device.elapsed();
  titleScreen(console);
  EXPECT_GE(device.elapsed() - before, std::chrono::milliseconds(100));
  EXPECT_EQ(twin.rowText(1), padded("row one"));
  // Corner in column 28, 21 double lines in columns 29 to 49, corner in column 50.
  EXPECT_EQ(twin.rowText(2), padded(std::string(27, ' ') + "\xC9" + std::string(21, '\xCD') + "\xBB"));
  EXPECT_EQ(twin.rowText(3), padded(std::string(27, ' ') + "\xBA      PIP - TUB      \xBA"));
  EXPECT_EQ(twin.text(4, 28, 1), "\xBA");
  EXPECT_EQ(twin.text(4, 50, 1), "\xBA");
  EXPECT_EQ(twin.text(5, 28, 1), "\xBA");
  EXPECT_TRUE(showsInColour(twin, 5, 50, "\xBA", 7, 1));
  EXPECT_EQ(twin.rowText(6), padded(std::string(27, ' ') + "\xC8" + std::string(21, '\xCD') + "\xBC"));
  EXPECT_EQ(twin.rowText(7), padded(""));
  EXPECT_TRUE(twin.coloured(3, 28, 1, 7, 1));
  EXPECT_TRUE(twin.coloured(3, 29, 10, 3, 1));
  // The hyphen has a colour of its own: six blanks from column 29, PIP in 35 to 37 and one more
  // blank put it in column 39.
  EXPECT_TRUE(twin.coloured(3, 39, 1, 31, 1));
  EXPECT_TRUE(twin.coloured(3, 40, 10, 3, 1));
  EXPECT_TRUE(twin.coloured(3, 50, 1, 7, 1));
  EXPECT_TRUE(twin.coloured(4, 28, 23, 7, 1));
  EXPECT_TRUE(twin.coloured(5, 29, 21, 3, 1));
  EXPECT_EQ(console.cursorRow(), 7);
  EXPECT_EQ(console.cursorColumn(), 1);
  EXPECT_EQ(console.foreground(), 7);
  // The key typed during the pause still waits for the next screen.
  EXPECT_EQ(console.readKey(), "k");
}

TEST_F(StartUpTest, ChoiceNineShowsTheClosingScreenAndEnds) {
  openJobDat();
  device.type("9");
  EXPECT_TRUE(runProgram());
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(twin.rowText(row), padded(row == 12 ? "  PIP-TUB" : "")) << row;
    if (row != 12) {
      EXPECT_TRUE(twin.coloured(row, 1, 80, 7, 0)) << row;
    }
  }
  // Two blanks put PIP in columns 3 to 5, the hyphen in 6 and TUB in 7 to 9.
  EXPECT_TRUE(twin.coloured(12, 3, 3, 3, 0));
  EXPECT_TRUE(twin.coloured(12, 6, 1, 31, 0));
  EXPECT_TRUE(twin.coloured(12, 7, 3, 3, 0));
  EXPECT_EQ(console.cursorRow(), 15);
  EXPECT_EQ(console.cursorColumn(), 1);
}

// A round is 8 to the calendar, Esc back, 7 to the file menu and 7 back. Whatever a change of
// screen left on the stack would add up over the rounds. The literal is split after \x1B because a
// hex escape would take the following sevens as more digits.
TEST_F(StartUpTest, AThousandRoundsOfTheMenuAndEnd) {
  openJobDat();
  // Out to the calendar and the file menu and back, a thousand times over.
  for (int i = 0; i < 1000; ++i) device.type("8\x1B" "77");
  device.type("9");
  EXPECT_TRUE(runProgram());
  EXPECT_EQ(device.beeps(), 0);
  EXPECT_EQ(twin.text(12, 3, 7), "PIP-TUB");
}

}  // namespace
}  // namespace piptub
