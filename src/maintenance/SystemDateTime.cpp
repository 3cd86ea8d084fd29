#include "maintenance/SystemDateTime.h"

#include <string>
#include <string_view>

#include "console/LeadingNumber.h"
#include "frame/Program.h"
#include "maintenance/FileMaintenanceMenu.h"
#include "workfile/DateArithmetic.h"

namespace piptub {
namespace {

constexpr int setTimeStep = 485;
constexpr int setDateStep = 495;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// MM-DD-YY with its year in full, in the century due dates give it
// (windowedYear): 00 to 79 are 2000 to 2079, which the clock, holding only
// the years 1980 to 2099, could never take as 1900 to 1979; 80 to 99 are 1980
// to 1999. A year of anything but two digits is left for the clock to refuse.
std::string withCentury(const std::string& date) {
  if (date.size() != 8 || !isDigit(date[6]) || !isDigit(date[7])) return date;
  return date.substr(0, 6) + std::to_string(windowedYear((date[6] - '0') * 10 + (date[7] - '0')));
}

// The shape a new time must have before it goes to the clock: "HH:MM:SS",
// or "HH:MM" with the seconds left off.
bool timeHasShape(std::string_view text) { return text.size() >= 5 && text.size() <= 8 && text[2] == ':'; }

// The shape of a new date: "MM-DD-YY" with a month from 1 to 12.
bool dateHasShape(std::string_view text) {
  if (text.size() != 8 || text[2] != '-') return false;
  const int month = leadingNumber(text.substr(0, 2));
  return month >= 1 && month <= 12;
}

}  // namespace

Next setDateTime(Program& program) {
  ConsoleScreen& console = program.console;
  console.clearScreen();
  console.locate(4, 14);
  console.putLine("SYSTEM DATE : " + console.todayText());
  console.locate(4, 45);
  console.putText("SYSTEM TIME : " + console.timeText());
  console.locate(10, 17);
  console.putLine("If you are sure you want to make System changes");
  console.locate(11, 17);
  if (console.readLine("then type  YES  else press  <ENTER>  to exit,   ", false) != "YES")
    return fileMaintenanceMenuEntry();

  // A text of the wrong shape starts the screen over, "YES" question and
  // all. The time is set before the date is asked for, so it stays set
  // when the date is refused.
  console.locate(14, 17);
  const std::string time = console.readLine("TYPE THE NEW SYSTEM TIME AS,  HH:MM:SS  ", false);
  if (!timeHasShape(time)) return Next{setDateTime};
  {
    const auto at = console.step(setTimeStep);
    console.setSystemTime(time);
  }

  console.locate(16, 17);
  const std::string date = console.readLine("TYPE THE NEW SYSTEM DATE AS,  MM-DD-YY  ", false);
  if (!dateHasShape(date)) return Next{setDateTime};
  {
    const auto at = console.step(setDateStep);
    console.setSystemDate(withCentury(date));
  }
  return fileMaintenanceMenuEntry();
}

}  // namespace piptub
