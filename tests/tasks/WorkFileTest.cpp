/*
 * Checks how the work file is read into the task table and written back, down to single bytes, and
 * what happens when either step fails. A record has ten fields, quoted or bare, and ends with a
 * line break. Loading leaves entryCount at the last row, while saving takes it as one past the
 * last row, so a test that saves what it loaded must raise it by one in between. Failures carry an
 * error code and a location: tests that call loadWorkFile directly catch them, and those that go
 * through runScreens read both numbers from the error screen.
 */
#include "tasks/WorkFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include "frame/FrameFixture.h"
#include "support/SmallDisk.h"
#include "support/WorkFileShapes.h"

namespace piptub {
namespace {

class WorkFileTest : public FrameFixture {
 protected:
  WorkFileTest() { program.workFileName = "JOB.DAT"; }
};

TEST_F(WorkFileTest, LoadsFieldsIntoTheTable) {
  // The first record has a comma inside a quoted field, which must not split it. The second is
  // bare: blanks around its values are dropped, and the Ctrl-Z after it ends the file without
  // adding an entry.
  folder.write("JOB.DAT", line({"Call Bob", "11-02-2026", "110226", "Dept:7, 2", "", "c1", "", "", "", "c5"}) +
                              " job two , 01-01-2027 ,,  ref  ,,,,,,\r\n\x1A");
  loadWorkFile(program);
  ASSERT_EQ(program.table.entryCount, 2);
  const TaskEntry& first = program.table.row(1);
  EXPECT_EQ(first.job, "Call Bob");
  EXPECT_EQ(first.reference, "Dept:7, 2");
  EXPECT_EQ(first.comments[0], "c1");
  EXPECT_EQ(first.comments[4], "c5");
  const TaskEntry& second = program.table.row(2);
  EXPECT_EQ(second.job, "job two");
  EXPECT_EQ(second.dated, "01-01-2027");
  EXPECT_EQ(second.reference, "ref");
}

TEST_F(WorkFileTest, SaveAndLoadRoundTripByteForByte) {
  // Bytes of every kind an older copy may have written, but the two the
  // format cannot hold in a field: the double quote and Ctrl-Z.
  std::string odd;
  // The 254 bytes left include NUL, carriage return and line feed, so a line break inside a quoted
  // field must not end the record.
  for (int byte = 0; byte < 256; ++byte)
    if (byte != '"' && byte != 0x1A) odd.push_back(static_cast<char>(byte));
  // The record of ten empty fields counts as an entry, unlike a blank line, and the blanks around
  // "padded" survive because they stand inside quotes.
  const std::string original = line({"\x82t\xE9 job", "12-22-2026", "", "", "", odd}) + line({}) +
                               line({"a, b", "x", "1", "2", "", "", "", "", "", "  padded  "});
  folder.write("JOB.DAT", original);
  loadWorkFile(program);
  ASSERT_EQ(program.table.entryCount, 3);
  ++program.table.entryCount;  // save keeps rows 1 to entryCount - 1
  device.type("n");
  twin.run([&] { runScreens(program, Next{saveWorkFile}); });
  EXPECT_EQ(folder.read("JOB.DAT"), original);
}

TEST_F(WorkFileTest, ADoubleQuoteFromAHandMadeFileIsSavedAsAnApostrophe) {
  // A quote in the middle of a bare field is an ordinary character when read. Written back inside
  // a quoted field it would end that field early, hence the apostrophe.
  folder.write("JOB.DAT", "say \"hi\" now,a,b,c,d,e,f,g,h,i\r\n");
  loadWorkFile(program);
  ASSERT_EQ(program.table.row(1).job, "say \"hi\" now");
  ++program.table.entryCount;
  twin.run([&] { runScreens(program, Next{saveWorkFile}); });
  EXPECT_EQ(folder.read("JOB.DAT"), line({"say 'hi' now", "a", "b", "c", "d", "e", "f", "g", "h", "i"}));
  loadWorkFile(program);
  EXPECT_EQ(program.table.entryCount, 1);
}

TEST_F(WorkFileTest, EmptyFileLoadsEmptyAndSavesEmpty) {
  folder.write("JOB.DAT", "");
  loadWorkFile(program);
  EXPECT_EQ(program.table.entryCount, 0);
  // One past the last row of an empty table, so rows 1 to 0 are saved: the file is still written,
  // with no bytes in it.
  program.table.entryCount = 1;
  device.check([&] { EXPECT_EQ(twin.text(20, 25, 29), "** F I L E   W R I T T E N **"); });
  twin.run([&] { runScreens(program, Next{saveWorkFile}); });
  EXPECT_TRUE(folder.exists("JOB.DAT"));
  EXPECT_EQ(folder.read("JOB.DAT"), "");
}

TEST_F(WorkFileTest, ExactlyFiveHundredAndMoreLoadWhole) {
  // The same program loads all three files in turn, so a count equal to the file's own also shows
  // that the rows of the load before are gone. Jobs are numbered from 0 and rows from 1, so row
  // 500 holds "499".
  for (int count : {500, 501, 1000}) {
    std::string data;
    for (int i = 0; i < count; ++i) data += line({std::to_string(i)});
    folder.write("JOB.DAT", data);
    loadWorkFile(program);
    EXPECT_EQ(program.table.entryCount, count);
    EXPECT_EQ(program.table.row(count).job, std::to_string(count - 1));
  }
}

// A shape with no jobs listed is one that must be refused. A file that reads well but holds no
// entries can't be described that way; the empty file has its own test above.
TEST_F(WorkFileTest, EveryShapeOfFileReadsToItsEntriesOrTo62At815) {
  for (const WorkFileShape& shape : workFileShapes()) {
    folder.write("JOB.DAT", shape.bytes);
    std::vector<std::string> jobs;
    try {
      loadWorkFile(program);
      for (int row = 1; row <= program.table.entryCount; ++row) jobs.push_back(program.table.row(row).job);
      EXPECT_FALSE(shape.jobs.empty()) << shape.what << " was read";
    } catch (const Failure& failure) {
      EXPECT_TRUE(shape.jobs.empty()) << shape.what << " was refused";
      EXPECT_EQ(failure.errorCode(), 62) << shape.what;
      EXPECT_EQ(failure.failureLocation(), 815) << shape.what;
    }
    // Holds for refused shapes too: the load throws before a job is collected, so both lists are
    // empty.
    EXPECT_EQ(jobs, shape.jobs) << shape.what;
  }
}

TEST_F(WorkFileTest, BlankLinesAndAByteOrderMarkAreGoneAfterTheNextSave) {
  // After the first record come an empty line and one of two blanks, and the file ends with
  // another empty line. None of them may become an entry.
  folder.write("JOB.DAT", "\xEF\xBB\xBF" + line({"a"}) + "\r\n  \r\n" + line({"b"}) + "\r\n");
  loadWorkFile(program);
  ASSERT_EQ(program.table.entryCount, 2);
  ++program.table.entryCount;  // save keeps rows 1 to entryCount - 1
  device.type("n");
  twin.run([&] { runScreens(program, Next{saveWorkFile}); });
  EXPECT_EQ(folder.read("JOB.DAT"), line({"a"}) + line({"b"}));
}

TEST_F(WorkFileTest, FileEndingInsideARecordGivesError62At815AndWritesNothing) {
  // The second record stops after nine of its ten fields. The whole record before it does not
  // rescue the load.
  const std::string broken = line({"whole"}) + work_file_shapes::entry("nine fields", 9);
  folder.write("JOB.DAT", broken);
  device.check([&] { EXPECT_EQ(twin.text(11, 29, 26), "or TASK ERROR # 62 - 815  "); });
  device.type("\r");
  device.check([&] { EXPECT_EQ(twin.text(7, 31, 12), "1 = ADD TASK"); });
  // Load and save share one screen, so the save would follow if the load returned. The error
  // leaves the lambda first, and the file keeps its broken bytes.
  twin.run([&] { runScreens(program, Next{[](Program& p) {
                              loadWorkFile(p);
                              return saveWorkFile(p);
                            }}); });
  EXPECT_EQ(folder.read("JOB.DAT"), broken);
}

TEST_F(WorkFileTest, APipeOrAFolderUnderTheNameIsRefusedNotWaitedOn) {
  // Opening a pipe for reading normally waits until someone opens it for writing. Nobody does
  // here, so a load that simply opened the name would hang the test.
  ASSERT_EQ(::mkfifo((folder.path() / "PIPE.DAT").c_str(), 0600), 0);
  std::filesystem::create_directory(folder.path() / "DIR.DAT");
  for (const char* name : {"PIPE.DAT", "DIR.DAT"}) {
    program.workFileName = name;
    try {
      loadWorkFile(program);
      ADD_FAILURE() << name;
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.errorCode(), 75) << name;
      EXPECT_EQ(failure.failureLocation(), 800) << name;
    }
  }
}

TEST_F(WorkFileTest, MissingFileShowsFileNotFoundThenTheFileMenu) {
  program.workFileName = "NONE.DAT";
  device.check([&] { EXPECT_EQ(twin.text(22, 31, 15), "FILE NOT FOUND!"); });
  device.type("\r");
  device.check([&] { EXPECT_EQ(twin.text(7, 31, 21), "1 = Display Directory"); });
  // A load that returned normally would reach Next::end() and stop the run; the file menu appears
  // because control leaves loadWorkFile another way.
  twin.run([&] { runScreens(program, Next{[](Program& p) {
                              loadWorkFile(p);
                              return Next::end();
                            }}); });
  EXPECT_EQ(program.table.entryCount, 0);
}

// A failed save leaves the old file as it was and shows the error with its step.
class FailedSaveTest : public WorkFileTest {
 protected:
  // False when the file system could not be mounted; the tests then skip or make do with folder
  // permissions.
  bool mountSmall(const std::string& options) { return disk_.mount(folder.path(), options); }
  void remountReadOnly() { disk_.remountReadOnly(); }

