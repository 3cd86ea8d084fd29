#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace piptub::cp437 {

// The Unicode code point of the glyph a PC shows for each byte, control codes
// included (1 is a smiley, 127 a house). NUL is drawn as a space.
char32_t glyph(std::uint8_t byte);

// The same glyph as UTF-8, for text that leaves the program: printouts laid
// out by the spooler, listings and exports.
std::string glyphUtf8(std::uint8_t byte);

// The byte that stands for a typed character, if code page 437 has one.
// Only printable bytes (32-255) are given; the control-code glyphs are not
// typed as characters.
std::optional<std::uint8_t> fromUnicode(char32_t codePoint);

// An ASCII stand-in for terminals that can show neither Unicode nor the line
// drawing set: letters lose their accents, everything else becomes '?'.
char asciiFallback(std::uint8_t byte);

}  // namespace piptub::cp437
