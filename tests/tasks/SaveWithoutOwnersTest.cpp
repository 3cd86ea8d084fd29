// Saves on a file system that keeps no Unix owners or modes, as a FAT stick
// mounted through FUSE answers: every change of owner or mode is refused as
// a call it does not have. Each operation that writes the work file saves
// there all the same; where a file system that keeps modes refuses one, the
// save stops and the old file stays whole.

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "support/FatStick.h"
#include "tasks/AddTask.h"
#include "tasks/DeleteTask.h"
#include "tasks/TaskScreenFixture.h"
#include "tasks/ViewComments.h"

namespace piptub {
namespace {

class SaveWithoutOwnersTest : public TaskScreenFixture {
 protected:
  // The calls of a file system without owners and modes, or of one that
  // keeps them (ext4) and refuses a change of mode.
  void refuseOwnersAndModes(int modeError, long fileSystemType) {
    OwnerAndModeCalls calls;
    calls.changeOwner = [modeError](int, uid_t, gid_t) {
      errno = modeError;
      return -1;
    };
    calls.changeMode = [modeError](int, mode_t) {
      errno = modeError;
      return -1;
    };
    calls.fileSystemType = [fileSystemType](int) { return fileSystemType; };
    console.useOwnerAndMode(calls);
  }

  std::size_t filesInFolder() const {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder.path()), {}));
  }

  const std::string old = line({"OLD", "12-01-2026"});
};

struct Save {
  const char* operation;
  Screen screen;
  const char* keys;
  const char* failure;  // on the general error screen, where the save stops
};
const Save saves[] = {
    {"add", addTasks, "NEW\r\r\rN\r", " 70 - 755 "},
    {"delete", deleteTasks, "D", " 70 - 620 "},
    {"comments", viewComments, "ENOTE\r\r\r\r\r\r", " 70 - 755 "},
};

const std::string written[] = {
    "\"OLD\",\"12-01-2026\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n"
    "\"NEW\",\"12-22-2026\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n",
    "",
    "\"OLD\",\"12-01-2026\",\"\",\"\",\"\",\"NOTE\",\"\",\"\",\"\",\"\"\r\n",
};

TEST_F(SaveWithoutOwnersTest, AddDeleteAndCommentsSaveWhereNoOwnerOrModeCanBeKept) {
  refuseOwnersAndModes(ENOSYS, 0x65735546);  // FUSE
  for (std::size_t index = 0; index < std::size(saves); ++index) {
    folder.write("JOB.DAT", old);
    device.type(saves[index].keys);
    runFrom(saves[index].screen);
    EXPECT_EQ(folder.read("JOB.DAT"), written[index]) << saves[index].operation;
    EXPECT_EQ(filesInFolder(), 1u) << saves[index].operation;
  }
}

// The same on a real FAT file system, where FUSE can be used.
TEST_F(SaveWithoutOwnersTest, AddDeleteAndCommentsSaveOnAFatStick) {
  FatStick stick;
  if (!stick.mount(folder.path())) GTEST_SKIP() << FatStick::unavailable;
  console.useFolders(stick.path(), stick.path());
  for (std::size_t index = 0; index < std::size(saves); ++index) {
    // Written anew: fusefat cannot cut a file short.
    std::filesystem::remove(stick.path() / "JOB.DAT");
    folder.write("stick/JOB.DAT", old);
    device.type(saves[index].keys);
    runFrom(saves[index].screen);
    EXPECT_EQ(folder.read("stick/JOB.DAT"), written[index]) << saves[index].operation;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(stick.path()), {}), 1) << saves[index].operation;
  }
}

// fusefat answers a write past the stick's space with EPERM, the answer a
// refused permission gets: the save reports the full disk it is.
TEST_F(SaveWithoutOwnersTest, AFullFatStickIsReportedAsAFullDisk) {
  FatStick stick;
  if (!stick.mount(folder.path())) GTEST_SKIP() << FatStick::unavailable;
  console.useFolders(stick.path(), stick.path());
  folder.write("stick/JOB.DAT", old);
  {
    // Whatever space is left goes to another file.
    const int fd = ::open((stick.path() / "FILLER").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    const std::string block(64 * 1024, 'f');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    struct statvfs space {};
    ASSERT_EQ(::fstatvfs(fd, &space), 0);
    ASSERT_EQ(space.f_bavail, 0u);
    ::close(fd);
  }
  device.type(saves[0].keys).check([&] { EXPECT_EQ(twin.text(11, 29, 25), "or TASK ERROR # 61 - 755 "); });
  runFrom(addTasks);
  EXPECT_EQ(folder.read("stick/JOB.DAT"), old);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(stick.path()))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"FILLER", "JOB.DAT"}));  // no temporary left
}

TEST_F(SaveWithoutOwnersTest, ARefusalWhereModesAreKeptStopsTheSaveAndKeepsTheOldFile) {
  refuseOwnersAndModes(EPERM, 0xEF53);  // ext4
  for (const Save& save : saves) {
    folder.write("JOB.DAT", old);
    device.type(save.keys).check([&] {
      EXPECT_EQ(twin.text(11, 29, 25), std::string("or TASK ERROR #") + save.failure) << save.operation;
    });
    runFrom(save.screen);
    EXPECT_EQ(folder.read("JOB.DAT"), old) << save.operation;
    EXPECT_EQ(filesInFolder(), 1u) << save.operation;
  }
}

}  // namespace
}  // namespace piptub
