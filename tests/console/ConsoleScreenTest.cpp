#include "console/ConsoleScreen.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "console/HeadlessConsole.h"
#include "console/KeyText.h"

namespace piptub {
namespace {

class ConsoleScreenTest : public ::testing::Test {
 protected:
  // Fills rows 1-25 with a letter per row so that scrolling shows.
  void markRows() {
    twin.console.setTextWindow();
    for (int row = 1; row <= 25; ++row) {
      twin.console.locate(row, 1);
      twin.console.putText(std::string(1, static_cast<char>('A' + row - 1)));
    }
  }
  char firstOf(int row) const { return static_cast<char>(twin.screen().at(row, 1).character); }
  void expectFailure(int code, const std::function<void()>& action) {
    try {
      action();
      ADD_FAILURE() << "no failure raised";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.errorCode(), code);
    }
  }

  HeadlessConsole twin;
  ConsoleScreen& console = twin.console;
};

TEST_F(ConsoleScreenTest, StartsWhiteOnBlackWithVisibleCursorAtTopLeft) {
  EXPECT_EQ(console.foreground(), 7);
  EXPECT_EQ(console.background(), 0);
  EXPECT_EQ(console.cursorRow(), 1);
  EXPECT_EQ(console.cursorColumn(), 1);
  EXPECT_TRUE(twin.screen().cursorVisible());
  EXPECT_EQ(console.windowTop(), 1);
  EXPECT_EQ(console.windowBottom(), 24);
}

TEST_F(ConsoleScreenTest, EightyCharactersOnRow25FillItWithoutMovingTheScreen) {
  markRows();
  console.setColor(14, 1);
  console.locate(25, 1);
  console.putText(std::string(80, 'x'));
  EXPECT_EQ(twin.rowText(25), std::string(80, 'x'));
  EXPECT_TRUE(twin.coloured(25, 1, 80, 14, 1));
  for (int row = 1; row <= 24; ++row) EXPECT_EQ(firstOf(row), 'A' + row - 1) << row;
  // The cursor stands beyond column 80: cursorColumn reports 1, the row is unchanged.
  EXPECT_EQ(console.cursorRow(), 25);
  EXPECT_EQ(console.cursorColumn(), 1);
}

TEST_F(ConsoleScreenTest, TextEndingInColumn80DoesNotMoveToTheNextRowUntilMoreIsWritten) {
  console.locate(5, 71);
  console.putText("0123456789");
  EXPECT_EQ(console.cursorRow(), 5);
  EXPECT_EQ(console.cursorColumn(), 1);
  EXPECT_EQ(twin.text(6, 1, 1), " ");
  console.putText("!");
  EXPECT_EQ(twin.text(6, 1, 1), "!");
  EXPECT_EQ(console.cursorRow(), 6);
  EXPECT_EQ(console.cursorColumn(), 2);

  console.locate(8, 80);
  console.putLine("z");  // the line end after column 80 ends that row only once
  EXPECT_EQ(console.cursorRow(), 9);
  EXPECT_EQ(console.cursorColumn(), 1);
}

TEST_F(ConsoleScreenTest, LineEndOnRow24ScrollsTheWindowAndKeepsRow25) {
  markRows();
  console.setColor(7, 1);
  console.locate(24, 1);
  console.putLine("new");
  EXPECT_EQ(firstOf(1), 'B');
  EXPECT_EQ(twin.text(23, 1, 3), "new");
  EXPECT_EQ(twin.rowText(24), std::string(80, ' '));
  EXPECT_TRUE(twin.coloured(24, 1, 80, 7, 1));  // the new row takes the current colours
  EXPECT_EQ(firstOf(25), 'Y');
  EXPECT_EQ(console.cursorRow(), 24);
}

TEST_F(ConsoleScreenTest, LineEndInWindow4To24ScrollsOnlyThoseRows) {
  markRows();
  console.setTextWindow(4, 24);
  EXPECT_EQ(console.cursorRow(), 4);
  console.locate(24, 1);
  console.putLine();
  for (int row = 1; row <= 3; ++row) EXPECT_EQ(firstOf(row), 'A' + row - 1);
  EXPECT_EQ(firstOf(4), 'E');
  EXPECT_EQ(firstOf(23), 'X');
  EXPECT_EQ(firstOf(24), ' ');
  EXPECT_EQ(firstOf(25), 'Y');
  // Writing past column 80 on the bottom row scrolls as well.
  console.locate(24, 80);
  console.putText("pq");
  EXPECT_EQ(twin.text(23, 80, 1), "p");
  EXPECT_EQ(twin.text(24, 1, 1), "q");
  EXPECT_EQ(firstOf(4), 'F');
}

TEST_F(ConsoleScreenTest, ClearScreenFillsWindowAndRow25InCurrentColours) {
  markRows();
  console.setTextWindow(4, 24);
  console.setColor(7, 1);
  console.clearScreen();
  EXPECT_EQ(firstOf(3), 'C');
  for (int row = 4; row <= 25; ++row) EXPECT_TRUE(twin.coloured(row, 1, 80, 7, 1)) << row;
  EXPECT_EQ(twin.rowText(25), std::string(80, ' '));
  EXPECT_EQ(console.cursorRow(), 4);
  EXPECT_EQ(console.cursorColumn(), 1);
  console.setTextWindow();
  EXPECT_EQ(console.cursorRow(), 1);
}

TEST_F(ConsoleScreenTest, NumbersAndTheirText) {
  EXPECT_EQ(ConsoleScreen::numberText(7), " 7");
  EXPECT_EQ(ConsoleScreen::numberText(-1), "-1");
  EXPECT_EQ(ConsoleScreen::numberText(0), " 0");
  EXPECT_EQ(ConsoleScreen::numberText(1994), " 1994");
  console.locate(3, 10);
  console.putNumber(7);
  EXPECT_EQ(twin.text(3, 10, 3), " 7 ");
  EXPECT_EQ(console.cursorColumn(), 13);
  console.putNumber(-12);
  EXPECT_EQ(twin.text(3, 13, 4), "-12 ");
}

TEST_F(ConsoleScreenTest, TabToAndSpaces) {
  console.locate(2, 5);
  console.putText("ab");
  console.tabTo(20);
  EXPECT_EQ(console.cursorColumn(), 20);
  EXPECT_EQ(twin.text(2, 7, 13), std::string(13, ' '));
  // At or beyond the column: next row, then spaces up to it.
  console.tabTo(20);
  EXPECT_EQ(console.cursorRow(), 3);
  EXPECT_EQ(console.cursorColumn(), 20);
  console.putSpaces(3);
  EXPECT_EQ(console.cursorColumn(), 23);
  // Past the row's end the column wraps round.
  console.tabTo(85);
  EXPECT_EQ(console.cursorRow(), 4);
  EXPECT_EQ(console.cursorColumn(), 5);
}

TEST_F(ConsoleScreenTest, CharacterTwentyNineMovesLeftWithoutWriting) {
  console.locate(2, 10);
  console.putText("abc\x1D\x1D" "X");
  EXPECT_EQ(twin.text(2, 10, 3), "aXc");
  // Arrow characters 24-27 are glyphs.
  console.putText("\x18\x19\x1A\x1B");
  EXPECT_EQ(twin.text(2, 12, 4), "\x18\x19\x1A\x1B");
}

TEST_F(ConsoleScreenTest, RangeChecksRaiseIllegalFunctionCallAtTheCallersStep) {
  struct Case {
    const char* what;
    std::function<void(ConsoleScreen&)> action;
  };
  const Case cases[] = {
      {"column 81", [](ConsoleScreen& c) { c.locate(1, 81); }},
      {"column 0", [](ConsoleScreen& c) { c.locate(1, 0); }},
      {"row 26", [](ConsoleScreen& c) { c.locate(26, 1); }},
      {"row above the window", [](ConsoleScreen& c) { c.setTextWindow(4, 24); c.locate(3, 1); }},
      {"show flag 2", [](ConsoleScreen& c) { c.locate(std::nullopt, std::nullopt, 2); }},
      {"foreground 32", [](ConsoleScreen& c) { c.setColor(32); }},
      {"background 8", [](ConsoleScreen& c) { c.setColor(std::nullopt, 8); }},
      {"window upside down", [](ConsoleScreen& c) { c.setTextWindow(10, 9); }},
      {"window past row 25", [](ConsoleScreen& c) { c.setTextWindow(1, 26); }},
  };
  for (const Case& item : cases) {
    HeadlessConsole fresh;
    const auto at = fresh.console.step(1605);
    try {
      item.action(fresh.console);
      ADD_FAILURE() << item.what << ": no failure";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.errorCode(), 5) << item.what;
      EXPECT_EQ(failure.failureLocation(), 1605) << item.what;
    }
  }
  // Row 25 is reachable from any window; a failed locate leaves the cursor.
  console.setTextWindow(4, 24);
  console.locate(25, 80);
  EXPECT_EQ(console.cursorRow(), 25);
  expectFailure(5, [&] { console.locate(10, 81); });
  EXPECT_EQ(console.cursorRow(), 25);
  EXPECT_EQ(console.cursorColumn(), 80);
}

