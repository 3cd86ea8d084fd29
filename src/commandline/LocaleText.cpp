/*
 * Turns code page 437 bytes into locale text through a table of 256 strings that a factory fills
 * once; converting is then one lookup per byte and no longer asks the locale.
 */
#include "commandline/LocaleText.h"

#include <langinfo.h>

#include <climits>
#include <clocale>
#include <cstring>
#include <cwchar>
#include <cwctype>

#include "console/Cp437.h"

namespace piptub::commandline {
namespace {

// The bytes of a character in the current locale's character set; empty
// when the set has no such character or it is not a printable one.
std::string encoded(char32_t codePoint) {
  const auto character = static_cast<wchar_t>(codePoint);
  // Both iswprint and wcrtomb follow the current LC_CTYPE, so setlocale must have run before this.
  if (!std::iswprint(static_cast<wint_t>(character))) return {};
  char bytes[MB_LEN_MAX];
  std::mbstate_t state{};
  const std::size_t length = std::wcrtomb(bytes, character, &state);
  if (length == static_cast<std::size_t>(-1)) return {};
  return std::string(bytes, length);
}

}  // namespace

LocaleText LocaleText::utf8() {
  LocaleText text;
  for (int byte = 0; byte < 256; ++byte) text.glyphs_[byte] = cp437::glyphUtf8(static_cast<std::uint8_t>(byte));
  return text;
}

LocaleText LocaleText::ascii() {
  LocaleText text;
  for (int byte = 0; byte < 256; ++byte)
    text.glyphs_[byte] = std::string(1, cp437::asciiFallback(static_cast<std::uint8_t>(byte)));
  return text;
}

LocaleText LocaleText::fromEnvironment() {
  // Without this call the process stays in the C locale and nl_langinfo would report that one's
  // character set.
  std::setlocale(LC_ALL, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) return utf8();
  LocaleText text = ascii();
  // Bytes below 128 keep their ASCII fallback. In ISO-8859-1, byte 0x82 (é) becomes 0xE9, while a
  // line-drawing byte encodes to nothing and keeps its fallback.
  for (int byte = 128; byte < 256; ++byte) {
    std::string bytes = encoded(cp437::glyph(static_cast<std::uint8_t>(byte)));
    if (!bytes.empty()) text.glyphs_[byte] = std::move(bytes);
  }
  return text;
}

std::string LocaleText::operator()(std::string_view cp437) const {
  std::string text;
  text.reserve(cp437.size());
  // Where char is signed, 0x82 would index at -126 without the cast.
  for (char byte : cp437) text += glyphs_[static_cast<unsigned char>(byte)];
  return text;
}

}  // namespace piptub::commandline
