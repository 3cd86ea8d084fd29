#include "maintenance/FileMaintenanceMenu.h"

#include "frame/MainMenu.h"
#include "frame/Program.h"

namespace piptub {

Next fileMaintenanceMenuEntry() {
  // The menu's screens are not part of the program yet: a beep, and the main menu.
  return Next{[](Program& program) {
    program.console.beep();
    return mainMenuNormalEntry();
  }};
}

}  // namespace piptub
