/*
 * Checks how a sync state is kept on disk as two copies of the same text, and how reading copes
 * when one or both have changed. The usual path is to open a PrivateFolder, store a state with
 * writeState, alter the files directly, then look at the kind, state, repairs and damage text that
 * readState gives back. The folder has to be opened before anything is written or read through it,
 * and open answers with an empty string on success or a message otherwise. Reading can also write,
 * since a bad or older copy is made equal to the good one. The last two tests look only at how
 * file names and the state folder are worked out.
 */
#include "sync/SyncState.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>

#include "support/TempFolder.h"
#include "support/WithoutRoot.h"

namespace piptub::sync {
namespace {

// The main file. Its second copy has ".copy" added, so here it is JOB.DAT-x.state.copy.
constexpr const char* name = "JOB.DAT-x.state";

SyncState sample() {
  SyncState state;
  state.collection = "https://cal.example.org/dav/me/jobs/";
  // Tabs part the fields and line feeds end the lines in the file, so this value comes back equal
  // only if both are encoded on writing. The percent sign before a digit checks that plain text is
  // not taken for an encoded character.
  state.syncToken = "http://radicale.org/ns/sync/1%2\tthree\nfour";
  state.ctag = "\"c 1\"";
  // The first pair has a blank in its path and a tab in its tag. In the second, %41 must stay as
  // it is: decoded once too often, it would come back as the letter A.
  state.pairs = {{"/me/jobs/a b.ics", "\"e\t1\"", "0123456789abcdef", "fedcba9876543210", "0011223344556677"},
                 {"/me/jobs/%41.ics", "W/\"2\"", "1", "2", "3"}};
  return state;
}

// The generation is left out because it differs by design: sample() does not set it, and the first
// write reads back as 1.
void expectSame(const SyncState& read, const SyncState& written) {
  EXPECT_EQ(read.collection, written.collection);
  EXPECT_EQ(read.syncToken, written.syncToken);
  EXPECT_EQ(read.ctag, written.ctag);
  EXPECT_EQ(read.pairs, written.pairs);
}

mode_t modeOf(const std::filesystem::path& path) {
  struct stat status {};
  // lstat describes a symbolic link itself, not its target, so a link in place of the file could
  // not pass with the target's mode.
  EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
  // Drops the file type and keeps the permission bits: 0100600 becomes 0600.
  return status.st_mode & 07777;
}

// Made private whatever the umask: none, or one that leaves the owner less.
TEST(SyncStateTest, WhatIsWrittenReadsBackPrivateWhateverTheUmask) {
  // With 0277 the system takes the owner's write permission from whatever is created: a file asked
  // for as 0600 ends as 0400 and a folder asked for as 0700 as 0500. The modes expected below are
  // reached only if they are set explicitly.
  for (mode_t umask : {0000, 0077, 0277}) {
    TempFolder temp;
    // The umask holds for the whole process. It is changed after TempFolder has made its folder,
    // and put back before the first ASSERT, which would leave the test at once and pass the umask
    // on to later tests.
    const mode_t saved = ::umask(umask);
    PrivateFolder folder;
    const std::string opened = folder.open(temp / "state" / "piptub");
    // The -1 means that no write was tried; writeState gives 0 on success.
    const int written = opened.empty() ? writeState(folder, name, sample()) : -1;
    ::umask(saved);
    ASSERT_EQ(opened, "");
    ASSERT_EQ(written, 0);
    EXPECT_EQ(modeOf(temp / "state" / "piptub"), 0700u) << umask;
    EXPECT_EQ(modeOf(temp / "state" / "piptub" / name), 0600u) << umask;
    EXPECT_EQ(modeOf(temp / "state" / "piptub" / copyNameOf(name)), 0600u) << umask;
    const StateReading reading = readState(folder, name);
    ASSERT_EQ(reading.kind, StateReading::Kind::found);
    expectSame(reading.state, sample());
    EXPECT_TRUE(reading.repaired.empty());
    EXPECT_EQ(reading.state.generation, 1u);
  }
}

// One copy deleted, emptied, cut or garbled: the other is used and the
// damaged one written again from it. Both so: the state is lost, and said how.
TEST(SyncStateTest, ADamagedCopyIsReplacedFromTheOther) {
  // One way to spoil a file: what names it in failure messages, and kind is the word readState
  // must use for it.
  struct Damage {
    const char* what;
    std::function<void(const std::filesystem::path&)> apply;
    const char* kind;
  };
  // Reads the whole file, then writes back the changed text. The inner block closes the input
  // before the same file is emptied for writing.
  auto rewrite = [](const std::filesystem::path& file, const std::function<std::string(std::string)>& change) {
    std::string text;
    {
      std::ifstream in(file, std::ios::binary);
      text.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The unnamed stream is closed at the end of this statement, so the change is on disk before
    // readState looks.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << change(text);
  };
  // The word expected depends on what is left. Losing as little as the final line end counts as
  // cut short, while a changed byte or a lost pair line leaves the ending in place and counts as
  // garbled.
  const Damage damages[] = {
      {"deleted", [](const auto& file) { std::filesystem::remove(file); }, "missing"},
      {"emptied", [&](const auto& file) { rewrite(file, [](std::string) { return std::string(); }); }, "empty"},
      {"cut in half", [&](const auto& file) { rewrite(file, [](std::string t) { return t.substr(0, t.size() / 2); }); },
       "cut short"},
      {"cut before its last line end",
       [&](const auto& file) { rewrite(file, [](std::string t) { return t.substr(0, t.size() - 1); }); }, "cut short"},
      {"a byte changed", [&](const auto& file) { rewrite(file, [](std::string t) {
         // Picks y where the byte is already x, so the text surely differs while its length stays
         // the same.
         return t.replace(60, 1, t.compare(60, 1, "x") == 0 ? "y" : "x");
       }); },
       "garbled"},
      {"a pair line lost",
       [&](const auto& file) { rewrite(file, [](std::string t) { return t.erase(t.find("pair"), t.find('\n', t.find("pair")) - t.find("pair") + 1); }); },
       "garbled"},
      {"something else", [&](const auto& file) { rewrite(file, [](std::string) { return "<html>\n"; }); }, "garbled"},
  };
  for (const Damage& damage : damages) {
    // 0 damages the main file, 1 its copy.
    for (int damaged = 0; damaged < 2; ++damaged) {
      TempFolder temp;
      PrivateFolder folder;
      ASSERT_EQ(folder.open(temp.path()), "");
      ASSERT_EQ(writeState(folder, name, sample()), 0);
      // Read from the main file but also compared with a repaired copy below, so both files must
      // hold the same bytes.
      const std::string whole = temp.read(name);
      const std::string copy = damaged ? copyNameOf(name) : name;
      damage.apply(temp / copy);
      const StateReading reading = readState(folder, name);
      ASSERT_EQ(reading.kind, StateReading::Kind::found) << damage.what;
      expectSame(reading.state, sample());
      ASSERT_EQ(reading.repaired.size(), 1u) << damage.what;
      // rfind from position 0 tests how the message begins, for example "JOB.DAT-x.state.copy was
      // empty;".
      EXPECT_EQ(reading.repaired[0].rfind(copy + " was " + damage.kind + ";", 0), 0u) << reading.repaired[0];
      EXPECT_EQ(temp.read(copy), whole) << damage.what;
      EXPECT_EQ(modeOf(temp / copy), 0600u);
    }
    // Now both files get the same damage, so there is nothing left to repair from.
    TempFolder temp;
    PrivateFolder folder;
    ASSERT_EQ(folder.open(temp.path()), "");
    ASSERT_EQ(writeState(folder, name, sample()), 0);
    damage.apply(temp / name);
    damage.apply(temp / copyNameOf(name));
    const StateReading reading = readState(folder, name);
    // Two absent files mean that there is no state, which is not an error; two spoiled ones mean
    // that there was a state and it is lost.
    EXPECT_EQ(reading.kind, std::string(damage.kind) == "missing" ? StateReading::Kind::none : StateReading::Kind::lost)
        << damage.what;
    EXPECT_TRUE(reading.state.pairs.empty());
    EXPECT_NE(reading.damage.find(std::string(name) + ": " + damage.kind), std::string::npos) << reading.damage;
  }
}

// A sync stopped between its two writes leaves one copy a state older: the
// newer is used, whichever copy it is, and the other made the same silently.
TEST(SyncStateTest, TheNewerOfTwoWholeCopiesIsUsed) {
  for (int newer = 0; newer < 2; ++newer) {
    TempFolder temp;
    PrivateFolder folder;
    ASSERT_EQ(folder.open(temp.path()), "");
    SyncState first = sample();
    ASSERT_EQ(writeState(folder, name, first), 0);
    // Keeps the first state's text of the file that is to become the older one: the copy when
    // newer is 0, the main file when it is 1.
    const std::string older = temp.read(newer ? name : copyNameOf(name));
    // writeState stores a number one above the one it is given. Without this line both writes
    // would store 1 and neither copy would be the newer; with it the second stores 2.
    first.generation = 1;
    SyncState second = first;
    second.syncToken = "later";
    ASSERT_EQ(writeState(folder, name, second), 0);
    temp.write(newer ? name : copyNameOf(name), older);
    const StateReading reading = readState(folder, name);
    ASSERT_EQ(reading.kind, StateReading::Kind::found);
    EXPECT_EQ(reading.state.syncToken, "later");
    EXPECT_EQ(reading.state.generation, 2u);
    EXPECT_TRUE(reading.repaired.empty());
    EXPECT_EQ(temp.read(name), temp.read(copyNameOf(name)));
  }
}

TEST(SyncStateTest, AStateOfTheFirstFormatIsStillRead) {
  TempFolder temp;
  // The first format has no generation line and closes with "end". Mode 0600 is set afterwards so
  // that a loose umask cannot get the files refused as writable by others.
  temp.write(name, "piptub sync state 1\ncollection\tu\ntoken\tt\nctag\t\npair\t/a\t1\t2\t3\t4\nend\n");
  // Each line here is whole, but "end" is not there, so the text counts as cut short and the main
  // file is used.
  temp.write(copyNameOf(name), "piptub sync state 1\ncollection\tu\npair\t/a\t1\t2\t3\t4\n");
  ::chmod((temp / name).c_str(), 0600);
  ::chmod((temp / copyNameOf(name)).c_str(), 0600);
  PrivateFolder folder;
  ASSERT_EQ(folder.open(temp.path()), "");
  const StateReading reading = readState(folder, name);
  ASSERT_EQ(reading.kind, StateReading::Kind::found);
  EXPECT_EQ(reading.state.syncToken, "t");
  EXPECT_EQ(reading.state.pairs, (std::vector<PairRecord>{{"/a", "1", "2", "3", "4"}}));
  ASSERT_EQ(reading.repaired.size(), 1u);
  EXPECT_NE(reading.repaired[0].find("cut short"), std::string::npos);
  // A state of that format alone gets its copy without a word.
  std::filesystem::remove(temp / copyNameOf(name));
  // Unlike a deleted copy in the present format, this one is not reported as a repair.
  EXPECT_TRUE(readState(folder, name).repaired.empty());
  // The read above made the copy, so this comparison has to follow it.
  EXPECT_EQ(temp.read(copyNameOf(name)), temp.read(name));
}

// What others could change is refused: a symbolic link for the folder or a
// file, a folder or file others can write, another user's.
TEST(SyncStateTest, WhatOthersCouldChangeIsRefused) {
  TempFolder temp;
  std::filesystem::create_directory(temp / "real");
  // The link points to a folder of one's own, so the link itself is the reason for the refusal.
  std::filesystem::create_directory_symlink(temp / "real", temp / "linked");
  PrivateFolder linked;
  EXPECT_NE(linked.open(temp / "linked").find("is a symbolic link"), std::string::npos);

  std::filesystem::create_directory(temp / "open");
  ::chmod((temp / "open").c_str(), 0777);
  PrivateFolder open;
  EXPECT_NE(open.open(temp / "open").find("can be written by other users"), std::string::npos);

  // Planted files in one's own folder (as another user could where the
  // folder was open to them).
  struct Plant {
    const char* what;
    std::function<void(const std::filesystem::path&)> plant;
    const char* message;
  };
  const Plant plants[] = {
      {"a symbolic link to another file",
       [&](const auto& file) { std::filesystem::create_symlink(temp / "victim", file); }, "is a symbolic link"},
      {"a file others can write",
       [](const auto& file) { std::ofstream(file) << "x"; ::chmod(file.c_str(), 0666); }, "can be written by other users"},
      {"a folder", [](const auto& file) { std::filesystem::create_directory(file); }, "is no regular file"},
  };
  // Lies outside the folder under test; a write that followed the planted link would change this
  // text.
  temp.write("victim", "untouched");
  for (const Plant& plant : plants) {
    // The other file stays whole, yet the reading is refused: a planted file is not treated as
    // damage to be repaired.
    for (int copy = 0; copy < 2; ++copy) {
      TempFolder own;
      PrivateFolder folder;
      ASSERT_EQ(folder.open(own.path()), "");
      ASSERT_EQ(writeState(folder, name, sample()), 0);
      const std::string target = copy ? copyNameOf(name) : name;
      // The name must be free, as create_symlink fails on one that exists.
      std::filesystem::remove(own / target);
      plant.plant(own / target);
      const StateReading reading = readState(folder, name);
      EXPECT_EQ(reading.kind, StateReading::Kind::refused) << plant.what;
      EXPECT_NE(reading.damage.find(plant.message), std::string::npos) << reading.damage;
      EXPECT_EQ(temp.read("victim"), "untouched");
    }
  }
  // Writing over a planted link replaces the link, never what it points to.
  PrivateFolder folder;
  std::filesystem::create_directory(temp / "own");
  ASSERT_EQ(folder.open(temp / "own"), "");
  std::filesystem::create_symlink(temp / "victim", temp / "own" / name);
  ASSERT_EQ(writeState(folder, name, sample()), 0);
  EXPECT_EQ(temp.read("victim"), "untouched");
  EXPECT_FALSE(std::filesystem::is_symlink(temp / "own" / name));
}

TEST(SyncStateTest, AnotherUsersFolderOrFileIsRefused) {
  // Only root can give files away, so the test is skipped for other users.
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  TempFolder temp;
  std::filesystem::create_directory(temp / "theirs");
  ASSERT_EQ(::chown((temp / "theirs").c_str(), WithoutRoot::nobody, WithoutRoot::nobody), 0);
  ::chmod((temp / "theirs").c_str(), 0700);
  PrivateFolder theirs;
  EXPECT_NE(theirs.open(temp / "theirs").find("belongs to another user (uid 65534)"), std::string::npos);

  PrivateFolder folder;
  ASSERT_EQ(folder.open(temp / "own"), "");
  ASSERT_EQ(writeState(folder, name, sample()), 0);
  // The main file still belongs to the user; a copy owned by someone else is enough to refuse the
  // reading.
  ASSERT_EQ(::chown((temp / "own" / copyNameOf(name)).c_str(), WithoutRoot::nobody, WithoutRoot::nobody), 0);
  const StateReading reading = readState(folder, name);
  EXPECT_EQ(reading.kind, StateReading::Kind::refused);
  EXPECT_NE(reading.damage.find("belongs to another user"), std::string::npos) << reading.damage;
}

// The name starts with the work file's own name, but its folder and the collection count too, so
// two files called JOB.DAT do not share a state. A slash at the end of the collection makes no
// difference.
TEST(SyncStateTest, OneStatePerWorkFileAndCollection) {
  const auto a = stateNameFor("/home/me/jobs/JOB.DAT", "https://h/c/");
  EXPECT_EQ(a.rfind("JOB.DAT-", 0), 0u);
  EXPECT_EQ(a, stateNameFor("/home/me/jobs/JOB.DAT", "https://h/c"));
  EXPECT_NE(a, stateNameFor("/home/me/other/JOB.DAT", "https://h/c/"));
  EXPECT_NE(a, stateNameFor("/home/me/jobs/JOB.DAT", "https://h/d/"));
  EXPECT_EQ(copyNameOf(a), a + ".copy");
}

TEST(SyncStateTest, TheStateFolderFollowsXdgStateHome) {
  const char* savedState = std::getenv("XDG_STATE_HOME");
  const char* savedHome = std::getenv("HOME");
  // Copied because setenv may make the pointers from getenv invalid; afterwards the pointers serve
  // only to tell whether a variable was set.
  const std::string keptState = savedState ? savedState : "", keptHome = savedHome ? savedHome : "";
  ::setenv("HOME", "/home/me", 1);
  ::setenv("XDG_STATE_HOME", "/var/state", 1);
  EXPECT_EQ(stateFolder(), "/var/state/piptub");
  ::setenv("XDG_STATE_HOME", "relative", 1);
  // A relative XDG_STATE_HOME is passed over as if it were not set.
  EXPECT_EQ(stateFolder(), "/home/me/.local/state/piptub");
  ::unsetenv("XDG_STATE_HOME");
  EXPECT_EQ(stateFolder(), "/home/me/.local/state/piptub");
  // A variable that was not set is removed again, not left empty. The checks above are EXPECT, not
  // ASSERT, so a failure still gets here.
  savedState ? ::setenv("XDG_STATE_HOME", keptState.c_str(), 1) : ::unsetenv("XDG_STATE_HOME");
  savedHome ? ::setenv("HOME", keptHome.c_str(), 1) : ::unsetenv("HOME");
}

}  // namespace
}  // namespace piptub::sync
