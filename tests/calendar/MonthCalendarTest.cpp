#include <gtest/gtest.h>

#include <array>
#include <string>

#include "calendar/MonthCalendar.h"
#include "console/HeadlessConsole.h"
#include "console/KeyText.h"
#include "frame/MainMenu.h"
#include "frame/Program.h"

namespace piptub {
namespace {

std::string padded(std::string text) {
  text.resize(80, ' ');
  return text;
}

const std::string helpText = std::string(" Month = ") + '\x18' + " " + '\x19' + ",      Year = " + '\x1A' + " " +
                             '\x1B' + ",       <ESC> to Quit  ";

// A month as the calendar should show it: the heading and the column it
// starts in, the grid cell of the first day (1 the Saturday ... 7 the Friday
// of the first week row) and the number of days.
struct Month {
  std::string heading;
  int headingColumn;
  int firstCell;
  int days;
};

// The program on the headless twin, on a given day, with Caps Lock and Num
// Lock on and the blue screen the main menu leaves.
struct CalendarRun {
  CalendarRun(int year, int month, int day, int hours = 9) {
    device.setNow(year, month, day, hours);
    console.keyboardFlags(ConsoleScreen::capsLock | ConsoleScreen::numLock);
    console.setColor(7, 1);
    console.clearScreen();
  }

  // True when the run ended by polling past the script.
  bool run(Next first = Next{monthCalendar}) {
    return twin.run([&] { runScreens(program, std::move(first)); });
  }

  // The weekday heading, the grid on rows 5 to 17 and the month heading on row 18.
  void expectMonth(const Month& month) const {
    SCOPED_TRACE(month.heading);
    EXPECT_EQ(twin.rowText(3), padded(std::string(17, ' ') + "SAT    SUN    MON   TUES   WED   THURS   FRI"));
    EXPECT_TRUE(twin.coloured(3, 18, 14, 3, 1));
    EXPECT_TRUE(twin.coloured(3, 32, 30, 7, 1));
    EXPECT_EQ(twin.rowText(4), padded(std::string(17, ' ') + std::string(45, '-')));
    EXPECT_TRUE(twin.coloured(4, 1, 80, 7, 1));

    // Day d is in cell first + d - 1: week row R = (cell - 1) / 7 on screen
    // row 2 R + 5, weekday column c with its last character in column 7 c + 12.
    std::array<std::string, 6> weekRows;
    weekRows.fill(std::string(80, ' '));
    for (int day = 1; day <= month.days; ++day) {
      const int cell = month.firstCell + day - 1;
      const int weekRow = (cell - 1) / 7;
      const int rightEdge = 7 * (cell - 7 * weekRow) + 12;
      const std::string text = " " + std::to_string(day);
      weekRows[weekRow].replace(rightEdge - text.size(), text.size(), text);
    }
    for (int row = 5; row <= 17; ++row) {
      EXPECT_EQ(twin.rowText(row), row % 2 && row <= 15 ? weekRows[(row - 5) / 2] : padded("")) << "row " << row;
      EXPECT_TRUE(twin.coloured(row, 1, 80, 7, 1)) << "row " << row;
    }

    EXPECT_EQ(twin.rowText(18), padded(std::string(month.headingColumn - 1, ' ') + month.heading));
    EXPECT_TRUE(twin.coloured(18, 1, 78, 3, 1));
    EXPECT_TRUE(twin.coloured(18, 79, 2, 7, 1));

    EXPECT_EQ(twin.rowText(22), padded(std::string(13, ' ') + helpText));
    EXPECT_TRUE(twin.coloured(22, 1, 78, 0, 3));
    EXPECT_TRUE(twin.coloured(22, 79, 2, 7, 1));
  }

  void expectTodayLine(const std::string& date) const {
    EXPECT_EQ(twin.rowText(24), padded(std::string(25, ' ') + "TODAY'S DATE :  " + date));
    EXPECT_TRUE(twin.coloured(24, 26, 16, 3, 1));
    EXPECT_TRUE(twin.coloured(24, 42, static_cast<int>(date.size()), 7, 1));
  }

