#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "console/HeadlessConsole.h"

namespace piptub {

// Passes when the cells from row, column on hold `text`, every one of them in
// colour number `colour` (0-15, plus 16 when blinking) on `background`: the
// text and the colours of a screen area in one check. A failure names the
// first wrong cell, what it holds and what it should hold:
//
//     EXPECT_TRUE(showsInColour(twin, 10, 29, "POSSIBLE ENTRY ERROR", 14, 1));
inline ::testing::AssertionResult showsInColour(const HeadlessConsole& twin, int row, int column,
                                                std::string_view text, int colour, int background) {
  const int last = column + static_cast<int>(text.size()) - 1;
  if (row < 1 || row > ScreenBuffer::rows || column < 1 || last > ScreenBuffer::columns) {
    return ::testing::AssertionFailure() << "row " << row << ", columns " << column << " to " << last
                                         << " are not all on the screen";
  }
  const auto describe = [](unsigned char character, int colourNumber, int backgroundNumber) {
    char line[48];
    if (character >= 0x20 && character < 0x7F)
      std::snprintf(line, sizeof line, "'%c' (0x%02X) in %d on %d", character, character, colourNumber,
                    backgroundNumber);
    else
      std::snprintf(line, sizeof line, "0x%02X in %d on %d", character, colourNumber, backgroundNumber);
    return std::string(line);
  };
  for (int c = column; c <= last; ++c) {
    const Cell cell = twin.screen().at(row, c);
    const unsigned char wanted = static_cast<unsigned char>(text[static_cast<std::size_t>(c - column)]);
    if (cell.character != wanted || cell.attribute.colourNumber() != colour ||
        cell.attribute.background() != background) {
      return ::testing::AssertionFailure()
             << "row " << row << ", column " << c << " holds "
             << describe(cell.character, cell.attribute.colourNumber(), cell.attribute.background())
             << " instead of " << describe(wanted, colour, background) << "; the area reads "
             << ::testing::PrintToString(twin.text(row, column, static_cast<int>(text.size()))) << " where "
             << ::testing::PrintToString(std::string(text)) << " should stand";
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace piptub
