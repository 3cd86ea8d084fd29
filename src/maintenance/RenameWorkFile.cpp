#include "maintenance/RenameWorkFile.h"

#include <string>

#include "console/Failure.h"
#include "frame/Program.h"
#include "maintenance/FileMaintenanceMenu.h"
#include "maintenance/RootName.h"

namespace piptub {
namespace {

constexpr int renameStep = 1490;

// One root name read as a field: blanks around it go, a comma ends it.
std::string readRootName(ConsoleScreen& console, int row, const char* prompt) {
  console.locate(row, 10);
  return console.readFields(prompt, false, 1).front();
}

}  // namespace

Next renameWorkFile(Program& program) {
  ConsoleScreen& console = program.console;
  console.clearScreen();
  const std::string oldRoot = readRootName(console, 10, "Enter the EXISTING file name, (no extension)  ");
  const std::string newRoot = readRootName(console, 11, "Enter the NEW file name, (no extension)       ");

  // Both names are taken in the maintenance folder, where the listing and
  // the deletion work and which the menu shows after "DRIVE : ".
  const std::string oldName = program.workPath + oldRoot + ".DAT";
  const std::string newName = program.workPath + newRoot + ".DAT";

  console.locate(14, 14);
  console.setColor(colours::normal);
  console.putText("Type YES to change   ");
  console.setColor(colours::plain);
  console.putLine(oldName);
  console.locate(15, 30);
  console.setColor(colours::normal);
  console.putText("to   ");
  console.setColor(colours::plain);
  console.putText(newName + "   ");
  console.setColor(colours::normal);
  console.locate(17, 34);
  if (console.readLine("", true) != "YES") return fileMaintenanceMenuEntry();

  {
    const auto at = console.step(renameStep);
    // The new name must be one the dialogs can open, in this folder: ".DAT"
    // alone would be a hidden file that neither the listing nor the dialogs
    // show, a longer root one they refuse, and a separator or a drive would
    // move the file elsewhere. The old root may be long, so that a file
    // with such a name can be given a proper one.
    if (oldRoot.empty() || !namesFileInFolder(oldRoot) || !isNewRootName(newRoot))
      console.raise(errors::badFileName);
    console.renameFile(oldName, newName);
  }
  return fileMaintenanceMenuEntry();
}

}  // namespace piptub
