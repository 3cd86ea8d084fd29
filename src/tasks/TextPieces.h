#pragma once

#include <cstddef>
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

}  // namespace piptub
