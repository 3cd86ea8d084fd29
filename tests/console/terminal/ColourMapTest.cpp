/*
 * Checks how PC text attributes are shown through curses on terminals of differing ability. A plan
 * is chosen from the terminal's colour and pair counts, and it then turns an attribute into a
 * rendition: a colour pair plus bold, reverse and hidden flags. The tests go from the colour
 * numbers, through the choice of plan, to the renditions with colours and without.
 */
#include "console/terminal/ColourMap.h"

#include <gtest/gtest.h>

#include <set>

namespace piptub::terminal {
namespace {

using Depth = ColourPlan::Depth;

TEST(ColourMap, PcColoursBecomeTheirCursesNumbers) {
  // curses: 0 black, 1 red, 2 green, 3 yellow, 4 blue, 5 magenta, 6 cyan, 7 white.
  struct Case {
    int pc;
    int curses;
  } cases[] = {{0, 0}, {1, 4}, {2, 2}, {3, 6}, {4, 1}, {5, 5}, {6, 3}, {7, 7},
               {8, 8}, {9, 12}, {10, 10}, {11, 14}, {12, 9}, {13, 13}, {14, 11}, {15, 15}};
  // The two numberings swap red and blue, bits 0 and 2, and keep green and brightness: PC 3
  // (binary 011) becomes 6 (110), and 9 (1001) becomes 12 (1100).
  for (auto [pc, curses] : cases) EXPECT_EQ(cursesColour(pc), curses) << "PC colour " << pc;
}

TEST(ColourMap, PlanFollowsTheTerminalsColoursAndPairs) {
  // Eight backgrounds need 8 x 8 = 64 pairs with eight foregrounds and 16 x 8 = 128 with sixteen.
  // At exactly that number pair 0 has to serve too; one more, as with 65, leaves it free. Too few
  // pairs lower the depth: 256 colours with 64 pairs give eight, and 32 pairs give monochrome.
  struct Case {
    bool hasColours;
    int colours;
    int pairs;
    Depth depth;
    bool pairZero;
  } cases[] = {
      {false, 0, 0, Depth::monochrome, false},   {true, 8, 64, Depth::eight, true},
      {true, 8, 65, Depth::eight, false},        {true, 16, 128, Depth::sixteen, true},
      {true, 16, 256, Depth::sixteen, false},    {true, 256, 65536, Depth::sixteen, false},
      {true, 256, 64, Depth::eight, true},       {true, 8, 32, Depth::monochrome, false},
  };
  for (const auto& c : cases) {
    auto plan = ColourPlan::choose(c.hasColours, c.colours, c.pairs);
    EXPECT_EQ(plan.depth(), c.depth) << c.colours << " colours, " << c.pairs << " pairs";
    EXPECT_EQ(plan.pairZeroIsWhiteOnBlack(), c.pairZero) << c.colours << " colours, " << c.pairs << " pairs";
  }
}

// Every attribute lands on a pair the terminal has, set up with exactly the
// attribute's colours, and no two combinations share a pair.
TEST(ColourMap, EveryAttributeGetsAPairWithItsOwnColours) {
  for (auto [colours, pairs] : {std::pair{256, 65536}, {16, 128}, {8, 64}, {8, 256}}) {
    auto plan = ColourPlan::choose(true, colours, pairs);
    SCOPED_TRACE(testing::Message() << colours << " colours, " << pairs << " pairs");

    std::set<int> used;
    for (int combination = 0; combination < plan.combinations(); ++combination) {
      int pair = plan.pairOfCombination(combination).pair;
      EXPECT_TRUE(used.insert(pair).second) << "pair " << pair << " used twice";
      EXPECT_GE(pair, plan.pairZeroIsWhiteOnBlack() ? 0 : 1);
      EXPECT_LT(pair, pairs);
    }
    if (plan.pairZeroIsWhiteOnBlack()) {
      // curses does not let a program redefine pair 0, so it can only stand for the combination it
      // already shows, white on black.
      auto zero = plan.rendition(Attribute::of(7, 0));
      EXPECT_EQ(zero.pair, 0);
    }

    bool sixteen = plan.depth() == Depth::sixteen;
    for (int value = 0; value < 256; ++value) {
      Attribute attribute{static_cast<std::uint8_t>(value)};
      auto rendition = plan.rendition(attribute);
      int foreground = sixteen ? attribute.foreground() : attribute.foreground() & 7;
      // Combinations are numbered foreground * 8 + background. Yellow (14) on blue (1) is 113 with
      // sixteen colours; with eight, 14 & 7 = 6 gives 49, and bold makes up the difference.
      auto expected = plan.pairOfCombination(foreground * 8 + attribute.background());
      EXPECT_EQ(rendition.pair, expected.pair) << "attribute " << value;
      EXPECT_EQ(expected.foreground, cursesColour(foreground));
      EXPECT_EQ(expected.background, cursesColour(attribute.background()));
      // With eight colours, bold stands in for the bright foregrounds.
      EXPECT_EQ(rendition.bold, !sixteen && attribute.foreground() >= 8) << "attribute " << value;
      EXPECT_FALSE(rendition.reverse);
      EXPECT_FALSE(rendition.hidden);
    }
  }
}

TEST(ColourMap, MonochromeKeepsTextReadable) {
  auto plan = ColourPlan::choose(false, 0, 0);
  using R = ColourPlan::Rendition;
  // The expected values are pair, bold, reverse and hidden, in that order. The pair stays 0
  // because there are no colours to set up, so the flags alone tell the cases apart.
  struct Case {
    int foreground, background;
    R expected;
    const char* what;
  } cases[] = {
      {7, 1, R{0, false, false, false}, "white on blue: plain"},
      {7, 0, R{0, false, false, false}, "white on black: plain"},
      {0, 3, R{0, false, true, false}, "black on cyan: reverse"},
      {1, 7, R{0, false, true, false}, "blue on white: reverse"},
      {15, 0, R{0, true, false, false}, "bright white on black: bold"},
      {14, 1, R{0, true, false, false}, "yellow on blue: bold"},
      {1, 1, R{0, false, false, true}, "blue on blue: hidden"},
  };
  for (const auto& c : cases) EXPECT_EQ(plan.rendition(Attribute::of(c.foreground, c.background)), c.expected) << c.what;
}

}  // namespace
}  // namespace piptub::terminal
