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
#include "tasks/PrintTasks.h"
#include "tasks/ViewComments.h"
#include "tasks/ViewTasks.h"
#include "tasks/WorkFileDialogs.h"

// Which choice of which menu leads to which screen: the one place that says it.
namespace piptub::destinations {
namespace {

Next printFromMainMenu(Program& program) { return printTasks(program, PrintOrigin::mainMenu); }
Next printFromFileMenu(Program& program) { return printTasks(program, PrintOrigin::fileMaintenanceMenu); }

// Choices 1 to 9 of each menu, in order.
const Screen mainMenuScreens[9] = {
    addTasks,                                             // 1 = ADD TASK
    deleteTasks,                                          // 2 = DELETE TASK
    viewTasks,                                            // 3 = VIEW TASKS
    viewComments,                                         // 4 = VIEW COMMENTS
    printFromMainMenu,                                    // 5 = PRINT TASKS
    newWorkFile,                                          // 6 = NEW FILE
    [](Program&) { return fileMaintenanceMenuEntry(); },  // 7 = FILE MENU
    monthCalendar,                                        // 8 = SEE CALENDAR
    endProgram,                                           // 9 = END PROGRAM
};
const Screen fileMenuScreens[9] = {
    displayDirectory,                                // 1 = Display Directory
    changeWorkPath,                                  // 2 = Change default Drive
    deleteWorkFile,                                  // 3 = Delete file
    renameWorkFile,                                  // 4 = Rename file
    printFromFileMenu,                               // 5 = Print file
    showProgramInformation,                          // 6 = Program Information
    [](Program&) { return mainMenuNormalEntry(); },  // 7 = Main Menu.
    blankScreen,                                     // 8 = Blank Screen.
    setDateTime,                                     // 9 = Change system Date/Time.
};

}  // namespace

// MenuChoice gives 1 to 9 only.
Next mainMenuChoice(int choice) { return Next{mainMenuScreens[choice - 1]}; }

Next fileMenuChoice(int choice) { return Next{fileMenuScreens[choice - 1]}; }

Next fileMaintenanceMenu() { return fileMaintenanceMenuEntry(); }

Next chooseWorkFile() { return Next{piptub::chooseWorkFile}; }

}  // namespace piptub::destinations
