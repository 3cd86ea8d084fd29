/*
 * Pins the conversion between month-day-year text and a CalendarDate in both directions; text of
 * another shape, or naming a day the calendar lacks, gives no date.
 */
#include "workfile/EnteredDate.h"

#include <gtest/gtest.h>

namespace piptub {
namespace {

TEST(EnteredDateTest, TheEnteredDateComesFromItsText) {
  EXPECT_EQ(enteredDateOf("12-01-2026"), (CalendarDate{2026, 12, 1}));
  EXPECT_EQ(enteredDateOf("02-29-1996"), (CalendarDate{1996, 2, 29}));
  EXPECT_EQ(enteredDateOf("02-30-1996"), std::nullopt);
  EXPECT_EQ(enteredDateOf("12/01/2026"), std::nullopt);
  EXPECT_EQ(enteredDateOf(""), std::nullopt);
  EXPECT_EQ(enteredDateOf("12-01-26"), std::nullopt);
}

TEST(EnteredDateTest, TheTextIsMonthDayAndFullYear) {
  EXPECT_EQ(enteredDateText(CalendarDate{2026, 12, 1}), "12-01-2026");
  // The year is padded to four digits, so 996 becomes 0996.
  EXPECT_EQ(enteredDateText(CalendarDate{996, 2, 9}), "02-09-0996");
}

}  // namespace
}  // namespace piptub
