#include "maintenance/ScreenBlanker.h"

#include <chrono>

#include "maintenance/MaintenanceFixture.h"
#include "support/ShowsInColour.h"

namespace piptub {
namespace {

using namespace std::chrono_literals;

class ScreenBlankerTest : public MaintenanceFixture {
 protected:
  // The clock at `row` showing `time`, and nothing else on the black screen.
  void expectClockOnly(int row, const std::string& time) {
    device.check([&, row, time] {
      EXPECT_TRUE(showsInColour(twin, row, 31, "TIME :  ", 3, 0)) << time;
      EXPECT_TRUE(showsInColour(twin, row, 39, time, 7, 0)) << time;
      for (int r = 1; r <= 25; ++r) {
        if (r != row) {
          EXPECT_EQ(twin.rowText(r), std::string(80, ' ')) << time << " row " << r;
        }
        EXPECT_TRUE(twin.coloured(r, 1, 30, 7, 0));
      }
      EXPECT_EQ(twin.screen().cursorRow(), 2);
      EXPECT_EQ(twin.screen().cursorColumn(), 1);
    });
  }
};

TEST_F(ScreenBlankerTest, TheClockMovesTwoRowsEachMinute) {
  device.setNow(2026, 12, 22, 12, 0, 30);
  expectClockOnly(2, "12:00:30");
  // The clock shows seconds: each wait lasts until the next one.
  device.check([&] { EXPECT_EQ(device.lastWait(), device.untilNext(ClockUnit::second)); });
  device.wait(30s);
  expectClockOnly(4, "12:01:00");
  device.wait(29s);
  expectClockOnly(4, "12:01:29");
  device.wait(8min - 29s);
  expectClockOnly(20, "12:09:00");
  device.wait(1min);
  expectClockOnly(2, "12:10:00");
  runFrom(blankScreen);
}

TEST_F(ScreenBlankerTest, AnyKeyLeadsToTheMainMenu) {
  for (const std::string& key : {std::string("\r"), std::string("\x1B"), keys::left, std::string("7")}) {
    device.wait(2s).key(key);
    expectMainMenu();
    device.type("78");  // back through the file menu
  }
  runFrom(blankScreen);
}

}  // namespace
}  // namespace piptub