TEST_F(ConsoleScreenTest, StepsNestAndRestore) {
  EXPECT_EQ(console.failureLocation(), 0);
  {
    const auto outer = console.step(800);
    {
      const auto inner = console.step(815);
      EXPECT_EQ(console.failureLocation(), 815);
    }
    EXPECT_EQ(console.failureLocation(), 800);
  }
  EXPECT_EQ(console.failureLocation(), 0);
}

TEST_F(ConsoleScreenTest, LocateKeepsOmittedParts) {
  // Beyond column 80 the cursor's column counts as 1, as cursorColumn says.
  console.locate(24, 76);
  console.putText("tail!");
  console.locate(10);
  console.putText("x");
  EXPECT_EQ(twin.text(10, 1, 1), "x");
  EXPECT_EQ(twin.text(24, 76, 5), "tail!");  // nothing scrolled
  console.locate(5, 9);
  console.locate(std::nullopt, 20);
  EXPECT_EQ(console.cursorRow(), 5);
  EXPECT_EQ(console.cursorColumn(), 20);
  console.locate(7);
  EXPECT_EQ(console.cursorColumn(), 20);
  console.locate(std::nullopt, std::nullopt, 0);
  EXPECT_FALSE(twin.screen().cursorVisible());
  EXPECT_EQ(console.cursorRow(), 7);
}

