// What a hang-up (the terminal gone, SIGHUP or SIGTERM) keeps of what the
// user entered: the entries of Add task and of a new file finished so far,
// the comments replaced so far; a deletion half answered deletes nothing.
// The save shows nothing and waits for nothing, and the hang-up goes on to
// end the program.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "console/HeadlessConsole.h"
#include "console/TerminalHangup.h"
#include "frame/MainMenu.h"
#include "frame/Program.h"
#include "frame/ScreenFlow.h"
#include "support/SmallDisk.h"
#include "support/TempFolder.h"
#include "tasks/WorkFileDialogs.h"

namespace piptub {
namespace {

// One copy of the program on the headless twin, in `folder`, on JOB.DAT, on
// 12-22-2026, Caps Lock off: keys arrive as typed.
struct Copy {
  explicit Copy(const std::filesystem::path& folder) {
    twin.console.useFolders(folder, folder);
    twin.console.setColor(7, 1);
    twin.console.clearScreen();
    twin.device.setNow(2026, 12, 22, 10, 15);
    program.workFileName = "JOB.DAT";
  }

  // Runs the keys from the main menu, then hangs up. The hang-up leaves the
  // program, and the screen stays as it was when it came: nothing is shown
  // for the save, and nothing is waited for (a wait would raise the hang-up
  // again, in the middle of the save).
  void hangUpAfter(const std::string& keys, Next first = mainMenuNormalEntry()) {
    twin.device.type(keys);
    std::string atHangup;
    twin.device.check([&] {
      for (int row = 1; row <= ScreenBuffer::rows; ++row) atHangup += twin.rowText(row) + "\n";
    });
    twin.device.hangUp();
    EXPECT_THROW(twin.run([&] { runScreens(program, std::move(first)); }), TerminalHangup);
    EXPECT_TRUE(twin.device.scriptDone());
    std::string after;
    for (int row = 1; row <= ScreenBuffer::rows; ++row) after += twin.rowText(row) + "\n";
    EXPECT_EQ(after, atHangup);
  }

  HeadlessConsole twin;
  Program program{twin.console};
};

class KeptOnHangupTest : public ::testing::Test {
 protected:
  static std::string line(std::initializer_list<std::string> fields) {
    std::string text;
    int count = 0;
    for (const std::string& field : fields) text += (count++ ? ",\"" : "\"") + field + "\"";
    for (; count < 10; ++count) text += count ? ",\"\"" : "\"\"";
    return text + "\r\n";
  }
  // One entry with no comments: task, due date, reference, then "N".
  static std::string entry(const std::string& job, const std::string& due = "", const std::string& reference = "") {
    return job + "\r" + due + "\r" + reference + "\rN";
  }
  // The line an entry of that day is saved as.
  static std::string saved(const std::string& job, const std::string& due = "", const std::string& reference = "") {
    return line({job, "12-22-2026", due, reference});
  }

  // The file's bytes, or empty text; and that it is the only file in its
  // folder: no temporary is left.
  static std::string onlyFile(const std::filesystem::path& file) {
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()), {}), 1) << file;
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  const std::string old = line({"OLD", "12-01-2026", "", "", "", "old comment"});
  const std::string two = line({"TWO", "12-02-2026", "", "", "", "c1", "c2", "c3", "c4", "c5"});
};

TEST_F(KeptOnHangupTest, AddTaskKeepsTheEntriesFinishedAndTheOneWhoseTaskTextWasEntered) {
  const struct {
    const char* what;
    std::string keys;
    std::string added;
  } cases[] = {
      {"a task text half typed: nothing", "HALF", ""},
      {"one entry, the next one's task text half typed", entry("ONE", "063027", "R1") + "TW",
       saved("ONE", "063027", "R1")},
      {"two entries and a third at its reference", entry("ONE") + entry("TWO") + "THREE\r0704\rRE",
       saved("ONE") + saved("TWO") + saved("THREE", "0704")},
      {"at a due date after a refused one", "ONE\r13\r07", saved("ONE")},
      {"at the comments question", "ONE\r\rR1\r", saved("ONE", "", "R1")},
      {"two comment rows ended, the third half typed", "ONE\r\r\rYFIRST\rSECOND\rTHI",
       line({"ONE", "12-22-2026", "", "", "", "FIRST", "SECOND"})},
      {"after an Esc in the comments", "ONE\r\r\rYFIRST\rSE\x1B", saved("ONE")},
  };
  for (const auto& item : cases) {
    SCOPED_TRACE(item.what);
    TempFolder folder;
    folder.write("JOB.DAT", old);
    Copy copy(folder.path());
    copy.hangUpAfter("1" + item.keys);
    EXPECT_EQ(onlyFile(folder / "JOB.DAT"), old + item.added);
  }
}

