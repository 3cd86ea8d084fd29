#pragma once

#include <gtest/gtest.h>

#include <string>

#include "console/HeadlessConsole.h"
#include "console/KeyText.h"
#include "frame/Program.h"
#include "support/TempFolder.h"

namespace piptub {

// A program on the headless twin with a blue screen, Caps Lock off, started
// in a temporary folder (drive A: and the current directory).
class FrameFixture : public ::testing::Test {
 protected:
  FrameFixture() {
    console.useFolders(folder.path(), folder.path());
    console.setColor(7, 1);
    console.clearScreen();
  }

  // The character at a cell.
  char at(int row, int column) const { return static_cast<char>(twin.screen().at(row, column).character); }

  // A work-file line of ten quoted fields.
  static std::string line(std::initializer_list<std::string> fields) {
    std::string text;
    int count = 0;
    for (const std::string& field : fields) {
      text += (count++ ? ",\"" : "\"") + field + "\"";
    }
    for (; count < 10; ++count) text += count ? ",\"\"" : "\"\"";
    return text + "\r\n";
  }

  TempFolder folder;
  HeadlessConsole twin;
  ConsoleScreen& console = twin.console;
  HeadlessDevice& device = twin.device;
  Program program{twin.console};
};

}  // namespace piptub
