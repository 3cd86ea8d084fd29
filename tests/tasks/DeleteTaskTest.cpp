#include "support/ShowsInColour.h"
#include "support/SmallDisk.h"
#include "tasks/DeleteTask.h"
#include "tasks/TaskScreenFixture.h"
#include "tasks/WorkFile.h"

namespace piptub {
namespace {

class DeleteTaskTest : public TaskScreenFixture {
 protected:
  const std::string buyPaper = line({"Buy paper", "12-01-2026", "123126", "Doc. 7", "", "two reams", "", "", "", "x"});
  const std::string callService = line({"Call service", "12-02-2026", "7", "", "", "", "ask for Jo"});
  const std::string fileTaxes = line({"File taxes", "12-03-2026", "041527", "Dept:7, 2", "", "", "", "", "", ""});

  // The copied notice and the re-run question, answered N: the program ends.
  void expectCopiedThenEnd() {
    device.check([&] {
      EXPECT_EQ(twin.text(4, 25, 29), "** F I L E S   C O P I E D **");
      EXPECT_EQ(twin.text(17, 25, 31), "Do you wish to re-run program? ");
    });
    device.type("N");
  }

  static std::string entryRow(const std::string& number, const std::string& job, const std::string& dated,
                              const std::string& reference, const std::string& due) {
    return rowOf({{2, "# " + number}, {12, job}, {48, dated}, {60, reference}, {72, due}});
  }
};

TEST_F(DeleteTaskTest, EachEntryIsShownUntilAOrDAndTheKeptOnesAreWritten) {
  folder.write("JOB.DAT", buyPaper + callService + fileTaxes);
  device.check([&] {
    EXPECT_TRUE(showsInColour(twin, 24, 10, " As files are displayed press 'A' to accept * 'D' to delete ", 0, 3));
    EXPECT_EQ(twin.rowText(9), rowOf({{34, "FILE= JOB.DAT"}}));
    EXPECT_TRUE(twin.coloured(9, 34, 6, 7, 1));
    EXPECT_TRUE(twin.coloured(9, 40, 7, 7, 0));
    EXPECT_EQ(twin.rowText(14), entryRow(" 1 ", "Buy paper", "12-01-2026", "Doc. 7", "123126"));
    EXPECT_TRUE(twin.coloured(14, 1, 80, 7, 1));
  });
  device.type("A");
  // Lower-case letters, Esc, Enter and extended keys leave the entry waiting.
  device.type("ad\x1B\r").key(keys::down).wait(std::chrono::milliseconds(200));
  device.check([&] {
    EXPECT_EQ(twin.rowText(14), entryRow(" 2 ", "Call service", "12-02-2026", "", "7"));
    EXPECT_EQ(folder.read("JOB.DAT"), buyPaper + callService + fileTaxes);  // untouched until the end
  });
  device.type("D");
  device.check(
      [&] { EXPECT_EQ(twin.rowText(14), entryRow(" 3 ", "File taxes", "12-03-2026", "Dept:7, 2", "041527")); });
  device.type("A");
  expectCopiedThenEnd();
  EXPECT_FALSE(runFrom(deleteTasks));
  EXPECT_EQ(folder.read("JOB.DAT"), buyPaper + fileTaxes);
}

// Row 14 is written over the entry before without clearing it; whatever a
// longer entry left there (due digits, the tail of a task or a reference, a
// due text too long for any input screen) is blanked up to column 79.
TEST_F(DeleteTaskTest, AnEntryRowShowsNothingOfTheLongerEntryBefore) {
  const std::string longest = line({std::string(35, 'J'), "12-31-2026", "123126", std::string(10, 'R')});
  const std::string overlong = line({"Odd", "12-01-2026", std::string(20, '9'), std::string(30, 'X')});
  const std::string bare = line({"T", "1-1-2027"});
  folder.write("JOB.DAT", longest + bare + overlong + bare);
  const std::string expected[] = {
      entryRow(" 1 ", std::string(35, 'J'), "12-31-2026", std::string(10, 'R'), "123126"),
      entryRow(" 2 ", "T", "1-1-2027", "", ""),
      entryRow(" 3 ", "Odd", "12-01-2026", std::string(11, 'X'), std::string(8, '9')),
      entryRow(" 4 ", "T", "1-1-2027", "", ""),
  };
  for (const std::string& row : expected) {
    device.wait(std::chrono::milliseconds(100)).check([&] { EXPECT_EQ(twin.rowText(14), row); });
    device.type("A");
  }
  expectCopiedThenEnd();
  EXPECT_FALSE(runFrom(deleteTasks));
}

TEST_F(DeleteTaskTest, TheKeptEntriesCloseUpInFileOrder) {
  struct Case {
    std::string file;
    std::string answers;
    std::string written;
  };
  const Case cases[] = {
      {buyPaper + callService + fileTaxes, "DDD", ""},
      {buyPaper + callService + fileTaxes, "AAA", buyPaper + callService + fileTaxes},
      {buyPaper + callService, "DA", callService},
      {"", "", ""},  // nothing is asked; the empty file is written back
  };
  for (const Case& item : cases) {
    folder.write("JOB.DAT", item.file);
    device.type(item.answers);
    expectCopiedThenEnd();
    EXPECT_FALSE(runFrom(deleteTasks)) << item.answers;
    EXPECT_EQ(folder.read("JOB.DAT"), item.written) << item.answers;
  }
}

TEST_F(DeleteTaskTest, AnEmptyFileShowsNoEntryScreen) {
  folder.write("JOB.DAT", "");
  device.check([&] {
    EXPECT_EQ(twin.text(24, 10, 20), std::string(20, ' '));  // no help line was written before the notice
    EXPECT_EQ(twin.text(4, 25, 29), "** F I L E S   C O P I E D **");
  });
  EXPECT_TRUE(runFrom(deleteTasks));
  EXPECT_EQ(device.polls(), 1);
}

// A file of odd but complete records, all kept, is written back as exactly
// the records it loaded, each now in the written form: ten quoted fields and
// CR LF per record, nothing after the last.
TEST_F(DeleteTaskTest, KeepingEveryOddRecordRewritesTheRecordsItLoaded) {
  const std::string odd =
      "\"Quoted, with comma\",\"12-01-2026\",\"120126\",\"Dept:7, 2\",\"\",\"caf\x82 "
      "\xB0\xCD\",\"\",\"\",\"\",\"c5\"\r\n"
      "  unquoted job  , 12-02-2026 ,,  ref 9  ,, first,,,,last  \r\n"
      "\"Over two lines\",\"12-03-2026\",\"0415\",\"\"\r\n"  // four fields here,
      "\"\",\"  kept blanks  \",\"\",\"\",\"\",\"\"\r\n"     // six here
      "\"Eleven\",\"12-04-2026\",\"\",\"\",\"\",\"a\",\"b\",\"c\",\"d\",\"e\",\"Carried\"\r\n"
      "\"12-05-2026\",\"010127\",\"R\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n"  // the rest of Carried
      "\"Two\r\nlines\" , \"12-06-2026\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n"
      "\x1A\"not read\",\"\"\r\n";
  const std::string canonical =
      line({"Quoted, with comma", "12-01-2026", "120126", "Dept:7, 2", "", "caf\x82 \xB0\xCD", "", "", "", "c5"}) +
      line({"unquoted job", "12-02-2026", "", "ref 9", "", "first", "", "", "", "last"}) +
      line({"Over two lines", "12-03-2026", "0415", "", "", "  kept blanks  "}) +
      line({"Eleven", "12-04-2026", "", "", "", "a", "b", "c", "d", "e"}) +
      line({"Carried", "12-05-2026", "010127", "R"}) + line({"Two\r\nlines", "12-06-2026"});
  folder.write("JOB.DAT", odd);
  device.type("AAAAAA");
  expectCopiedThenEnd();
  EXPECT_FALSE(runFrom(deleteTasks));
  EXPECT_EQ(folder.read("JOB.DAT"), canonical);

  // The written form reads back as the same records and is written unchanged.
  device.type("AAAAAA");
  expectCopiedThenEnd();
  EXPECT_FALSE(runFrom(deleteTasks));
  EXPECT_EQ(folder.read("JOB.DAT"), canonical);
}

// Fields longer than the input screens allow (a file written elsewhere) are
// cut at the next column: row 14 stays one row however often it is drawn, and
// the entry is kept whole.
TEST_F(DeleteTaskTest, OverlongFieldsStayOnTheirRowAndAreKeptWhole) {
  const std::string wide = line({std::string(300, 'J'), std::string(50, 'D'), std::string(1000, '9'),
                                 std::string(40, 'R'), "", std::string(200, 'c')});
  folder.write("JOB.DAT", wide);
  device.wait(std::chrono::milliseconds(500));  // row 14 is drawn again at every poll
  device.check([&] {
    EXPECT_EQ(twin.rowText(14),
              entryRow(" 1 ", std::string(35, 'J'), std::string(11, 'D'), std::string(11, 'R'), std::string(8, '9')));
    for (int row : {13, 15, 16, 23}) EXPECT_EQ(twin.rowText(row), std::string(80, ' ')) << row;
    EXPECT_EQ(twin.text(24, 10, 60), " As files are displayed press 'A' to accept * 'D' to delete ");
    EXPECT_EQ(twin.rowText(9), rowOf({{34, "FILE= JOB.DAT"}}));
  });
  device.type("A");
  expectCopiedThenEnd();
  EXPECT_FALSE(runFrom(deleteTasks));
  EXPECT_EQ(folder.read("JOB.DAT"), wide);
}

// The kept entries replace the file only once they are all written: a write
// that fails leaves the old file byte for byte, and shows its step.
class FailedDeleteTest : public DeleteTaskTest {
 protected:
  SmallDisk disk;
};

TEST_F(FailedDeleteTest, AReadOnlyDiskFailsAt600AndKeepsTheFile) {
  if (!disk.mount(folder.path(), "size=64k")) GTEST_SKIP() << "needs root to mount a small file system";
  const std::string old = buyPaper + callService;
  { std::ofstream(disk.path() / "JOB.DAT", std::ios::binary) << old; }
  disk.remountReadOnly();
  console.useFolders(disk.path(), disk.path());
  device.type("DA");
  device.check([&] { EXPECT_EQ(twin.text(11, 29, 26), "or TASK ERROR # 70 - 600  "); });
  device.type("\r");
  device.check([&] { EXPECT_TRUE(mainMenuShown()); });
  EXPECT_TRUE(runFrom(deleteTasks));
  std::ifstream in(disk.path() / "JOB.DAT", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), old);
}

TEST_F(FailedDeleteTest, AFullDiskFailsWhileWritingAndKeepsTheFile) {
  if (!disk.mount(folder.path(), "size=64k")) GTEST_SKIP() << "needs root to mount a small file system";
  // 40 entries of 1,000-character comments: 40 kB read, 40 kB more to write.
  std::string old;
  for (int i = 0; i < 40; ++i)
    old += line({"entry " + std::to_string(i), "12-01-2026", "", "", "", std::string(1000, 'c')});
  { std::ofstream(disk.path() / "JOB.DAT", std::ios::binary) << old; }
  console.useFolders(disk.path(), disk.path());
  device.type(std::string(40, 'A'));
  device.check([&] {
    const std::string code = twin.text(11, 29, 26);
    EXPECT_TRUE(code == "or TASK ERROR # 61 - 610  " || code == "or TASK ERROR # 61 - 620  ") << code;
  });
  EXPECT_TRUE(runFrom(deleteTasks));
  std::ifstream in(disk.path() / "JOB.DAT", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), old);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(disk.path()), {}), 1);  // no temporary left
}

}  // namespace
}  // namespace piptub
