#include "console/Cp437.h"

#include <gtest/gtest.h>

namespace piptub::cp437 {
namespace {

TEST(Cp437, GlyphsOfControlCodesBoxesAndLetters) {
  EXPECT_EQ(glyph(0), U' ');
  EXPECT_EQ(glyph(1), U'\u263A');
  EXPECT_EQ(glyph(26), U'\u2192');
  EXPECT_EQ(glyph(127), U'\u2302');
  EXPECT_EQ(glyph(130), U'\u00E9');
  EXPECT_EQ(glyph(201), U'\u2554');
  EXPECT_EQ(glyph(205), U'\u2550');
  EXPECT_EQ(glyph(220), U'\u2584');
  EXPECT_EQ(glyph(255), U'\u00A0');
}

TEST(Cp437, EveryPrintableByteIsTypedBackAsItself) {
  for (int byte = 32; byte < 256; ++byte) {
    auto typed = fromUnicode(glyph(static_cast<std::uint8_t>(byte)));
    ASSERT_TRUE(typed) << byte;
    EXPECT_EQ(*typed, byte);
  }
  EXPECT_FALSE(fromUnicode(U'\u263A'));  // control-code glyphs are not typed characters
  EXPECT_FALSE(fromUnicode(U'\u20AC'));  // no euro sign in this code page
  EXPECT_EQ(fromUnicode(U'\u03B2'), 0xE1);
}

TEST(Cp437, AsciiFallbackKeepsBoxesReadable) {
  EXPECT_EQ(asciiFallback('A'), 'A');
  EXPECT_EQ(asciiFallback(0xC9), '+');
  EXPECT_EQ(asciiFallback(0xCD), '-');
  EXPECT_EQ(asciiFallback(0xBA), '|');
  EXPECT_EQ(asciiFallback(0x82), 'e');
  EXPECT_EQ(asciiFallback(0x1A), '>');
}

}  // namespace
}  // namespace piptub::cp437
