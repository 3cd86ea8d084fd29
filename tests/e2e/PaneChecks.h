#pragma once

#include <gtest/gtest.h>

#include <string>

#include "TmuxSession.h"

namespace piptub::e2e {

// Terminal colour numbers as tmux reports them.
inline constexpr int black = 0, blue = 4, cyan = 6, white = 7, brightWhite = 15;

// Text of cells first..first+length-1 (1-based) of a styled row.
inline std::string textOf(const StyledRow& row, int first, int length) {
  std::string text;
  for (int i = first - 1; i < first - 1 + length && i < static_cast<int>(row.size()); ++i) text += row[i].text;
  return text;
}

// Every cell of the range has these colours and blink state.
inline void expectStyle(const StyledRow& row, int first, int length, int foreground, int background, bool blink,
                 const std::string& what) {
  ASSERT_GE(static_cast<int>(row.size()), first - 1 + length) << what;
  for (int i = first - 1; i < first - 1 + length; ++i) {
    EXPECT_EQ(row[i].foreground, foreground) << what << ", column " << i + 1;
    EXPECT_EQ(row[i].background, background) << what << ", column " << i + 1;
    EXPECT_EQ(row[i].blink, blink) << what << ", column " << i + 1;
  }
}

}  // namespace piptub::e2e
