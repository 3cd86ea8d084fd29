#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "console/Cell.h"

namespace piptub {

// The 25 x 80 cells of the text screen and the hardware cursor. Rows and
// columns count from 1. Every change that alters what a display would show
// bumps the generation, so a backend can tell cheaply whether to draw.
class ScreenBuffer {
 public:
  static constexpr int rows = 25;
  static constexpr int columns = 80;

  ScreenBuffer();

  const Cell& at(int row, int column) const { return cells_[index(row, column)]; }
  void set(int row, int column, Cell cell);
  // Fills whole rows first..last with one cell.
  void fillRows(int first, int last, Cell cell);
  // Moves rows top+1..bottom up one row and fills the bottom row.
  void scrollUp(int top, int bottom, Cell fill);

  // The cursor column runs to 81: "beyond column 80" after a write there.
  int cursorRow() const { return cursorRow_; }
  int cursorColumn() const { return cursorColumn_; }
  bool cursorVisible() const { return cursorVisible_; }
  void moveCursor(int row, int column);
  void showCursor(bool visible);

  std::uint64_t generation() const { return generation_; }
  // Writes and cursor moves aimed outside the 25 x 80 cells. The console
  // layer never makes one; they are refused and counted, so a test can
  // prove it.
  std::uint64_t strayWrites() const { return strayWrites_; }

  // The characters of one row, columns first..last, as bytes.
  std::string text(int row, int first = 1, int last = columns) const;

 private:
  static int index(int row, int column) { return (row - 1) * columns + (column - 1); }

  std::array<Cell, rows * columns> cells_{};
  int cursorRow_ = 1;
  int cursorColumn_ = 1;
  bool cursorVisible_ = true;
  std::uint64_t generation_ = 1;
  std::uint64_t strayWrites_ = 0;
};

}  // namespace piptub
