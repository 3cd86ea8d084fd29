/*
 * Tests due texts against the console's date for today and keeps the tally in dueCount, which the
 * statistics line shows beside entryCount. The tally is made over the whole file in one pass or
 * entry by entry while a list is shown; in the second case the caller sets dueCount to 0 first, as
 * viewTasks does.
 */
#include "tasks/DueDates.h"

#include "frame/ErrorHandler.h"
#include "tasks/WorkFile.h"

namespace piptub {
namespace {

constexpr int alertStep = 1185;

}  // namespace

void countDueEntries(Program& program) {
  program.dueCount = 0;
  loadWorkFile(program);
  for (int row = 1; row <= program.table.entryCount; ++row)
    if (isDue(program.table.row(row).due, program.console.todayText())) ++program.dueCount;
  // Only the entry count goes back to 0; dueCount keeps its result.
  program.table.entryCount = 0;
}

bool showDueMark(Program& program) {
  ConsoleScreen& console = program.console;
  const TaskEntry& entry = program.table.row(program.currentEntry);
  if (!isDue(entry.due, console.todayText())) return false;

  console.locate(std::nullopt, 72);
  console.setColor(23, 0);
  console.putText(formatDue(entry.due));
  console.setColor(colours::normal);
  console.putLine();
  // Counted before the statistics line is redrawn below, so that line already includes this entry.
  ++program.dueCount;
  ErrorHandler::attempt(program, alertStep, [&] { console.playTune("MB O2 L6"); });

  // The list runs in rows 4 to 24; the statistics line stands above it.
  console.setTextWindow();
  showFileStatistics(program);
  console.setTextWindow(4, 24);
  // Back to the window's last row, where the list writes its next entry.
  console.locate(24, 1);
  return true;
}

void showFileStatistics(Program& program) {
  ConsoleScreen& console = program.console;
  console.locate(1, 10);
  console.setColor(colours::heading);
  console.putText(" FILE ");
  console.setColor(15, 3);
  console.putText(program.workFileName);
  console.setColor(colours::heading);
  console.putText(" CONTAINS ");
  console.putNumber(program.table.entryCount);
  console.putText(" ENTRIES OF WHICH ");
  console.putNumber(program.dueCount);
  console.putLine(" ARE DUE ");
  console.setColor(colours::normal);
}

}  // namespace piptub