  SmallDisk disk_;
};

TEST_F(FailedSaveTest, DiskFullKeepsTheOldFile) {
  if (!mountSmall("size=64k")) GTEST_SKIP() << "needs root to mount a small file system";
  const std::string old = line({"old entry"});
  std::filesystem::path disk = disk_.path();
  { std::ofstream(disk / "JOB.DAT", std::ios::binary) << old; }
  console.useFolders(disk, disk);
  // Rows 1 to 2000 are saved. With 60 characters of job in each they need over 120,000 bytes, and
  // the disk holds 65,536.
  program.table.entryCount = 2001;
  for (int row = 1; row <= 2000; ++row) program.table.row(row).job = std::string(60, 'x');
  device.check([&] {
    EXPECT_EQ(twin.text(10, 29, 20), "POSSIBLE ENTRY ERROR");
    const std::string code = twin.text(11, 29, 27);
    // Records are collected in a buffer, so a small file meets the full disk
    // when it is closed.
    EXPECT_TRUE(code == "or TASK ERROR # 61 - 745   " || code == "or TASK ERROR # 61 - 755   ") << code;
  });
  twin.run([&] { runScreens(program, Next{saveWorkFile}); });
  std::ifstream in(disk / "JOB.DAT", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), old);
  // JOB.DAT must be the only name left in the folder, so whatever the save wrote beside it has
  // been removed.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(disk), {}), 1);  // no temporary left
}

