/*
 * Checks how sizeNotice wraps its sentence about a terminal that is too small into lines for a
 * given width and height. Fixed cases pin exact layouts; a sweep over many sizes then holds the
 * result against the full sentence from noticeText(). joined() and withoutSpaces() turn the lines
 * back into comparable text: a word cut at a line end gains a space when joined, so spaces are
 * removed from both sides where cuts may occur.
 */
#include "console/terminal/SizeNotice.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace piptub::terminal {
namespace {

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += (text.empty() ? "" : " ") + line;
  return text;
}

std::string withoutSpaces(std::string text) {
  std::erase(text, ' ');
  return text;
}

std::string noticeText(const std::string& program, int columns, int rows) {
  return program + " needs a terminal of at least 80 x 25; this one is " + std::to_string(columns) + " x " +
         std::to_string(rows) + ".";
}

TEST(SizeNotice, NamesTheProgramAndBothSizes) {
  auto lines = sizeNotice("PIPTUB", 79, 25);
  EXPECT_EQ(joined(lines), "PIPTUB needs a terminal of at least 80 x 25; this one is 79 x 25.");
}

TEST(SizeNotice, BreaksBetweenWordsAndKeepsEachSizeOnOneLine) {
  struct Case {
    int columns;
    int rows;
    std::vector<std::string> lines;
  };
  // At 60 columns the words up to "is" take 56 and "60" alone would still fit, yet the size moves
  // down as a whole. At 10 x 5 the text stops after "least" because the height is used up.
  const Case cases[] = {
      {79, 25, {"piptub needs a terminal of at least 80 x 25; this one is 79 x 25."}},
      {60, 20, {"piptub needs a terminal of at least 80 x 25; this one is", "60 x 20."}},
      {40, 24, {"piptub needs a terminal of at least", "80 x 25; this one is 40 x 24."}},
      {20, 10, {"piptub needs a", "terminal of at least", "80 x 25; this one is", "20 x 10."}},
      {10, 5, {"piptub", "needs a", "terminal", "of at", "least"}},
      {8, 24, {"piptub", "needs a", "terminal", "of at", "least", "80 x 25;", "this one", "is", "8 x 24."}},
      // Narrower than a size: its words go on as words, and longer words are cut.
      {6, 24, {"piptub", "needs", "a", "termin", "al of", "at", "least", "80 x", "25;", "this", "one is", "6 x", "24."}},
      {120, 20, {"piptub needs a terminal of at least 80 x 25; this one is 120 x 20."}},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(testing::Message() << item.columns << " x " << item.rows);
    EXPECT_EQ(sizeNotice("piptub", item.columns, item.rows), item.lines);
  }
}

TEST(SizeNotice, FitsEveryWidthItCanBeShownIn) {
  for (const std::string program : {"piptub", "tub-info"}) {
    for (int rows : {1, 12, 24, 40}) {
      for (int columns = 1; columns <= 200; ++columns) {
        // From 80 x 25 upwards the terminal meets the minimum, so those sizes are left out of the
        // sweep.
        if (columns >= 80 && rows >= 25) continue;
        SCOPED_TRACE(testing::Message() << program << " " << columns << " x " << rows);
        const std::string text = noticeText(program, columns, rows);
        auto lines = sizeNotice(program, columns, rows);
        ASSERT_FALSE(lines.empty());
        EXPECT_LE(static_cast<int>(lines.size()), rows);
        for (const auto& line : lines) {
          EXPECT_LE(static_cast<int>(line.size()), columns) << line;
          EXPECT_FALSE(line.empty());
          EXPECT_NE(line.front(), ' ') << line;
          EXPECT_NE(line.back(), ' ') << line;
        }
        // In order and nothing lost, but for what the height cuts off.
        const std::string shown = withoutSpaces(joined(lines));
        // Fewer lines than rows means the height cut nothing off, so the whole sentence must be
        // there. With every row used, only a beginning of it can be required.
        if (static_cast<int>(lines.size()) < rows) {
          EXPECT_EQ(shown, withoutSpaces(text));
        } else {
          // Searching backwards from position 0 can match only at the start, which makes this a
          // prefix test.
          EXPECT_EQ(withoutSpaces(text).rfind(shown, 0), 0u) << shown;
        }
        // Where the longest word ("terminal", the name) and both sizes fit,
        // lines break only between words, and never inside a size.
        const std::string current = std::to_string(columns) + " x " + std::to_string(rows) + ".";
        // 8 is the length of both "terminal" and "80 x 25;". In narrower terminals words and sizes
        // may be split, and with every row used the end may be missing, so the stricter checks do
        // not apply there.
        if (columns >= static_cast<int>(std::max({program.size(), current.size(), std::size_t{8}})) &&
            static_cast<int>(lines.size()) < rows) {
          EXPECT_EQ(joined(lines), text);
          for (const std::string& size : {std::string("80 x 25;"), current}) {
            bool whole = false;
            for (const auto& line : lines) whole = whole || line.find(size) != std::string::npos;
            EXPECT_TRUE(whole) << size;
          }
        }
      }
    }
  }
}

TEST(SizeNotice, StopsAtTheHeightAndShowsNothingWithoutRoom) {
  // "terminal of at least" is exactly 20 characters and fills its line; the two rows are then used
  // up and the rest is dropped.
  EXPECT_EQ(sizeNotice("tub-info", 20, 2), (std::vector<std::string>{"tub-info needs a", "terminal of at least"}));
  EXPECT_TRUE(sizeNotice("tub-info", 0, 0).empty());
  EXPECT_TRUE(sizeNotice("tub-info", 40, 0).empty());
}

}  // namespace
}  // namespace piptub::terminal
