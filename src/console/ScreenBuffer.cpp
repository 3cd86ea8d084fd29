/*
 * Keeps the screen's cells in one row-by-row array and raises the generation as they or the cursor
 * change. Single writes and row fills go through set, which does the bounds check and skips equal
 * cells.
 */
#include "console/ScreenBuffer.h"

#include <algorithm>

namespace piptub {

ScreenBuffer::ScreenBuffer() { cells_.fill(Cell{}); }

void ScreenBuffer::set(int row, int column, Cell cell) {
  if (row < 1 || row > rows || column < 1 || column > columns) {
    ++strayWrites_;
    return;
  }
  Cell& target = cells_[index(row, column)];
  if (target != cell) {
    target = cell;
    ++generation_;
  }
}

void ScreenBuffer::fillRows(int first, int last, Cell cell) {
  for (int row = first; row <= last; ++row)
    for (int column = 1; column <= columns; ++column) set(row, column, cell);
}

// With top 3 and bottom 5, rows 4 and 5 move to 3 and 4, then row 5 is filled. Equal bounds only
// fill. The copy itself checks no bounds, so both must be real rows.
void ScreenBuffer::scrollUp(int top, int bottom, Cell fill) {
  if (top < bottom) {
    auto destination = cells_.begin() + index(top, 1);
    std::copy(destination + columns, cells_.begin() + index(bottom, 1) + columns, destination);
    ++generation_;
  }
  fillRows(bottom, bottom, fill);
  ++generation_;
}

void ScreenBuffer::moveCursor(int row, int column) {
  if (row < 1 || row > rows || column < 1 || column > columns + 1) {
    ++strayWrites_;
    return;
  }
  if (row != cursorRow_ || column != cursorColumn_) {
    cursorRow_ = row;
    cursorColumn_ = column;
    ++generation_;
  }
}

void ScreenBuffer::showCursor(bool visible) {
  if (visible != cursorVisible_) {
    cursorVisible_ = visible;
    ++generation_;
  }
}

std::string ScreenBuffer::text(int row, int first, int last) const {
  std::string result;
  for (int column = first; column <= last; ++column)
    result.push_back(static_cast<char>(at(row, column).character));
  return result;
}

}  // namespace piptub
