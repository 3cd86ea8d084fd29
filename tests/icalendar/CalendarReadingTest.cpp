#include "icalendar/CalendarReading.h"

#include <gtest/gtest.h>

#include <memory>

namespace piptub::icalendar {
namespace {

// Used for a text refused whole as well as for a single to-do left out. The line counts from 1
// within the whole text, not within the to-do.
struct RefusalCase {
  std::string text;
  int line;
  std::string problem;
};

TEST(CalendarReadingTest, TextThatIsNoCalendarIsRefusedWholeAtItsLine) {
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
      {begin + std::string("DESCRIPTION:a\0b\r\n", 17) + end, 5, "not iCalendar: a NUL byte, which no text holds"},
  };
  for (const RefusalCase& c : cases) {
    const ParsedCalendar parsed = parseCalendar(*ical, c.text);
    EXPECT_EQ(parsed.line, c.line) << c.text;
    EXPECT_EQ(parsed.problem, c.problem) << c.text;
  }
}

// The summaries of the to-dos read, and the lines of those left out.
std::vector<std::string> summariesOf(const IcalLibrary& ical, const ParsedCalendar& parsed) {
  std::vector<std::string> summaries;
  // The first SUMMARY is read without asking whether there is one, so the texts that come here
  // give each to-do a SUMMARY.
  for (icalcomponent* todo : todosOf(ical, parsed.root.get()))
    summaries.emplace_back(ical.summaryOf(ical.firstProperty(todo, ICAL_SUMMARY_PROPERTY)));
  return summaries;
}

TEST(CalendarReadingTest, BlankLinesBeforeTheCalendarAndBlanksAfterAComponentsNameAreNoneOfItsText) {
  const std::unique_ptr<IcalLibrary> ical = IcalLibrary::load();
  ASSERT_TRUE(ical) << "libical.so.3 cannot be loaded";
  const std::string calendar = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VTODO\r\nSUMMARY:a\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
  // The last of the three has lines that are not empty but hold blanks and a tab.
  for (const std::string before : {"\r\n", "\n\n", "  \r\n\t\r\n"}) {
    const ParsedCalendar parsed = parseCalendar(*ical, before + calendar);
    EXPECT_EQ(parsed.problem, "") << before;
    EXPECT_EQ(summariesOf(*ical, parsed), std::vector<std::string>{"a"}) << before;
  }
  // Skipping blank lines must not turn a text of nothing else into an empty calendar.
  EXPECT_EQ(parseCalendar(*ical, "\r\n\r\n").problem, "not iCalendar: it does not begin with BEGIN:VCALENDAR");
  // Blanks or a tab follow three of the names, and in the last line a blank stands before the
  // name; the BEGIN and END lines must still pair up.
  const ParsedCalendar blanks = parseCalendar(
      *ical, "BEGIN:VCALENDAR \r\nBEGIN:VTODO\t\r\nSUMMARY:b\r\nEND:VTODO  \r\nEND: VCALENDAR\r\n");
  EXPECT_EQ(blanks.problem, "");
  EXPECT_EQ(summariesOf(*ical, blanks), std::vector<std::string>{"b"});
}

TEST(CalendarReadingTest, APropertyTheMappingReadsThatCannotBeReadLeavesOnlyItsToDoOut) {
  const std::unique_ptr<IcalLibrary> ical = IcalLibrary::load();
  ASSERT_TRUE(ical) << "libical.so.3 cannot be loaded";
  const std::string begin = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VTODO\r\nSUMMARY:a\r\n";
  // The bad line goes into the first to-do; the sound second one shows that reading goes on after
  // it.
  const std::string end = "END:VTODO\r\nBEGIN:VTODO\r\nSUMMARY:b\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
  const RefusalCase cases[] = {
      // What the input shows is shown without its control characters, and not at any length.
      {"DUE:\x1b[2J\xff\r\n", 5, "DUE:?[2J?: Can't parse as DATE-TIME value in DUE property: ?[2J?"},
      {"DUE:" + std::string(300, '9') + "\r\n", 5, "DUE:" + std::string(196, '9') + "..."},
      {"DUE;VALUE=DATE:soon\r\n", 5, "DUE;VALUE=DATE:soon: Can't parse as DATE value in DUE property: soon"},
      // Folded: the property's first line counts.
      {"PRIORITY:1\r\nCREATED:2026\r\n 1201T12:00\r\n", 6,
       "CREATED:20261201T12:00: Can't parse as DATE-TIME value in CREATED property: 20261201T12:00"},
      {"DUE:20271345\r\n", 5, "DUE:20271345: no such date or time"},
      {"DTSTAMP:20270101T250000Z\r\n", 5, "DTSTAMP:20270101T250000Z: no such date or time"},
      // DTSTART counts where the due date comes from it, COMPLETED where no STATUS says more.
      {"DTSTART:someday\r\nDURATION:P1D\r\n", 5,
       "DTSTART:someday: Can't parse as DATE-TIME value in DTSTART property: someday"},
      {"COMPLETED:yes\r\n", 5, "COMPLETED:yes: Can't parse as DATE-TIME value in COMPLETED property: yes"},
  };
  for (const RefusalCase& c : cases) {
    const ParsedCalendar parsed = parseCalendar(*ical, begin + c.text + end);
    // The text as a whole is accepted; the trouble shows in skipped alone.
    EXPECT_EQ(parsed.problem, "") << c.text;
    ASSERT_EQ(parsed.skipped.size(), 1u) << c.text;
    EXPECT_EQ(parsed.skipped[0].line, c.line) << c.text;
    EXPECT_EQ(parsed.skipped[0].problem, c.problem) << c.text;
    EXPECT_EQ(summariesOf(*ical, parsed), std::vector<std::string>{"b"}) << c.text;
  }
}

TEST(CalendarReadingTest, APropertyTheMappingDoesNotReadNeverStandsInTheWayAndIsKeptForWritingBack) {
  const std::unique_ptr<IcalLibrary> ical = IcalLibrary::load();
  ASSERT_TRUE(ical) << "libical.so.3 cannot be loaded";
  // IANA and X- names, empty and malformed values, lines that are no
  // property, and used properties where something else is read instead.
  const std::string kept[] = {"LAST-MOD:20260301T101010Z", "X-SYNO-ID;X-A=1:7", "GEO:abc", "RRULE:FREQ=NEVER",
                              "DTSTART:garbage", "CLASS:WEIRD", "STATUS:X-WAITING"};
  // DUE makes the bad DTSTART harmless. CREATED and DTSTAMP, which cost a to-do its place in the
  // test before this one, do no harm beside X-PIPTUB-DATED.
  const std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VTODO\r\nSUMMARY:a\r\nDUE:20270115\r\n" +
                           kept[0] + "\r\n" + kept[1] + "\r\n" + kept[2] + "\r\n" + kept[3] + "\r\n" + kept[4] +
                           "\r\n" + kept[5] + "\r\n" + kept[6] +
                           "\r\nPRIORITY:\r\nno colon here\r\nNOT A NAME:x\r\nX-PIPTUB-DATED:01-02-2027\r\n"
                           "CREATED:never\r\nDTSTAMP:never\r\nX-LIC-ERROR:noted by another reader\r\n"
                           "END:VTODO\r\nEND:VCALENDAR\r\n";
  const ParsedCalendar parsed = parseCalendar(*ical, text);
  EXPECT_EQ(parsed.problem, "");
  EXPECT_TRUE(parsed.skipped.empty());
  EXPECT_EQ(summariesOf(*ical, parsed), std::vector<std::string>{"a"});
  const std::string written = textOf(*ical, parsed.root.get());
  // Searching with the line end attached shows that nothing was added to the value.
  for (const std::string& line : kept) EXPECT_NE(written.find(line + "\r\n"), std::string::npos) << line;
  EXPECT_NE(written.find("X-LIC-ERROR:noted by another reader\r\n"), std::string::npos) << written;
  // The errors libical noted while parsing must not be written out, though the X-LIC-ERROR that
  // came with the text is.
  EXPECT_EQ(written.find("Parse error"), std::string::npos) << written;
  // A line without a colon is no property, so there is nothing to keep and it is dropped.
  EXPECT_EQ(written.find("no colon"), std::string::npos) << written;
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
  // "three" comes from the second calendar, so reading goes on past the stray to-do between the
  // two, whose bad DUE counts for nothing.
  EXPECT_EQ(summaries, (std::vector<std::string>{"one", "two", "three"}));
}

TEST(CalendarReadingTest, LongLinesThatNoProgramFoldedReadAsTheyAre) {
  const std::unique_ptr<IcalLibrary> ical = IcalLibrary::load();
  ASSERT_TRUE(ical) << "libical.so.3 cannot be loaded";
  // Blanks and two-byte characters all along, and escaped commas and line
  // breaks, with CR LF and with LF line ends; a folded line after them.
  std::string summary;
  // Each 7th step adds a blank and each 11th a two-byte character, except where both fall
  // together, as at 77, when the blank wins. A cut at a fixed byte count could thus lose a blank
  // or split a character.
  for (int n = 1; summary.size() < 5000; ++n) summary += n % 7 == 0 ? " " : n % 11 == 0 ? "\xc3\xa9" : "x";
  std::string description, escaped;
  // description is what must be read and escaped what stands in the file: a comma and a line break
  // there take two bytes each, so 7 bytes are written as 9.
  for (int n = 0; n < 500; ++n) {
    description += "words,\n";
    escaped += "words\\,\\n";  // 9 bytes: the folds fall on every one of them
  }
  for (const std::string lineEnd : {"\r\n", "\n"}) {
    // The closing z and "end" keep the long values from ending in a blank or a line break. The UID
    // is truly folded: its line break and the one blank after it fall away, which joins "fol" and
    // "ded".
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
