#include "console/terminal/SizeNotice.h"

namespace piptub::terminal {
namespace {

// A piece of the notice that a line break must not split: one word, or a
// size such as "80 x 25;", whose words only make sense together.
using Unit = std::vector<std::string>;

std::string joinedUnit(const Unit& unit) {
  std::string text;
  for (const std::string& word : unit) text += (text.empty() ? "" : " ") + word;
  return text;
}

}  // namespace

std::vector<std::string> sizeNotice(std::string_view programName, int columns, int rows) {
  const std::vector<Unit> units = {
      {std::string(programName)}, {"needs"}, {"a"}, {"terminal"}, {"of"}, {"at"}, {"least"},
      {"80", "x", "25;"}, {"this"}, {"one"}, {"is"},
      {std::to_string(columns), "x", std::to_string(rows) + "."},
  };

  std::vector<std::string> lines;
  if (columns < 1 || rows < 1) return lines;
  auto width = static_cast<std::size_t>(columns);

  std::string line;
  auto place = [&](const std::string& piece) {
    if (!line.empty() && line.size() + 1 + piece.size() <= width) {
      line += " " + piece;
      return;
    }
    if (!line.empty()) lines.push_back(line);
    line = piece;
  };
  for (const Unit& unit : units) {
    std::string whole = joinedUnit(unit);
    if (whole.size() <= width) {
      place(whole);
      continue;
    }
    // Narrower than the unit: its words go on as words, and a word longer
    // than the width is cut into pieces of the width.
    for (const std::string& word : unit)
      for (std::size_t start = 0; start < word.size(); start += width) place(word.substr(start, width));
  }
  if (!line.empty()) lines.push_back(line);

  if (lines.size() > static_cast<std::size_t>(rows)) lines.resize(static_cast<std::size_t>(rows));
  return lines;
}

}  // namespace piptub::terminal
