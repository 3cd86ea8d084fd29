#include "frame/LineEditor.h"

#include <array>
#include <string>

#include "console/KeyText.h"

namespace piptub {
namespace {

constexpr int firstColumn = 15;
constexpr int lastColumn = 65;
constexpr int wrapAfterColumn = 60;  // a space typed right of it ends the row
constexpr int warnAfterColumn = 61;  // on the last line, typing right of it beeps
constexpr int lastLine = 5;
constexpr char mark = '\xDC';
constexpr int firstCommentRow = 16;
constexpr int lastCommentRow = 20;

TaskEntry& targetEntry(Program& program) {
  return program.table.row(program.commentEditMode == 1 ? program.currentEntry : program.table.entryCount);
}

// Puts the field's underscore back where the mark stood.
void eraseMark(ConsoleScreen& console, int row, int column) {
  console.setColor(colours::label);
  console.putTextAt(row, column, "_");
  console.setColor(colours::normal);
}

}  // namespace

LineOutcome lineEditor(Program& program, int row) {
  ConsoleScreen& console = program.console;
  std::array<std::string, lastColumn - firstColumn + 2> cells;  // cells 1 to 51
  auto cell = [&cells](int column) -> std::string& { return cells[column - firstColumn + 1]; };
  int column = firstColumn - 1;
  bool store = true;

  // Each pass of the outer loop advances the column after a typed character.
  for (bool advance = true, done = false; !done;) {
    if (advance) {
      advance = false;
      if (column < lastColumn) ++column;
      if (column == lastColumn && program.commentLineNumber < lastLine) {
        // The row is full: it ends in a hyphen and typing goes on below.
        cell(lastColumn) = "-";
        console.putTextAt(row, lastColumn, "-");
        break;
      }
      if (program.commentLineNumber == lastLine && column > warnAfterColumn) console.beep();
    }
    console.putTextAt(row, column, std::string(1, mark));

    const std::string key = console.waitForKey();
    const unsigned char code = static_cast<unsigned char>(key[0]);

    if (code >= 32) {
      if (column > wrapAfterColumn && code == ' ') {
        eraseMark(console, row, column);
        done = true;
      } else if (code == '"') {
        console.beep();  // a work file cannot hold a double quote
      } else {
        cell(column) = key;
        console.putTextAt(row, column, key);
        advance = true;
      }
    } else if (code == keys::enter) {
      eraseMark(console, row, column);
      if (column == firstColumn) store = false;
      done = true;
    } else if (code == keys::backspace) {
      if (column == lastColumn && !cell(lastColumn).empty()) {
        // On the last line the mark covers the character in column 65:
        // Backspace takes that character back and the mark stays.
        cell(lastColumn).clear();
      } else if (column > firstColumn) {
        eraseMark(console, row, column);
        --column;
        cell(column).clear();
      }
    } else if (code == keys::escape) {
      for (std::string& line : targetEntry(program).comments) line.clear();
      return LineOutcome::escaped;
    }
    // Tab, other control keys and every extended key do nothing.
  }

  if (store) {
    std::string line;
    for (int c = firstColumn; c <= column; ++c) line += cell(c);
    targetEntry(program).comments[static_cast<std::size_t>(program.commentLineNumber - 1)] = line;
  }
  ++program.commentLineNumber;
  return LineOutcome::finished;
}

void editCommentRows(Program& program) {
  ConsoleScreen& console = program.console;
  for (bool escaped = true; escaped;) {
    escaped = false;
    program.commentLineNumber = 1;
    console.setColor(colours::label);
    for (int row = firstCommentRow; row <= lastCommentRow; ++row)
      console.putTextAt(row, firstColumn, std::string(lastColumn - firstColumn + 1, '_'));
    console.setColor(colours::normal);
    for (int row = firstCommentRow; row <= lastCommentRow && !escaped; ++row)
      escaped = lineEditor(program, row) == LineOutcome::escaped;
  }
}

}  // namespace piptub
