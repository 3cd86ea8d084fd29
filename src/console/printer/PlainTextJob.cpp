#include "console/printer/PlainTextJob.h"

#include <cstdint>

#include "console/Cp437.h"

namespace piptub::printer {
namespace {

constexpr char escape = '\x1B';
constexpr char formFeed = '\f';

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
      text += cp437::glyphUtf8(static_cast<std::uint8_t>(c));
    }
  }
  return text;
}

}  // namespace piptub::printer
