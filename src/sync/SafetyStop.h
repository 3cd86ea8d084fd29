#pragma once

#include <string>
#include <vector>

#include "sync/ServerView.h"
#include "sync/SyncPlan.h"
#include "sync/SyncState.h"

namespace piptub::sync {

// Why the sync must not go on without --sync-accept-empty: a side found
// empty after a sync that saw items in it, or holding none of them any more
// (a wiped or replaced collection another client has added to since, a work
// file replaced by another), would empty the other. Empty when it may go on.
std::string safetyStop(const Plan& plan, const SyncState& state, const ServerView& view,
                       const std::vector<EntryView>& entries, const std::string& fileName,
                       const std::string& url);

}  // namespace piptub::sync
