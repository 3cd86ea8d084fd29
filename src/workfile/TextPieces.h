#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace piptub {

// Pieces of a stored date or due text by position. A piece that lies past
// the end of a short text is cut short or empty, never a failure: fields
// from a hand-made file may have any length.
inline std::string_view leftPiece(std::string_view text, std::size_t count) { return text.substr(0, count); }
inline std::string_view middlePiece(std::string_view text, std::size_t start, std::size_t count) {
  return start >= text.size() ? std::string_view{} : text.substr(start, count);
}
inline std::string_view rightPiece(std::string_view text, std::size_t count) {
  return text.size() <= count ? text : text.substr(text.size() - count);
}

// The number a piece of digits spells; nothing for an empty piece or one with
// any other character. Meant for the short pieces of a date.
inline std::optional<int> digitsValue(std::string_view piece) {
  if (piece.empty()) return std::nullopt;
  int value = 0;
  for (char c : piece) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace piptub
