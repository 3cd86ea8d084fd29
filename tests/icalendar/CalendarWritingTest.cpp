#include "icalendar/CalendarWriting.h"

#include <gtest/gtest.h>

#include <memory>

#include "support/TaskEntries.h"

namespace piptub::icalendar {
namespace {

TEST(CalendarWritingTest, UidsStayWhileTheEntryStaysAndDifferBetweenEntries) {
  const TaskEntry call = taskEntry("call bob", "12-01-2026", "063027", "Dept:7");
  TaskEntry callWithComments = call;
  callWithComments.comments[0] = "new comment";
  const std::vector<std::string> first = uidsOf("JOB.DAT", {call, taskEntry("pay rent", "12-01-2026", "")});
  EXPECT_EQ(first, uidsOf("JOB.DAT", {call, taskEntry("pay rent", "12-01-2026", "")}));
  EXPECT_NE(first[0], first[1]);
  // Replacing the comments keeps the UID; another task text, due date or
  // work file makes another.
  EXPECT_EQ(uidsOf("JOB.DAT", {callWithComments})[0], first[0]);
  EXPECT_NE(uidsOf("JOB.DAT", {taskEntry("call Bob", "12-01-2026", "063027", "Dept:7")})[0], first[0]);
  EXPECT_NE(uidsOf("JOB.DAT", {taskEntry("call bob", "12-01-2026", "063028", "Dept:7")})[0], first[0]);
  EXPECT_NE(uidsOf("WORK.DAT", {call})[0], first[0]);
  // Text moved from one field to the next is another entry.
  EXPECT_NE(uidsOf("JOB.DAT", {taskEntry("ab", "", "c")})[0], uidsOf("JOB.DAT", {taskEntry("a", "", "bc")})[0]);
  // Two equal entries are two to-dos.
  const std::vector<std::string> twins = uidsOf("JOB.DAT", {call, call});
  EXPECT_EQ(twins[0], first[0]);
  EXPECT_NE(twins[1], twins[0]);
}

TEST(CalendarWritingTest, LibicalWritesOneCalendarWithAToDoPerEntry) {
  const std::unique_ptr<icalendar::IcalLibrary> ical = icalendar::IcalLibrary::load();
  ASSERT_TRUE(ical) << "libical.so.3 cannot be loaded";
  // No date entered, so no CREATED, whose UTC time depends on the time zone.
  TaskEntry call = taskEntry("call bob, re: rent; \\ \x82", "", "063027", "Dept:7");
  call.comments[1] = "ring twice";
  const std::time_t now = 1798761600;  // 2027-01-01 00:00:00 UTC
  const std::string uid = uidsOf("JOB.DAT", {call})[0];
  EXPECT_EQ(icalendarText(*ical, "JOB.DAT", {call}, now),
            "BEGIN:VCALENDAR\r\n"
            "VERSION:2.0\r\n"
            "PRODID:-//PIPTUB//piptub " PIPTUB_VERSION "//EN\r\n"
            "BEGIN:VTODO\r\n"
            "UID:" + uid + "\r\n"
            "DTSTAMP:20270101T000000Z\r\n"
            "SUMMARY:call bob\\, re: rent\\; \\\\ \xc3\xa9\r\n"
            "DESCRIPTION:\\nring twice\\nReference: Dept:7\r\n"
            "DUE;VALUE=DATE:20270630\r\n"
            "STATUS:NEEDS-ACTION\r\n"
            "X-PIPTUB-DATED:\r\n"
            "X-PIPTUB-DUE:063027\r\n"
            "X-PIPTUB-REFERENCE:Dept:7\r\n"
            "END:VTODO\r\n"
            "END:VCALENDAR\r\n");
  EXPECT_EQ(icalendarText(*ical, "JOB.DAT", {}, now).find("BEGIN:VTODO"), std::string::npos);
}

}  // namespace
}  // namespace piptub::icalendar
