#include "workfile/DueTest.h"

#include <optional>
#include <string>
#include <utility>

#include <gtest/gtest.h>

namespace piptub {
namespace {

TEST(DueTest, ADueTextIsADateOnlyWhenItsSixDigitsFormOne) {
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

TEST(DueTest, DueTestComparesYearMonthAndDayWithTheYearInItsCentury) {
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

TEST(DueTest, DisplayForm) {
  EXPECT_EQ(formatDue("063095"), "06-30-95");
  EXPECT_EQ(formatDue(""), "--");
  EXPECT_EQ(formatDue("7"), "7--7");
  EXPECT_EQ(formatDue("0630"), "06-30-30");
}

}  // namespace
}  // namespace piptub
