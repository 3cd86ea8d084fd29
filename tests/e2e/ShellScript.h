#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/TempFolder.h"

namespace piptub::e2e {

inline std::string quoted(const std::string& text) { return "'" + text + "'"; }

// A script that runs `run` in its own folder between two snapshots of the
// terminal modes, then writes "done" where the cursor was left (no line end,
// so nothing scrolls) and stays, so the pane can be read.
inline std::string script(const std::string& run) {
  return "cd \"$(dirname \"$0\")\"\n"
         "stty -g > before\n" +
         run +
         "\n"
         "echo $? > status\n"
         "stty -g > after\n"
         "stty -a > modes\n"
         "printf done\n"
         "exec sleep 600\n";
}

inline bool hasWord(const std::string& text, const std::string& word) {
  std::string padded = " " + text + " ";
  for (char& c : padded)
    if (c == '\n' || c == ';') c = ' ';
  return padded.find(" " + word + " ") != std::string::npos;
}

// The modes are as before the program and echo and line editing are on.
inline void expectTerminalRestored(const TempFolder& folder) {
  EXPECT_FALSE(folder.read("before").empty());
  EXPECT_EQ(folder.read("after"), folder.read("before"));
  std::string modes = folder.read("modes");
  EXPECT_TRUE(hasWord(modes, "echo")) << modes;
  EXPECT_TRUE(hasWord(modes, "icanon")) << modes;
  EXPECT_TRUE(hasWord(modes, "isig")) << modes;
}

}  // namespace piptub::e2e
