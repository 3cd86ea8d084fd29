#include "icalendar/CalendarReading.h"

#include <gtest/gtest.h>

#include <memory>

namespace piptub::icalendar {
namespace {

struct RefusalCase {
  std::string text;
  int line;
  std::string problem;
};

TEST(CalendarReadingTest, TextThatIsNoCalendarOrHasAToDoLibicalCannotReadIsRefusedAtItsLine) {
  const std::unique_ptr<IcalLibrary> ical = IcalLibrary::load();
  ASSERT_TRUE(ical) << "libical.so.3 cannot be loaded";
  const std::string begin = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VTODO\r\nSUMMARY:a\r\n";
  const std::string end = "END:VTODO\r\nEND:VCALENDAR\r\n";
  const RefusalCase cases[] = {
      {"", 1, "not iCalendar: it does not begin with BEGIN:VCALENDAR"},
      {"\"a\",\"12-01-2026\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n", 1,
       "not iCalendar: it does not begin with BEGIN:VCALENDAR"},
      {begin, 4, "the text ends inside VTODO: END:VTODO is missing"},
      {begin + "END:VTODO\r\n", 5, "the text ends inside VCALENDAR: END:VCALENDAR is missing"},
      {begin + "END:VALARM\r\n" + end, 5, "END:VALARM where END:VTODO is due"},
      {begin + end + "END:VCALENDAR\r\n", 7, "END:VCALENDAR without a BEGIN:VCALENDAR before it"},
      // What the input shows is shown without its control characters, and not at any length.
      {begin + "DUE:\x1b[2J\xff\r\n" + end, 5, "DUE:?[2J?: Can't parse as DATE-TIME value in DUE property: ?[2J?"},
      {begin + "DUE:" + std::string(300, '9') + "\r\n" + end, 5, "DUE:" + std::string(196, '9') + "..."},
      {begin + std::string("DESCRIPTION:a\0b\r\n", 17) + end, 5, "not iCalendar: a NUL byte, which no text holds"},
      {begin + "DUE;VALUE=DATE:soon\r\n" + end, 5,
       "DUE;VALUE=DATE:soon: Can't parse as DATE value in DUE property: soon"},
      // Folded: the property's first line counts.
      {begin + "PRIORITY:1\r\nCREATED:2026\r\n 1201T12:00\r\n" + end, 6,
       "CREATED:20261201T12:00: Can't parse as DATE-TIME value in CREATED property: 20261201T12:00"},
      {begin + "DUE:20271345\r\n" + end, 5, "DUE:20271345: no such date or time"},
      {begin + "DTSTAMP:20270101T250000Z\r\n" + end, 5, "DTSTAMP:20270101T250000Z: no such date or time"},
      {begin + "no colon here\r\n" + end, 5,
       "no colon here: Got a data line, but could not find a property name or component begin tag: no colon here"},
      {begin + "NOT-A-PROPERTY:x\r\n" + end, 5, "NOT-A-PROPERTY:x: Parse error in property name: NOT-A-PROPERTY"},
  };
  for (const RefusalCase& c : cases) {
    const ParsedCalendar parsed = parseCalendar(*ical, c.text);
    EXPECT_EQ(parsed.line, c.line) << c.text;
    EXPECT_EQ(parsed.problem, c.problem) << c.text;
  }
}

TEST(CalendarReadingTest, WhatOnlyOtherComponentsGetWrongOrAnotherReaderNotedIsRead) {
  const std::unique_ptr<IcalLibrary> ical = IcalLibrary::load();
  ASSERT_TRUE(ical) << "libical.so.3 cannot be loaded";
  // A byte-order mark, LF line ends, an event libical cannot read, an alarm
  // inside the to-do with a bad line, an X-LIC-ERROR another program kept,
  // and a bad to-do outside every calendar: the calendars' to-dos are sound.
  const std::string text =
      "\xef\xbb\xbf"
      "BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VEVENT\nDTSTART:never\nEND:VEVENT\n"
      "BEGIN:VTODO\nSUMMARY:one\nX-LIC-ERROR:noted elsewhere\n"
      "BEGIN:VALARM\nTRIGGER:whenever\nEND:VALARM\nEND:VTODO\n"
      "BEGIN:VTODO\nSUMMARY:two\nEND:VTODO\nEND:VCALENDAR\n"
      "BEGIN:VTODO\nSUMMARY:outside every calendar  \nDUE:never\nEND:VTODO\n"
      "BEGIN:VCALENDAR\nBEGIN:VTODO\nSUMMARY:three\nEND:VTODO\nEND:VCALENDAR\n";
  const ParsedCalendar parsed = parseCalendar(*ical, text);
  EXPECT_EQ(parsed.problem, "");
  std::vector<std::string> summaries;
  for (icalcomponent* todo : todosOf(*ical, parsed.root.get()))
    summaries.emplace_back(ical->summaryOf(ical->firstProperty(todo, ICAL_SUMMARY_PROPERTY)));
  EXPECT_EQ(summaries, (std::vector<std::string>{"one", "two", "three"}));
}

TEST(CalendarReadingTest, LongLinesThatNoProgramFoldedReadAsTheyAre) {
  const std::unique_ptr<IcalLibrary> ical = IcalLibrary::load();
  ASSERT_TRUE(ical) << "libical.so.3 cannot be loaded";
  // Blanks and two-byte characters all along, and escaped commas and line
  // breaks, with CR LF and with LF line ends; a folded line after them.
  std::string summary;
  for (int n = 1; summary.size() < 5000; ++n) summary += n % 7 == 0 ? " " : n % 11 == 0 ? "\xc3\xa9" : "x";
  std::string description, escaped;
  for (int n = 0; n < 500; ++n) {
    description += "words,\n";
    escaped += "words\\,\\n";  // 9 bytes: the folds fall on every one of them
  }
  for (const std::string lineEnd : {"\r\n", "\n"}) {
    const std::string text = "BEGIN:VCALENDAR" + lineEnd + "BEGIN:VTODO" + lineEnd + "SUMMARY:" + summary + "z" +
                             lineEnd + "DESCRIPTION:" + escaped + "end" + lineEnd + "UID:fol" + lineEnd + " ded" +
                             lineEnd + "END:VTODO" + lineEnd + "END:VCALENDAR" + lineEnd;
    const ParsedCalendar parsed = parseCalendar(*ical, text);
    ASSERT_EQ(parsed.problem, "");
    const std::vector<icalcomponent*> todos = todosOf(*ical, parsed.root.get());
    ASSERT_EQ(todos.size(), 1u);
    EXPECT_EQ(ical->summaryOf(ical->firstProperty(todos[0], ICAL_SUMMARY_PROPERTY)), summary + "z");
    EXPECT_EQ(ical->descriptionOf(ical->firstProperty(todos[0], ICAL_DESCRIPTION_PROPERTY)), description + "end");
    EXPECT_EQ(ical->uidOf(ical->firstProperty(todos[0], ICAL_UID_PROPERTY)), std::string("folded"));
  }
}

}  // namespace
}  // namespace piptub::icalendar
