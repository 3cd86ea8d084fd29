#include "tasks/DeleteTask.h"

#include <string>

#include "tasks/BoundedText.h"
#include "tasks/EndProgram.h"
#include "tasks/WorkFile.h"

namespace piptub {
namespace {

constexpr WriteSteps keptEntriesSteps{600, 610, 620};
constexpr int entryRow = 14;
// The entry row, like the blank rows 17 and 18, ends in column 79.
constexpr int lastRowColumn = 79;

// Where each value of the entry row starts, and the last column it may fill:
// one left of the next value's column, which tabTo then reaches with at least
// one space, and for the due text the row's last column, 79. Every value the
// input screens allow fits.
struct RowField {
  int column;
  int lastColumn;
  std::string TaskEntry::*field;
};
constexpr RowField rowFields[] = {
    {12, 46, &TaskEntry::job},
    {48, 58, &TaskEntry::dated},
    {60, 70, &TaskEntry::reference},
    {72, lastRowColumn, &TaskEntry::due},
};

// The help line, the file line and the blank rows, written again for each
// entry over a screen that is cleared only once.
void drawFrame(Program& program) {
  ConsoleScreen& console = program.console;
  console.setColor(colours::heading);
  console.putTextAt(24, 10, " As files are displayed press 'A' to accept * 'D' to delete ");
  console.setColor(colours::normal);
  console.putTextAt(9, 34, "FILE= ");
  console.setColor(colours::plain);
  console.putText(program.workFileName);
  console.setColor(colours::normal);
  console.putTextAt(17, 1, std::string(79, ' '));
  console.putTextAt(18, 1, std::string(79, ' '));
}

// Row 14, written over the entry before without clearing it: tabTo writes
// spaces up to each column, and after the due text the row is blanked to its
// end, so nothing of a longer entry before (its due digits, the tail of a
// reference) shows beside this one.
void drawEntryRow(Program& program) {
  ConsoleScreen& console = program.console;
  const TaskEntry& entry = program.table.row(program.currentEntry);
  console.locate(entryRow, 2);
  console.putText("# ");
  console.putNumber(program.currentEntry);
  for (const RowField& value : rowFields) {
    console.tabTo(value.column);
    putTextUpTo(console, entry.*value.field, value.lastColumn);
  }
  console.putSpaces(lastRowColumn + 1 - console.cursorColumn());
  console.putLine();
}

// Polls until "A" or "D"; row 14 is written again while no key comes. Every
// other key, lower-case letters included, is passed over.
bool keepEntry(Program& program) {
  for (;;) {
    const std::string key = program.console.readKey();
    if (key.empty()) {
      drawEntryRow(program);
    } else if (key == "A") {
      return true;
    } else if (key == "D") {
      return false;
    }
  }
}

}  // namespace

Next deleteTasks(Program& program) {
  ConsoleScreen& console = program.console;
  loadWorkFile(program, WorkFileUse::change);
  TaskTable keptTable;
  int keptCount = 0;

  console.setColor(colours::normal);
  console.clearScreen();
  for (int entry = 1; entry <= program.table.entryCount; ++entry) {
    program.currentEntry = entry;
    drawFrame(program);
    drawEntryRow(program);
    if (keepEntry(program)) keptTable.row(++keptCount) = program.table.row(entry);
  }

  writeWorkFile(program, keptTable, keptCount, keptEntriesSteps);
  return filesCopiedNotice(program);
}

}  // namespace piptub
