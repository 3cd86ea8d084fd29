#include "maintenance/DeleteWorkFile.h"

#include <string>

#include "console/Failure.h"
#include "console/KeyText.h"
#include "frame/Destinations.h"
#include "frame/Program.h"
#include "frame/TitleScreen.h"
#include "maintenance/FileMaintenanceMenu.h"
#include "maintenance/RootName.h"

namespace piptub {
namespace {

// The error handler tests this location: a name that matches nothing is
// shown with "Not found!".
constexpr int deleteStep = 1440;
constexpr int nameRow = 12;
constexpr int nameColumn = 20;

// Blanks the cell before the cursor and leaves the cursor there. The cursor
// stands just after the last character of the name, which may have wrapped
// onto the next rows, so the cell is found from the cursor rather than from
// the name's length; a cursor past column 80 stands after column 80.
void eraseBeforeCursor(ConsoleScreen& console) {
  int row = console.screen().cursorRow();
  int column = console.screen().cursorColumn();
  if (column > 1) {
    --column;
  } else if (row > console.windowTop()) {
    --row;
    column = ScreenBuffer::columns;
  } else {
    return;
  }
  console.putTextAt(row, column, " ");
  console.locate(row, column);
}

// Reads the root name key by key until Enter. Every other key, Esc and the
// two characters of an extended key included, becomes part of the name: the
// user cancels by not typing "YES" afterwards.
std::string readNameToDelete(ConsoleScreen& console) {
  std::string name;
  console.locate(nameRow, nameColumn, 1);
  for (;;) {
    const std::string key = console.readKey();
    if (key.empty()) continue;
    if (key.size() == 1 && key[0] == keys::enter) break;
    if (key.size() == 1 && key[0] == keys::backspace) {
      if (name.empty()) continue;
      eraseBeforeCursor(console);
      name.pop_back();
      continue;
    }
    name += key;
    console.locate(nameRow, nameColumn, 0);
    console.putText(name);
  }
  // The answer to "YES" is typed without a cursor, whether or not a key
  // hid it already.
  console.locate(std::nullopt, std::nullopt, 0);
  return name;
}

// Warns that the tasks in memory go, and asks for "YES" after the full name.
bool confirmDeletion(ConsoleScreen& console, const std::string& name) {
  console.locate(20, 14);
  console.setColor(30, 1);
  console.putText("**");
  console.setColor(colours::normal);
  console.putLine(" Deleting files will clear any In-Memory information.");

  console.locate(nameRow, nameColumn);
  console.putText("Type  YES  to ");
  console.setColor(12, 1);
  console.putText("delete");
  console.setColor(colours::normal);
  console.putText("  " + name + "  ");
  return console.readLine("", true) == "YES";
}

}  // namespace

Next deleteWorkFile(Program& program) {
  ConsoleScreen& console = program.console;
  console.clearScreen();
  program.deleteName.clear();
  console.locate(10, 20);
  console.putLine("Enter file name to be deleted. ");
  console.locate(11, 20);
  console.putLine("(no extension; i.e.  .DAT)");

  const std::string typed = readNameToDelete(console);
  program.deleteName = program.workPath + typed + ".DAT";
  if (!confirmDeletion(console, program.deleteName)) return fileMaintenanceMenuEntry();
  {
    const auto at = console.step(deleteStep);
    // Wildcards are taken, but only within the maintenance folder.
    if (!namesFileInFolder(typed)) console.raise(errors::badFileName);
    console.deleteFiles(program.deleteName);
  }

  // The work file in use may be gone: the user chooses one again as at start.
  console.clearScreen();
  titleScreen(console);
  return destinations::chooseWorkFile();
}

}  // namespace piptub
