#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sync/SyncPlan.h"
#include "sync/TodoStore.h"

namespace piptub::sync {

// A to-do of the collection as this sync knows it: from the listing, with its
// text and reading, or as the last sync left it (then only its tag and hash).
struct KnownTodo {
  std::string href;
  std::string etag;
  std::optional<std::string> data;
  std::optional<TodoReading> reading;
  std::string hash;
  bool done = false;
};

// The views the plan is made from: entries and to-dos as the planner sees them.
std::vector<EntryView> entryViews(const std::vector<TaskEntry>& entries, const TodoMapping& mapping);
std::vector<TodoView> todoViews(const std::vector<KnownTodo>& todos);

// Whether the entries are those the last sync left, as its pairs tell
// (their order aside): with the collection as it was too, there is nothing
// to do, and no entry needs mapping.
bool unchangedSince(const std::vector<TaskEntry>& entries, const std::vector<PairRecord>& records);

// The hash of the entry a to-do reads as.
std::string todoHash(const TodoReading& reading);

struct SyncCounts {
  int sent = 0;       // to-dos made or changed on the server
  int added = 0;      // entries added at the end of the work file
  int changed = 0;    // entries changed where they stand
  int removed = 0;    // entries removed here and to-dos deleted there
  int keptTwice = 0;  // entries changed on both sides, both versions kept
};

struct SyncOutcome {
  std::vector<TaskEntry> entries;  // the work file as it is to be written
  bool entriesChanged = false;
  std::vector<PairRecord> pairs;  // the state to keep for the next sync
  SyncCounts counts;
  std::vector<std::string> failures;  // one line per item left undone
  bool stopped = false;               // the server stopped answering or the user interrupted
};

// Carries out a plan: the server's writes one by one (reporting `progress`
// as items done of items to do), the work file's changes in memory. What
// fails is named and left as the last sync saw it, so the next sync takes it
// up again; once the server stops answering, the writes left are not tried.
// To-dos that would grow the work file beyond `capacity` entries stay out
// of it the same way.
SyncOutcome carryOut(const Plan& plan, const std::vector<TaskEntry>& entries, const std::vector<KnownTodo>& todos,
                     const std::vector<PairRecord>& records, TodoStore& store, const TodoMapping& mapping,
                     const std::function<void(int done, int total)>& progress = {},
                     std::size_t capacity = TaskTable::capacity);

}  // namespace piptub::sync