TEST_F(FailedSaveTest, ReadOnlyFolderKeepsTheOldFile) {
  const std::string old = line({"old entry"});
  std::filesystem::path disk;
  // The old file has to be written before the disk or folder becomes read-only. The inner braces
  // close the stream, so its bytes are in place by then.
  if (mountSmall("size=64k")) {
    disk = disk_.path();
    { std::ofstream(disk / "JOB.DAT", std::ios::binary) << old; }
    remountReadOnly();
  } else {
    // Root may write to a folder whatever its permission bits say, so without a mount the save
    // would succeed and prove nothing.
    if (::geteuid() == 0) GTEST_SKIP() << "cannot make a read-only folder as root without mounting";
    disk = folder.path() / "ro";
    std::filesystem::create_directory(disk);
    { std::ofstream(disk / "JOB.DAT", std::ios::binary) << old; }
    // The execute bit stays so that JOB.DAT can still be opened through the folder; without the
    // write bit no new file can be made in it.
    std::filesystem::permissions(disk, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  }
  console.useFolders(disk, disk);
  program.table.entryCount = 2;
  program.table.row(1).job = "new";
  device.check([&] { EXPECT_EQ(twin.text(11, 29, 26), "or TASK ERROR # 70 - 735  "); });
  twin.run([&] { runScreens(program, Next{saveWorkFile}); });
  std::ifstream in(disk / "JOB.DAT", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), old);
  std::error_code ignored;
  // Gives the folder its write permission back so that it can be deleted later. On the read-only
  // mount this fails, and the error is dropped on purpose.
  std::filesystem::permissions(disk, std::filesystem::perms::owner_all, ignored);
}

}  // namespace
}  // namespace piptub
