#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "frame/FrameFixture.h"
#include "frame/ScreenFlow.h"

namespace piptub {

// A file-maintenance operation run through the dispatcher on the twin, with
// checks for the screens it can end at.
class MaintenanceFixture : public FrameFixture {
 protected:
  // Runs from `screen` until the script ends; the run must not end by itself.
  void runFrom(Screen screen) {
    EXPECT_TRUE(twin.run([&] { runScreens(program, Next{std::move(screen)}); }));
  }

  // While the program next waits for a key: which screen is showing.
  void expectFileMenu() {
    device.check([&] { EXPECT_EQ(twin.text(7, 31, 21), "1 = Display Directory"); });
  }
  void expectMainMenu() {
    device.check([&] { EXPECT_EQ(twin.text(7, 31, 12), "1 = ADD TASK"); });
  }
  // Every file below the test folder with its contents, to show that nothing
  // changed.
  std::map<std::string, std::string> everyFile() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path())) {
      const std::string name = std::filesystem::relative(entry.path(), folder.path()).string();
      files[name] = entry.is_directory() ? "<DIR>" : folder.read(name);
    }
    return files;
  }
  // The maintenance folder at A:\WORK\, or at C:\jobs\work\ with C:\ in
  // the test folder; either holds KEEP.DAT, and its parent folder P.DAT.
  void useWorkFolder(bool onDriveC) {
    const std::string parent = onDriveC ? "jobs" : "WORK-PARENT";
    std::filesystem::create_directories(folder / (parent + "/work"));
    folder.write(parent + "/work/KEEP.DAT", "keep");
    folder.write(parent + "/P.DAT", "parent");
    if (onDriveC) {
      console.useFolders(folder.path(), folder.path(), folder.path());
      program.workPath = "C:\\jobs\\work\\";
    } else {
      console.useFolders(folder / parent, folder / parent);
      program.workPath = "A:\\work\\";
    }
  }
  void expectFileNotFound(const std::string& what) {
    device.check([&, what] {
      EXPECT_EQ(twin.text(22, 31, 30), "FILE NOT FOUND!" + std::string(15, ' ')) << what;
    });
    device.type("\r");
    expectFileMenu();
  }

  void expectGeneralError(const std::string& codeAndLocation) {
    device.check([&, codeAndLocation] {
      EXPECT_EQ(twin.text(10, 29, 20), "POSSIBLE ENTRY ERROR");
      EXPECT_EQ(twin.text(11, 29, static_cast<int>(15 + codeAndLocation.size())),
                "or TASK ERROR #" + codeAndLocation);
    });
  }
};

}  // namespace piptub
