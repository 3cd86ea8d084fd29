/*
 * Checks how due entries are counted, how the statistics line is laid out, and how an entry's due
 * mark affects both. The clock is fixed at 12-22-2026 where dates matter, so which entries are due
 * doesn't depend on the day of the run. Results are read from the program's counters and from the
 * cells of the headless screen.
 */
#include "tasks/DueDates.h"

#include <optional>
#include <string>
#include <utility>

#include "frame/FrameFixture.h"
#include "support/ShowsInColour.h"

namespace piptub {
namespace {

class DueCountTest : public FrameFixture {};

TEST_F(DueCountTest, CountsTheDueEntriesOfTheFileAndLeavesTheTableEmpty) {
  device.setNow(2026, 12, 22);
  // Two of the four count: 11-01-26 is past and 12-22-26 is today. The blank date and 01-01-27 do
  // not.
  folder.write("JOB.DAT", line({"a", "11-01-2026", "110126"}) + line({"b", "11-01-2026", ""}) +
                              line({"c", "11-01-2026", "122226"}) + line({"d", "11-01-2026", "010127"}));
  program.workFileName = "JOB.DAT";
  countDueEntries(program);
  EXPECT_EQ(program.dueCount, 2);
  EXPECT_EQ(program.table.entryCount, 0);
}

TEST_F(DueCountTest, StatisticsLine) {
  program.workFileName = "JOB.DAT";
  program.table.entryCount = 12;
  program.dueCount = 3;
  showFileStatistics(program);
  EXPECT_TRUE(showsInColour(twin, 1, 10, " FILE ", 0, 3));
  EXPECT_TRUE(showsInColour(twin, 1, 16, "JOB.DAT", 15, 3));
  EXPECT_TRUE(showsInColour(twin, 1, 23, " CONTAINS  12  ENTRIES OF WHICH  3  ARE DUE ", 0, 3));
  // The last text is 44 characters from column 23, so it ends at 66 and column 67 must be
  // untouched.
  EXPECT_EQ(twin.text(1, 67, 1), " ");
  EXPECT_EQ(console.foreground(), 7);
  EXPECT_EQ(console.cursorRow(), 2);
}

TEST_F(DueCountTest, DueMarkBlinksCountsAlertsAndRefreshesTheStatistics) {
  device.setNow(2026, 12, 22);
  program.workFileName = "JOB.DAT";
  program.table.entryCount = 2;
  program.table.row(1).due = "122026";
  program.table.row(2).due = "";
  console.setTextWindow(4, 24);
  console.locate(24, 1);
  console.putText("row of entry 1");
  program.currentEntry = 1;
  EXPECT_TRUE(showDueMark(program));
  EXPECT_TRUE(showsInColour(twin, 23, 72, "12-20-26", 23, 0));
  EXPECT_EQ(program.dueCount, 1);
  EXPECT_EQ(device.tunes(), std::vector<std::string>{"MB O2 L6"});
  EXPECT_EQ(device.beeps(), 1);  // the tune cannot play here: a beep instead
  EXPECT_EQ(twin.text(1, 10, 7), " FILE J");
  // The statistics on row 1 lie outside the window of rows 4 to 24, so window and cursor must be
  // back in place for the listing to go on.
  EXPECT_EQ(console.windowTop(), 4);
  EXPECT_EQ(console.cursorRow(), 24);
  EXPECT_EQ(console.cursorColumn(), 1);

  program.currentEntry = 2;
  EXPECT_FALSE(showDueMark(program));
  EXPECT_EQ(program.dueCount, 1);
}

}  // namespace
}  // namespace piptub
