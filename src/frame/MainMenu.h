#pragma once

#include "frame/ScreenFlow.h"

namespace piptub {

// The main menu by its normal entry: the due count is reset first, so the
// "(Jobs due)." notice does not show.
Next mainMenuNormalEntry();
// The main menu right after a work file was opened: the due count stands.
Next mainMenuStartUpEntry();

}  // namespace piptub
