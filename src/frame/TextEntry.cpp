#include "frame/TextEntry.h"

#include <vector>

#include "console/KeyText.h"

namespace piptub {
namespace {

constexpr std::size_t maximumCells = 36;
constexpr int echoStep = 1605;

}  // namespace

std::string textEntry(ConsoleScreen& console) {
  const int startRow = console.cursorRow();
  const int startColumn = console.cursorColumn();
  std::vector<std::string> cells;

  for (;;) {
    std::string key = console.readKey();
    if (key.empty()) continue;
    const int column = startColumn + static_cast<int>(cells.size());

    if (key[0] == keys::enter) break;
    if (key[0] == keys::backspace) {
      if (cells.empty()) {
        console.beep();
        continue;
      }
      console.locate(startRow, column - 1);
      console.setColor(colours::label);
      console.putText("_");
      cells.pop_back();
      console.setColor(colours::normal);
      continue;
    }
    if (key == "\"" || key == "\x1A") {
      console.beep();  // a work file cannot hold these in a field
      continue;
    }
    if (cells.size() == maximumCells) break;  // the key is not taken

    const auto at = console.step(echoStep);
    console.locate(startRow, column);
    // An extended key shows as its two characters; in column 80 only the
    // first fits, and the field never runs onto the next row.
    console.putText(column == ScreenBuffer::columns ? key.substr(0, 1) : key);
    cells.push_back(std::move(key));
  }

  std::string text;
  for (const std::string& cell : cells) text += cell;
  return text;
}

}  // namespace piptub