// The table fills at the 500th entry: a hang-up during the notice keeps it.
TEST_F(KeptOnHangupTest, AHangupAtTheFullFileNoticeKeepsTheLastEntry) {
  TempFolder folder;
  std::string lines;
  for (int i = 0; i < 499; ++i) lines += old;
  folder.write("JOB.DAT", lines);
  Copy copy(folder.path());
  copy.twin.device.type("1" + entry("LAST"));
  copy.twin.device.hangUpAtPause();
  EXPECT_THROW(copy.twin.run([&] { runScreens(copy.program, mainMenuNormalEntry()); }), TerminalHangup);
  EXPECT_EQ(copy.twin.text(9, 33, 18), "THIS FILE IS FULL!");
  EXPECT_EQ(onlyFile(folder / "JOB.DAT"), lines + saved("LAST"));
}

// A new file keeps its entries as Add task does. With nothing typed, no file
// is made and an existing one is not cleared: there is nothing to keep.
TEST_F(KeptOnHangupTest, ANewFileKeepsItsEntriesAndIsNotMadeWithoutOne) {
  const struct {
    const char* what;
    bool exists;
    std::string keys;
    std::string expected;
  } cases[] = {
      {"two entries and a third begun", false, "NEW\r\r" + entry("ONE") + entry("TWO") + "THR",
       saved("ONE") + saved("TWO")},
      {"over an existing file, one entry", true, "NEW\r\rY" + entry("ONE"), saved("ONE")},
      {"over an existing file, nothing typed", true, "NEW\r\rYHALF", "existing"},
      {"nothing typed", false, "NEW\r\rHALF", "none"},
  };
  for (const auto& item : cases) {
    SCOPED_TRACE(item.what);
    TempFolder folder;
    if (item.exists) folder.write("NEW.DAT", old);
    Copy copy(folder.path());
    copy.hangUpAfter(item.keys, Next{newWorkFile});
    if (item.expected == "none") {
      EXPECT_FALSE(folder.exists("NEW.DAT"));
      EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 0);
    } else {
      EXPECT_EQ(onlyFile(folder / "NEW.DAT"), item.expected == "existing" ? old : item.expected);
    }
  }
}

// The comments replaced so far are saved as leaving the walk-through saves
// them. An entry whose new comments were begun keeps the rows ended so far;
// before its first row is ended it keeps its old comments.
TEST_F(KeptOnHangupTest, TheCommentsWalkThroughKeepsTheCommentsReplacedSoFar) {
  const std::string newOld = line({"OLD", "12-01-2026", "", "", "", "NEW"});
  // Unquoted, so that any save shows in its bytes.
  const std::string handMade = "OLD,12-01-2026,,,,old comment,,,,\r\nTWO,12-02-2026,,,,c1,c2,c3,c4,c5\r\n";
  const struct {
    const char* what;
    std::string keys;
    std::string expected;  // empty: the file is not written
    bool printerFault = false;
  } cases[] = {
      {"before any E", "4\r", ""},
      {"at the end-of-file banner, nothing replaced", "4\r\r", ""},
      {"after an E, at the next entry", "4ENEW\r\r\r\r\r", newOld + two},
      {"after an E, at the end-of-file banner", "4ENEW\r\r\r\r\r\r", newOld + two},
      {"after an E, at a printer message for the next sheet", "4ENEW\r\r\r\r\rP", newOld + two, true},
      {"the first E, no row ended yet", "4\rEN1", ""},
      {"one new row ended, the second half typed", "4\rEN1\rN", old + line({"TWO", "12-02-2026", "", "", "", "N1"})},
      {"one new row ended empty, the second half typed", "4\rE\rN", old + line({"TWO", "12-02-2026"})},
      {"two new rows ended, the third half typed", "4\rEN1\rN2\rN",
       old + line({"TWO", "12-02-2026", "", "", "", "N1", "N2"})},
      {"four new rows ended, the last half typed", "4\rEN1\rN2\rN3\rN4\rN",
       old + line({"TWO", "12-02-2026", "", "", "", "N1", "N2", "N3", "N4"})},
      {"after an Esc, one row ended again", "4\rEN1\rN2\r\x1B" "A\rN",
       old + line({"TWO", "12-02-2026", "", "", "", "A"})},
      {"an E done, the next one with no row ended", "4ENEW\r\r\r\r\rEX", newOld + two},
      {"after an Esc in the new comments, a row ended before it", "4ENEW\r\x1B", ""},
  };
  for (const auto& item : cases) {
    SCOPED_TRACE(item.what);
    TempFolder folder;
    folder.write("JOB.DAT", handMade);
    Copy copy(folder.path());
    if (item.printerFault) copy.twin.device.failPrinterLine(1, 25);
    copy.hangUpAfter(item.keys);
    if (item.printerFault) {
      EXPECT_EQ(copy.twin.text(24, 10, 12), "Device fault");
    }
    EXPECT_EQ(onlyFile(folder / "JOB.DAT"), item.expected.empty() ? handMade : item.expected);
  }
}