TEST_F(ConsoleScreenTest, WritesUseTheCurrentColoursIncludingBlink) {
  console.setColor(31, 3);
  console.putText("-");
  Attribute a = twin.attribute(1, 1);
  EXPECT_EQ(a.foreground(), 15);
  EXPECT_TRUE(a.blinks());
  EXPECT_EQ(a.background(), 3);
  console.setColor(std::nullopt, 1);
  console.putText("x");
  EXPECT_EQ(twin.attribute(1, 2).colourNumber(), 31);
  EXPECT_EQ(twin.attribute(1, 2).background(), 1);
}

// --- Keyboard -------------------------------------------------------------------

TEST_F(ConsoleScreenTest, ReadKeyGivesExtendedKeysAsNulAndScanCode) {
  twin.device.key(keys::up).type("a");
  std::string key = console.readKey();
  ASSERT_EQ(key.size(), 2u);
  EXPECT_EQ(key[0], '\0');
  EXPECT_EQ(key[1], 72);
  EXPECT_EQ(console.readKey(), "a");
}

TEST_F(ConsoleScreenTest, ReadKeyIsEmptyWhileTheUserWaitsAndTheClockRuns) {
  twin.device.setNow(2026, 12, 22, 10, 0, 0);
  twin.device.wait(std::chrono::seconds(2)).type("x");
  int empty = 0;
  std::string key;
  while ((key = console.readKey()).empty()) ++empty;
  EXPECT_EQ(key, "x");
  EXPECT_EQ(empty, 2000 / ConsoleScreen::idleWait.count());
  EXPECT_EQ(console.timeText(), "10:00:02");
}

