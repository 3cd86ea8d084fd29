#pragma once

#include <gtest/gtest.h>

#include <string>

#include "console/HeadlessConsole.h"
#include "console/KeyText.h"
#include "frame/Program.h"

namespace piptub {

// A program on the headless twin with a blue screen, Caps Lock off.
class FrameFixture : public ::testing::Test {
 protected:
  FrameFixture() {
    console.setColor(7, 1);
    console.clearScreen();
  }

  // The character at a cell.
  char at(int row, int column) const { return static_cast<char>(twin.screen().at(row, column).character); }

  HeadlessConsole twin;
  ConsoleScreen& console = twin.console;
  HeadlessDevice& device = twin.device;
  Program program{twin.console};
};

}  // namespace piptub
