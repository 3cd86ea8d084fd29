#include "console/terminal/SizeNotice.h"

#include <gtest/gtest.h>

namespace piptub::terminal {
namespace {

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += (text.empty() ? "" : " ") + line;
  return text;
}

TEST(SizeNotice, NamesTheProgramAndBothSizes) {
  auto lines = sizeNotice("PIPTUB", 79, 25);
  EXPECT_EQ(joined(lines), "PIPTUB needs a terminal of at least 80 x 25; this one is 79 x 25.");
}

TEST(SizeNotice, WrapsAtSpacesWithinTheWidthAndStopsAtTheHeight) {
  for (int columns : {60, 20, 12, 7}) {
    auto lines = sizeNotice("tub-info", columns, 20);
    SCOPED_TRACE(columns);
    for (const auto& line : lines) {
      EXPECT_LE(static_cast<int>(line.size()), columns) << line;
      EXPECT_FALSE(line.empty());
      EXPECT_NE(line.front(), ' ') << line;
    }
    // Nothing is lost where words fit.
    if (columns >= 8) {
      EXPECT_EQ(joined(lines),
                "tub-info needs a terminal of at least 80 x 25; this one is " + std::to_string(columns) + " x 20.");
    }
  }
  EXPECT_EQ(sizeNotice("tub-info", 20, 2).size(), 2u);
  EXPECT_TRUE(sizeNotice("tub-info", 0, 0).empty());
}

}  // namespace
}  // namespace piptub::terminal
