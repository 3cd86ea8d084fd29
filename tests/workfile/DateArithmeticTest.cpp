/*
 * Compares the calendar arithmetic with std::chrono for the years 1 to 32767, then with fixed
 * dates and edge cases. dayNumber turns a date into a running count of days and weekdayIndex
 * reduces that count to a weekday, so the first sweep tests the two together and the second shows
 * that the count has no gaps. Both sweeps tally every fault but print just the first five.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <utility>

#include "workfile/DateArithmetic.h"

namespace piptub {
namespace {

namespace chrono = std::chrono;

// The weekday index counts from Saturday; the standard library's C encoding from Sunday.
int standardWeekdayIndex(int month, int day, int year) {
  chrono::year_month_day date{chrono::year{year}, chrono::month{static_cast<unsigned>(month)},
                              chrono::day{static_cast<unsigned>(day)}};
  // c_encoding gives Sunday 0 and Saturday 6; adding one and taking the remainder makes Saturday 0
  // and Sunday 1.
  return static_cast<int>((chrono::weekday{chrono::sys_days{date}}.c_encoding() + 1) % 7);
}

TEST(DateArithmetic, WeekdayOfTheFirstOfEveryMonthMatchesTheStandardCalendar) {
  int mismatches = 0;
  for (int year = 1; year <= 32767; ++year)
    for (int month = 1; month <= 12; ++month) {
      int expected = standardWeekdayIndex(month, 1, year);
      int actual = weekdayIndex(dayNumber(month, 1, year));
      if (actual != expected && ++mismatches <= 5)
        ADD_FAILURE() << month << "-01-" << year << ": " << actual << " not " << expected;
    }
  EXPECT_EQ(mismatches, 0);
}

// Every day of every year once: the day number grows by exactly one from
// each date to the next (across both formulas, leap days and century years),
// and the month lengths are the standard calendar's.
TEST(DateArithmetic, DayNumbersCountEveryDayOnceAndMonthsHaveTheirLengths) {
  int faults = 0;
  // 31 December of year 0 seeds the comparison, so that 1 January of year 1 is tested as well.
  std::int32_t previous = dayNumber(12, 31, 0);
  for (int year = 1; year <= 32767; ++year)
    for (int month = 1; month <= 12; ++month) {
      const auto last = chrono::year_month_day_last{
          chrono::year{year}, chrono::month_day_last{chrono::month{static_cast<unsigned>(month)}}};
      const int days = daysInMonth(month, year);
      if (days != static_cast<int>(static_cast<unsigned>(last.day())) && ++faults <= 5)
        ADD_FAILURE() << month << "/" << year << " has " << days << " days";
      for (int day = 1; day <= days; ++day) {
        std::int32_t number = dayNumber(month, day, year);
        if (number != previous + 1 && ++faults <= 5)
          ADD_FAILURE() << month << "-" << day << "-" << year << ": " << number;
        // Taken over even after a fault, so one wrong jump is not counted again for each later
        // date.
        previous = number;
      }
    }
  EXPECT_EQ(faults, 0);
  // 32767 years of 365.2425 days come to about 11,968,000, so the bound leaves little room for a
  // count that starts before year 0.
  EXPECT_LT(previous, 12'000'000);
}

TEST(DateArithmetic, KnownDates) {
  struct Case {
    int month, day, year;
    int weekday;
  };
  const Case cases[] = {
      {1, 1, 1993, 6},   // Friday
      {3, 1, 1993, 2},   // Monday
      {1, 1, 2000, 0},   // Saturday
      {1, 1, 1900, 2},   // Monday
      {1, 1, 2100, 6},   // Friday
      {1, 1, 1800, 4},   // Wednesday
      {6, 15, 2150, 2},  // Monday
      {1, 1, 1, 2},      // Monday
  };
  for (const Case& item : cases)
    EXPECT_EQ(weekdayIndex(dayNumber(item.month, item.day, item.year)), item.weekday)
        << item.month << "-" << item.day << "-" << item.year;

  EXPECT_EQ(dayNumber(3, 1, 1993) - dayNumber(1, 1, 1993), 59);
  EXPECT_EQ(dayNumber(3, 1, 2000) - dayNumber(2, 29, 2000), 1);
  EXPECT_GT(dayNumber(1, 1, 1993), 700'000);
}

TEST(DateArithmetic, WeekdayIndexIsTheRemainderInZeroToSix) {
  EXPECT_EQ(weekdayIndex(0), 0);
  EXPECT_EQ(weekdayIndex(13), 6);
  // In C++ -1 % 7 is -1, so a negative remainder has to be brought back up into 0 to 6.
  EXPECT_EQ(weekdayIndex(-1), 6);
  EXPECT_EQ(weekdayIndex(-7), 0);
}

TEST(DateArithmetic, LeapYearsAndMonthLengths) {
  // 2000 and 2400 divide by 400 and keep their leap day; 1900 and 2100 divide by 100 but not by
  // 400 and lose it.
  for (int year : {1996, 2000, 2400, 4}) EXPECT_TRUE(isLeapYear(year)) << year;
  for (int year : {1900, 1993, 2100, 1, 32767}) EXPECT_FALSE(isLeapYear(year)) << year;

  struct Case {
    int month, year, days;
  };
  const Case cases[] = {{2, 1993, 28}, {2, 1996, 29}, {2, 2000, 29},  {2, 1900, 28},
                        {2, 2100, 28}, {4, 1993, 30}, {12, 1993, 31}, {1, 1993, 31}};
  for (const Case& item : cases)
    EXPECT_EQ(daysInMonth(item.month, item.year), item.days) << item.month << "/" << item.year;
}

TEST(DateArithmetic, TwoDigitYearsFrom80AreThe1900sAndBeforeThe2000s) {
  // 79 and 80 are the two edges of the window: one apart as digits, 99 years apart as dates.
  const std::pair<int, int> cases[] = {{80, 1980}, {99, 1999}, {0, 2000}, {26, 2026}, {79, 2079}};
  for (const auto& [twoDigits, year] : cases) EXPECT_EQ(windowedYear(twoDigits), year) << twoDigits;
}

}  // namespace
}  // namespace piptub
