#include "frame/Destinations.h"

#include "frame/MainMenu.h"
#include "frame/Program.h"
#include "maintenance/FileMaintenanceMenu.h"
#include "tasks/AddTask.h"
#include "tasks/EndProgram.h"
#include "tasks/PrintTasks.h"
#include "tasks/WorkFileDialogs.h"

// Which choice of which menu leads to which screen: the one place that says it.
namespace piptub::destinations {
namespace {

// A choice whose screen is not part of the program yet: a beep, and its menu again.
Next mainMenuPlaceholder(Program& program) {
  program.console.beep();
  return mainMenuNormalEntry();
}
Next fileMenuPlaceholder(Program& program) {
  program.console.beep();
  return fileMaintenanceMenuEntry();
}

}  // namespace

Next mainMenuChoice(int choice) {
  switch (choice) {
    case 1:
      return Next{addTasks};
    case 5:
      return Next{[](Program& program) { return printTasks(program, PrintOrigin::mainMenu); }};
    case 6:
      return Next{newWorkFile};
    case 7:
      return fileMaintenanceMenuEntry();
    case 9:
      return Next{endProgram};
    default:
      return Next{mainMenuPlaceholder};
  }
}

Next fileMenuChoice(int choice) {
  switch (choice) {
    case 1:
      return Next{displayDirectory};
    case 2:
      return Next{changeWorkPath};
    case 5:
      return Next{[](Program& program) { return printTasks(program, PrintOrigin::fileMaintenanceMenu); }};
    case 7:
      return mainMenuNormalEntry();
    default:
      return Next{fileMenuPlaceholder};
  }
}

Next fileMaintenanceMenu() { return fileMaintenanceMenuEntry(); }

Next chooseWorkFile() { return Next{piptub::chooseWorkFile}; }

}  // namespace piptub::destinations
