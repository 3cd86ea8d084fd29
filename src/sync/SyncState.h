#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "sync/SyncPlan.h"

namespace piptub::sync {

// What the last sync of one work file with one collection saw: which entry is
// which to-do with the hashes and tags of both sides, and the collection's
// sync token and ctag as they were before that sync wrote anything (so the
// next one hears of every change made since, its own included).
struct SyncState {
  std::string collection;
  std::string syncToken;
  std::string ctag;
  std::vector<PairRecord> pairs;
};

// The user's state folder for the program: $XDG_STATE_HOME/piptub, or
// ~/.local/state/piptub when XDG_STATE_HOME is unset or not an absolute path.
// Empty when neither that nor HOME is set.
std::filesystem::path stateFolder();

// The state file of the work file `workFile` (an absolute path) and the
// collection `url`: one per pair, named by the work file's name and a hash
// of both.
std::filesystem::path stateFileFor(const std::filesystem::path& folder, const std::filesystem::path& workFile,
                                   const std::string& url);

// Reads a state file. A missing file is an empty state (the first sync); so
// is one that is not a state file of this program (it is then replaced), as
// a sync without state only pairs by content and loses nothing. False when it
// exists and cannot be read.
bool readState(const std::filesystem::path& file, SyncState& state);

// Writes the state file crash-safe (a complete new file renamed over the
// old one), making the folder (private to the user) where needed; 0 or an
// error code.
int writeState(const std::filesystem::path& file, const SyncState& state);

}  // namespace piptub::sync