// Between keys only a clock can change what a screen shows: readKey lets the
// device wait without a limit unless a clock text was read since the last
// wait, and then only until the soonest of the texts read would change.
TEST_F(ConsoleScreenTest, ReadKeyWaitsUntilAClockTextReadWouldChange) {
  twin.device.setNow(2026, 12, 22, 23, 58, 59);
  twin.device.wait(std::chrono::seconds(2)).type("x");
  using std::chrono::milliseconds;
  const struct {
    const char* what;
    std::function<void()> read;
    std::optional<milliseconds> wait;
  } cases[] = {
      {"no clock read", [] {}, std::nullopt},
      {"the time read 40 ms past the second", [&] { console.timeText(); }, milliseconds(960)},
      {"nothing read since that wait", [] {}, std::nullopt},
      {"hours and minutes read at 23:58:59.120", [&] { console.hoursMinutesText(); }, milliseconds(880)},
      {"the date read at 23:58:59.160", [&] { console.todayText(); }, milliseconds(60'840)},
      {"the date, then hours and minutes", [&] {
         console.todayText();
         console.hoursMinutesText();
       }, milliseconds(800)},
      {"all three", [&] {
         console.todayText();
         console.hoursMinutesText();
         console.timeText();
       }, milliseconds(760)},
  };
  for (const auto& item : cases) {
    item.read();
    EXPECT_EQ(console.readKey(), "") << item.what;
    EXPECT_EQ(twin.device.lastWait(), item.wait) << item.what;
  }
}

// The wait is counted from the time a clock text was read: read just before
// its change and waited on after it, it ends at once.
TEST_F(ConsoleScreenTest, AClockReadBeforeItsChangeIsNotWaitedOnPastIt) {
  twin.device.setNow(2026, 12, 22, 23, 59, 59);
  twin.device.wait(std::chrono::seconds(3)).type("x");
  console.todayText();
  console.hoursMinutesText();
  console.pause(std::chrono::milliseconds(1500));
  EXPECT_EQ(console.readKey(), "");
  EXPECT_EQ(twin.device.lastWait(), std::chrono::milliseconds(0));
  EXPECT_EQ(console.todayText(), "12-23-2026");
}

// Cleared whole, the screen shows no clock read before: the next screen
// waits for its own or for keys alone. A clear of the window alone may leave
// a clock standing outside it.
TEST_F(ConsoleScreenTest, AClearOfTheWholeScreenEndsTheClocksWakeUps) {
  twin.device.setNow(2026, 12, 22, 10, 0, 0);
  twin.device.type("xy").wait(std::chrono::seconds(1)).type("z");
  console.timeText();
  console.setTextWindow(4, 24);
  console.clearScreen();
  EXPECT_EQ(console.readKey(), "x");
  EXPECT_EQ(twin.device.lastWait(), std::chrono::milliseconds(1000)) << "window cleared";
  console.setTextWindow();
  console.clearScreen();
  EXPECT_EQ(console.readKey(), "y");
  EXPECT_EQ(twin.device.lastWait(), std::nullopt) << "screen cleared";
}

// A key leaves a clock that was read standing on screen, so the wait after
// it still ends at the clock's next second; only a wait that ran out, after
// which a screen with a clock reads it again, lets the next one go unlimited.
TEST_F(ConsoleScreenTest, AKeyKeepsTheClocksWakeUpAWaitThatRanOutEndsIt) {
  twin.device.setNow(2026, 12, 22, 10, 0, 0);
  twin.device.type("x").wait(std::chrono::seconds(1)).type("y");
  console.timeText();
  EXPECT_EQ(console.readKey(), "x");
  EXPECT_EQ(console.readKey(), "");
  EXPECT_EQ(twin.device.lastWait(), std::chrono::milliseconds(1000)) << "after the key";
  while (console.readKey().empty()) {
  }
  EXPECT_EQ(twin.device.lastWait(), std::nullopt) << "after a wait that ran out";
}

TEST_F(ConsoleScreenTest, CapsLockSwapsTheCaseOfLettersOnly) {
  twin.device.type("aZ1é");
  console.keyboardFlags(console.keyboardFlags() | ConsoleScreen::capsLock);
  EXPECT_EQ(console.readKey(), "A");
  EXPECT_EQ(console.readKey(), "z");
  EXPECT_EQ(console.readKey(), "1");
  EXPECT_EQ(console.readKey(), "\xC3");  // bytes other than ASCII letters are left alone
  console.keyboardFlags(ConsoleScreen::numLock);
  EXPECT_EQ(console.keyboardFlags(), ConsoleScreen::numLock);
}

TEST_F(ConsoleScreenTest, ReadWaitingKeyTakesOnlyKeysTypedAheadAndNeverWaitsOrDraws) {
  bool checked = false;
  twin.device.setNow(2026, 12, 22, 10, 0, 0);
  twin.device.key(keys::up).type("a").wait(std::chrono::seconds(1)).type("b").check([&] { checked = true; });
  console.keyboardFlags(ConsoleScreen::capsLock);
  console.putText("x");
  EXPECT_EQ(console.readWaitingKey(), keys::up);
  EXPECT_EQ(console.readWaitingKey(), "A");
  // The user pauses: nothing waits, the pause is still to come and no time passed.
  EXPECT_EQ(console.readWaitingKey(), "");
  EXPECT_EQ(console.readWaitingKey(), "");
  EXPECT_EQ(console.timeText(), "10:00:00");
  EXPECT_EQ(twin.device.presents(), 0);
  EXPECT_EQ(console.readKey(), "");
  EXPECT_EQ(twin.device.presents(), 1);
  while (console.readWaitingKey().empty()) console.readKey();
  // A check stands for the program waiting: left for the next poll, as is the script's end.
  EXPECT_EQ(console.readWaitingKey(), "");
  EXPECT_FALSE(checked);
  EXPECT_THROW(console.readKey(), ScriptEnded);
  EXPECT_TRUE(checked);
  EXPECT_EQ(console.readWaitingKey(), "");
}

TEST_F(ConsoleScreenTest, ReadLineWritesPromptEchoesAndHonoursBackspace) {
  twin.device.type("abx\bc\r");
  console.locate(5, 1);
  std::string line;
  twin.run([&] { line = console.readLine("  ", false); });
  EXPECT_EQ(line, "abc");
  EXPECT_EQ(twin.text(5, 1, 6), "  abc ");
  EXPECT_EQ(console.cursorRow(), 6);
  EXPECT_EQ(console.cursorColumn(), 1);
}

TEST_F(ConsoleScreenTest, ReadLineWithKeepLineStaysAfterTheEcho) {
  twin.device.type("ok\r");
  console.locate(5, 1);
  EXPECT_EQ(console.readLine("NAME: ", true), "ok");
  EXPECT_EQ(twin.text(5, 1, 8), "NAME: ok");
  EXPECT_EQ(console.cursorRow(), 5);
  EXPECT_EQ(console.cursorColumn(), 9);
}

TEST_F(ConsoleScreenTest, ReadLineIgnoresExtendedKeysAndBackspaceOnEmptyText) {
  twin.device.type("\b").key(keys::left).type("\x1B" "y\r");
  console.locate(5, 1);
  EXPECT_EQ(console.readLine("", false), "y");
  EXPECT_EQ(twin.text(5, 1, 2), "y ");
}

TEST_F(ConsoleScreenTest, ReadLineBackspaceAcrossAWrappedRow) {
  // On row 24 the echo wraps to the next row; on row 25, below the window,
  // it goes on in column 1 of row 25, and Backspace comes back along it.
  for (int row : {5, 25}) {
    HeadlessConsole fresh;
    fresh.console.locate(24, 77);
    fresh.console.putText("keep");
    fresh.device.type("xyz\b\b\r");
    fresh.console.locate(row, 79);
    EXPECT_EQ(fresh.console.readLine("", true), "x") << row;
    EXPECT_EQ(fresh.text(row, 79, 2), "x ") << row;
    EXPECT_EQ(fresh.text(row == 25 ? 25 : row + 1, 1, 1), " ") << row;
    EXPECT_EQ(fresh.text(24, 77, 4), "keep") << row;
    EXPECT_EQ(fresh.console.cursorRow(), row);
    EXPECT_EQ(fresh.console.cursorColumn(), 80);
  }
}

// An echo told to stop at the row's end shows what fits up to column 80 and
// takes the rest unseen; Backspace erases only what was shown.
TEST_F(ConsoleScreenTest, ReadLineEchoThatStopsAtTheRowEnd) {
  for (int row : {5, 25}) {
    HeadlessConsole fresh;
    fresh.console.locate(row, 1);
    fresh.console.putText("keep");
    fresh.device.type("xyz\b\bw\b\bv").check([&] {
      EXPECT_EQ(fresh.text(row, 1, 4), "keep") << row;
      EXPECT_EQ(fresh.text(row, 79, 2), "v ") << row;
      EXPECT_EQ(fresh.rowText(row + (row == 25 ? -1 : 1)), std::string(80, ' ')) << row;
    });
    fresh.device.type("uts\r");
    fresh.console.locate(row, 79);
    EXPECT_EQ(fresh.console.readLine("", true, ConsoleScreen::EchoAtRowEnd::stops), "vuts") << row;
    EXPECT_EQ(fresh.text(row, 79, 2), "vu") << row;
    EXPECT_EQ(fresh.text(row, 1, 4), "keep") << row;
    EXPECT_EQ(fresh.console.cursorRow(), row);
  }
}

TEST_F(ConsoleScreenTest, ReadFieldsSplitsAtCommasAndTrims) {
  struct Case {
    const char* typed;
    int count;
    std::vector<std::string> fields;
  };
  const Case cases[] = {
      {"  NEW.DAT  ", 1, {"NEW.DAT"}},
      {"a, b ,c", 2, {"a", "b"}},
      {"one", 2, {"one", ""}},
      {" \"x, y\" , z", 2, {"x, y", "z"}},
      {"", 1, {""}},
  };
  for (const Case& item : cases) {
    HeadlessConsole fresh;
    fresh.device.type(std::string(item.typed) + "\r");
    fresh.console.locate(3, 1);
    EXPECT_EQ(fresh.console.readFields("NAME", false, item.count), item.fields) << item.typed;
    EXPECT_EQ(fresh.console.cursorRow(), 4);
  }
  twin.device.type("q\r");
  twin.console.readFields("ASK", true, 1);
  EXPECT_EQ(twin.text(1, 1, 6), "ASK? q");
}

// --- Sound, clock and printer ------------------------------------------------------

TEST_F(ConsoleScreenTest, TunesThatCannotPlayRaise73AndBeepsAreCounted) {
  const auto at = console.step(1260);
  console.beep();
  EXPECT_EQ(twin.device.beeps(), 1);
  try {
    console.playTune("MB O1 L6");
    ADD_FAILURE();
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.errorCode(), 73);
    EXPECT_EQ(failure.failureLocation(), 1260);
  }
  twin.device.setMusicAvailable(true);
  console.playTune("MB O2 L6");
  EXPECT_EQ(twin.device.tunes(), (std::vector<std::string>{"MB O1 L6", "MB O2 L6"}));
}

TEST_F(ConsoleScreenTest, TodayAndTimeTextArePadded) {
  twin.device.setNow(2027, 3, 4, 5, 6, 7);
  EXPECT_EQ(console.todayText(), "03-04-2027");
  EXPECT_EQ(console.timeText(), "05:06:07");
}

TEST_F(ConsoleScreenTest, SettingTheClock) {
  twin.device.setNow(2026, 12, 22, 10, 30, 15);
  console.setSystemDate("6-30-95");
  EXPECT_EQ(console.todayText(), "06-30-1995");
  EXPECT_EQ(console.timeText(), "10:30:15");
  console.setSystemTime("7:5");
  EXPECT_EQ(console.timeText(), "07:05:00");
  EXPECT_EQ(console.todayText(), "06-30-1995");

  twin.device.refuseClockWith(errors::permissionDenied);
  const auto at = console.step(480);
  try {
    console.setSystemDate("01/01/2027");
    ADD_FAILURE();
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.errorCode(), 70);
    EXPECT_EQ(failure.failureLocation(), 480);
  }
  // A bad text is refused before the clock is asked.
  expectFailure(5, [&] { console.setSystemTime("25:00"); });
}

