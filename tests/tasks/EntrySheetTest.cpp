/*
 * Checks the printed sheet of a single task entry by comparing the bytes the fake printer device
 * collected with text built here independently. The fixture fills the table, each test picks a row
 * through currentEntry and calls printEntrySheet, and the finished jobs are then read back from
 * the device. Besides the plain layout, the tests cover overlong comments, control bytes and
 * printer faults, where the job must come out either whole or not at all.
 */
#include "tasks/EntrySheet.h"

#include "frame/FrameFixture.h"
#include "frame/ScreenFlow.h"

namespace piptub {
namespace {

const std::string underscores(50, '_');

// The sheet as the printer gets it, from its command line to its form feed.
std::string sheet(const std::string& entryNumber, const std::string& job, const std::string& dated,
                  const std::string& reference, const std::string& due, const std::array<std::string, 5>& comments) {
  std::string lines = "\x1B" "x1\r\n\r\nFOR:\r\n\r\n\r\n\r\n";
  lines += "FILE:       JOB.DAT\r\n\r\n";
  lines += "ENTRY #     " + entryNumber + " \r\n\r\n";
  lines += "JOB:        " + job + "\r\n\r\n";
  lines += "DATED:      " + dated + "\r\n\r\n";
  lines += "REF:        " + reference + "\r\n\r\n";
  lines += "DUE-DATE:   " + due + "\r\n\r\n\r\n\r\n";
  lines += "   COMMENTS;    " + comments[0] + "\r\n";
  for (int line = 1; line < 5; ++line) lines += std::string(16, ' ') + comments[line] + "\r\n";
  lines += "\r\n\r\n\r\n\r\n\r\n\r\n";
  lines += "   REMARKS;     " + underscores + "\r\n";
  for (int i = 0; i < 5; ++i) lines += "\r\n" + std::string(16, ' ') + underscores + "\r\n";
  return lines + "\r\n\f\r\n";
}

int lineCount(const std::string& bytes) {
  int count = 0;
  for (std::size_t at = bytes.find("\r\n"); at != std::string::npos; at = bytes.find("\r\n", at + 2)) ++count;
  return count;
}

class EntrySheetTest : public FrameFixture {
 protected:
  // Table rows count from 1. Rows 12 and 3 replace their filler: one is full with gaps among its
  // comments, which must still take up their lines, the other has no reference, due date or
  // comments.
  EntrySheetTest() {
    program.workFileName = "JOB.DAT";
    for (int row = 1; row <= 12; ++row) program.table.row(row).job = "task " + std::to_string(row);
    program.table.entryCount = 12;
    TaskEntry& entry = program.table.row(12);
    entry = TaskEntry{"call bob", "12-01-2026", "063027", "dept:7", "",
                      {"about the roof", "", "and the shed", "", "x"}};
    program.table.row(3) = TaskEntry{"pay rent", "12-02-2026", "", "", "", {}};
  }
};

TEST_F(EntrySheetTest, TheSheetIsOneJobOf44LinesByteForByte) {
  program.currentEntry = 12;
  console.putTextAt(5, 5, "the entry screen");
  const std::string before = twin.rowText(5);
  printEntrySheet(program);
  ASSERT_EQ(device.jobs().size(), 1u);
  const std::string expected =
      sheet("12", "call bob", "12-01-2026", "dept:7", "06-30-27", {"about the roof", "", "and the shed", "", "x"});
  EXPECT_EQ(device.jobs()[0], expected);
  EXPECT_EQ(lineCount(device.jobs()[0]), 44);
  EXPECT_EQ(twin.rowText(5), before);
  EXPECT_EQ(twin.rowText(24), std::string(80, ' '));
}

TEST_F(EntrySheetTest, AnEntryWithoutCommentsOrDueDateAndTwoSheetsInARow) {
  program.currentEntry = 3;
  printEntrySheet(program);
  program.currentEntry = 12;
  printEntrySheet(program);
  ASSERT_EQ(device.jobs().size(), 2u);
  EXPECT_EQ(device.jobs()[0], sheet("3", "pay rent", "12-02-2026", "", "--", {}));
  EXPECT_EQ(device.jobs()[1].substr(0, 5), "\x1B" "x1\r\n");
  EXPECT_EQ(lineCount(device.jobs()[1]), 44);
  // Each job is named by the file and the entry.
  EXPECT_EQ(device.jobTitles(), (std::vector<std::string>{"JOB.DAT entry 3", "JOB.DAT entry 12"}));
}

TEST_F(EntrySheetTest, OverlongCommentsFromElsewhereGoOnAtColumn17) {
  program.currentEntry = 3;
  program.table.row(3).comments[0] = std::string(70, 'c');
  printEntrySheet(program);
  ASSERT_EQ(device.jobs().size(), 1u);
  // Text starts at column 17, so 80 - 16 = 64 characters fit and the other 6 of the 70 wrap. The
  // empty second comment still gets its own line, which makes 45 in all.
  EXPECT_NE(device.jobs()[0].find("   COMMENTS;    " + std::string(64, 'c') + "\r\n" + std::string(16, ' ') +
                                  "cccccc\r\n" + std::string(16, ' ') + "\r\n"),
            std::string::npos);
  EXPECT_EQ(lineCount(device.jobs()[0]), 45);
}

TEST_F(EntrySheetTest, ControlBytesInFieldsPrintAsSpaces) {
  // A hand-made file may hold line ends, form feeds and escapes inside its
  // quotes, and a typed control key is kept in its field.
  program.currentEntry = 3;
  TaskEntry& entry = program.table.row(3);
  entry.job = "pay\frent";
  // Each control byte becomes one space, so CR LF leaves two and the text keeps its length.
  entry.comments = {"one\r\ntwo", "\x1B" "@reset", "", "", ""};
  printEntrySheet(program);
  ASSERT_EQ(device.jobs().size(), 1u);
  EXPECT_EQ(device.jobs()[0],
            sheet("3", "pay rent", "12-02-2026", "", "--", {"one  two", " @reset", "", "", ""}));
}

TEST_F(EntrySheetTest, APrinterFaultIsRetriedOnceAndEscLeavesNoJob) {
  program.currentEntry = 12;
  device.failPrinterLine(21, errors::deviceTimeout);  // the first comment line
  device.type(" ");
  EXPECT_FALSE(twin.run([&] { printEntrySheet(program); }));
  ASSERT_EQ(device.jobs().size(), 1u);
  EXPECT_EQ(lineCount(device.jobs()[0]), 44);
  // First and last position agree, so the retry did not print the failed line twice.
  EXPECT_EQ(device.jobs()[0].find("about the roof"), device.jobs()[0].rfind("about the roof"));

  device.failPrinterLine(44 + 30, errors::outOfPaper);
  device.key("\x1B");
  bool leftForFileMenu = false;
  twin.run([&] {
    try {
      // Esc at the fault message leaves by throwing Transfer, caught here inside the run so that
      // the job counts can be checked afterwards.
      printEntrySheet(program);
    } catch (const Transfer&) {
      leftForFileMenu = true;
    }
  });
  EXPECT_TRUE(leftForFileMenu);
  EXPECT_EQ(device.jobs().size(), 1u);
  EXPECT_EQ(device.cancelledJobs(), 1);
}

}  // namespace
}  // namespace piptub