TEST_F(KeptOnHangupTest, DeleteTaskHalfAnsweredDeletesNothing) {
  for (const std::string keys : {"2", "2D", "2DA"}) {
    SCOPED_TRACE(keys);
    TempFolder folder;
    folder.write("JOB.DAT", old + two + old);
    Copy copy(folder.path());
    copy.hangUpAfter(keys);
    EXPECT_EQ(onlyFile(folder / "JOB.DAT"), old + two + old);
  }
}

// The save under way when the hang-up came is the same save: the hold the
// load took is kept until it is done, and another copy then gets the file
// with the entries in it.
TEST_F(KeptOnHangupTest, AnotherCopyIsRefusedUntilTheSaveAndThenGetsTheEntries) {
  TempFolder folder;
  folder.write("JOB.DAT", old);
  Copy first(folder.path());
  Copy second(folder.path());
  first.twin.device.type("1" + entry("ONE") + "TWO\r");
  first.twin.device.check([&] {
    second.twin.device.type("1");
    second.twin.device.check(
        [&] { EXPECT_EQ(second.twin.text(11, 29, 26), "or TASK ERROR # 70 - 800  "); });
    EXPECT_TRUE(second.twin.run([&] { runScreens(second.program, mainMenuNormalEntry()); }));
  });
  first.twin.device.hangUp();
  EXPECT_THROW(first.twin.run([&] { runScreens(first.program, mainMenuNormalEntry()); }), TerminalHangup);

  second.twin.device.type("1");
  second.twin.device.check([&] { EXPECT_EQ(second.twin.text(3, 21, 11), "NUMBER  4  "); });
  second.twin.device.type(entry("THREE") + "\r");
  EXPECT_TRUE(second.twin.run([&] { runScreens(second.program, mainMenuNormalEntry()); }));
  EXPECT_EQ(onlyFile(folder / "JOB.DAT"), old + saved("ONE") + saved("TWO") + saved("THREE"));
}

// A save that fails on the way out leaves the old file whole and shows
// nothing: nobody is there to answer a message.
TEST_F(KeptOnHangupTest, ASaveThatFailsLeavesTheOldFile) {
  TempFolder folder;
  SmallDisk disk;
  if (!disk.mount(folder.path(), "size=64k")) GTEST_SKIP() << "needs root to mount a small file system";
  { std::ofstream(disk.path() / "JOB.DAT", std::ios::binary) << old; }
  Copy copy(disk.path());
  copy.twin.device.type("1" + entry("ONE"));
  copy.twin.device.check([&] { disk.remountReadOnly(); });
  copy.hangUpAfter("TW");
  disk.remountWritable();
  EXPECT_EQ(onlyFile(disk.path() / "JOB.DAT"), old);
}

}  // namespace
}  // namespace piptub
