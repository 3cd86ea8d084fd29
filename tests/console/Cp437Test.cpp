#include "console/Cp437.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdint>
#include <string>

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

// The whole table against glibc's own decoder of the code page. iconv reads
// the bytes below 32 and 127 as the control codes they are in text; the PC
// shows them as the glyphs listed here, in IBM's order.
TEST(Cp437, EveryGlyphIsTheOneAnotherDecoderGives) {
  const iconv_t decoder = iconv_open("UTF-32LE", "CP437");
  ASSERT_NE(decoder, reinterpret_cast<iconv_t>(-1)) << "glibc has no CP437 decoder here";
  const std::u32string controls = U" \u263A\u263B\u2665\u2666\u2663\u2660\u2022\u25D8\u25CB\u25D9\u2642\u2640\u266A"
                                  U"\u266B\u263C\u25BA\u25C4\u2195\u203C\u00B6\u00A7\u25AC\u21A8\u2191\u2193\u2192"
                                  U"\u2190\u221F\u2194\u25B2\u25BC";
  ASSERT_EQ(controls.size(), 32u);
  for (int byte = 0; byte < 256; ++byte) {
    char in = static_cast<char>(byte);
    char32_t decoded = 0;
    char* from = &in;
    char* to = reinterpret_cast<char*>(&decoded);
    std::size_t inLeft = 1, outLeft = sizeof decoded;
    ASSERT_EQ(iconv(decoder, &from, &inLeft, &to, &outLeft), 0u) << byte;
    const char32_t expected = byte < 32 ? controls[static_cast<std::size_t>(byte)] : byte == 127 ? U'\u2302' : decoded;
    EXPECT_EQ(static_cast<std::uint32_t>(glyph(static_cast<std::uint8_t>(byte))), static_cast<std::uint32_t>(expected))
        << "byte " << byte;
  }
  iconv_close(decoder);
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
