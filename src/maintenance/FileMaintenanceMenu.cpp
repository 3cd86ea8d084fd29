#include "maintenance/FileMaintenanceMenu.h"

#include <string>
#include <string_view>

#include "frame/Destinations.h"
#include "frame/MenuChoice.h"
#include "frame/Program.h"
#include "frame/SharedPrompts.h"

namespace piptub {
namespace {

constexpr int listingStep = 1355;

constexpr std::array<const char*, 9> entries = {
    "1 = Display Directory", "2 = Change default Drive", "3 = Delete file",
    "4 = Rename file",       "5 = Print file",           "6 = Program Information",
    "7 = Main Menu.",        "8 = Blank Screen.",        "9 = Change system Date/Time.",
};

// A label and its value from column 31. The value is cut at the end of the
// row: a long path typed at choice 2 would otherwise wrap past row 24 and
// scroll the menu away from the rows its marker moves over. Only the
// display is cut; the value itself is kept whole.
void labelled(ConsoleScreen& console, int row, std::string_view label, std::string_view value) {
  console.locate(row, 31);
  console.setColor(colours::label);
  console.putText(label);
  console.setColor(colours::normal);
  const std::size_t room = ScreenBuffer::columns - console.cursorColumn() + 1;
  console.putText(value.substr(0, room));
}

}  // namespace

Next displayDirectory(Program& program) {
  ConsoleScreen& console = program.console;
  console.clearScreen();
  console.locate(5, 1);
  {
    const auto at = console.step(listingStep);
    console.listDirectory(program.workPath);
  }
  pressEnterToContinue(console);
  console.clearScreen();
  return fileMaintenanceMenuEntry();
}

Next changeWorkPath(Program& program) {
  ConsoleScreen& console = program.console;
  console.clearScreen();
  console.locate(10, 20);
  program.workPath = console.readLine("ENTER THE COMPLETE PATH, ", false);
  if (program.workPath.empty() || program.workPath.back() != '\\') program.workPath += '\\';
  return fileMaintenanceMenuEntry();
}

namespace {

Next fileMaintenanceMenu(Program& program) {
  ConsoleScreen& console = program.console;
  console.endChange();  // no change of the work file goes on behind a menu
  drawMenu(console, entries);
  labelled(console, 22, "DRIVE : ", program.workPath);
  labelled(console, 20, "USING : ", program.workFileName);
  return destinations::fileMenuChoice(menuChoice(program, Menu::fileMaintenance));
}

}  // namespace

Next fileMaintenanceMenuEntry() { return Next{fileMaintenanceMenu}; }

}  // namespace piptub
