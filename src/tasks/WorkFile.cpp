/*
 * Moves the task table between memory and the work file, with opening, reading, writing and
 * closing marked by their own step numbers. Loading replaces the whole table; saving writes rows 1
 * up to a count that the caller of the writer decides.
 */
#include "tasks/WorkFile.h"

#include <chrono>
#include <vector>

#include "frame/ErrorHandler.h"
#include "frame/MainMenu.h"
#include "tasks/EndProgram.h"
#include "workfile/WorkFileRecord.h"

namespace piptub {
namespace {

constexpr WriteSteps saveSteps{735, 745, 755};
constexpr std::chrono::milliseconds writtenPause{500};

}  // namespace

void loadWorkFile(Program& program, WorkFileUse use) {
  ConsoleScreen& console = program.console;
  TaskTable& table = program.table;
  table.clear();
  {
    const auto at = console.step(openForReadingStep);
    if (use == WorkFileUse::change)
      console.openInputForChange(program.workFileName);
    else
      console.openInput(program.workFileName);
  }
  const auto at = console.step(readRecordStep);
  while (!console.atEndOfFile()) {
    // Raised before the record is stored, because rows are numbered from 1.
    ++table.entryCount;
    std::vector<std::string> fields = console.readRecordFields(fieldsPerRecord);
    table.row(table.entryCount) = entryFromFields(fields);
  }
  console.closeFiles();
}

void holdLoadedWorkFile(Program& program) {
  const auto at = program.console.step(openForReadingStep);
  program.console.holdUnchanged(program.workFileName);
}

void writeWorkFile(Program& program, const TaskTable& table, int rows, const WriteSteps& steps) {
  ConsoleScreen& console = program.console;
  {
    const auto at = console.step(steps.open);
    console.openOutput(program.workFileName);
  }
  {
    const auto at = console.step(steps.writeRecord);
    for (int row = 1; row <= rows; ++row) console.writeRecordFields(fieldsOf(table.row(row)));
  }
  {
    const auto at = console.step(steps.close);
    console.closeFiles();
  }
}

// A Failure while writing ends here, so that the caller can go on to raise the hang-up. Here rows
// is the exact number to write, without the one that saveWorkFile takes off.
void saveOnHangup(Program& program, int rows) {
  try {
    writeWorkFile(program, program.table, rows, saveSteps);
  } catch (const Failure&) {
    program.console.abandonFiles();
  }
}

Next saveWorkFile(Program& program) {
  ConsoleScreen& console = program.console;
  // entryCount must stand one past the last row to keep: after a walk through 3 entries,
  // ViewComments raises it to 4 and rows 1 to 3 are written.
  writeWorkFile(program, program.table, program.table.entryCount - 1, saveSteps);

  // Replaced comments skip the notice and the re-run question; the flag is cleared so that it does
  // not carry over to a later save.
  if (program.commentsEdited) {
    program.commentsEdited = false;
    return mainMenuNormalEntry();
  }
  console.clearScreen();
  console.locate(20, 25);
  console.putText("** F I L E   W R I T T E N **");
  console.pause(writtenPause);
  return Next{askRerun};
}

}  // namespace piptub
