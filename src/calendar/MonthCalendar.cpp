#include "calendar/MonthCalendar.h"

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "console/KeyText.h"
#include "console/LeadingNumber.h"
#include "frame/Destinations.h"
#include "frame/MainMenu.h"
#include "frame/Program.h"
#include "workfile/DateArithmetic.h"

namespace piptub {
namespace {

// The year is held in 16 bits; the day-number formulas hold from year 1.
constexpr int firstYear = 1;
constexpr int lastYear = std::numeric_limits<std::int16_t>::max();

// The grid: five week rows of seven cells and the Saturday and Sunday of a
// sixth, enough for a 31-day month that starts on a Friday. Cell I lies in
// week row R = (I - 1) / 7 (screen row 2 R + 5) and weekday column
// c = I - 7 R, 1 for Saturday to 7 for Friday (right edge at column 7 c + 12).
// Each place is packed in one number, 64 (row - 1) + (7 c + 4); taking a
// text's length off it before unpacking puts the text's last character on
// the right edge.
constexpr int gridCells = 37;
constexpr std::array<int, gridCells + 1> cellPosition = [] {
  std::array<int, gridCells + 1> positions{};
  for (int cell = 1; cell <= gridCells; ++cell) {
    const int weekRow = (cell - 1) / 7;
    const int weekday = cell - 7 * weekRow;
    const int row = 2 * weekRow + 5;
    positions[static_cast<std::size_t>(cell)] = 64 * (row - 1) + (7 * weekday + 4);
  }
  return positions;
}();

constexpr char arrowUp = 24;
constexpr char arrowDown = 25;
constexpr char arrowRight = 26;
constexpr char arrowLeft = 27;

const std::string calendarHelpText = std::string(" Month = ") + arrowUp + " " + arrowDown +
                                     ",      Year = " + arrowRight + " " + arrowLeft + ", " + "      <ESC> to Quit  ";

// One visit to the calendar; nothing of it outlives the visit.
struct Visit {
  int shownMonth = 1;
  std::int16_t shownYear = firstYear;
  bool showTodayLine = true;  // until the first key
};

// What one key asks of the calendar.
enum class KeyResult { paged, refused, toMainMenu, toFileMaintenanceMenu };

void switchNumLockOff(ConsoleScreen& console) {
  console.keyboardFlags(console.keyboardFlags() & ~ConsoleScreen::numLock);
}

// Blanks in the current colours from the cursor's column to column 78, and
// the cursor back where it was. Columns 79 and 80 are never touched.
void blankToColumn78(ConsoleScreen& console) {
  const int column = console.cursorColumn();
  console.putSpaces(79 - column);
  console.locate(std::nullopt, column);
}

// The column where a text of `length` characters starts when centred on the
// 80 columns: 40 - length / 2, a half rounded to the even column.
int centredColumn(int length) {
  if (length % 2 == 0) return 40 - length / 2;
  const int below = 40 - (length + 1) / 2;  // 40 - length / 2 lies halfway above it
  return below % 2 == 0 ? below : below + 1;
}

// Puts a text into a grid cell, its last character on the cell's right edge.
void placeInCell(ConsoleScreen& console, int cell, const std::string& text) {
  const int place = cellPosition[static_cast<std::size_t>(cell)] - static_cast<int>(text.size());
  console.locate(place / 64 + 1, place % 64 + 9);
  console.putText(text);
}

std::string monthHeading(const Visit& visit) {
  return "** " + std::string(monthNames[visit.shownMonth]) + "," + ConsoleScreen::numberText(visit.shownYear) + " **";
}

void drawMonth(ConsoleScreen& console, const Visit& visit) {
  console.locate(3, 18);
  console.setColor(colours::label);
  console.putText("SAT    SUN    ");
  console.setColor(colours::normal);
  console.putText("MON   TUES   WED   THURS   FRI");

  console.locate(4, 18);
  console.putText(std::string(45, '-'));
  blankToColumn78(console);

  const std::string heading = monthHeading(visit);
  console.locate(18, 1);
  console.setColor(colours::label);
  blankToColumn78(console);
  console.tabTo(centredColumn(static_cast<int>(heading.size())));
  console.putText(heading);
  console.setColor(colours::normal);

  const int firstCell = weekdayIndex(dayNumber(visit.shownMonth, 1, visit.shownYear)) + 1;
  const int days = daysInMonth(visit.shownMonth, visit.shownYear);
  for (int day = 1; day <= days; ++day) placeInCell(console, firstCell + day - 1, ConsoleScreen::numberText(day));

  console.locate(22, 1);
  console.setColor(colours::heading);
  blankToColumn78(console);
  console.tabTo(centredColumn(static_cast<int>(calendarHelpText.size())));
  console.putText(calendarHelpText);
  console.setColor(colours::normal);
}

// Today's day, month and year, read afresh each time: a calendar left open
// across midnight at the end of a month shows the new month here, though the
// page stays at the month it opened on. The date is blanked to the length of
// the longest ("DD September, YYYY"), so a shorter month name that follows a
// longer one leaves nothing of it.
void drawTodayLine(ConsoleScreen& console) {
  constexpr std::size_t longestDate = 18;
  const std::string today = console.todayText();
  const int month = leadingNumber(today.substr(0, 2));
  std::string date = today.substr(3, 2) + " " + std::string(monthNames[month]) + "," +
                     ConsoleScreen::numberText(leadingNumber(today.substr(6, 4)));
  if (date.size() < longestDate) date.resize(longestDate, ' ');
  console.locate(24, 26);
  console.setColor(colours::label);
  console.putText("TODAY'S DATE :  ");
  console.setColor(colours::normal);
  console.putText(date);
}

// Applies one key. An arrow moves the month or the year; the year is carried
// when the month passes December or January. A step that would leave years 1
// to 32767 is refused like any key the calendar does not use.
KeyResult handleKey(ConsoleScreen& console, Visit& visit, const std::string& key) {
  visit.showTodayLine = false;
  if (key.size() == 1) {
    if (key[0] == keys::escape) return KeyResult::toMainMenu;
    if (key[0] == keys::enter) return KeyResult::toFileMaintenanceMenu;
    console.beep();
    return KeyResult::refused;
  }

  int monthStep = 0;
  int yearStep = 0;
  switch (static_cast<unsigned char>(key.back())) {
    case keys::scan::up:
      monthStep = -1;
      break;
    case keys::scan::down:
      monthStep = 1;
      break;
    case keys::scan::left:
      yearStep = -1;
      break;
    case keys::scan::right:
      yearStep = 1;
      break;
    default:
      console.beep();
      return KeyResult::refused;
  }

  int month = visit.shownMonth + monthStep;
  int year = visit.shownYear + yearStep;
  if (month > 12) {
    month = 1;
    ++year;
  } else if (month < 1) {
    month = 12;
    --year;
  }
  if (year < firstYear || year > lastYear) {
    console.beep();
    return KeyResult::refused;
  }
  visit.shownMonth = month;
  visit.shownYear = static_cast<std::int16_t>(year);
  return KeyResult::paged;
}

}  // namespace

Next monthCalendar(Program& program) {
  ConsoleScreen& console = program.console;
  console.setColor(colours::normal);
  console.clearScreen();

  const std::string today = console.todayText();
  Visit visit;
  visit.shownMonth = leadingNumber(today.substr(0, 2));
  visit.shownYear = static_cast<std::int16_t>(leadingNumber(today.substr(6, 4)));
  switchNumLockOff(console);
  drawMonth(console, visit);

  for (;;) {
    switchNumLockOff(console);
    // Written before every wait rather than after one that brought no key,
    // so that it shows as the calendar opens: the wait lasts until the next
    // day, when the line changes, or without a limit once it is gone.
    if (visit.showTodayLine) drawTodayLine(console);
    std::string key = console.readKey();
    if (key.empty()) continue;
    // Keys typed ahead are applied one by one; the month is drawn once the
    // keyboard has caught up, so a held arrow key does not draw every month
    // it passes. A key that only beeps does not cancel the drawing of the
    // steps before it.
    bool paged = false;
    for (; !key.empty(); key = console.readWaitingKey()) {
      switch (handleKey(console, visit, key)) {
        case KeyResult::toMainMenu:
          return mainMenuNormalEntry();
        case KeyResult::toFileMaintenanceMenu:
          return destinations::fileMaintenanceMenu();
        case KeyResult::paged:
          paged = true;
          break;
        case KeyResult::refused:
          break;
      }
    }
    if (paged) {
      console.clearScreen();
      drawMonth(console, visit);
    }
  }
}

}  // namespace piptub
