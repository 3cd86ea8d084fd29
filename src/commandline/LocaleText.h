#pragma once

#include <array>
#include <string>
#include <string_view>

namespace piptub::commandline {

// Code page 437 text as text in the user's locale. In a UTF-8 locale every
// byte is its Unicode glyph; otherwise a glyph the locale's character set can
// encode goes out as it is and the rest falls back to ASCII, as on the
// screen of a terminal that is not UTF-8 (a plain text stream has no
// line-drawing set, so box drawing becomes + - |).
class LocaleText {
 public:
  // The locale the environment chooses (LC_ALL, LC_CTYPE, LANG).
  static LocaleText fromEnvironment();
  // Every byte as its UTF-8 glyph.
  static LocaleText utf8();
  // Only ASCII: the C locale.
  static LocaleText ascii();

  std::string operator()(std::string_view cp437) const;

 private:
  LocaleText() = default;
  std::array<std::string, 256> glyphs_;
};

}  // namespace piptub::commandline
