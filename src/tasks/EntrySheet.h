#pragma once

#include "frame/Program.h"

namespace piptub {

// Prints entry `currentEntry` of the task table as a one-page form: the
// printer's near-letter-quality command, a "FOR:" line, the work-file name,
// the entry number, the main fields, the five comment lines and ruled lines
// for remarks, then a form feed. Returns when the sheet is complete; the
// screen is left as it was. A printer fault shows its message and waits; Esc
// there abandons the sheet (and whatever called it) for the file-maintenance
// menu.
void printEntrySheet(Program& program);

}  // namespace piptub
