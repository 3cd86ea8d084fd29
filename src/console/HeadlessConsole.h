#pragma once

#include <functional>
#include <string>

#include "console/ConsoleScreen.h"
#include "console/HeadlessDevice.h"

namespace piptub {

// The headless twin: a ConsoleScreen on a HeadlessDevice, with the reads a
// test makes of the screen. A scenario scripts the keys, runs a part of the
// program and then looks at cells, files and printer bytes:
//
//     HeadlessConsole twin;
//     twin.device.key(keys::down).type("\r");
//     twin.run([&] { choice = menuChoice(twin.console, Menu::main); });
//     EXPECT_EQ(twin.text(7, 29, 1), "\x1A");
struct HeadlessConsole {
  HeadlessDevice device;
  ConsoleScreen console{device};

  // Runs the part of the program until it returns (false) or polls for a key
  // after the script has run out (true).
  bool run(const std::function<void()>& part) {
    try {
      part();
      return false;
    } catch (const ScriptEnded&) {
      return true;
    }
  }

  const ScreenBuffer& screen() const { return console.screen(); }
  // `length` characters from row, column as bytes.
  std::string text(int row, int column, int length) const {
    return screen().text(row, column, column + length - 1);
  }
  std::string rowText(int row) const { return screen().text(row); }
  Attribute attribute(int row, int column) const { return screen().at(row, column).attribute; }
  // True when every cell of the run has this colour number and background.
  bool coloured(int row, int column, int length, int colour, int background) const {
    for (int c = column; c < column + length; ++c) {
      Attribute a = attribute(row, c);
      if (a.colourNumber() != colour || a.background() != background) return false;
    }
    return true;
  }
};

}  // namespace piptub
