#pragma once

#include <string>
#include <utility>

#include "frame/FrameFixture.h"
#include "frame/ScreenFlow.h"

namespace piptub {

// The operations of the main menu on JOB.DAT in the test folder, run through
// the dispatcher on 12-22-2026, with Caps Lock off: keys arrive as typed.
class TaskScreenFixture : public FrameFixture {
 protected:
  TaskScreenFixture() {
    device.setNow(2026, 12, 22, 10, 15);
    program.workFileName = "JOB.DAT";
  }

  // Runs from `screen` until the script runs out (true) or the program ends.
  bool runFrom(Screen screen) {
    return twin.run([&] { runScreens(program, Next{std::move(screen)}); });
  }

  // An 80-column row holding each text from its column, blanks elsewhere.
  static std::string rowOf(std::initializer_list<std::pair<int, std::string>> pieces) {
    std::string row(80, ' ');
    for (const auto& [column, text] : pieces) row.replace(static_cast<std::size_t>(column - 1), text.size(), text);
    return row.substr(0, 80);
  }

  bool mainMenuShown() const { return twin.text(4, 29, 24) == " Program functions are: "; }
  bool fileMenuShown() const { return twin.text(7, 31, 21) == "1 = Display Directory"; }
};

}  // namespace piptub
