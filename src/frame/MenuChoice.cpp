#include "frame/MenuChoice.h"

#include <string>

#include "frame/Destinations.h"
#include "frame/MainMenu.h"
#include "frame/ScreenFlow.h"

namespace piptub {
namespace {

constexpr int firstRow = 7;
constexpr int lastRow = 15;
constexpr int markerColumn = 29;
constexpr char marker = '\x1A';

void drawMarker(ConsoleScreen& console, int row) {
  console.locate(row, markerColumn);
  console.setColor(colours::label);
  console.putText(std::string(1, marker));
  console.setColor(colours::normal);
}

void eraseMarker(ConsoleScreen& console, int row) {
  console.locate(row, markerColumn);
  console.setColor(colours::normal);
  console.putText(" ");
}

void drawClock(ConsoleScreen& console) {
  console.locate(24, 31);
  console.setColor(colours::label);
  console.putText("TIME :  ");
  console.setColor(colours::normal);
  console.putText(console.hoursMinutesText());
}

// A key's number: the key text read as a decimal number, 0 when it does not
// start with a digit.
int keyNumber(const std::string& key) {
  int number = 0;
  for (char c : key) {
    if (c < '0' || c > '9') break;
    number = number * 10 + (c - '0');
  }
  return number;
}

}  // namespace

void drawMenu(ConsoleScreen& console, const std::array<const char*, 9>& entries) {
  console.setColor(colours::normal);
  console.clearScreen();
  console.locate(4, 29);
  console.setColor(colours::heading);
  console.putText(" Program functions are: ");
  console.setColor(colours::normal);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    console.locate(firstRow + static_cast<int>(i), 31);
    console.putLine(entries[i]);
  }
}

int menuChoice(Program& program, Menu menu) {
  ConsoleScreen& console = program.console;
  console.locate(18, 29);
  console.putText("ENTER THE NUMBER OF YOUR CHOICE: ");
  int markerRow = firstRow;
  drawMarker(console, markerRow);

  for (;;) {
    // The clock is drawn before every wait rather than after one that brought
    // no key: the console wakes for the clock's next minute only once the
    // clock has been read, so a menu entered with nothing read yet would
    // otherwise wait for a key alone, its clock missing. On the screen this
    // is the same as a first poll that comes back empty at once. The clock
    // shows no seconds, so the menu sleeps until its minute turns.
    drawClock(console);
    std::string key = console.readKey();
    if (key.empty()) continue;
    console.setColor(colours::normal);
    const int code = static_cast<unsigned char>(key.back());
    const int number = keyNumber(key);

    if (key == "\r") return markerRow - firstRow + 1;
    if (code == 72 || code == 80) {
      const bool up = code == 72;
      if ((up && markerRow == firstRow) || (!up && markerRow == lastRow)) {
        console.beep();
      } else {
        eraseMarker(console, markerRow);
        markerRow += up ? -1 : 1;
        drawMarker(console, markerRow);
      }
      continue;
    }
    if ((code == 77 && menu == Menu::fileMaintenance) || (code == 75 && menu == Menu::main)) {
      console.beep();
      continue;
    }
    if (code == 77) throw Transfer{destinations::fileMaintenanceMenu()};
    if (code == 75) throw Transfer{mainMenuNormalEntry()};
    if (number >= 1 && number <= 9) return number;
  }
}

}  // namespace piptub
