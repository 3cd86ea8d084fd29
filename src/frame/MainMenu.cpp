#include "frame/MainMenu.h"

#include "frame/Destinations.h"
#include "frame/MenuChoice.h"
#include "frame/Program.h"

namespace piptub {
namespace {

constexpr std::array<const char*, 9> entries = {
    "1 = ADD TASK",    "2 = DELETE TASK", "3 = VIEW TASKS",   "4 = VIEW COMMENTS", "5 = PRINT TASKS",
    "6 = NEW FILE",    "7 = FILE MENU",   "8 = SEE CALENDAR", "9 = END PROGRAM",
};

void draw(Program& program) {
  ConsoleScreen& console = program.console;
  drawMenu(console, entries);

  console.locate(20, 31);
  console.setColor(colours::label);
  console.putText("USING : ");
  console.setColor(colours::normal);
  console.putText(program.workFileName);
  if (program.dueCount > 0) {
    console.setColor(colours::label);
    console.putText("  (Jobs due).");
  }

  console.locate(22, 31);
  console.setColor(colours::label);
  console.putText("TODAYS'S DATE : ");
  console.setColor(colours::normal);
  console.putText(console.todayText());
}

Next mainMenu(Program& program) {
  // No change of the work file goes on behind a menu: one that came back
  // without saving (nothing to save, a transfer) lets the file go here.
  program.console.endChange();
  program.choiceLetterColour = 7;
  program.commentEditMode = 0;
  draw(program);
  program.console.setColor(colours::normal);
  return destinations::mainMenuChoice(menuChoice(program, Menu::main));
}

}  // namespace

Next mainMenuNormalEntry() {
  return Next{[](Program& program) {
    program.dueCount = 0;
    return mainMenu(program);
  }};
}

Next mainMenuStartUpEntry() { return Next{mainMenu}; }

}  // namespace piptub
