/*
 * Exercises FileLock on real files in a temporary folder: one holder at a time, error codes for
 * what cannot be locked, and a lock that follows the name when a save swaps the file beneath it.
 * ReplacementFile plays the saving program, and a forked child plays a holder that dies.
 */
#include "console/files/FileLock.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "console/files/ReplacementFile.h"
#include "support/TempFolder.h"

namespace piptub {
namespace {

class FileLockTest : public ::testing::Test {
 protected:
  TempFolder folder_;
  // Declared after folder_, since members are initialized in order and this one writes into the
  // folder.
  std::filesystem::path file_ = folder_.write("JOB.DAT", "\"entry\"\r\n");
};

TEST_F(FileLockTest, OneHolderAtATimeUntilItLetsGo) {
  FileLock first, second;
  ASSERT_EQ(first.acquire(file_), 0);
  EXPECT_TRUE(first.isLocked());
  // Both locks live in one process, so exclusion must work between FileLock objects and not just
  // between processes.
  EXPECT_EQ(second.acquire(file_), 70);
  EXPECT_EQ(second.descriptor(), -1);
  first.release();
  EXPECT_EQ(second.acquire(file_), 0);
  // The descriptor reads the file from its start.
  char head[7] = {};
  EXPECT_EQ(::read(second.descriptor(), head, 6), 6);
  EXPECT_STREQ(head, "\"entry");
}

TEST_F(FileLockTest, WhatCannotBeLockedSaysWhy) {
  std::filesystem::create_directory(folder_ / "DIR.DAT");
  ASSERT_EQ(::mkfifo((folder_ / "PIPE.DAT").c_str(), 0600), 0);
  FileLock lock;
  EXPECT_EQ(lock.acquire(folder_ / "NONE.DAT"), 53);
  EXPECT_EQ(lock.acquire(folder_ / "DIR.DAT"), 75);
  EXPECT_EQ(lock.acquire(folder_ / "PIPE.DAT"), 75);  // and does not wait for a writer
  EXPECT_EQ(lock.descriptor(), -1);
}

TEST_F(FileLockTest, TheLockIsOnTheFileUnderTheNameAfterASave) {
  FileLock before;
  ASSERT_EQ(before.acquire(file_), 0);
  // A save puts a new file under the name; a lock on the old one keeps
  // nobody out of it, and the next holder keeps everyone out.
  ReplacementFile save;
  ASSERT_EQ(save.open(file_), 0);
  ASSERT_EQ(save.write("\"saved\"\r\n"), 0);
  ASSERT_EQ(save.commit(), 0);
  FileLock after, third;
  EXPECT_EQ(after.acquire(file_), 0);
  EXPECT_EQ(third.acquire(file_), 70);
}

TEST_F(FileLockTest, AFileReplacedBetweenItsOpeningAndItsLockIsLockedAfresh) {
  int replacements = 0;
  // The callback runs after the file is opened and before it is locked. The first run swaps the
  // file, so acquire() must open the new one, which makes a second run; that one changes nothing,
  // or the retries would go on.
  FileLock lock([&] {
    if (replacements++ > 0) return;
    ReplacementFile save;  // another copy's save, in that instant
    ASSERT_EQ(save.open(file_), 0);
    ASSERT_EQ(save.write("\"saved\"\r\n"), 0);
    ASSERT_EQ(save.commit(), 0);
  });
  ASSERT_EQ(lock.acquire(file_), 0);
  EXPECT_EQ(replacements, 2);
  struct stat held {}, named {};
  ASSERT_EQ(::fstat(lock.descriptor(), &held), 0);
  ASSERT_EQ(::stat(file_.c_str(), &named), 0);
  // Equal inodes show that the descriptor holds the file now under the name, not the replaced one.
  EXPECT_EQ(held.st_ino, named.st_ino);
  FileLock other;
  EXPECT_EQ(other.acquire(file_), 70);
}

TEST_F(FileLockTest, AKilledHolderLetsGoAtOnce) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t child = ::fork();
  if (child == 0) {
    FileLock held;
    char answer = held.acquire(file_) == 0 ? 'y' : 'n';
    (void)!::write(ready[1], &answer, 1);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char answer = 0;
  // Blocks until the child has tried the lock, so the parent cannot get there first.
  ASSERT_EQ(::read(ready[0], &answer, 1), 1);
  ::close(ready[0]);
  ASSERT_EQ(answer, 'y');
  FileLock lock;
  EXPECT_EQ(lock.acquire(file_), 70);
  ::kill(child, SIGKILL);
  int status = 0;
  // Once the child is reaped its descriptors are closed, and the lock has gone with them.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_EQ(lock.acquire(file_), 0);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.path()), {}), 1);  // nothing left on the disk
}

}  // namespace
}  // namespace piptub
