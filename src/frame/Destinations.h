#pragma once

#include "frame/ScreenFlow.h"

namespace piptub {

// The screens the frame leads to without knowing them. The menus, the error
// handler and start-up name only these; the program's top
// (piptub/Destinations.cpp) says which screen each one is, so the frame never
// names the operations built on it.
namespace destinations {

// The operation of main-menu choice 1 to 9.
Next mainMenuChoice(int choice);
// The operation of file-maintenance choice 1 to 9.
Next fileMenuChoice(int choice);
// The file-maintenance menu from its beginning.
Next fileMaintenanceMenu();
// The start-up dialog that chooses a new or an existing work file.
Next chooseWorkFile();

}  // namespace destinations
}  // namespace piptub
