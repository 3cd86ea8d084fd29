#include "tasks/BoundedText.h"

namespace piptub {

void putTextUpTo(ConsoleScreen& console, std::string_view text, int lastColumn) {
  // cursorColumn() reads 1 once a write has filled column 80; then nothing fits.
  if (console.screen().cursorColumn() > ScreenBuffer::columns) return;
  const int room = lastColumn - console.cursorColumn() + 1;
  if (room > 0) console.putText(text.substr(0, static_cast<std::size_t>(room)));
}

}  // namespace piptub
