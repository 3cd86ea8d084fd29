/*
 * Checks that raw printer lines in code page 437 become UTF-8 text with bare line feeds, the
 * closing form feed dropped and inner ones kept.
 */
#include "console/printer/PlainTextJob.h"

#include <gtest/gtest.h>

namespace piptub::printer {
namespace {

TEST(PlainTextJobTest, PrinterLinesBecomeUtf8TextAsTheyPrint) {
  struct Case {
    const char* what;
    std::string lines;
    std::string text;
  };
  // A literal is split where a hex digit follows a hex escape: unsplit, "\x9C5" would read as one
  // escape, too large for a char, instead of a pound sign and a 5.
  const Case cases[] = {
      {"CR LF ends a line", "one\r\ntwo\r\n", "one\ntwo\n"},
      {"code page 437 bytes become their characters", "caf\x82 \x9C" "5 \x7F\r\n", "caf\u00E9 \u00A35 \u2302\n"},
      {"box and block characters", "\xC9\xCD\xBB \xB0\xB1\xB2\xDB\r\n",
       "\u2554\u2550\u2557 \u2591\u2592\u2593\u2588\n"},
      {"the quality command leaves its line empty", "\x1B" "x1\r\n\r\nFOR:\r\n", "\n\nFOR:\n"},
      {"the closing form feed and its line end go", "end\r\n\r\n\f\r\n", "end\n\n"},
      {"a closing form feed without a line end goes too", "end\r\n\f", "end\n"},
      {"a form feed inside starts a page", "one\r\n\f\r\ntwo\r\n\f\r\n", "one\n\f\ntwo\n"},
      {"other control bytes print as spaces, a lone CR as nothing", "a\tb\x01" "c\rd\r\n", "a b cd\n"},
      {"nothing stays nothing", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(plainTextJob(c.lines), c.text) << c.what;
}

}  // namespace
}  // namespace piptub::printer
