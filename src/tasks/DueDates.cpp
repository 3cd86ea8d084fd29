#include "tasks/DueDates.h"

#include "frame/ErrorHandler.h"
#include "tasks/TextPieces.h"
#include "tasks/WorkFile.h"

namespace piptub {
namespace {

constexpr int alertStep = 1185;

}  // namespace

bool isDue(std::string_view due, std::string_view today) {
  if (due.empty()) return false;
  const std::string_view todayMonth = leftPiece(today, 2), todayDay = middlePiece(today, 3, 2),
                         todayYear = rightPiece(today, 2);
  const std::string_view dueMonth = leftPiece(due, 2), dueDay = middlePiece(due, 2, 2),
                         dueYear = rightPiece(due, 2);
  if (todayMonth == dueMonth && todayDay == dueDay && todayYear == dueYear) return true;
  if (todayYear > dueYear) return true;
  if (todayYear < dueYear) return false;
  if (todayMonth < dueMonth) return false;
  if (todayMonth > dueMonth) return true;
  return todayDay > dueDay;
}

std::string formatDue(std::string_view due) {
  std::string text(leftPiece(due, 2));
  text += '-';
  text += middlePiece(due, 2, 2);
  text += '-';
  text += rightPiece(due, 2);
  return text;
}

void countDueEntries(Program& program) {
  program.dueCount = 0;
  loadWorkFile(program);
  for (int row = 1; row <= program.table.entryCount; ++row)
    if (isDue(program.table.row(row).due, program.console.todayText())) ++program.dueCount;
  program.table.entryCount = 0;
}

bool showDueMark(Program& program) {
  ConsoleScreen& console = program.console;
  const TaskEntry& entry = program.table.row(program.currentEntry);
  if (!isDue(entry.due, console.todayText())) return false;

  console.locate(std::nullopt, 72);
  console.setColor(23, 0);
  console.putText(formatDue(entry.due));
  console.setColor(7, 1);
  console.putLine();
  ++program.dueCount;
  ErrorHandler::attempt(program, alertStep, [&] { console.playTune("MB O2 L6"); });

  // The list runs in rows 4 to 24; the statistics line stands above it.
  console.setTextWindow();
  showFileStatistics(program);
  console.setTextWindow(4, 24);
  console.locate(24, 1);
  return true;
}

void showFileStatistics(Program& program) {
  ConsoleScreen& console = program.console;
  console.locate(1, 10);
  console.setColor(0, 3);
  console.putText(" FILE ");
  console.setColor(15, 3);
  console.putText(program.workFileName);
  console.setColor(0, 3);
  console.putText(" CONTAINS ");
  console.putNumber(program.table.entryCount);
  console.putText(" ENTRIES OF WHICH ");
  console.putNumber(program.dueCount);
  console.putLine(" ARE DUE ");
  console.setColor(7, 1);
}

}  // namespace piptub
