#include "sync/SyncState.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "support/TempFolder.h"

namespace piptub::sync {
namespace {

TEST(SyncStateTest, WhatIsWrittenReadsBackWithAnyCharacters) {
  TempFolder folder;
  SyncState state;
  state.collection = "https://cal.example.org/dav/me/jobs/";
  state.syncToken = "http://radicale.org/ns/sync/1%2\tthree\nfour";
  state.ctag = "\"c 1\"";
  state.pairs = {{"/me/jobs/a b.ics", "\"e\t1\"", "0123456789abcdef", "fedcba9876543210", "0011223344556677"},
                 {"/me/jobs/%41.ics", "W/\"2\"", "1", "2", "3"}};
  const auto file = folder.path() / "state" / "piptub" / "JOB.DAT-x.state";
  ASSERT_EQ(writeState(file, state), 0);
  struct stat made {};
  ASSERT_EQ(::stat(file.parent_path().c_str(), &made), 0);
  EXPECT_EQ(made.st_mode & 0777, 0700u);
  SyncState read;
  ASSERT_TRUE(readState(file, read));
  EXPECT_EQ(read.collection, state.collection);
  EXPECT_EQ(read.syncToken, state.syncToken);
  EXPECT_EQ(read.ctag, state.ctag);
  EXPECT_EQ(read.pairs, state.pairs);
}

// What is no complete state file of this program counts as no state: the
// sync then pairs by content and loses nothing.
TEST(SyncStateTest, AMissingCutOrForeignFileIsNoState) {
  TempFolder folder;
  SyncState state;
  EXPECT_TRUE(readState(folder / "missing", state));
  EXPECT_TRUE(state.pairs.empty());
  for (const char* text : {"", "something else\n", "piptub sync state 1\ncollection\tu\npair\t/a\t1\t2\t3\t4\n",
                           "piptub sync state 2\nend\n"}) {
    folder.write("state", text);
    state.pairs = {{"x", "x", "x", "x", "x"}};
    EXPECT_TRUE(readState(folder / "state", state)) << text;
    EXPECT_TRUE(state.pairs.empty()) << text;
  }
  EXPECT_FALSE(readState(folder.path(), state)) << "a folder cannot be read as a state file";
}

TEST(SyncStateTest, OneFilePerWorkFileAndCollection) {
  const std::filesystem::path folder = "/s";
  const auto a = stateFileFor(folder, "/home/me/jobs/JOB.DAT", "https://h/c/");
  EXPECT_EQ(a.parent_path(), folder);
  EXPECT_EQ(a.filename().string().rfind("JOB.DAT-", 0), 0u);
  EXPECT_EQ(a, stateFileFor(folder, "/home/me/jobs/JOB.DAT", "https://h/c"));
  EXPECT_NE(a, stateFileFor(folder, "/home/me/other/JOB.DAT", "https://h/c/"));
  EXPECT_NE(a, stateFileFor(folder, "/home/me/jobs/JOB.DAT", "https://h/d/"));
}

TEST(SyncStateTest, TheStateFolderFollowsXdgStateHome) {
  const char* savedState = std::getenv("XDG_STATE_HOME");
  const char* savedHome = std::getenv("HOME");
  const std::string keptState = savedState ? savedState : "", keptHome = savedHome ? savedHome : "";
  ::setenv("HOME", "/home/me", 1);
  ::setenv("XDG_STATE_HOME", "/var/state", 1);
  EXPECT_EQ(stateFolder(), "/var/state/piptub");
  ::setenv("XDG_STATE_HOME", "relative", 1);
  EXPECT_EQ(stateFolder(), "/home/me/.local/state/piptub");
  ::unsetenv("XDG_STATE_HOME");
  EXPECT_EQ(stateFolder(), "/home/me/.local/state/piptub");
  savedState ? ::setenv("XDG_STATE_HOME", keptState.c_str(), 1) : ::unsetenv("XDG_STATE_HOME");
  savedHome ? ::setenv("HOME", keptHome.c_str(), 1) : ::unsetenv("HOME");
}

}  // namespace
}  // namespace piptub::sync
