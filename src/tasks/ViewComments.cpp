#include "tasks/ViewComments.h"

#include <string>

#include "console/KeyText.h"
#include "console/TerminalHangup.h"
#include "frame/LineEditor.h"
#include "frame/MainMenu.h"
#include "tasks/BoundedText.h"
#include "tasks/DueDates.h"
#include "tasks/EntrySheet.h"
#include "tasks/WorkFile.h"

namespace piptub {
namespace {

constexpr int labelColumn = 15;
constexpr int valueColumn = 23;
constexpr int lastColumn = 80;
constexpr int firstCommentRow = 16;    // on the entry screen
constexpr int firstOldCommentRow = 8;  // on the edit screen

// A label in white on blue and its value in white on black, under the
// value's characters only, cut at the row's end.
void putLabelled(ConsoleScreen& console, int row, const char* label, const std::string& value) {
  console.setColor(colours::normal);
  console.putTextAt(row, labelColumn, label);
  console.setColor(colours::plain);
  console.locate(row, valueColumn);
  putTextUpTo(console, value, lastColumn);
}

void putHeading(ConsoleScreen& console, int row, int column, const char* text) {
  console.setColor(colours::heading);
  console.putTextAt(row, column, text);
}

void putComments(ConsoleScreen& console, const TaskEntry& entry, int firstRow) {
  console.setColor(colours::plain);
  for (int line = 0; line < 5; ++line) {
    console.locate(firstRow + line, labelColumn);
    putTextUpTo(console, entry.comments[static_cast<std::size_t>(line)], lastColumn);
  }
}

void putEntryNumber(Program& program) {
  ConsoleScreen& console = program.console;
  console.setColor(colours::normal);
  console.putTextAt(2, labelColumn, "NUMBER ");
  console.putNumber(program.currentEntry);
}

void drawEntryScreen(Program& program) {
  ConsoleScreen& console = program.console;
  const TaskEntry& entry = program.table.row(program.currentEntry);
  console.setColor(colours::normal);
  console.clearScreen();
  putEntryNumber(program);
  console.putTextAt(2, 55, "FILE: ");
  console.setColor(colours::label);
  console.putText(program.workFileName);
  putLabelled(console, 4, "Job:    ", entry.job);
  putLabelled(console, 6, "Dated:  ", entry.dated);
  putLabelled(console, 8, "Ref:    ", entry.reference);
  putLabelled(console, 10, "Due:    ", formatDue(entry.due));
  putHeading(console, 13, labelColumn, " COMMENTS: ");
  putComments(console, entry, firstCommentRow);
  putHeading(console, 23, 6, " Press ENTER for next file, ESC to exit. Type  P to print,  E to edit. ");
  console.setColor(colours::normal);
}

void drawEditScreen(Program& program) {
  ConsoleScreen& console = program.console;
  const TaskEntry& entry = program.table.row(program.currentEntry);
  putEntryNumber(program);
  putLabelled(console, 4, "Job:    ", entry.job);
  putHeading(console, 6, labelColumn, " OLD COMMENTS; ");
  putComments(console, entry, firstOldCommentRow);
  putHeading(console, 14, labelColumn, " NEW COMMENTS; ");
  putHeading(console, 23, 13, " ANY OLD COMMENTS WILL ALL BE REPLACED BY NEW COMMENTS. ");
  console.setColor(colours::normal);
}

// "E": the old comments stay on the screen only; the five new rows replace
// them in the table and are saved when the walk-through is left. The first
// "E" is where the walk-through turns into a change of the file: from there
// it holds the file against other copies, once it is sure that no other
// copy saved the file since it was loaded (else that copy's work would be
// written over).
// A hang-up before the first new row is ended leaves the entry's old
// comments: nothing of the replacement was entered yet. After that, the rows
// ended so far replace them, the rest empty, as Enter leaves them.
void replaceComments(Program& program) {
  ConsoleScreen& console = program.console;
  const bool replacedBefore = program.commentsEdited;
  if (!replacedBefore) holdLoadedWorkFile(program);
  console.setColor(colours::normal);
  console.clearScreen();
  program.commentsEdited = true;
  drawEditScreen(program);
  auto& comments = program.table.row(program.currentEntry).comments;
  const auto oldComments = comments;
  for (std::string& line : comments) line.clear();
  program.commentEditMode = 1;
  try {
    editCommentRows(program);
  } catch (const TerminalHangup&) {
    // The editor counts the rows ended so far from 1 again after an Esc.
    if (program.commentLineNumber == 1) {
      comments = oldComments;
      program.commentsEdited = replacedBefore;
    }
    throw;
  }
  program.commentEditMode = 0;
}

// Leaving the walk-through: replaced comments are written, and the writer
// goes to the main menu without a notice; with nothing replaced the file is
// not touched.
Next leave(Program& program) {
  if (!program.commentsEdited) return mainMenuNormalEntry();
  ++program.table.entryCount;  // the writer keeps rows 1 to entryCount - 1
  return saveWorkFile(program);
}

// The entries one by one, until Esc or the key after the last one.
void walkThrough(Program& program) {
  ConsoleScreen& console = program.console;
  const int entries = program.table.entryCount;
  for (int entry = 1; entry <= entries; ++entry) {
    program.currentEntry = entry;
    drawEntryScreen(program);
    const std::string key = console.waitForKey();
    if (key == std::string(1, keys::escape)) return;
    if (key == "P") printEntrySheet(program);
    if (key == "E") replaceComments(program);
  }

  // Over whatever screen is there: the last entry or edit screen, or the menu.
  console.setColor(colours::heading);
  console.putTextAt(23, 5, "              End of file . . . Press any key to continue              ");
  console.setColor(colours::normal);
  console.waitForKey();
}

}  // namespace

Next viewComments(Program& program) {
  // A walk-through saves only what it replaced itself.
  program.commentsEdited = false;
  program.commentEditMode = 0;
  // Only reading, until the first "E": browsing keeps no other copy out.
  loadWorkFile(program);

  try {
    walkThrough(program);
  } catch (const TerminalHangup&) {
    // The comments replaced so far are saved as leaving would save them.
    if (program.commentsEdited) saveOnHangup(program, program.table.entryCount);
    throw;
  }
  return leave(program);
}

}  // namespace piptub
