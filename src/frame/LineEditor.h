#pragma once

#include "frame/Program.h"

namespace piptub {

enum class LineOutcome {
  finished,  // the row was stored as comment line commentLineNumber, which went up by 1
  escaped,   // Esc: all five comment lines of the entry are empty again
};

// Edits one comment row (16 to 20) in columns 15 to 65 under a mark of its
// own, breaking the row by itself: a full row on lines 1 to 4 ends in a
// hyphen at column 65, and a space typed past column 60 ends the row. Each
// finished row goes straight into the target entry: `currentEntry` when
// `commentEditMode` is 1, the row being added (`entryCount`) when it is 0.
// The caller has drawn 51 underscores in cyan on blue and set white on blue.
LineOutcome lineEditor(Program& program, int row);

// The five comment rows 16 to 20 of the target entry, one editor call per
// row under fresh underscores. Esc on any row empties all five lines and
// starts again at row 16, so this returns only when all five rows are done.
void editCommentRows(Program& program);

}  // namespace piptub
