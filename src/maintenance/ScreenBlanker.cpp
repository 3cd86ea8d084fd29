#include "maintenance/ScreenBlanker.h"

#include <string>
#include <string_view>

#include "frame/MainMenu.h"
#include "frame/Program.h"

namespace piptub {
namespace {

constexpr int clockColumn = 31;

void drawClock(ConsoleScreen& console, int row, const std::string& time) {
  console.locate(row, clockColumn);
  console.setColor(3, 0);
  console.putText("TIME :  ");
  console.setColor(colours::plain);
  console.putText(time);
  console.locate(2, 1);
  console.setColor(colours::plain);
}

// The clock's row for a time "HH:MM:SS": 2 for a minute ending in 0, two
// rows lower for each further digit, 20 for one ending in 9. The fifth
// character is the last digit of the minutes.
int clockRow(std::string_view timeText) {
  if (timeText.size() < 5 || timeText[4] < '0' || timeText[4] > '9') return 2;
  return 2 * (timeText[4] - '0') + 2;
}

}  // namespace

Next blankScreen(Program& program) {
  ConsoleScreen& console = program.console;
  console.setColor(colours::plain);
  console.clearScreen();
  int row = clockRow(console.timeText());

  // Each pass reads the time, draws the clock and then waits for a key until
  // the clock's next second (readKey does so after timeText was read), so
  // the clock shows at once, its seconds stay current and no core is kept
  // busy. When the minute's last digit changes, the clock moves on alone on
  // a cleared screen.
  for (;;) {
    const std::string time = console.timeText();
    const int nowRow = clockRow(time);
    if (nowRow != row) {
      // The clock is read again for the cleared screen.
      console.clearScreen();
      row = nowRow;
      continue;
    }
    drawClock(console, row, time);
    if (!console.readKey().empty()) return mainMenuNormalEntry();
  }
}

}  // namespace piptub
