/*
 * Checks how PrinterLayout builds printer lines: from() puts a piece at a column, moving to a new
 * line when needed, endLine() closes the line, and command() adds its bytes unchanged as an entry
 * of their own.
 */
#include "workfile/PrinterLayout.h"

#include <gtest/gtest.h>

namespace piptub {
namespace {

TEST(PrinterLayoutTest, APieceGoesToANewLineOnlyWhenTheTextAlreadyReachesItsColumn) {
  struct Case {
    std::size_t length;  // of a piece from column 15, before one from column 51
    std::vector<std::string> lines;
  };
  // A piece of 67 fills columns 15 to 80 with 66 characters and wraps the last one to column 15 of
  // a new line, where r still fits in column 51.
  const Case cases[] = {
      {35, {std::string(14, ' ') + std::string(35, 'j') + " r"}},  // ends in column 49
      {36, {std::string(14, ' ') + std::string(36, 'j') + "r"}},   // ends in column 50
      {37, {std::string(14, ' ') + std::string(37, 'j'), std::string(50, ' ') + "r"}},
      {66, {std::string(14, ' ') + std::string(66, 'j'), std::string(50, ' ') + "r"}},  // fills column 80
      {67, {std::string(14, ' ') + std::string(66, 'j'), std::string(14, ' ') + "j" + std::string(35, ' ') + "r"}},
      {150,
       {std::string(14, ' ') + std::string(66, 'j'), std::string(14, ' ') + std::string(66, 'j'),
        std::string(14, ' ') + std::string(18, 'j') + std::string(18, ' ') + "r"}},
  };
  for (const Case& item : cases) {
    PrinterLayout layout;
    layout.from(15, std::string(item.length, 'j')).from(51, "r").endLine();
    EXPECT_EQ(layout.lines(), item.lines) << item.length;
  }
}

TEST(PrinterLayoutTest, ControlBytesInAPieceGoAsSpacesAndOnlyCommandsGoAsTheyAre) {
  PrinterLayout layout;
  // The literal is split before d because a d right after \x18 would be read as another hex digit.
  layout.command("\x1B" "x1").from(3, "a\fb\r\nc\x1B" "@\t\x18" "d\xB0").endLine().command("\f");
  EXPECT_EQ(layout.lines(), (std::vector<std::string>{"\x1B" "x1", "  a b  c @  d\xB0", "\f"}));
}

}  // namespace
}  // namespace piptub
