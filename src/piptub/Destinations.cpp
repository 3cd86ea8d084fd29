#include "frame/Destinations.h"

#include "calendar/MonthCalendar.h"
#include "frame/MainMenu.h"
#include "frame/Program.h"
#include "maintenance/DeleteWorkFile.h"
#include "maintenance/FileMaintenanceMenu.h"
#include "maintenance/ProgramInformation.h"
#include "maintenance/RenameWorkFile.h"
#include "maintenance/ScreenBlanker.h"
#include "maintenance/SystemDateTime.h"
#include "tasks/AddTask.h"
#include "tasks/DeleteTask.h"
#include "tasks/EndProgram.h"
#include "tasks/ViewComments.h"
#include "tasks/ViewTasks.h"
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
    case 2:
      return Next{deleteTasks};
    case 3:
      return Next{viewTasks};
    case 4:
      return Next{viewComments};
    case 6:
      return Next{newWorkFile};
    case 7:
      return fileMaintenanceMenuEntry();
    case 8:
      return Next{monthCalendar};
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
    case 3:
      return Next{deleteWorkFile};
    case 4:
      return Next{renameWorkFile};
    case 6:
      return Next{showProgramInformation};
    case 7:
      return mainMenuNormalEntry();
    case 8:
      return Next{blankScreen};
    case 9:
      return Next{setDateTime};
    default:
      return Next{fileMenuPlaceholder};
  }
}

Next fileMaintenanceMenu() { return fileMaintenanceMenuEntry(); }

Next chooseWorkFile() { return Next{piptub::chooseWorkFile}; }

}  // namespace piptub::destinations
