/*
 * Collects the current line in line_ and moves it to lines_ when it ends, so text still in line_
 * is missing from lines() until endLine() is called.
 */
#include "workfile/PrinterLayout.h"

#include <algorithm>

namespace piptub {

void PrinterLayout::fillTo(int column) {
  if (static_cast<int>(line_.size()) < column - 1) line_.resize(static_cast<std::size_t>(column - 1), ' ');
}

PrinterLayout& PrinterLayout::from(int column, std::string_view piece) {
  column = std::clamp(column, 1, width);
  if (static_cast<int>(line_.size()) >= column) endLine();
  fillTo(column);
  for (;;) {
    // The clamped column leaves at most 79 characters in the line here, so there is room for at
    // least one more and the loop always advances.
    const std::size_t room = static_cast<std::size_t>(width) - line_.size();
    const std::size_t part = std::min(room, piece.size());
    // Without the cast, bytes above 127 would be negative where char is signed and would print as
    // spaces.
    for (char c : piece.substr(0, part)) line_ += static_cast<unsigned char>(c) < 32 ? ' ' : c;
    piece.remove_prefix(part);
    if (piece.empty()) return *this;
    endLine();
    fillTo(column);
  }
}

PrinterLayout& PrinterLayout::command(std::string_view bytes) {
  if (!line_.empty()) endLine();
  line_.assign(bytes);
  return endLine();
}

PrinterLayout& PrinterLayout::endLine() {
  lines_.push_back(std::move(line_));
  line_.clear();
  return *this;
}

}  // namespace piptub
