#include "console/terminal/PlainTextJob.h"

#include <cstdint>

#include "console/Cp437.h"

namespace piptub::terminal {
namespace {

constexpr char escape = '\x1B';
constexpr char formFeed = '\f';

void appendUtf8(std::string& text, char32_t c) {
  auto unit = [&](unsigned value) { text.push_back(static_cast<char>(value)); };
  if (c < 0x80) {
    unit(c);
  } else if (c < 0x800) {
    unit(0xC0 | (c >> 6));
    unit(0x80 | (c & 0x3F));
  } else {  // code page 437 has nothing beyond the first plane
    unit(0xE0 | (c >> 12));
    unit(0x80 | ((c >> 6) & 0x3F));
    unit(0x80 | (c & 0x3F));
  }
}

// Where the closing form feed stands: the last byte that is neither CR nor
// LF, when it is a form feed; otherwise the end.
std::size_t closingFormFeed(std::string_view lines) {
  const std::size_t last = lines.find_last_not_of("\r\n");
  return last != std::string_view::npos && lines[last] == formFeed ? last : lines.size();
}

}  // namespace

std::string plainTextJob(std::string_view lines) {
  lines = lines.substr(0, closingFormFeed(lines));
  std::string text;
  text.reserve(lines.size() + lines.size() / 8);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const char c = lines[i];
    if (c == '\r') {
      // The LF of CR LF ends the line; a CR alone would print over the line,
      // which text cannot do.
      continue;
    } else if (c == '\n' || c == formFeed) {
      text.push_back(c);
    } else if (c == escape) {
      if (i + 1 < lines.size() && lines[i + 1] == 'x') i += 2;  // ESC x and its argument
    } else if (static_cast<unsigned char>(c) < 32) {
      text.push_back(' ');
    } else {
      appendUtf8(text, cp437::glyph(static_cast<std::uint8_t>(c)));
    }
  }
  return text;
}

}  // namespace piptub::terminal
