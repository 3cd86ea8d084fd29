#pragma once

#include "frame/ScreenFlow.h"

namespace piptub {

// The file-maintenance menu, entered from its beginning.
Next fileMaintenanceMenuEntry();

}  // namespace piptub