  HeadlessConsole twin;
  HeadlessDevice& device = twin.device;
  ConsoleScreen& console = twin.console;
  Program program{twin.console};
};

TEST(MonthCalendar, OpensAtTodaysMonthWithTheTodayLine) {
  CalendarRun calendar(1993, 1, 5);
  // All of it before the first wait, which lasts until the day, and with it
  // the today line, changes.
  calendar.device.check([&] {
    EXPECT_EQ(calendar.device.lastWait(), calendar.device.untilNext(ClockUnit::day));
    // 1 January 1993 is a Friday (cell 7); the 31st, a Sunday, is the grid's last cell.
    calendar.expectMonth({"** January, 1993 **", 30, 7, 31});
    EXPECT_EQ(calendar.twin.text(5, 60, 2), " 1");
    EXPECT_EQ(calendar.twin.text(15, 24, 3), " 31");
    calendar.expectTodayLine("05 January, 1993");
    for (int row : {1, 2, 19, 20, 21, 23, 25}) EXPECT_EQ(calendar.twin.rowText(row), padded("")) << row;
    EXPECT_EQ(calendar.console.keyboardFlags(), ConsoleScreen::capsLock);  // Num Lock off, Caps Lock kept
  });
  EXPECT_TRUE(calendar.run());
  EXPECT_EQ(calendar.device.beeps(), 0);
}

TEST(MonthCalendar, MonthLengthsWeekdaysAndCentredHeadings) {
  struct Case {
    int year, month;
    Month shown;
  };
  const Case cases[] = {
      {1993, 3, {"** March, 1993 **", 32, 3, 31}},      // 17 characters: 31.5 goes to 32
      {1993, 8, {"** August, 1993 **", 31, 2, 31}},     // 18 characters
      {1993, 9, {"** September, 1993 **", 30, 5, 30}},  // 21 characters: 29.5 goes to 30
      {2000, 2, {"** February, 2000 **", 30, 4, 29}},   // a leap year, starting on a Tuesday
      {1900, 2, {"** February, 1900 **", 30, 6, 28}},   // a century year without the leap day
      {1, 1, {"** January, 1 **", 32, 3, 31}},          // the first year shown
  };
  for (const Case& item : cases) {
    CalendarRun calendar(item.year, item.month, 1);
    calendar.device.check([&] { calendar.expectMonth(item.shown); });
    EXPECT_TRUE(calendar.run());
  }
}

TEST(MonthCalendar, ArrowsPageByMonthAndByYear) {
  struct Case {
    int year, month;
    std::string key;
    Month shown;
  };
  const Case cases[] = {
      {1993, 12, keys::down, {"** January, 1994 **", 30, 1, 31}},  // the year is carried forward
      {1993, 1, keys::up, {"** December, 1992 **", 30, 4, 31}},    // and back
      {1993, 5, keys::down, {"** June, 1993 **", 32, 4, 30}},
      {2000, 2, keys::left, {"** February, 1999 **", 30, 3, 28}},   // February loses its 29th
      {1999, 2, keys::right, {"** February, 2000 **", 30, 4, 29}},  // and gains it
  };
  for (const Case& item : cases) {
    CalendarRun calendar(item.year, item.month, 15);
    calendar.device.key(item.key).check([&] {
      calendar.expectMonth(item.shown);
      EXPECT_EQ(calendar.twin.rowText(24), padded(""));  // the today line ends with the first key
    });
    calendar.device.key(keys::up).key(keys::down).check([&] { calendar.expectMonth(item.shown); });
    EXPECT_TRUE(calendar.run());
    EXPECT_EQ(calendar.device.beeps(), 0);
  }
}

TEST(MonthCalendar, KeysTypedAheadAreAppliedOneByOneAndDrawnOnce) {
  struct Case {
    int year, month;
    std::vector<std::string> keys;
    Month shown;
    int beeps;
  };
  const Case cases[] = {
      // One month back, then one year forward.
      {1993, 1, {keys::up, keys::right}, {"** December, 1993 **", 30, 5, 31}, 0},
      // One month back, then a beep for an extended key that is no arrow.
      {1993, 3, {keys::up, keys::functionKey(1)}, {"** February, 1993 **", 30, 3, 28}, 1},
      // A key that only beeps between the steps.
      {1993, 3, {keys::up, "x", keys::up}, {"** January, 1993 **", 30, 7, 31}, 1},
  };
  for (const Case& item : cases) {
    CalendarRun calendar(item.year, item.month, 15);
    for (const std::string& key : item.keys) calendar.device.key(key);
    calendar.device.check([&] { calendar.expectMonth(item.shown); });
    EXPECT_TRUE(calendar.run());
    EXPECT_EQ(calendar.device.beeps(), item.beeps);
    EXPECT_EQ(calendar.device.presents(), 2);  // the opening and once after the keys
  }
}

TEST(MonthCalendar, ThirtyThousandArrowsTypedAheadReachTheLastYearAndPagingPastEitherEndBeeps) {
  // December 2767 plus 30 000 years is December 32767, the last year shown;
  // a step past it beeps and changes nothing, as does one before year 1.
  CalendarRun last(2767, 12, 22);
  for (int i = 0; i < 30000; ++i) last.device.key(keys::right);
  last.device.key(keys::right).key(keys::down);
  last.device.check([&] { last.expectMonth({"** December, 32767 **", 30, 7, 31}); });
  last.device.key(keys::up).check([&] { last.expectMonth({"** November, 32767 **", 30, 5, 30}); });
  EXPECT_TRUE(last.run());
  EXPECT_EQ(last.device.beeps(), 2);
  EXPECT_EQ(last.device.presents(), 3);

  CalendarRun first(1, 1, 3);
  first.device.wait(ConsoleScreen::idleWait).key(keys::up).key(keys::left);
  first.device.check([&] {
    first.expectMonth({"** January, 1 **", 32, 3, 31});
    first.expectTodayLine("03 January, 1");  // only beeps: nothing was drawn again
  });
  first.device.key(keys::down).check([&] { first.expectMonth({"** February, 1 **", 32, 6, 28}); });
  EXPECT_TRUE(first.run());
  EXPECT_EQ(first.device.beeps(), 2);
}

TEST(MonthCalendar, TodayLineIsRewrittenWhileIdleUntilTheFirstKey) {
  CalendarRun calendar(1993, 3, 5, 23);
  calendar.device.setNow(1993, 3, 5, 23, 59, 59);
  calendar.device.wait(ConsoleScreen::idleWait).check([&] { calendar.expectTodayLine("05 March, 1993"); });
  calendar.device.wait(std::chrono::milliseconds(1500));
  calendar.device.check([&] { calendar.expectTodayLine("06 March, 1993"); });
  // A first key that only beeps ends the line where it stands.
  calendar.device.type("x").wait(std::chrono::milliseconds(100)).check([&] { calendar.device.setNow(1993, 3, 9); });
  calendar.device.wait(std::chrono::milliseconds(100)).check([&] {
    calendar.expectTodayLine("06 March, 1993");
    calendar.expectMonth({"** March, 1993 **", 32, 3, 31});
  });
  EXPECT_TRUE(calendar.run());
  EXPECT_EQ(calendar.device.beeps(), 1);
}

// Left open across midnight at the end of a month or a year, the today line
// shows the new day's month and year; the page stays where it opened.
TEST(MonthCalendar, TodayLineTakesTheMonthAndYearFromTodayAcrossMidnight) {
  const struct {
    int year, month, day;
    const char* before;
    const char* after;
    Month page;
  } cases[] = {
      {2026, 3, 31, "31 March, 2026", "01 April, 2026", {"** March, 2026 **", 32, 2, 31}},
      {2026, 12, 31, "31 December, 2026", "01 January, 2027", {"** December, 2026 **", 30, 4, 31}},
  };
  for (const auto& item : cases) {
    CalendarRun calendar(item.year, item.month, item.day);
    calendar.device.setNow(item.year, item.month, item.day, 23, 59, 59);
    calendar.device.check([&] { calendar.expectTodayLine(item.before); });
    calendar.device.wait(std::chrono::milliseconds(1500)).check([&] {
      calendar.expectTodayLine(item.after);
      calendar.expectMonth(item.page);
    });
    EXPECT_TRUE(calendar.run());
  }
}

TEST(MonthCalendar, EscLeadsToTheMainMenuAndEnterToTheFileMaintenanceMenu) {
  CalendarRun calendar(1993, 3, 5);
  calendar.program.dueCount = 2;
  // Choice 8 opens the calendar at today's month every time: the page last
  // shown is not kept.
  calendar.device.type("8").key(keys::up).type("\x1b").check([&] {
    EXPECT_EQ(calendar.twin.text(7, 31, 12), "1 = ADD TASK");
    EXPECT_EQ(calendar.twin.text(20, 39, 9), "JOB.DAT  ");                 // the normal entry: no "(Jobs due)."
    EXPECT_EQ(calendar.console.keyboardFlags(), ConsoleScreen::capsLock);  // Num Lock stays off
  });
  calendar.device.type("8").check([&] { calendar.expectMonth({"** March, 1993 **", 32, 3, 31}); });
  calendar.device.type("\r").check([&] {
    EXPECT_EQ(calendar.twin.text(7, 31, 21), "1 = Display Directory");
    EXPECT_EQ(calendar.console.keyboardFlags(), ConsoleScreen::capsLock);
  });
  EXPECT_TRUE(calendar.run(mainMenuStartUpEntry()));
  EXPECT_EQ(calendar.device.beeps(), 0);
}

}  // namespace
}  // namespace piptub
