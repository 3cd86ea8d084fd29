/*
 * Checks that a task entry and a VTODO carry the same fields in both directions, with the real
 * libical as parser and writer. Some tests start from calendar text: fromTodo wraps property lines
 * in a calendar, parses it into `parsed` and reads the entry from it. Others start from an entry,
 * turn it into calendar text and read that again. The later ones apply a changed entry onto a
 * parsed to-do with applyEntry and look at the resulting text. They fetch the component from
 * `parsed` after fromTodo, because each call replaces what that member holds. Zone and clock are
 * fixed, since dates depend on both.
 */
#include "icalendar/TodoMapping.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>

#include "icalendar/CalendarReading.h"
#include "icalendar/CalendarText.h"
#include "support/TaskEntries.h"
#include "workfile/WorkFileRecord.h"

namespace piptub::icalendar {
namespace {

// Local time is New York's in these tests, so that UTC and other zones
// fall on other days.
class TodoMappingTest : public testing::Test {
 protected:
  // The zone is in place before libical is loaded and before a test converts a time. A failed
  // ASSERT here keeps the test body from running, so the tests can use `*ical` without checking
  // it; TearDown runs all the same.
  void SetUp() override {
    // Copied at once, because the pointer getenv gives may go stale with the setenv below.
    if (const char* zone = std::getenv("TZ")) savedZone = zone;
    setenv("TZ", "America/New_York", 1);
    tzset();
    ical = IcalLibrary::load();
    ASSERT_TRUE(ical) << "libical.so.3 cannot be loaded";
  }
  // TZ belongs to the whole process, so New York's zone would otherwise reach tests that run later
  // in it. A variable that was unset is removed again rather than set to an empty text, which is a
  // different setting.
  void TearDown() override {
    if (savedZone)
      setenv("TZ", savedZone->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  std::optional<std::string> savedZone;

  // The to-do a calendar text with one VTODO holding `lines` gives.
  TodoEntry fromTodo(const std::string& lines) {
    // The lines given must each end in CRLF, as END:VTODO follows them directly. The tree stays in
    // the member so that a test can go on working with the component after the entry has been
    // read.
    parsed = parseCalendar(
        *ical, "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VTODO\r\nUID:x\r\n" + lines + "END:VTODO\r\nEND:VCALENDAR\r\n");
    EXPECT_EQ(parsed.problem, "");
    const std::vector<icalcomponent*> todos = todosOf(*ical, parsed.root.get());
    EXPECT_EQ(todos.size(), 1u);
    // EXPECT_EQ does not stop the function, so this return keeps a wrong count from indexing past
    // the end of the vector.
    if (todos.size() != 1) return {};
    return entryFromTodo(*ical, todos[0], now);
  }

  // Declared before `parsed` so that it is destroyed after it: members go in reverse order, and
  // the parsed tree must not outlive the library it came from.
  std::unique_ptr<IcalLibrary> ical;
  ParsedCalendar parsed;
  // In New York it is still 19:00 on the day before, so a day taken in UTC by mistake shows up as
  // a wrong date.
  const std::time_t now = 1798761600;  // 2027-01-01 00:00:00 UTC
};

// Blank comments at the end are dropped while the one between two texts keeps its line. 0630 is no
// full date, so it needs a Due-Date line; 063095 reads as a date in 1995, so it needs none and the
// description stays empty.
TEST_F(TodoMappingTest, TheDescriptionHoldsTheCommentsTheReferenceAndADueTextThatIsNoDate) {
  TaskEntry full = taskEntry("job", "12-01-2026", "0630", "Dept:7");
  full.comments = {"first", "", "third \x82", "", ""};
  EXPECT_EQ(descriptionOf(full), "first\n\nthird \xc3\xa9\nReference: Dept:7\nDue-Date: 0630");
  EXPECT_EQ(descriptionOf(taskEntry("job", "12-01-2026", "063095")), "");
  // The Tab turns into a space in the readable text; the byte itself has to travel elsewhere in
  // the to-do.
  TaskEntry controls = taskEntry("job", "12-01-2026", "", "a\tb");
  EXPECT_EQ(descriptionOf(controls), "Reference: a b");
}

// The task holds a comma, a semicolon and a backslash, which iCalendar text escapes, and a byte
// beyond ASCII that changes its encoding on the way out and back.
TEST_F(TodoMappingTest, AnEntryComesBackFromItsToDo) {
  TaskEntry call = taskEntry("call bob, re: rent; \\ \x82", "12-01-2026", "063027", "Dept:7");
  call.comments = {"ring twice", "then hang up", "", "", ""};
  const std::string text = calendarObjectText(*ical, call, "uid-1@piptub", now);
  parsed = parseCalendar(*ical, text);
  ASSERT_EQ(parsed.problem, "");
  const std::vector<icalcomponent*> todos = todosOf(*ical, parsed.root.get());
  ASSERT_EQ(todos.size(), 1u);
  const TodoEntry back = entryFromTodo(*ical, todos[0], now);
  EXPECT_EQ(fieldsOf(back.entry), fieldsOf(call));
  EXPECT_FALSE(back.cut);
}

// An entry as its ten fields would be written: task, dated, due, reference,
// then the comment lines given.
std::vector<std::string> fields(std::string job, std::string dated, std::string due, std::string reference,
                                std::vector<std::string> comments = {}) {
  // The empty fifth text is the spare field, which calendar text from elsewhere does not fill. The
  // order has to match that of fieldsOf, as the two lists are compared place by place.
  std::vector<std::string> made{std::move(job), std::move(dated), std::move(due), std::move(reference), ""};
  // Pads a short list with empty texts, so a case names only the comments it expects and the
  // others are still checked to be empty.
  comments.resize(5);
  made.insert(made.end(), comments.begin(), comments.end());
  return made;
}

// One row of the table in EachToDoGivesItsEntry; `what` is printed when a row fails.
struct TodoCase {
  const char* what;
  std::string lines;  // the VTODO's properties
  std::vector<std::string> fields;
  bool cut = false;
};

// The entry the text of its own calendar object gives back.
TodoEntry TodoMappingTest_roundTrip(const IcalLibrary& ical, const TaskEntry& entry, std::time_t now) {
  // The component pointers below belong to this tree, so the entry is read while it is still in
  // scope.
  const ParsedCalendar parsed = parseCalendar(ical, calendarObjectText(ical, entry, "uid@piptub", now));
  EXPECT_EQ(parsed.problem, "");
  const std::vector<icalcomponent*> todos = todosOf(ical, parsed.root.get());
  return todos.size() == 1 ? entryFromTodo(ical, todos[0], now) : TodoEntry{};
}

TEST_F(TodoMappingTest, EntriesWithEveryFieldAtItsLimitComeBackByteForByte) {
  // Every byte a field can hold that the export writes as itself: 32 to 255
  // but the double quote, which the work file cannot hold.
  std::string bytes;
  // The counter is an int because a char could not reach 256 and the loop would not end. It starts
  // at 33, as the space is added once below.
  for (int byte = 33; byte < 256; ++byte)
    if (byte != '"') bytes += static_cast<char>(byte);
  // The loop leaves 222 bytes; with the space and a second copy they are 445. The fields below
  // take 35 + 10 + 5 * 51 = 300 of them, so no substr comes out short.
  bytes += " " + bytes;  // enough for every field
  // Task, reference and comments are filled to 35, 10 and 51 bytes, and 2079 is the last year a
  // two-digit due date reaches.
  TaskEntry every = taskEntry(bytes.substr(0, 35), "12-31-2079", "123179", bytes.substr(35, 10));
  for (std::size_t line = 0; line < 5; ++line) every.comments[line] = bytes.substr(45 + line * 51, 51);
  // These texts are at risk from word breaking and trimming: 12ABCD has the length of a due date
  // without being one, the reference is ten characters with a blank at its end, and the alphabet
  // line is exactly 51 characters with blanks throughout. A reader that broke or trimmed too early
  // would change them.
  TaskEntry words = taskEntry("Ring the \x90\x80 office about order 99", "02-29-2024", "12ABCD", "Dept:7, 2 ");
  words.comments = {std::string(51, '\xcd'), "a b c d e f g h i j k l m n o p q r s t u v w x y z",
                    "  leading and trailing  ", "", ""};
  const TaskEntry shortDue = taskEntry("x", "01-01-1980", "7", "");
  for (const TaskEntry& limit : {every, words, shortDue}) {
    const TodoEntry back = TodoMappingTest_roundTrip(*ical, limit, now);
    EXPECT_EQ(fieldsOf(back.entry), fieldsOf(limit));
    EXPECT_FALSE(back.cut);
  }
}

TEST_F(TodoMappingTest, BytesBelow32AndTheSpareFieldComeBackAsTheyStand) {
  // A Tab or an Esc typed into the task, the due date or the reference; in
  // a hand-made file anywhere, and a spare field that is not empty.
  TaskEntry typed = taskEntry("Call\tBob\x1b", "12-01-2026", "\t0115", "R\x1b,1");
  // The third comment looks just like a line the export adds for a due text. It must stay a
  // comment, and the real due text must still come back.
  typed.comments = {"a\tb", "", "Due-Date: x", "", ""};
  // The length is passed because the text holds a NUL, at which the constructor from a plain
  // literal would stop.
  TaskEntry handMade = taskEntry(std::string("nul\0H", 5), "12-01-202\x01", "", "");
  // A line break inside one comment must not come back as two comments, which the readable
  // description alone could not tell apart.
  handMade.comments = {"", "", "", "", "line\nend"};
  handMade.spare = "spare \x02";
  for (const TaskEntry& entry : {typed, handMade}) {
    const TodoEntry back = TodoMappingTest_roundTrip(*ical, entry, now);
    EXPECT_EQ(fieldsOf(back.entry), fieldsOf(entry));
  }
  // Other programs see spaces; writing the entry onto its own to-do changes nothing.
  fromTodo("SUMMARY:x\r\n");
  icalcomponent* todo = todosOf(*ical, parsed.root.get())[0];
  // The to-do held only a summary, so this writes the fields and reports a change.
  EXPECT_TRUE(applyEntry(*ical, todo, typed, now));
  const std::string written = textOf(*ical, todo);
  EXPECT_NE(written.find("SUMMARY:Call Bob \r\n"), std::string::npos) << written;
  // Due-Date is followed by two spaces: one belongs to the label, the other stands for the Tab at
  // the start of the due text.
  EXPECT_NE(written.find("DESCRIPTION:a b\\n\\nDue-Date: x\\nReference: R \\,1\\nDue-Date:  0115\r\n"),
            std::string::npos) << written;
  // The clock is a minute later, so an unconditional LAST-MODIFIED would alter the text. Applying
  // an equal entry has to return false and leave the component as it is.
  EXPECT_FALSE(applyEntry(*ical, todo, typed, now + 60));
  EXPECT_EQ(textOf(*ical, todo), written);
  // A task or a comment changed in another program wins over the marks.
  std::string edited = written;
  // 17 is the length of the searched text with the space that stands for the Esc; the 15 below
  // likewise covers `DESCRIPTION:a b`. Only the readable properties are edited, so the marks still
  // describe the old task and comment.
  edited.replace(edited.find("SUMMARY:Call Bob "), 17, "SUMMARY:Call Ann");
  edited.replace(edited.find("DESCRIPTION:a b"), 15, "DESCRIPTION:a c");
  // textOf gives the VTODO alone, and parseCalendar is handed a whole calendar, so the wrapper is
  // put around it again.
  parsed = parseCalendar(*ical, "BEGIN:VCALENDAR\r\n" + edited + "END:VCALENDAR\r\n");
  const TodoEntry read = entryFromTodo(*ical, todosOf(*ical, parsed.root.get())[0], now);
  // Task and first comment follow the edit, while due text and reference keep their control bytes,
  // because their own lines in the description were not touched.
  EXPECT_EQ(fieldsOf(read.entry), fields("Call Ann", "12-01-2026", "\t0115", "R\x1b,1", {"a c", "", "Due-Date: x"}));
}

TEST_F(TodoMappingTest, BlanksAtTheEndsOfATaskOrOfTheCommentsComeBackToo) {
  // libical itself drops them, and refuses a value of blanks alone.
  TaskEntry lead = taskEntry("  indented", "12-01-2026", "", "");
  lead.comments = {" first", "last  ", "", "", ""};
  TaskEntry trail = taskEntry("typed with a blank after it ", "12-01-2026", "", "7");
  trail.comments = {"  ", "", "", "", ""};
  TaskEntry blanks = taskEntry("   ", "12-01-2026", "", "");
  blanks.comments = {"   ", "", "", "", ""};
  for (const TaskEntry& entry : {lead, trail, blanks}) {
    const TodoEntry back = TodoMappingTest_roundTrip(*ical, entry, now);
    EXPECT_EQ(fieldsOf(back.entry), fieldsOf(entry));
  }
  // As another program may write them: after parameters, folded.
  const TodoEntry read = fromTodo("SUMMARY;ALTREP=\"cid:a:b\": two \r\nDESCRIPTION:\r\n   \r\n");
  EXPECT_EQ(fieldsOf(read.entry), fields(" two ", "12-31-2026", "", "", {"  "}));
  // X-LIC-ERROR is what libical puts in place of a value it could not parse. Without a root the
  // expression gives 0, which differs from npos, so a failed parse fails the check too.
  EXPECT_EQ(parsed.root ? textOf(*ical, parsed.root.get()).find("X-LIC-ERROR") : 0, std::string::npos);
  // Empty values are none.
  EXPECT_EQ(fieldsOf(fromTodo("SUMMARY:\r\nDESCRIPTION:\r\n").entry), fields("", "12-31-2026", "", ""));
  EXPECT_EQ(parsed.root ? textOf(*ical, parsed.root.get()).find("X-LIC-ERROR") : 0, std::string::npos);
}

TEST_F(TodoMappingTest, ALongSummaryOrDescriptionGivesItsFirstLinesAndKeepsTheRestAsCut) {
  // Thousands of lines, the export's own last lines after them.
  std::string lines, rest;
  for (int n = 1; n <= 3000; ++n) (n <= 5 ? lines : rest) += std::to_string(n) + "\\n";
  // Blank lines after the last export line are dropped, but the two before Reference are part of
  // the text. They are why the expected cut text ends in one more line break.
  lines += rest + "\\n\\nReference: R\\nDue-Date: 7\\n\\n";
  TodoEntry read = fromTodo("SUMMARY:a\r\nDESCRIPTION:" + lines + "\r\n");
  EXPECT_EQ(fieldsOf(read.entry), fields("a", "12-31-2026", "7", "R", {"1", "2", "3", "4", "5"}));
  EXPECT_TRUE(read.cut);
  std::string cutText;
  for (int n = 6; n <= 3000; ++n) cutText += std::to_string(n) + "\n";
  EXPECT_EQ(read.cutText, cutText + "\n");
  // One line of words far longer than five comment lines, in the summary
  // and in the description.
  std::string words;
  // Every third word carries an accent of two UTF-8 bytes, so limits counted in UTF-8 bytes
  // instead of code page 437 characters would break the lines elsewhere.
  for (int n = 0; n < 2000; ++n) words += "word" + std::to_string(n % 10) + (n % 3 ? " " : "\xc3\xa9 ");
  words += "end";
  read = fromTodo("SUMMARY:" + words + "\r\nDESCRIPTION:" + words + "\r\n");
  // These five words take 31 characters; a blank and word5 would make 37, over the 35 of a task,
  // so word5 opens the first comment.
  const std::string cp437 = "word0\x82 word1 word2 word3\x82 word4";
  EXPECT_EQ(read.entry.job, cp437);
  EXPECT_EQ(read.entry.comments[0], "word5 word6\x82 word7 word8 word9\x82 word0 word1 word2\x82");
  EXPECT_TRUE(read.cut);
  // The rest of the summary already fills all five comments, so the whole description is cut. The
  // cut text stays in UTF-8, unlike the entry's fields.
  EXPECT_EQ(read.cutText, words);
  // The description alone: its five lines, then what is cut, make it whole.
  read = fromTodo("SUMMARY:a\r\nDESCRIPTION:" + words + "\r\n");
  std::string shown;
  for (const std::string& line : read.entry.comments) shown += line + " ";
  // The blank at which each line was broken is put back, and the UTF-8 texts are converted so that
  // both sides are in the entry's encoding.
  EXPECT_EQ(shown + fieldTextOf(read.cutText).bytes, fieldTextOf(words).bytes);
  // Eight words of five or six characters and seven blanks make 50 here; a ninth word would pass
  // the limit of 51.
  EXPECT_EQ(read.entry.comments[4].size(), 50u);
}

// Two-digit years cover 1980 to 2079, so 2085 cannot go into the due field and becomes a comment
// ahead of the note. madeLines counts such comments, which the reader made from other properties
// than DESCRIPTION.
TEST_F(TodoMappingTest, ADueDateBeyondTheDueTextStaysADueDate) {
  const TodoEntry read = fromTodo("SUMMARY:a\r\nDUE;VALUE=DATE:20850630\r\nDESCRIPTION:note\r\n");
  EXPECT_EQ(read.entry.comments[0], "Due-Date: 2085-06-30");
  EXPECT_EQ(read.madeLines, 1);
  // Its entry's to-do is due then again, and reads back as the same entry.
  const std::string text = calendarObjectText(*ical, read.entry, "uid@piptub", now);
  EXPECT_NE(text.find("DUE;VALUE=DATE:20850630\r\n"), std::string::npos) << text;
  EXPECT_EQ(fieldsOf(TodoMappingTest_roundTrip(*ical, read.entry, now).entry), fieldsOf(read.entry));
}

TEST_F(TodoMappingTest, EachToDoGivesItsEntry) {
  // Noon UTC is 07:00 in New York, so the date entered is the same day in both zones.
  const std::string created = "CREATED:20261201T120000Z\r\n";
  const std::string today = "12-31-2026";  // 2027-01-01 00:00 UTC in New York
  // Times count by their day in New York: 08:00 on 1 January in Tokyo is 18:00 on 31 December
  // there, hence 123126. In the last row the task takes 34 characters, `more` and the kept due
  // date take two comments, and three of the four description lines fit, so the fourth sets `cut`.
  const TodoCase cases[] = {
      // DUE in every form.
      {"date", created + "SUMMARY:a\r\nDUE;VALUE=DATE:20270630\r\n", fields("a", "12-01-2026", "063027", "")},
      {"UTC date-time on the day before in New York", created + "SUMMARY:a\r\nDUE:20270101T030000Z\r\n",
       fields("a", "12-01-2026", "123126", "")},
      {"date-time in Tokyo", created + "SUMMARY:a\r\nDUE;TZID=Asia/Tokyo:20270101T080000\r\n",
       fields("a", "12-01-2026", "123126", "")},
      {"floating date-time, taken as local", created + "SUMMARY:a\r\nDUE:20270101T030000\r\n",
       fields("a", "12-01-2026", "010127", "")},
      {"DTSTART and DURATION", created + "SUMMARY:a\r\nDTSTART;VALUE=DATE:20270101\r\nDURATION:P2D\r\n",
       fields("a", "12-01-2026", "010327", "")},
      {"1979 is beyond the due text", created + "SUMMARY:a\r\nDUE;VALUE=DATE:19791231\r\n",
       fields("a", "12-01-2026", "", "", {"Due-Date: 1979-12-31"})},
      {"1980", created + "SUMMARY:a\r\nDUE;VALUE=DATE:19800101\r\n", fields("a", "12-01-2026", "010180", "")},
      {"2079", created + "SUMMARY:a\r\nDUE;VALUE=DATE:20791231\r\n", fields("a", "12-01-2026", "123179", "")},
      {"2080", created + "SUMMARY:a\r\nDUE;VALUE=DATE:20800101\r\nDESCRIPTION:note\r\n",
       fields("a", "12-01-2026", "", "", {"Due-Date: 2080-01-01", "note"})},
      {"the export's own Due-Date line", created + "SUMMARY:a\r\nDESCRIPTION:note\\nDue-Date: 0630\r\n",
       fields("a", "12-01-2026", "0630", "", {"note"})},
      {"a Due-Date line too long for the due text stays", created + "SUMMARY:a\r\nDESCRIPTION:Due-Date: 1234567\r\n",
       fields("a", "12-01-2026", "", "", {"Due-Date: 1234567"})},
      // The date entered.
      {"CREATED in UTC on the day before in New York", "CREATED:20261201T030000Z\r\nSUMMARY:a\r\n",
       fields("a", "11-30-2026", "", "")},
      {"DTSTAMP without CREATED", "DTSTAMP:20261115T170000Z\r\nSUMMARY:a\r\n", fields("a", "11-15-2026", "", "")},
      {"neither: today", "SUMMARY:a\r\n", fields("a", today, "", "")},
      // Summaries.
      {"35 characters", created + "SUMMARY:" + std::string(35, 'x') + "\r\n",
       fields(std::string(35, 'x'), "12-01-2026", "", "")},
      {"35 characters with blanks, whole", created + "SUMMARY:Call the landlord about the heating\r\n",
       fields("Call the landlord about the heating", "12-01-2026", "", "")},
      {"36 characters with blanks, broken between words",
       created + "SUMMARY:Call the landlord about the heating!\r\n",
       fields("Call the landlord about the", "12-01-2026", "", "", {"heating!"})},
      {"a blank after the 35th character", created + "SUMMARY:Call the landlord about the heating now\r\n",
       fields("Call the landlord about the heating", "12-01-2026", "", "", {"now"})},
      {"longer: broken between words, the rest a comment",
       created + "SUMMARY:Call the landlord about the broken heating in flat 4\r\nDESCRIPTION:urgent\r\n",
       fields("Call the landlord about the broken", "12-01-2026", "", "", {"heating in flat 4", "urgent"})},
      {"longer without a space", created + "SUMMARY:" + std::string(40, 'y') + "\r\n",
       fields(std::string(35, 'y'), "12-01-2026", "", "", {std::string(5, 'y')})},
      {"line breaks become spaces", created + "SUMMARY:two\\nlines\r\n", fields("two lines", "12-01-2026", "", "")},
      {"non-Latin: code page 437, else without accent, else ?",
       created + "SUMMARY:caf\xc3\xa9 \xc5\x91 \xc5\x82 \xe2\x80\x99 \xe2\x80\x9cq\xe2\x80\x9d \xd0\x96 \xce\xa9 "
                 "e\xcc\x81\r\n",
       fields("caf\x82 o l ' 'q' ? \xea e", "12-01-2026", "", "")},
      {"no summary: the description's first line", created + "DESCRIPTION:the task\\nand a note\r\n",
       fields("the task", "12-01-2026", "", "", {"and a note"})},
      {"no summary in the export's to-do of an empty task",
       created + "X-PIPTUB-DATED:12-01-2026\r\nDESCRIPTION:only this\r\n",
       fields("", "12-01-2026", "", "", {"only this"})},
      {"escapes that are none keep their character", created + "SUMMARY:a\\:b\\qc\\,d\\\\e\r\n",
       fields("a:bqc,d\\e", "12-01-2026", "", "")},
      // The export's marks: the fields as they stand, whatever the lines look like.
      {"the date entered as marked, in any time zone", created + "X-PIPTUB-DATED:11-30-2026\r\nSUMMARY:a\r\n",
       fields("a", "11-30-2026", "", "")},
      {"a comment that reads like the export's lines, without their marks",
       created + "X-PIPTUB-DATED:12-01-2026\r\nSUMMARY:a\r\nDESCRIPTION:Reference: ABC\\nDue-Date: 0115XX\r\n",
       fields("a", "12-01-2026", "", "", {"Reference: ABC", "Due-Date: 0115XX"})},
      {"marked reference and due text", created + "X-PIPTUB-DATED:12-01-2026\r\nX-PIPTUB-REFERENCE:R\r\n" +
           "X-PIPTUB-DUE:0115XX\r\nSUMMARY:a\r\nDESCRIPTION:Reference: Q\\nReference: R\\nDue-Date: 0115XX\r\n",
       fields("a", "12-01-2026", "0115XX", "R", {"Reference: Q"})},
      {"a DUE changed elsewhere wins over the mark", created + "X-PIPTUB-DATED:12-01-2026\r\nX-PIPTUB-DUE:011527\r\n" +
           "SUMMARY:a\r\nDUE;VALUE=DATE:20270116\r\n",
       fields("a", "12-01-2026", "011627", "")},
      // Descriptions of 1 to 9 lines, and long ones.
      {"1 line and a reference", created + "SUMMARY:a\r\nDESCRIPTION:one\\nReference: Dept:7\r\n",
       fields("a", "12-01-2026", "", "Dept:7", {"one"})},
      {"a reference too long stays a comment", created + "SUMMARY:a\r\nDESCRIPTION:Reference: 12345678901\r\n",
       fields("a", "12-01-2026", "", "", {"Reference: 12345678901"})},
      {"5 lines", created + "SUMMARY:a\r\nDESCRIPTION:1\\n2\\n3\\n4\\n5\\nReference: R\\nDue-Date: 7\r\n",
       fields("a", "12-01-2026", "7", "R", {"1", "2", "3", "4", "5"})},
      {"6 lines: one cut", created + "SUMMARY:a\r\nDESCRIPTION:1\\n2\\n3\\n4\\n5\\n6\r\n",
       fields("a", "12-01-2026", "", "", {"1", "2", "3", "4", "5"}), true},
      {"9 lines", created + "SUMMARY:a\r\nDESCRIPTION:1\\n2\\n3\\n4\\n5\\n6\\n7\\n8\\n9\r\n",
       fields("a", "12-01-2026", "", "", {"1", "2", "3", "4", "5"}), true},
      {"inner blank lines stay, the last ones go", created + "SUMMARY:a\r\nDESCRIPTION:1\\n\\n3\\n\\n\r\n",
       fields("a", "12-01-2026", "", "", {"1", "", "3"})},
      {"a long line broken between words",
       created + "SUMMARY:a\r\nDESCRIPTION:" + std::string(45, 'w') + " two three four\r\n",
       fields("a", "12-01-2026", "", "", {std::string(45, 'w') + " two", "three four"})},
      {"the summary's rest first, then the due date kept, then the description",
       created + "SUMMARY:" + std::string(30, 's') + " and more\r\nDUE;VALUE=DATE:21000101\r\n" +
           "DESCRIPTION:1\\n2\\n3\\n4\r\n",
       fields(std::string(30, 's') + " and", "12-01-2026", "", "", {"more", "Due-Date: 2100-01-01", "1", "2", "3"}),
       true},
  };
  for (const TodoCase& c : cases) {
    const TodoEntry read = fromTodo(c.lines);
    EXPECT_EQ(fieldsOf(read.entry), c.fields) << c.what;
    EXPECT_EQ(read.cut, c.cut) << c.what;
  }
}

// A STATUS known for to-dos decides by itself, even IN-PROCESS beside a COMPLETED time. The time
// counts only where the status is absent or unknown.
TEST_F(TodoMappingTest, NeedsActionInProcessAndNoOrAnotherStatusWithoutACompletedTimeAreOpen) {
  const std::pair<std::string, TodoState> cases[] = {
      {"", TodoState::open},
      {"STATUS:NEEDS-ACTION\r\n", TodoState::open},
      {"STATUS:IN-PROCESS\r\n", TodoState::open},
      {"STATUS:COMPLETED\r\nCOMPLETED:20261201T120000Z\r\n", TodoState::completed},
      {"COMPLETED:20261201T120000Z\r\n", TodoState::completed},
      {"STATUS:CANCELLED\r\n", TodoState::cancelled},
      // A STATUS the standard does not give to-dos, or one that cannot be read, as none.
      {"STATUS:X-WAITING\r\n", TodoState::open},
      {"STATUS:X-WAITING\r\nCOMPLETED:20261201T120000Z\r\n", TodoState::completed},
      {"STATUS:\r\n", TodoState::open},
      {"STATUS:IN-PROCESS\r\nCOMPLETED:20261201T120000Z\r\n", TodoState::open},
  };
  for (const auto& [lines, state] : cases) {
    // Called for the tree it leaves in `parsed`; the entry it returns is not needed.
    fromTodo("SUMMARY:a\r\n" + lines);
    EXPECT_EQ(stateOf(*ical, todosOf(*ical, parsed.root.get())[0]), state) << lines;
  }
}

TEST_F(TodoMappingTest, AnEntryAppliedOntoAToDoChangesOnlyWhatItHoldsDifferently) {
  // The alarm has a DESCRIPTION of its own, which must neither be read as comments nor be
  // overwritten.
  fromTodo(
      "SUMMARY:pay rent\r\nDUE;TZID=Europe/Berlin:20270630T100000\r\nPRIORITY:1\r\nCATEGORIES:home\r\n"
      "X-OTHER-PROGRAM:kept\r\nCREATED:20261201T080000Z\r\n"
      "DESCRIPTION:1\\n2\\n3\\n4\\n5\\n6\\n7\r\n"
      "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:wake\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\n");
  icalcomponent* todo = todosOf(*ical, parsed.root.get())[0];
  const std::string before = textOf(*ical, todo);
  TodoEntry read = entryFromTodo(*ical, todo, now);
  EXPECT_TRUE(read.cut);
  EXPECT_EQ(read.cutText, "6\n7");
  // The entry as it came: nothing changes.
  EXPECT_FALSE(applyEntry(*ical, todo, read.entry, now + 60));
  EXPECT_EQ(textOf(*ical, todo), before);
  // A changed comment: DESCRIPTION keeps its hidden end; the rest stays.
  read.entry.comments[1] = "two";
  EXPECT_TRUE(applyEntry(*ical, todo, read.entry, now + 60));
  const std::string after = textOf(*ical, todo);
  EXPECT_NE(after.find("DESCRIPTION:1\\ntwo\\n3\\n4\\n5\\n6\\n7\r\n"), std::string::npos) << after;
  for (const char* kept : {"UID:x\r\n", "DUE;TZID=Europe/Berlin:20270630T100000\r\n", "PRIORITY:1\r\n",
                           "CATEGORIES:home\r\n", "X-OTHER-PROGRAM:kept\r\n", "CREATED:20261201T080000Z\r\n",
                           "SUMMARY:pay rent\r\n", "TRIGGER:-PT15M\r\n", "LAST-MODIFIED:20270101T000100Z\r\n"})
    EXPECT_NE(after.find(kept), std::string::npos) << kept << after;
  // A new due date replaces DUE with a date.
  read.entry.comments[1] = "two";
  read.entry.due = "070127";
  // The new day has no time of day, so the Berlin time and its TZID go together.
  EXPECT_TRUE(applyEntry(*ical, todo, read.entry, now + 60));
  EXPECT_NE(textOf(*ical, todo).find("DUE;VALUE=DATE:20270701\r\n"), std::string::npos);
  EXPECT_EQ(textOf(*ical, todo).find("TZID"), std::string::npos);
}

TEST_F(TodoMappingTest, TextTheToDoHoldsElsewhereStaysOutOfItsDescription) {
  fromTodo("SUMMARY:" + std::string(30, 's') + " and more\r\nDUE;VALUE=DATE:21000101\r\nDESCRIPTION:note\r\n");
  icalcomponent* todo = todosOf(*ical, parsed.root.get())[0];
  TodoEntry read = entryFromTodo(*ical, todo, now);
  // The first two comments are `more`, left over from the summary, and the due date of 2100; the
  // note is therefore comment 2.
  ASSERT_EQ(read.madeLines, 2);
  EXPECT_FALSE(applyEntry(*ical, todo, read.entry, now));
  // A changed comment: the summary's rest and the due date stay where they are.
  read.entry.comments[2] = "new note";
  EXPECT_TRUE(applyEntry(*ical, todo, read.entry, now));
  std::string text = textOf(*ical, todo);
  EXPECT_NE(text.find("DESCRIPTION:new note\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("DUE;VALUE=DATE:21000101\r\n"), std::string::npos) << text;
  // A new task: the rest of the old summary is a comment now.
  read = entryFromTodo(*ical, todo, now);
  read.entry.job = "short";
  // With the summary replaced, `more` would be lost if it were not written out, so the made lines
  // now become part of the description.
  EXPECT_TRUE(applyEntry(*ical, todo, read.entry, now));
  text = textOf(*ical, todo);
  EXPECT_NE(text.find("SUMMARY:short\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("DESCRIPTION:more\\nDue-Date: 2100-01-01\\nnew note\r\n"), std::string::npos) << text;
  // Reading the result and applying it again must change nothing, or each pass would add to the
  // to-do.
  EXPECT_FALSE(applyEntry(*ical, todo, entryFromTodo(*ical, todo, now).entry, now));
}

TEST_F(TodoMappingTest, AnEntryAppliedOntoAToDoWithoutSummaryGivesItTheTaskAndTheMarks) {
  fromTodo("CREATED:20261201T120000Z\r\nDESCRIPTION:the task\\nnote\r\n");
  icalcomponent* todo = todosOf(*ical, parsed.root.get())[0];
  TodoEntry read = entryFromTodo(*ical, todo, now);
  // The task was borrowed from the description's first line. Applying it unchanged must not add a
  // SUMMARY.
  EXPECT_FALSE(applyEntry(*ical, todo, read.entry, now));
  read.entry.comments[0] = "new note";
  read.entry.reference = "R";
  EXPECT_TRUE(applyEntry(*ical, todo, read.entry, now));
  const std::string text = textOf(*ical, todo);
  // Once something is written, the task moves into SUMMARY and leaves the description; otherwise
  // the next reading would show it as a comment as well.
  for (const char* line : {"SUMMARY:the task\r\n", "DESCRIPTION:new note\\nReference: R\r\n",
                           "X-PIPTUB-DATED:12-01-2026\r\n", "X-PIPTUB-REFERENCE:R\r\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << text;
  EXPECT_EQ(fieldsOf(entryFromTodo(*ical, todo, now).entry), fieldsOf(read.entry));
}

}  // namespace
}  // namespace piptub::icalendar
