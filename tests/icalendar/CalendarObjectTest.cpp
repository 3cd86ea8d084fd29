/*
 * Checks how the text of one calendar object is sorted into to-do, unreadable, no to-do or no
 * calendar, and how a changed entry is written back onto such a text. The second test passes an
 * entry through readCalendarObject, appliedCalendarObject and readCalendarObject again to show
 * that nothing is lost on the way. Both tests stop at once if libical cannot be loaded, since they
 * dereference its pointer throughout.
 */
#include "icalendar/CalendarObject.h"

#include <gtest/gtest.h>

#include <memory>

namespace piptub::icalendar {
namespace {

const std::time_t now = 1798761600;  // 2027-01-01 00:00:00 UTC

std::string object(const std::string& lines) {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Elsewhere//EN\r\n" + lines + "END:VCALENDAR\r\n";
}

TEST(CalendarObjectTest, AnObjectIsAToDoAnUnreadableOneNoneOrNoCalendarAtAll) {
  const std::unique_ptr<IcalLibrary> ical = IcalLibrary::load();
  ASSERT_TRUE(ical) << "libical.so.3 cannot be loaded";
  struct Case {
    std::string text;
    ObjectReading::Kind kind;
    // Counted from 1; 0 means that no problem is reported.
    int line;
  };
  const Case cases[] = {
      {object("BEGIN:VTODO\r\nUID:a\r\nSUMMARY:fine\r\nLAST-MOD:x\r\nPRIORITY:\r\nEND:VTODO\r\n"),
       ObjectReading::Kind::todo, 0},
      {object("BEGIN:VTODO\r\nUID:a\r\nSUMMARY:due some day\r\nDUE:soon\r\nEND:VTODO\r\n"),
       ObjectReading::Kind::unreadable, 7},
      {object("BEGIN:VEVENT\r\nUID:e\r\nDTSTART:20270101T100000Z\r\nEND:VEVENT\r\n"), ObjectReading::Kind::noTodo, 0},
      {"<html>not found</html>", ObjectReading::Kind::notCalendar, 1},
  };
  for (const Case& c : cases) {
    const ObjectReading reading = readCalendarObject(*ical, c.text, now);
    EXPECT_EQ(reading.kind, c.kind) << c.text;
    EXPECT_EQ(reading.problem.line, c.line) << c.text;
    EXPECT_EQ(reading.problem.problem.empty(), c.line == 0) << c.text;
  }
  EXPECT_EQ(readCalendarObject(*ical, cases[0].text, now).todo.entry.job, "fine");
}

TEST(CalendarObjectTest, AnEntryWrittenOntoAnObjectKeepsWhatLibicalCannotReadAndLeavesAnUnreadableOneAlone) {
  const std::unique_ptr<IcalLibrary> ical = IcalLibrary::load();
  ASSERT_TRUE(ical) << "libical.so.3 cannot be loaded";
  const std::string text = object(
      "BEGIN:VTODO\r\nUID:a\r\nSUMMARY:old\r\nLAST-MOD:20260101T000000Z\r\nGEO:nowhere\r\n"
      "X-LIC-ERROR:another reader's note\r\nEND:VTODO\r\n");
  TodoEntry read = readCalendarObject(*ical, text, now).todo;
  read.entry.job = "new";
  const std::optional<std::string> written = appliedCalendarObject(*ical, text, read.entry, now);
  ASSERT_TRUE(written);
  // X-PIPTUB-DATED is not in the text read, so the writing adds it; the other lines besides
  // SUMMARY must come through unchanged.
  for (const char* line : {"SUMMARY:new\r\n", "LAST-MOD:20260101T000000Z\r\n", "GEO:nowhere\r\n",
                           "X-LIC-ERROR:another reader's note\r\n", "X-PIPTUB-DATED:"})
    EXPECT_NE(written->find(line), std::string::npos) << line << *written;
  // libical notes its parse errors in X-LIC-ERROR properties. Its own notes must not reach the
  // result, while the one that came with the text stays.
  EXPECT_EQ(written->find("Parse error"), std::string::npos) << *written;
  EXPECT_EQ(readCalendarObject(*ical, *written, now).todo.entry.job, "new");
  const std::string unreadable = object("BEGIN:VTODO\r\nUID:a\r\nSUMMARY:x\r\nDUE:soon\r\nEND:VTODO\r\n");
  // No text comes back, so a caller has nothing to write over the object it could not read.
  EXPECT_FALSE(appliedCalendarObject(*ical, unreadable, read.entry, now));
}

}  // namespace
}  // namespace piptub::icalendar