TEST_F(ConsoleScreenTest, PrinterLinesEndInCrLfAndTabUsesThePrinterColumn) {
  console.printerText("ab");
  console.printerTabTo(6);
  console.printerText("c");
  console.printerSpaces(2);
  console.printerLine("d");
  console.printerTabTo(1);  // already at column 1: that line is sent first
  EXPECT_EQ(twin.device.printerLinesAccepted(), 2);
  console.printerLine("\f");
  EXPECT_EQ(twin.device.printed(), "ab   c  d\r\n\r\n\f\r\n");
  // Screen output is not disturbed by the printer column.
  EXPECT_EQ(console.cursorColumn(), 1);
}

TEST_F(ConsoleScreenTest, AFailedPrinterLineIsNotPrintedAndCanBeSentAgainWhole) {
  twin.device.failPrinterLine(2, errors::outOfPaper);
  console.printerLine("one");
  const auto at = console.step(1330);
  auto printSecond = [&] {
    console.printerText("tw");
    console.printerLine("o");
  };
  try {
    printSecond();
    ADD_FAILURE();
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.errorCode(), 27);
    EXPECT_EQ(failure.failureLocation(), 1330);
  }
  EXPECT_EQ(twin.device.printed(), "one\r\n");
  printSecond();
  EXPECT_EQ(twin.device.printed(), "one\r\ntwo\r\n");
}

TEST_F(ConsoleScreenTest, ChangesReachTheDisplayBeforeEveryWaitAndOnlyWhenSomethingChanged) {
  twin.device.wait(std::chrono::milliseconds(200)).type("k");
  console.putText("x");
  while (console.readKey().empty()) {
  }
  EXPECT_EQ(twin.device.presents(), 1);
  console.putText("y");
  console.pause(std::chrono::milliseconds(100));
  EXPECT_EQ(twin.device.presents(), 2);
}

}  // namespace
}  // namespace piptub
