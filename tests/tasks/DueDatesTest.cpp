#include "tasks/DueDates.h"

#include <optional>
#include <string>
#include <utility>

#include "frame/FrameFixture.h"

namespace piptub {
namespace {

TEST(DueDates, ADueTextIsADateOnlyWhenItsSixDigitsFormOne) {
  const std::pair<std::string, std::optional<CalendarDate>> cases[] = {
      {"063095", CalendarDate{1995, 6, 30}},
      {"010180", CalendarDate{1980, 1, 1}},
      {"123199", CalendarDate{1999, 12, 31}},
      {"010100", CalendarDate{2000, 1, 1}},
      {"123179", CalendarDate{2079, 12, 31}},
      {"022924", CalendarDate{2024, 2, 29}},
      {"022925", std::nullopt},  // no leap day in 2025
      {"022900", CalendarDate{2000, 2, 29}},
      {"043195", std::nullopt},  // April has 30 days
      {"133195", std::nullopt},
      {"000195", std::nullopt},
      {"010095", std::nullopt},
      {"", std::nullopt},
      {"06", std::nullopt},
      {"0630", std::nullopt},
      {"06309", std::nullopt},
      {"0630955", std::nullopt},
      {"06-30-", std::nullopt},
      {"06 309", std::nullopt},
      {"ABCDEF", std::nullopt},
  };
  for (const auto& [due, date] : cases) EXPECT_EQ(dueDateOf(due), date) << due;
}

TEST(DueDates, DueTestComparesYearMonthAndDayWithTheYearInItsCentury) {
  struct Case {
    const char* due;
    const char* today;
    bool due_;
  };
  const Case cases[] = {
      {"061595", "06-15-1995", true},   // today
      {"061495", "06-15-1995", true},   // a day earlier
      {"061695", "06-15-1995", false},  // a day later
      {"053195", "06-15-1995", true},   // an earlier month
      {"070195", "06-15-1995", false},  // a later month
      {"123194", "06-15-1995", true},   // an earlier year
      {"010196", "06-15-1995", false},  // a later year
      {"", "06-15-1995", false},        // no due date
      {"010100", "12-31-2099", true},   // 2000, long past
      {"123199", "01-01-2000", true},   // 1999 is before 2000
      {"010100", "12-31-1999", false},  // and 2000 after 1999
      {"123179", "12-31-2079", true},   // the window's last day
      {"010180", "01-01-2080", true},   // past the window every year is past
      // No date: compared piece by piece, a year of two digits in its century.
      {"022926", "03-01-2026", true},   // no leap day in 2026: month 02 is before 03
      {"022926", "02-28-2026", false},  // day "29" is after "28"
      {"022926", "12-31-1999", false},  // 2026 is after 1999
      {"06", "06-15-1995", false},      // month only: its year piece "06" is 2006
      {"06", "06-15-2006", true},       // and in 2006 month and year are today's, the day "" before "15"
      {"7", "06-15-2006", false},       // a one-character year is text: "06" sorts before "7"
      {"1225", "12-26-2025", true},     // year 25 against 2025, day "25" before "26"
      {"1225", "12-26-1999", false},    // year 25 is 2025
      {"12-31-99", "01-01-2000", true},  // typed with dashes elsewhere: day "-3", year 99 is 1999
  };
  for (const Case& item : cases) EXPECT_EQ(isDue(item.due, item.today), item.due_) << item.due << " on " << item.today;
}

TEST(DueDates, DisplayForm) {
  EXPECT_EQ(formatDue("063095"), "06-30-95");
  EXPECT_EQ(formatDue(""), "--");
  EXPECT_EQ(formatDue("7"), "7--7");
  EXPECT_EQ(formatDue("0630"), "06-30-30");
}

class DueCountTest : public FrameFixture {};

TEST_F(DueCountTest, CountsTheDueEntriesOfTheFileAndLeavesTheTableEmpty) {
  device.setNow(2026, 12, 22);
  folder.write("JOB.DAT", line({"a", "11-01-2026", "110126"}) + line({"b", "11-01-2026", ""}) +
                              line({"c", "11-01-2026", "122226"}) + line({"d", "11-01-2026", "010127"}));
  program.workFileName = "JOB.DAT";
  countDueEntries(program);
  EXPECT_EQ(program.dueCount, 2);
  EXPECT_EQ(program.table.entryCount, 0);
}

TEST_F(DueCountTest, StatisticsLine) {
  program.workFileName = "JOB.DAT";
  program.table.entryCount = 12;
  program.dueCount = 3;
  showFileStatistics(program);
  const std::string expected = " FILE JOB.DAT CONTAINS  12  ENTRIES OF WHICH  3  ARE DUE ";
  EXPECT_EQ(twin.text(1, 10, static_cast<int>(expected.size()) + 1), expected + " ");
  EXPECT_TRUE(twin.coloured(1, 10, 6, 0, 3));
  EXPECT_TRUE(twin.coloured(1, 16, 7, 15, 3));
  EXPECT_TRUE(twin.coloured(1, 23, static_cast<int>(expected.size()) - 13, 0, 3));
  EXPECT_EQ(console.foreground(), 7);
  EXPECT_EQ(console.cursorRow(), 2);
}

TEST_F(DueCountTest, DueMarkBlinksCountsAlertsAndRefreshesTheStatistics) {
  device.setNow(2026, 12, 22);
  program.workFileName = "JOB.DAT";
  program.table.entryCount = 2;
  program.table.row(1).due = "122026";
  program.table.row(2).due = "";
  console.setTextWindow(4, 24);
  console.locate(24, 1);
  console.putText("row of entry 1");
  program.currentEntry = 1;
  EXPECT_TRUE(showDueMark(program));
  EXPECT_EQ(twin.text(23, 72, 8), "12-20-26");
  EXPECT_TRUE(twin.coloured(23, 72, 8, 23, 0));
  EXPECT_EQ(program.dueCount, 1);
  EXPECT_EQ(device.tunes(), std::vector<std::string>{"MB O2 L6"});
  EXPECT_EQ(device.beeps(), 1);  // the tune cannot play here: a beep instead
  EXPECT_EQ(twin.text(1, 10, 7), " FILE J");
  EXPECT_EQ(console.windowTop(), 4);
  EXPECT_EQ(console.cursorRow(), 24);
  EXPECT_EQ(console.cursorColumn(), 1);

  program.currentEntry = 2;
  EXPECT_FALSE(showDueMark(program));
  EXPECT_EQ(program.dueCount, 1);
}

}  // namespace
}  // namespace piptub
