#include "commandline/LocaleText.h"

#include <gtest/gtest.h>

namespace piptub::commandline {
namespace {

TEST(LocaleTextTest, Utf8GivesEachByteItsGlyphAndAsciiTheScreensFallback) {
  // c with cedilla, a double box corner, a full block, the sharp s glyph.
  const std::string text = "Fa\x87" "ade \xc9\xdb \xe1";
  EXPECT_EQ(LocaleText::utf8()(text), "Fa\xc3\xa7" "ade \xe2\x95\x94\xe2\x96\x88 \xc3\x9f");
  EXPECT_EQ(LocaleText::ascii()(text), "Facade +# ?");
  EXPECT_EQ(LocaleText::utf8()("plain ASCII"), "plain ASCII");
}

}  // namespace
}  // namespace piptub::commandline
