/*
 * Checks the mapping between a TaskEntry and an iCalendar VTODO in both directions. Entries are
 * written out as text, parsed again and compared, and a foreign to-do is read, edited and written
 * back to see that what the entry cannot hold survives. The component pointers the tests use point
 * into the tree kept in the fixture's `parsed`, so they hold only until that is assigned anew.
 */
#include "commandline/icalendar/TodoMapping.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "commandline/icalendar/CalendarReading.h"
#include "tasks/WorkFileRecord.h"

namespace piptub::icalendar {
namespace {

// Due dates are six digits, month, day and year: "070127" is 1 July 2027. The comments are left
// for the test to fill in.
TaskEntry entry(std::string job, std::string dated, std::string due, std::string reference = "") {
  TaskEntry made;
  made.job = std::move(job);
  made.dated = std::move(dated);
  made.due = std::move(due);
  made.reference = std::move(reference);
  return made;
}

class TodoMappingTest : public testing::Test {
 protected:
  void SetUp() override {
    ical = IcalLibrary::load();
    ASSERT_TRUE(ical) << "libical.so.3 cannot be loaded";
  }

  // The to-do a calendar text with one VTODO holding `lines` gives.
  TodoEntry fromTodo(const std::string& lines) {
    // Kept in the fixture so that a test can go on working on the tree after this returns. Each
    // line in `lines` needs its own CRLF, as END:VTODO follows directly.
    parsed = parseCalendar(*ical, "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VTODO\r\nUID:x\r\n" + lines +
                                      "END:VTODO\r\nEND:VCALENDAR\r\n");
    EXPECT_EQ(parsed.problem, "");
    const std::vector<icalcomponent*> todos = todosOf(*ical, parsed.root.get());
    EXPECT_EQ(todos.size(), 1u);
    // The EXPECT above does not stop the function, and without a to-do there is no first element
    // to read.
    if (todos.size() != 1) return {};
    return entryFromTodo(*ical, todos[0], now);
  }

  // Declared before `parsed`, so the parsed tree is destroyed while the library is still loaded.
  std::unique_ptr<IcalLibrary> ical;
  ParsedCalendar parsed;
  const std::time_t now = 1798761600;  // 2027-01-01 00:00:00 UTC
};

TEST_F(TodoMappingTest, TheDescriptionHoldsTheCommentsTheReferenceAndADueTextThatIsNoDate) {
  TaskEntry full = entry("job", "12-01-2026", "0630", "Dept:7");
  // Empty comments leave no blank lines behind, and byte 0x82, an e with acute accent in code page
  // 437, comes out as the UTF-8 pair C3 A9.
  full.comments = {"first", "", "third \x82", "", ""};
  EXPECT_EQ(descriptionOf(full), "first\nthird \xc3\xa9\nReference: Dept:7\nDue-Date: 0630");
  EXPECT_EQ(descriptionOf(entry("job", "12-01-2026", "063095")), "");
  TaskEntry controls = entry("job", "12-01-2026", "", "a\tb");
  EXPECT_EQ(descriptionOf(controls), "Reference: a b");
}

TEST_F(TodoMappingTest, AnEntryComesBackFromItsToDo) {
  // Comma, semicolon and backslash have to be escaped in iCalendar text, and 0x82 has to pass
  // through UTF-8 and back.
  TaskEntry call = entry("call bob, re: rent; \\ \x82", "12-01-2026", "063027", "Dept:7");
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

TEST_F(TodoMappingTest, AnEntryAppliedOntoAToDoChangesOnlyWhatItHoldsDifferently) {
  fromTodo("SUMMARY:pay rent\r\nDUE;TZID=Europe/Berlin:20270630T100000\r\nPRIORITY:1\r\nCATEGORIES:home\r\n"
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
  // Comparing the whole text would also show a LAST-MODIFIED stamped without need.
  EXPECT_EQ(textOf(*ical, todo), before);
  // A changed comment: DESCRIPTION keeps its hidden end; the rest stays.
  read.entry.comments[1] = "two";
  EXPECT_TRUE(applyEntry(*ical, todo, read.entry, now + 60));
  const std::string after = textOf(*ical, todo);
  EXPECT_NE(after.find("DESCRIPTION:1\\ntwo\\n3\\n4\\n5\\n6\\n7\r\n"), std::string::npos) << after;
  // All but the last stood in the to-do before; LAST-MODIFIED is new and shows the time passed in,
  // `now` plus 60 seconds.
  for (const char* kept : {"UID:x\r\n", "DUE;TZID=Europe/Berlin:20270630T100000\r\n", "PRIORITY:1\r\n",
                           "CATEGORIES:home\r\n", "X-OTHER-PROGRAM:kept\r\n", "CREATED:20261201T080000Z\r\n",
                           "SUMMARY:pay rent\r\n", "TRIGGER:-PT15M\r\n", "LAST-MODIFIED:20270101T000100Z\r\n"})
    EXPECT_NE(after.find(kept), std::string::npos) << kept << after;
  // A new due date replaces DUE with a date.
  read.entry.comments[1] = "two";
  read.entry.due = "070127";
  EXPECT_TRUE(applyEntry(*ical, todo, read.entry, now + 60));
  EXPECT_NE(textOf(*ical, todo).find("DUE;VALUE=DATE:20270701\r\n"), std::string::npos);
  // A plain date has no time zone, so the old parameter must go along with the old time.
  EXPECT_EQ(textOf(*ical, todo).find("TZID"), std::string::npos);
}

}  // namespace
}  // namespace piptub::icalendar
