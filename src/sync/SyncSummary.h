#pragma once

#include <string>

#include "sync/SyncRun.h"

namespace piptub::sync {

// The line a sync ends with: "FILE: n to-dos sent, n entries added, n entries
// changed, n removed, n kept twice".
std::string summaryLine(const std::string& file, const SyncCounts& counts);

}  // namespace piptub::sync
