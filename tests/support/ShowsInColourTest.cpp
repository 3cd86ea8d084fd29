/*
 * Paints four neighbouring cells in one headless console, then runs showsInColour over areas that
 * match them and over a table of areas that don't, checking the failure text of each mismatch.
 */
#include "support/ShowsInColour.h"

#include <gtest/gtest.h>

#include <string>

namespace piptub {
namespace {

// The check fails at the first cell whose character, colour, blink or
// background differs, and says which cell it is.
TEST(ShowsInColour, PassesOnlyWhenEveryCellHoldsItsCharacterInTheColoursAndNamesTheFirstWrongOne) {
  HeadlessConsole twin;
  twin.console.setColor(7, 1);
  twin.console.putTextAt(5, 10, "AB");
  // 23 is 7 plus 16 for blinking, so C differs from its neighbours in blink alone. putText carries
  // on where the last text ended, which puts C in column 12 and D in column 13.
  twin.console.setColor(23, 1);
  twin.console.putText("C");
  twin.console.setColor(7, 1);
  twin.console.putText("D");
  EXPECT_TRUE(showsInColour(twin, 5, 10, "AB", 7, 1));
  EXPECT_TRUE(showsInColour(twin, 5, 12, "C", 23, 1));
  // Empty text makes the last column 9, before the first, so no cell is compared and the colours
  // don't matter.
  EXPECT_TRUE(showsInColour(twin, 5, 10, "", 0, 0));

  struct Case {
    int column;
    std::string text;
    int colour;
    int background;
    std::string named;
  };
  // The last row ends at 79 + 3 - 1 = 81, so it is refused before a cell is read.
  const Case cases[] = {
      {10, "AX", 7, 1, "row 5, column 11 holds 'B' (0x42) in 7 on 1 instead of 'X' (0x58) in 7 on 1"},
      {10, "ABCD", 7, 1, "row 5, column 12 holds 'C' (0x43) in 23 on 1 instead of 'C' (0x43) in 7 on 1"},
      {12, "C", 7, 1, "column 12 holds 'C' (0x43) in 23 on 1 instead of 'C' (0x43) in 7 on 1"},
      {10, "AB", 7, 0, "column 10 holds 'A' (0x41) in 7 on 1 instead of 'A' (0x41) in 7 on 0"},
      {10, "AB", 3, 1, "column 10 holds 'A' (0x41) in 7 on 1 instead of 'A' (0x41) in 3 on 1"},
      {13, "\xBA", 7, 1, "column 13 holds 'D' (0x44) in 7 on 1 instead of 0xBA in 7 on 1"},
      {79, "XYZ", 7, 1, "row 5, columns 79 to 81 are not all on the screen"},
  };
  for (const Case& item : cases) {
    const ::testing::AssertionResult result =
        showsInColour(twin, 5, item.column, item.text, item.colour, item.background);
    EXPECT_FALSE(result) << item.text;
    // A substring search leaves the rest of the message, such as what the area reads, unchecked.
    EXPECT_NE(std::string(result.message()).find(item.named), std::string::npos) << result.message();
  }
}

}  // namespace
}  // namespace piptub
