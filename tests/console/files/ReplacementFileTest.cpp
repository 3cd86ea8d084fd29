#include "console/files/ReplacementFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "console/Failure.h"
#include "console/files/HostErrors.h"
#include "support/TempFolder.h"
#include "support/WithoutRoot.h"

namespace piptub {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

mode_t modeOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0);
  return info.st_mode & 07777;
}

std::string allBytes(std::size_t size) {
  std::string bytes;
  for (std::size_t i = 0; i < size; ++i) bytes += static_cast<char>(i * 7 % 256);
  return bytes;
}

// A small tmpfs mounted on a fresh folder, unmounted when the test ends.
// Only root can mount one; mounted() says whether it worked.
class SmallDisk {
 public:
  SmallDisk(const fs::path& mountPoint, const char* size) : path_(mountPoint) {
    fs::create_directory(path_);
    if (::geteuid() == 0) mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", 0, size) == 0;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return mounted_; }
  bool makeReadOnly() const { return ::mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0; }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
  bool mounted_ = false;
};

class ReplacementFileTest : public testing::Test {
 protected:
  void writeOld(const fs::path& path, const std::string& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(file);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }
  std::string read(const fs::path& path) {
    std::string bytes;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
      char buffer[4096];
      for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, got);
      std::fclose(file);
    }
    return bytes;
  }

  TempFolder temp_;
  fs::path target_ = temp_.path() / "TASKS.DAT";
  const std::string old_ = "\"old\",\"file\"\r\n\x1a";
};

