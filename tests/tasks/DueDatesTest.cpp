#include "tasks/DueDates.h"

#include <optional>
#include <string>
#include <utility>

#include "frame/FrameFixture.h"

namespace piptub {
namespace {

class DueCountTest : public FrameFixture {};

TEST_F(DueCountTest, CountsTheDueEntriesOfTheFileAndLeavesTheTableEmpty) {
  device.setNow(2026, 12, 22);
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
  const std::string expected = " FILE JOB.DAT CONTAINS  12  ENTRIES OF WHICH  3  ARE DUE ";
  EXPECT_EQ(twin.text(1, 10, static_cast<int>(expected.size()) + 1), expected + " ");
  EXPECT_TRUE(twin.coloured(1, 10, 6, 0, 3));
  EXPECT_TRUE(twin.coloured(1, 16, 7, 15, 3));
  EXPECT_TRUE(twin.coloured(1, 23, static_cast<int>(expected.size()) - 13, 0, 3));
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
  EXPECT_EQ(twin.text(23, 72, 8), "12-20-26");
  EXPECT_TRUE(twin.coloured(23, 72, 8, 23, 0));
  EXPECT_EQ(program.dueCount, 1);
  EXPECT_EQ(device.tunes(), std::vector<std::string>{"MB O2 L6"});
  EXPECT_EQ(device.beeps(), 1);  // the tune cannot play here: a beep instead
  EXPECT_EQ(twin.text(1, 10, 7), " FILE J");
  EXPECT_EQ(console.windowTop(), 4);
  EXPECT_EQ(console.cursorRow(), 24);
  EXPECT_EQ(console.cursorColumn(), 1);

  program.currentEntry = 2;
  EXPECT_FALSE(showDueMark(program));
  EXPECT_EQ(program.dueCount, 1);
}

}  // namespace
}  // namespace piptub
