#pragma once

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
  void expectGeneralError(const std::string& codeAndLocation) {
    device.check([&, codeAndLocation] {
      EXPECT_EQ(twin.text(10, 29, 20), "POSSIBLE ENTRY ERROR");
      EXPECT_EQ(twin.text(11, 29, static_cast<int>(15 + codeAndLocation.size())),
                "or TASK ERROR #" + codeAndLocation);
    });
  }
};

}  // namespace piptub
