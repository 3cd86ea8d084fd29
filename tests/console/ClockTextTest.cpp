/*
 * Runs tables of typed dates and times through the two parsers and checks either the parts they
 * return or that they return nothing. Dates are lenient about what follows the year, while times
 * must match to their last character.
 */
#include "console/ClockText.h"

#include <gtest/gtest.h>

namespace piptub::clock_text {
namespace {

TEST(ClockText, DatesTheClockAccepts) {
  struct Case {
    const char* text;
    int month, day, year;
  };
  // Both separators may be mixed within one date. A two-digit year counts from 1900, so 95 gives
  // 1995, and 80 is the lowest one accepted here.
  const Case cases[] = {
      {"6-30-95", 6, 30, 1995},       {"06/30/1995", 6, 30, 1995},  {"6/30-95", 6, 30, 1995},
      {"12-31-2099", 12, 31, 2099},   {"1-1-80", 1, 1, 1980},       {"2-29-2000", 2, 29, 2000},
      {"06-30-1995 and more", 6, 30, 1995},  // characters after the year are ignored
      {"06-30-199512", 6, 30, 1995},          // so are digits past the fourth
      {"3-4-2025", 3, 4, 2025},       {"3-4-202", 3, 4, 2002},      // three digits: 20 * 100 + 2
  };
  for (const Case& item : cases) {
    auto date = parseDate(item.text);
    ASSERT_TRUE(date) << item.text;
    EXPECT_EQ(date->month, item.month) << item.text;
    EXPECT_EQ(date->day, item.day) << item.text;
    EXPECT_EQ(date->year, item.year) << item.text;
  }
}

TEST(ClockText, DatesRefused) {
  // The year's limits show in pairs with the accepted table: 80 passes and 79 fails, 2099 passes
  // and 2100 fails. Days are checked against the month, so June 31 and February 29 of 1999 are
  // refused.
  const char* cases[] = {
      "",          "13-01-95", "0-01-95",    "06-31-95",  "2-29-1999", "06-30",     "06-30-",
      "06.30.95",  "123-1-95", "6-123-95",   "-6-30-95",  "6-30-79",   "1-1-2100",  "a-b-c",
  };
  for (const char* text : cases) EXPECT_FALSE(parseDate(text)) << text;
}

TEST(ClockText, TimesAcceptedAndRefused) {
  struct Case {
    const char* text;
    bool accepted;
    int hours, minutes, seconds;
  };
  // Parts left out count as zero, so "9" is 9:00:00, but a separator must be followed by digits,
  // so "12:" is refused.
  const Case cases[] = {
      {"13:45:10", true, 13, 45, 10}, {"7.05.00", true, 7, 5, 0}, {"0:0:0", true, 0, 0, 0},
      {"23:59", true, 23, 59, 0},     {"9", true, 9, 0, 0},       {"24:00:00", false, 0, 0, 0},
      {"12:60:00", false, 0, 0, 0},   {"12:00:60", false, 0, 0, 0}, {"", false, 0, 0, 0},
      {"12:", false, 0, 0, 0},        {"123:00", false, 0, 0, 0}, {"12:00:00x", false, 0, 0, 0},
  };
  for (const Case& item : cases) {
    auto time = parseTime(item.text);
    ASSERT_EQ(time.has_value(), item.accepted) << item.text;
    // A refused row has no time to look into; its zeros are only fillers.
    if (!time) continue;
    EXPECT_EQ(time->hours, item.hours) << item.text;
    EXPECT_EQ(time->minutes, item.minutes) << item.text;
    EXPECT_EQ(time->seconds, item.seconds) << item.text;
  }
}

}  // namespace
}  // namespace piptub::clock_text