TEST_F(ReplacementFileTest, ReplaceWritesExactlyTheBytes) {
  // Empty, small, and larger than what is buffered before writing out.
  for (std::size_t size : {std::size_t{0}, std::size_t{300}, std::size_t{200'000}}) {
    writeOld(target_, old_);
    std::string bytes = allBytes(size);
    ReplacementFile file;
    ASSERT_EQ(file.open(target_), 0);
    for (std::size_t at = 0; at < bytes.size(); at += 1000) ASSERT_EQ(file.write(bytes.substr(at, 1000)), 0);
    ASSERT_EQ(file.commit(), 0);
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(read(target_), bytes) << size;
    EXPECT_EQ(namesIn(temp_.path()), std::vector<std::string>{"TASKS.DAT"});
  }
}

TEST_F(ReplacementFileTest, KeepsTheOldFilesPermissionsAndOwner) {
  writeOld(target_, old_);
  ASSERT_EQ(::chmod(target_.c_str(), 0604), 0);
  bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(target_.c_str(), 1234, 5678), 0);
  }
  ReplacementFile file;
  ASSERT_EQ(file.open(target_), 0);
  ASSERT_EQ(file.write("new"), 0);
  ASSERT_EQ(file.commit(), 0);
  EXPECT_EQ(modeOf(target_), 0604u);
  if (root) {
    struct stat info {};
    ASSERT_EQ(::stat(target_.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 1234u);
    EXPECT_EQ(info.st_gid, 5678u);
  }
}

// A file system without Unix owners and modes (FAT through FUSE, a FAT or
// exFAT stick, an SMB share without Unix extensions) refuses every change of
// owner and mode. Where the refusal only says that it cannot hold them, the
// save goes on; where a file system that keeps modes refuses, or the disk
// fails, the save stops and the old file stays.
TEST_F(ReplacementFileTest, AFileSystemWithoutOwnersOrModesSavesAndARealRefusalStops) {
  constexpr long fat = 0x4d44, ext4 = 0xEF53;
  struct Case {
    const char* what;
    int modeError;
    long type;
    mode_t oldMode;
    mode_t shown;  // what the refusing file system shows afterwards; 0 leaves the mode as created
    int result;
  };
  const Case cases[] = {
      {"no such call (FAT through FUSE)", ENOSYS, ext4, 0644, 0, 0},
      {"not supported", EOPNOTSUPP, ext4, 0644, 0, 0},
      {"not permitted on FAT", EPERM, fat, 0644, 0, 0},
      {"not permitted where the modes shown are made up", EPERM, ext4, 0644, 0755, 0},
      {"not permitted, but the mode is already the old one", EPERM, ext4, 0600, 0, 0},
      {"not permitted where modes are kept", EPERM, ext4, 0644, 0, errors::permissionDenied},
      {"a failing disk", EIO, fat, 0644, 0, errors::deviceIoError},
  };
  for (const Case& c : cases) {
    writeOld(target_, old_);
    ASSERT_EQ(::chmod(target_.c_str(), c.oldMode), 0);
    ReplacementFile::Options options;
    options.ownerAndMode.changeOwner = [](int, uid_t, gid_t) {
      errno = ENOSYS;
      return -1;
    };
    options.ownerAndMode.changeMode = [&c](int fd, mode_t) {
      if (c.shown) ::fchmod(fd, c.shown);
      errno = c.modeError;
      return -1;
    };
    options.ownerAndMode.fileSystemType = [&c](int) { return c.type; };
    ReplacementFile file(options);
    ASSERT_EQ(file.open(target_), 0);
    ASSERT_EQ(file.write("new"), 0);
    EXPECT_EQ(file.commit(), c.result) << c.what;
    EXPECT_EQ(read(target_), c.result ? old_ : "new") << c.what;
    EXPECT_EQ(namesIn(temp_.path()), std::vector<std::string>{"TASKS.DAT"}) << c.what;
  }
}

// A user who may not write the file is refused, though the folder would let
// a new file be renamed over it. Root may write any file, so the check runs
// in a child that has shed root.
TEST_F(ReplacementFileTest, FileTheUserMayNotWriteIsNotReplaced) {
  writeOld(target_, old_);
  ASSERT_EQ(::chmod(target_.c_str(), 0444), 0);
  ASSERT_EQ(::chmod(temp_.path().c_str(), 0777), 0);  // open to the user the child becomes
  const int status = WithoutRoot::run([&] {
    // The folder must let the user in and make files, or the refusal says nothing.
    if (::access(temp_.path().c_str(), W_OK | X_OK) != 0) return WithoutRoot::skipped;
    ReplacementFile file;
    const int code = file.open(target_);
    return code == 70 ? 0 : 1;
  });
  if (status == WithoutRoot::skipped) GTEST_SKIP() << "no user without rights can work in the folder here";
  EXPECT_EQ(status, 0) << "the file was not refused with 70";
  EXPECT_EQ(read(target_), old_);
  EXPECT_EQ(namesIn(temp_.path()), std::vector<std::string>{"TASKS.DAT"});
}

TEST_F(ReplacementFileTest, NewFileGetsTheUsualModeForTheUmask) {
  for (mode_t mask : {mode_t{022}, mode_t{077}, mode_t{0}}) {
    fs::remove(target_);
    mode_t saved = ::umask(mask);
    ReplacementFile file;
    int opened = file.open(target_);
    int committed = file.commit();
    ::umask(saved);
    ASSERT_EQ(opened, 0);
    ASSERT_EQ(committed, 0);
    EXPECT_EQ(modeOf(target_), 0666 & ~mask) << mask;
  }
}

TEST_F(ReplacementFileTest, SymbolicLinkStaysALinkAndItsFileIsReplaced) {
  fs::create_directory(temp_.path() / "real");
  fs::create_directory(temp_.path() / "links");
  writeOld(temp_.path() / "real" / "TASKS.DAT", old_);
  fs::create_symlink("../real/TASKS.DAT", temp_.path() / "links" / "TASKS.DAT");
  fs::create_symlink("TASKS.DAT", temp_.path() / "links" / "SECOND");  // a chain of two links

  ReplacementFile file;
  ASSERT_EQ(file.open(temp_.path() / "links" / "SECOND"), 0);
  ASSERT_EQ(file.write("new"), 0);
  ASSERT_EQ(file.commit(), 0);
  EXPECT_TRUE(fs::is_symlink(temp_.path() / "links" / "TASKS.DAT"));
  EXPECT_TRUE(fs::is_symlink(temp_.path() / "links" / "SECOND"));
  EXPECT_EQ(read(temp_.path() / "real" / "TASKS.DAT"), "new");
  EXPECT_EQ(namesIn(temp_.path() / "real"), std::vector<std::string>{"TASKS.DAT"});
  EXPECT_EQ(namesIn(temp_.path() / "links"), (std::vector<std::string>{"SECOND", "TASKS.DAT"}));
}

TEST_F(ReplacementFileTest, UncommittedFileIsRemovedAndTheOldOneKept) {
  writeOld(target_, old_);
  {
    ReplacementFile file;
    ASSERT_EQ(file.open(target_), 0);
    ASSERT_EQ(file.write(allBytes(100'000)), 0);
    file.discard();
    EXPECT_FALSE(file.isOpen());
    ASSERT_EQ(file.open(target_), 0);
    ASSERT_EQ(file.write("never committed"), 0);
  }
  EXPECT_EQ(read(target_), old_);
  EXPECT_EQ(namesIn(temp_.path()), std::vector<std::string>{"TASKS.DAT"});

  fs::path fresh = temp_.path() / "NEW.DAT";
  {
    ReplacementFile file;
    ASSERT_EQ(file.open(fresh), 0);
  }
  EXPECT_FALSE(fs::exists(fresh));
}

TEST_F(ReplacementFileTest, LongestNameIsReplacedToo) {
  // The hidden temporary name must not grow past what a folder entry holds.
  fs::path longName = temp_.path() / std::string(NAME_MAX, 'L');
  writeOld(longName, old_);
  ReplacementFile file;
  ASSERT_EQ(file.open(longName), 0);
  ASSERT_EQ(file.write("new"), 0);
  ASSERT_EQ(file.commit(), 0);
  EXPECT_EQ(read(longName), "new");
  EXPECT_EQ(file.open(temp_.path() / std::string(NAME_MAX + 1, 'L')), 64);
}

TEST_F(ReplacementFileTest, MissingFolderOrAFolderAsTarget) {
  ReplacementFile file;
  EXPECT_EQ(file.open(temp_.path() / "NOWHERE" / "TASKS.DAT"), 76);
  EXPECT_FALSE(file.isOpen());
  EXPECT_EQ(file.commit(), 76);
  fs::create_directory(temp_.path() / "FOLDER");
  EXPECT_EQ(file.open(temp_.path() / "FOLDER"), 75);
  EXPECT_EQ(namesIn(temp_.path()), std::vector<std::string>{"FOLDER"});
}

TEST_F(ReplacementFileTest, ReadOnlyFolderLeavesTheOldFileAlone) {
  SmallDisk disk(temp_.path() / "disk", "size=64k");
  fs::path folder = disk.path();
  bool chmodded = false;
  if (disk.mounted()) {
    writeOld(folder / "TASKS.DAT", old_);
    if (!disk.makeReadOnly()) GTEST_SKIP() << "cannot remount the tmpfs read-only";
  } else if (::geteuid() != 0) {
    writeOld(folder / "TASKS.DAT", old_);
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    chmodded = true;
  } else {
    GTEST_SKIP() << "root, but no tmpfs can be mounted here";
  }

  ReplacementFile file;
  int code = file.open(folder / "TASKS.DAT");
  if (chmodded) ::chmod(folder.c_str(), 0755);
  EXPECT_EQ(code, 70);
  EXPECT_FALSE(file.isOpen());
  EXPECT_EQ(read(folder / "TASKS.DAT"), old_);
  EXPECT_EQ(namesIn(folder), std::vector<std::string>{"TASKS.DAT"});
}

TEST_F(ReplacementFileTest, FullDiskLeavesTheOldFileAlone) {
  if (::geteuid() != 0) GTEST_SKIP() << "filling a disk needs a tmpfs, which only root can mount";
  SmallDisk disk(temp_.path() / "disk", "size=64k");
  if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
  fs::path target = disk.path() / "TASKS.DAT";
  std::string old = allBytes(16 * 1024);

  // Too much for the disk in one large write (it fails as it is written out)
  // and a little too much that is only written out by commit().
  for (std::size_t size : {std::size_t{1} << 20, std::size_t{60 * 1024}}) {
    writeOld(target, old);
    ReplacementFile file;
    ASSERT_EQ(file.open(target), 0);
    int code = file.write(allBytes(size));
    if (code == 0) code = file.commit();
    EXPECT_EQ(code, 61) << size;
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(file.write("more"), 61);
    EXPECT_EQ(file.commit(), 61);
    EXPECT_EQ(read(target), old) << size;
    EXPECT_EQ(namesIn(disk.path()), std::vector<std::string>{"TASKS.DAT"}) << size;
  }
}

// The copy of a replacement a kill left behind in the folder, if any.
struct KillCase {
  ReplacementFile::Stage stage;
  bool unnamed;         // unnamed temporaries, or named ones from the start
  bool leavesLeftover;  // the kill leaves a hidden temporary beside the file
  bool replaced;        // the file already has the new contents
};

class KilledSaveTest : public ReplacementFileTest {
 protected:
  bool unnamedFilesWork() const {
    int fd = ::open(temp_.path().c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
    return fd >= 0;
  }
  // Replaces target_ in a child process that SIGKILL stops the moment the
  // replacement reaches `stage`.
  void replaceKilledAt(const KillCase& c, const std::string& bytes) {
    pid_t child = ::fork();
    if (child == 0) {
      ReplacementFile file({c.unnamed, [&c](ReplacementFile::Stage reached) {
                              if (reached == c.stage) ::raise(SIGKILL);
                            }, {}});
      if (file.open(target_) == 0)
        for (std::size_t at = 0; at < bytes.size(); at += 1000) file.write(bytes.substr(at, 1000));
      file.commit();
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  }
};

TEST_F(KilledSaveTest, AKillAtAnyStepLeavesTheFileWholeAndTheNextSaveLeavesNothingElse) {
  using S = ReplacementFile::Stage;
  // Larger than the buffer, so that a kill while writing leaves part of it.
  const std::string bytes = allBytes(200'000);
  for (KillCase c : {KillCase{S::created, true, false, false}, {S::writing, true, false, false},
                     {S::synced, true, false, false}, {S::named, true, true, false}, {S::renamed, true, false, true},
                     {S::created, false, true, false}, {S::writing, false, true, false},
                     {S::synced, false, true, false}, {S::named, false, true, false},
                     {S::renamed, false, false, true}}) {
    if (c.unnamed && !unnamedFilesWork()) continue;  // such a file system saves as the named cases show
    const std::string where = "stage " + std::to_string(static_cast<int>(c.stage)) + (c.unnamed ? " unnamed" : " named");
    writeOld(target_, old_);
    replaceKilledAt(c, bytes);
    EXPECT_EQ(read(target_), c.replaced ? bytes : old_) << where;
    std::vector<std::string> names = namesIn(temp_.path());
    EXPECT_EQ(names.size(), c.leavesLeftover ? 2u : 1u) << where;
    if (c.stage == S::named && names.size() == 2) {  // complete, just not renamed yet
      EXPECT_EQ(read(temp_.path() / names.front()), bytes) << where;
    }

    ReplacementFile next;
    ASSERT_EQ(next.open(target_), 0);
    ASSERT_EQ(next.write("next"), 0);
    ASSERT_EQ(next.commit(), 0);
    EXPECT_EQ(read(target_), "next") << where;
    EXPECT_EQ(namesIn(temp_.path()), std::vector<std::string>{"TASKS.DAT"}) << where;
  }
}

TEST_F(ReplacementFileTest, LeftoversAreRemovedButNotWhatAnotherSaveHolds) {
  writeOld(target_, old_);
  writeOld(temp_.path() / ".TASKS.DAT.abc123", "left by a kill");
  writeOld(temp_.path() / ".TASKS.DAT.LOCKED", "being written by another copy");
  const int holder = ::open((temp_.path() / ".TASKS.DAT.LOCKED").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);
  // Not of the form of a temporary of this file: never touched.
  const std::vector<std::string> others = {".OTHER.DAT.abc123", ".TASKS.DAT.backup1", ".TASKS.DAT.ab-123",
                                           ".TASKS.DAT.link12", "TASKS.DAT.abc123"};
  for (const std::string& name : others)
    if (name != ".TASKS.DAT.link12") writeOld(temp_.path() / name, "mine");
  fs::create_symlink("TASKS.DAT.abc123", temp_.path() / ".TASKS.DAT.link12");

  // Another copy in the middle of its own save, on a named temporary.
  ReplacementFile other({false, {}, {}});
  ASSERT_EQ(other.open(target_), 0);
  ASSERT_EQ(other.write("other"), 0);

  ReplacementFile file;
  ASSERT_EQ(file.open(target_), 0);
  ASSERT_EQ(file.write("new"), 0);
  ASSERT_EQ(file.commit(), 0);
  ::close(holder);
  EXPECT_FALSE(fs::exists(temp_.path() / ".TASKS.DAT.abc123"));
  EXPECT_TRUE(fs::exists(temp_.path() / ".TASKS.DAT.LOCKED"));
  for (const std::string& name : others) EXPECT_TRUE(fs::symlink_status(temp_.path() / name).type() != fs::file_type::not_found) << name;
  EXPECT_EQ(read(target_), "new");

  ASSERT_EQ(other.commit(), 0);
  EXPECT_EQ(read(target_), "other");
}

TEST(HostErrors, ErrnoValuesMapToTheProgramsCodes) {
  struct Case {
    int errnoValue;
    int code;
  };
  for (Case c : {Case{ENOSPC, 61}, {EDQUOT, 61}, {EACCES, 70}, {EPERM, 70}, {EROFS, 70}, {ENAMETOOLONG, 64},
                 {EINVAL, 64}, {EILSEQ, 64}, {EEXIST, 58}, {ENOENT, 76}, {ENOTDIR, 76}, {EIO, 57},
                 {EISDIR, 75}, {EBUSY, 75}, {ELOOP, 75}, {0, 75}})
    EXPECT_EQ(errorCodeForErrno(c.errnoValue), c.code) << c.errnoValue;
}

}  // namespace
}  // namespace piptub
