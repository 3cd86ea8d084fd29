#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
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

// The modes are as before the program and echo and line editing are on,
// by what the script wrote in `folder`.
inline void expectTerminalRestored(const std::filesystem::path& folder) {
  auto read = [&](const char* name) {
    std::ifstream in(folder / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  EXPECT_FALSE(read("before").empty());
  EXPECT_EQ(read("after"), read("before"));
  std::string modes = read("modes");
  EXPECT_TRUE(hasWord(modes, "echo")) << modes;
  EXPECT_TRUE(hasWord(modes, "icanon")) << modes;
  EXPECT_TRUE(hasWord(modes, "isig")) << modes;
}

inline void expectTerminalRestored(const TempFolder& folder) { expectTerminalRestored(folder.path()); }

}  // namespace piptub::e2e
