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

// The row under edit: what was typed in each of its columns 15 to 65, and
// the column of the mark.
struct EditedRow {
  std::array<std::string, lastColumn - firstColumn + 2> cells;  // cells 1 to 51
  int column = firstColumn - 1;

  std::string& cell(int c) { return cells[static_cast<std::size_t>(c - firstColumn + 1)]; }
  const std::string& cell(int c) const { return cells[static_cast<std::size_t>(c - firstColumn + 1)]; }
};

// Moves the mark on after a typed character (and to column 15 at the start).
// True when the row is full: it ends in a hyphen and typing goes on below.
bool advanceMark(Program& program, EditedRow& edited, int row) {
  ConsoleScreen& console = program.console;
  if (edited.column < lastColumn) ++edited.column;
  if (edited.column == lastColumn && program.commentLineNumber < lastLine) {
    edited.cell(lastColumn) = "-";
    console.putTextAt(row, lastColumn, "-");
    return true;
  }
  if (program.commentLineNumber == lastLine && edited.column > warnAfterColumn) console.beep();
  return false;
}

// What a key did to the row.
enum class KeyEffect {
  none,        // the mark stays where it is
  typed,       // a character went into the mark's column
  ended,       // the row is done and is stored
  endedEmpty,  // Enter before anything was typed: the row is done, nothing is stored
  escaped,     // Esc: all five comment lines of the entry are empty again
};

KeyEffect applyKey(Program& program, EditedRow& edited, int row, const std::string& key) {
  ConsoleScreen& console = program.console;
  const int column = edited.column;
  const unsigned char code = static_cast<unsigned char>(key[0]);

  if (code >= 32) {
    if (column > wrapAfterColumn && code == ' ') {
      eraseMark(console, row, column);
      return KeyEffect::ended;
    }
    if (code == '"') {
      console.beep();  // a work file cannot hold a double quote
      return KeyEffect::none;
    }
    edited.cell(column) = key;
    console.putTextAt(row, column, key);
    return KeyEffect::typed;
  }
  if (code == keys::enter) {
    eraseMark(console, row, column);
    return column == firstColumn ? KeyEffect::endedEmpty : KeyEffect::ended;
  }
  if (code == keys::backspace) {
    if (column == lastColumn && !edited.cell(lastColumn).empty()) {
      // On the last line the mark covers the character in column 65:
      // Backspace takes that character back and the mark stays.
      edited.cell(lastColumn).clear();
    } else if (column > firstColumn) {
      eraseMark(console, row, column);
      --edited.column;
      edited.cell(edited.column).clear();
    }
    return KeyEffect::none;
  }
  if (code == keys::escape) {
    for (std::string& line : targetEntry(program).comments) line.clear();
    return KeyEffect::escaped;
  }
  // Tab, other control keys and every extended key do nothing.
  return KeyEffect::none;
}

// The row's characters up to the mark's column become the entry's comment
// line commentLineNumber.
void storeRow(Program& program, const EditedRow& edited) {
  std::string line;
  for (int c = firstColumn; c <= edited.column; ++c) line += edited.cell(c);
  targetEntry(program).comments[static_cast<std::size_t>(program.commentLineNumber - 1)] = line;
}

}  // namespace

LineOutcome lineEditor(Program& program, int row) {
  ConsoleScreen& console = program.console;
  EditedRow edited;
  bool store = true;

  // Each pass of the outer loop advances the column after a typed character.
  for (bool advance = true, done = false; !done;) {
    if (advance) {
      advance = false;
      if (advanceMark(program, edited, row)) break;
    }
    console.putTextAt(row, edited.column, std::string(1, mark));

    switch (applyKey(program, edited, row, console.waitForKey())) {
      case KeyEffect::none:
        break;
      case KeyEffect::typed:
        advance = true;
        break;
      case KeyEffect::ended:
        done = true;
        break;
      case KeyEffect::endedEmpty:
        store = false;
        done = true;
        break;
      case KeyEffect::escaped:
        return LineOutcome::escaped;
    }
  }

  if (store) storeRow(program, edited);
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
