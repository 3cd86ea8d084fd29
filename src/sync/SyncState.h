#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "sync/PrivateFolder.h"
#include "sync/SyncPlan.h"

namespace piptub::sync {

// What the last sync of one work file with one collection saw: which entry is
// which to-do with the hashes and tags of both sides, and the collection's
// sync token and ctag as that sync listed them. Both are only ever compared
// for equality ("nothing changed there"), and both are left empty after a
// sync that wrote to the server: a server whose token is made from its
// members alone can come back to an old token once other clients undo those
// writes, so the next sync lists every to-do's tag instead.
struct SyncState {
  std::string collection;
  std::string syncToken;
  std::string ctag;
  std::vector<PairRecord> pairs;
  unsigned long long generation = 0;  // counts the writes, so the newer of two whole copies is known
};

// The user's state folder for the program: $XDG_STATE_HOME/piptub, or
// ~/.local/state/piptub when XDG_STATE_HOME is unset or not an absolute path.
// Empty when neither that nor HOME is set.
std::filesystem::path stateFolder();

// The name of the state file of the work file `workFile` (an absolute path)
// and the collection `url`: one per pair, named by the work file's name and
// a hash of both. Its copy has ".copy" added.
std::string stateNameFor(const std::filesystem::path& workFile, const std::string& url);
std::string copyNameOf(const std::string& stateName);

// The state file's text: a heading with its version, the values, and a
// last line with the length and a checksum of all before it, so that a file
// cut short, emptied or garbled is known as such.
std::string stateText(const SyncState& state);
// What is wrong with a state file's text ("empty", "cut short", "garbled"),
// or empty when it is whole and `state` holds it.
std::string parseState(const std::string& text, SyncState& state);

// What reading the state found.
struct StateReading {
  enum class Kind {
    found,    // a whole copy: `state` holds it
    none,     // no copy at all: a first sync, or the state folder was deleted
    lost,     // copies there, none whole: `damage` says how
    refused,  // a copy is a symbolic link, another user's or writable by others: `damage` says which
  };
  Kind kind = Kind::none;
  SyncState state;
  std::string damage;
  // A copy that was missing or damaged and was written again from the
  // other, for standard error.
  std::vector<std::string> repaired;
};

// Reads both copies of the state `name`; a whole copy is used (the newer of
// two) and a missing or damaged one is written again from it at once.
StateReading readState(const PrivateFolder& folder, const std::string& name);

// Writes the state to both copies, one after the other, each complete before
// the other is touched: whatever stops it, one copy stays whole and no older
// than the last sync's. 0 or an error code.
int writeState(const PrivateFolder& folder, const std::string& name, SyncState state);

}  // namespace piptub::sync
