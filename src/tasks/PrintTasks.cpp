/*
 * Prints the task list of one work file after another until the user declines, then returns to the
 * menu that printing was started from. Each round loads the file named by workFileName afresh, so
 * choosing another name between rounds is enough to switch files.
 */
#include "tasks/PrintTasks.h"

#include <string>

#include "frame/Destinations.h"
#include "frame/MainMenu.h"
#include "tasks/PrinterOutput.h"
#include "tasks/WorkFile.h"
#include "tasks/WorkFileDialogs.h"
#include "workfile/TaskListLines.h"

namespace piptub {
namespace {

constexpr int listLineStep = 1330;
constexpr int listEndStep = 1340;

void showPrintingNotice(Program& program) {
  ConsoleScreen& console = program.console;
  console.setColor(colours::alarm);
  console.putTextAt(9, 17, "PRINTING FILE:  ");
  console.setColor(colours::plain);
  console.putText(program.workFileName);
  console.setColor(colours::normal);
  console.putTextAt(9, 48, "PLEASE WAIT . . .");
}

// One printout of the work file named by workFileName.
void printList(Program& program) {
  ConsoleScreen& console = program.console;
  loadWorkFile(program);
  const int entries = program.table.entryCount;
  console.setColor(colours::normal);
  console.clearScreen();

  console.beginPrintout(program.workFileName + " task list");
  // This blank line is sent before the notice is drawn, so a printer fault at the very start is
  // met before the screen says that printing is under way.
  printLines(program, listLineStep, {""});
  showPrintingNotice(program);
  printLines(program, listLineStep, taskListHeading(program.workFileName).lines());
  // currentEntry itself is the loop counter and ends one past the last entry: with 3 entries it is
  // left at 4.
  for (program.currentEntry = 1; program.currentEntry <= entries; ++program.currentEntry) {
    const TaskEntry& entry = program.table.row(program.currentEntry);
    printLines(program, listLineStep, taskListEntry(entry, program.currentEntry).lines());
  }
  printLines(program, listLineStep, {"", "\f"});
  finishPrintout(program, listEndStep);
}

bool anotherFileWanted(ConsoleScreen& console) {
  console.setColor(colours::heading);
  console.putTextAt(24, 28, " Press any key to continue ");
  console.setColor(colours::normal);
  console.waitForKey();

  console.clearScreen();
  console.putTextAt(9, 21, "Do you wish to print another file? ");
  const std::string answer = console.readLine("", false);
  // Only the first character counts, so "yes" prints again; an empty answer means no.
  return !answer.empty() && (answer[0] == 'Y' || answer[0] == 'y');
}

}  // namespace

Next printTasks(Program& program, PrintOrigin origin) {
  for (;;) {
    printList(program);
    if (!anotherFileWanted(program.console)) break;
    askWorkFileName(program, NameMode::select);
  }
  if (origin == PrintOrigin::mainMenu) return mainMenuNormalEntry();
  program.console.clearScreen();
  return destinations::fileMaintenanceMenu();
}

}  // namespace piptub
