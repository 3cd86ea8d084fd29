/*
 * Joins a sync's counts into one line; countText is given a singular and a plural wording, while
 * "removed" and "kept twice" suit one and many alike.
 */
#include "sync/SyncSummary.h"

#include "sync/CountText.h"

namespace piptub::sync {

std::string summaryLine(const std::string& file, const SyncCounts& counts) {
  return file + ": " + countText(counts.sent, "to-do sent", "to-dos sent") + ", " +
         countText(counts.added, "entry added", "entries added") + ", " +
         countText(counts.changed, "entry changed", "entries changed") + ", " + std::to_string(counts.removed) +
         " removed, " + std::to_string(counts.keptTwice) + " kept twice";
}

}  // namespace piptub::sync
