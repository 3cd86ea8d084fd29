/*
 * Builds one entry's form completely in memory, then sends its lines to the printer and finishes
 * the job. The values come from the table row that currentEntry names, so the table must be loaded
 * and currentEntry set before the call.
 */
#include "tasks/EntrySheet.h"

#include <string>

#include "tasks/DueDates.h"
#include "tasks/PrinterOutput.h"
#include "workfile/PrinterLayout.h"

namespace piptub {
namespace {

constexpr int sheetLineStep = 1510;
constexpr int sheetEndStep = 1520;

// Values follow their 12-column labels; comments start at column 17.
constexpr int valueColumn = 13;
constexpr int commentColumn = 17;

const std::string nearLetterQuality = "\x1B" "x1";
const std::string ruledLine(50, '_');

PrinterLayout sheet(const Program& program) {
  const TaskEntry& entry = program.table.row(program.currentEntry);
  PrinterLayout layout;
  // Ends the given number of lines with nothing written on them, which spaces the form downwards.
  auto empty = [&](int count) {
    for (int i = 0; i < count; ++i) layout.endLine();
  };
  auto labelled = [&](const char* label, const std::string& value) {
    layout.from(1, label).from(valueColumn, value).endLine();
  };

  layout.command(nearLetterQuality);
  empty(1);
  layout.from(1, "FOR:").endLine();
  empty(3);
  labelled("FILE:       ", program.workFileName);
  empty(1);
  // The number's leading space stands in column 12, so its digits start in 13.
  layout.from(1, "ENTRY #    ").from(valueColumn - 1, ConsoleScreen::numberText(program.currentEntry) + " ").endLine();
  empty(1);
  labelled("JOB:        ", entry.job);
  empty(1);
  labelled("DATED:      ", entry.dated);
  empty(1);
  labelled("REF:        ", entry.reference);
  empty(1);
  labelled("DUE-DATE:   ", formatDue(entry.due));
  empty(3);
  layout.from(1, "   COMMENTS;").from(commentColumn, entry.comments[0]).endLine();
  // Starts at 1 because comments[0] already stands beside the label; the others line up under it
  // in column 17.
  for (std::size_t line = 1; line < entry.comments.size(); ++line)
    layout.from(commentColumn, entry.comments[line]).endLine();
  empty(6);
  layout.from(1, "   REMARKS;").from(commentColumn, ruledLine).endLine();
  // With the rule beside the label these make six, each of the five preceded by a blank line.
  for (int i = 0; i < 5; ++i) {
    empty(1);
    layout.from(commentColumn, ruledLine).endLine();
  }
  empty(1);
  layout.command("\f");
  return layout;
}

}  // namespace

void printEntrySheet(Program& program) {
  program.console.beginPrintout(program.workFileName + " entry " + std::to_string(program.currentEntry));
  printLines(program, sheetLineStep, sheet(program).lines());
  // The job is handed over only after the last line has been sent.
  finishPrintout(program, sheetEndStep);
}

}  // namespace piptub
