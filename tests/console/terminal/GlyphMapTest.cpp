#include "console/terminal/GlyphMap.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cwchar>
#include <locale.h>

#include "console/Cp437.h"

namespace piptub::terminal {
namespace {

TEST(GlyphMap, BoxDrawingBytesMapToTheirShapeInTheLineDrawingSet) {
  struct Case {
    std::uint8_t byte;
    char letter;
  } cases[] = {
      {0xC4, 'q'}, {0xCD, 'q'}, {0xB3, 'x'}, {0xBA, 'x'},  // lines, single and double
      {0xDA, 'l'}, {0xC9, 'l'}, {0xBF, 'k'}, {0xBB, 'k'},  // upper corners
      {0xC0, 'm'}, {0xC8, 'm'}, {0xD9, 'j'}, {0xBC, 'j'},  // lower corners
      {0xC3, 't'}, {0xB4, 'u'}, {0xC2, 'w'}, {0xC1, 'v'},  // tees
      {0xC5, 'n'}, {0xCE, 'n'}, {0xD8, 'n'},               // crossings
      {0xB1, 'a'}, {0xDB, '0'},                            // shade, block
      {0x18, '-'}, {0x19, '.'}, {0x1A, '+'}, {0x1B, ','},  // arrows
  };
  for (auto [byte, letter] : cases) EXPECT_EQ(lineDrawingLetter(byte), letter) << "byte " << int(byte);
}

// Any box-drawing glyph without a line-drawing stand-in would fall back to '+'.
TEST(GlyphMap, EveryBoxDrawingGlyphHasAStandIn) {
  for (int byte = 0; byte < 256; ++byte) {
    char32_t glyph = cp437::glyph(static_cast<std::uint8_t>(byte));
    if (glyph >= 0x2500 && glyph <= 0x256C) {
      EXPECT_NE(lineDrawingLetter(static_cast<std::uint8_t>(byte)), 0) << "byte " << byte;
    }
  }
  for (int byte = 32; byte < 127; ++byte) EXPECT_EQ(lineDrawingLetter(static_cast<std::uint8_t>(byte)), 0);
}

// The screen stays aligned only if every glyph takes exactly one cell.
TEST(GlyphMap, EveryGlyphIsOneCellWideInAUtf8Locale) {
  locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
  if (!utf8) GTEST_SKIP() << "no C.UTF-8 locale";
  locale_t previous = uselocale(utf8);
  for (int byte = 0; byte < 256; ++byte)
    EXPECT_EQ(wcwidth(static_cast<wchar_t>(cp437::glyph(static_cast<std::uint8_t>(byte)))), 1) << "byte " << byte;
  uselocale(previous);
  freelocale(utf8);
}

}  // namespace
}  // namespace piptub::terminal
