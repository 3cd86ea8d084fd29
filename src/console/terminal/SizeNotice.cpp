#include "console/terminal/SizeNotice.h"

#include <algorithm>

namespace piptub::terminal {

std::vector<std::string> sizeNotice(std::string_view programName, int columns, int rows) {
  std::string text = std::string(programName) + " needs a terminal of at least 80 x 25; this one is " +
                     std::to_string(columns) + " x " + std::to_string(rows) + ".";
  std::vector<std::string> lines;
  if (columns < 1 || rows < 1) return lines;
  auto width = static_cast<std::size_t>(columns);

  std::size_t position = 0;
  while (position < text.size() && static_cast<int>(lines.size()) < rows) {
    std::size_t rest = text.size() - position;
    std::size_t take = std::min(rest, width);
    if (take < rest) {
      // Break after the last space that fits; a word longer than the width is cut.
      std::size_t space = text.rfind(' ', position + take);
      if (space != std::string::npos && space > position) take = space - position;
    }
    lines.push_back(text.substr(position, take));
    position += take;
    while (position < text.size() && text[position] == ' ') ++position;
  }
  return lines;
}

}  // namespace piptub::terminal
