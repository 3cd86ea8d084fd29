#include "commandline/TaskListing.h"

#include "frame/Destinations.h"
#include "frame/FrameFixture.h"
#include "frame/ScreenFlow.h"
#include "workfile/WorkFileReading.h"

namespace piptub::commandline {
namespace {

TaskEntry entryDue(std::string due) {
  TaskEntry entry;
  entry.job = "job " + due;
  entry.dated = "01-01-1995";
  entry.due = std::move(due);
  return entry;
}

// The lines a printout holds, without its empty lines and the form feed.
std::vector<std::string> printedLines(const std::string& job) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < job.size()) {
    std::size_t end = job.find("\r\n", at);
    if (end == std::string::npos) end = job.size();
    std::string line = job.substr(at, end - at);
    if (!line.empty() && line != "\f") lines.push_back(line);
    at = end + 2;
  }
  return lines;
}

class PrintedListTest : public FrameFixture {};

TEST_F(PrintedListTest, TheListIsThePrintedListsLines) {
  // Overlong fields, a control byte, code page 437 bytes, and an entry
  // number of two digits.
  std::string data = line({"call bob", "12-01-2026", "063027", "Dept:7, 2"}) +
                     line({std::string(50, 'T'), "12-01-2026", "1231", std::string(20, 'R')}) +
                     line({"tab\there \x82t\xc9", "12-01-2026", "", ""});
  for (int entry = 4; entry <= 11; ++entry) data += line({"entry " + std::to_string(entry), "12-01-2026", "010199"});
  folder.write("JOB.DAT", data);

  console.keyboardFlags(ConsoleScreen::capsLock);
  device.type("x").type("n\r");
  EXPECT_TRUE(twin.run([&] { runScreens(program, destinations::mainMenuChoice(5)); }));
  ASSERT_EQ(device.jobs().size(), 1u);

  WorkFileContents contents = readWorkFile((folder / "JOB.DAT").string());
  ASSERT_EQ(contents.errorCode, 0);
  const std::vector<std::string> lines = taskListLines("JOB.DAT", contents.entries);
  EXPECT_EQ(lines, printedLines(device.jobs()[0]));
  EXPECT_EQ(lines.size(), 2u + 11u + 2u);  // the two long entries take two lines each
}

TEST(DueLinesTest, TheDueTestOfTheProgramOnAGivenDay) {
  struct Case {
    std::string today, due;
    bool listed;
  };
  const Case cases[] = {
      {"06-15-1995", "061595", true},   // today
      {"06-15-1995", "061495", true},   // a day earlier
      {"06-15-1995", "061695", false},  // a day later
      {"06-15-1995", "053195", true},   // an earlier month
      {"06-15-1995", "070195", false},  // a later month
      {"06-15-1995", "123194", true},   // an earlier year
      {"06-15-1995", "010196", false},  // a later year
      {"06-15-1999", "010100", false},  // 2000 is after 1999
      {"06-15-2000", "123199", true},   // and 1999 before 2000
      {"06-15-1995", "", false},        // no due date
      {"06-15-1995", "0615", false},    // short: its year "15" is 2015
      {"06-15-2010", "12", false},      // short: year 2012 is after 2010
      {"06-15-1995", "9", true},        // short: year "9" is earlier than "95"
  };
  for (const Case& c : cases) {
    const std::vector<std::string> lines = dueLines({entryDue(c.due)}, c.today);
    EXPECT_EQ(lines.size(), c.listed ? 1u : 0u) << c.due << " on " << c.today;
  }
}

TEST(DueLinesTest, DueLinesKeepTheirNumbersInTheFile) {
  const std::vector<TaskEntry> entries = {entryDue("061695"), entryDue("061595"), entryDue(""), entryDue("010195")};
  const std::vector<std::string> lines = dueLines(entries, "06-15-1995");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].substr(0, 9), "NUMBER 2 ");
  EXPECT_EQ(lines[1].substr(0, 9), "NUMBER 4 ");
  EXPECT_EQ(lines[1], taskListLines("JOB.DAT", entries)[2 + 3]);
}

}  // namespace
}  // namespace piptub::commandline
