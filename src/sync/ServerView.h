#pragma once

#include <string>
#include <vector>

#include "caldav/CalendarCollection.h"
#include "sync/SyncRun.h"
#include "sync/SyncState.h"
#include "sync/TodoStore.h"

namespace piptub::sync {

// The collection's to-dos as this sync sees them, and the token and ctag to keep.
struct ServerView {
  std::vector<KnownTodo> todos;
  std::string syncToken;
  std::string ctag;
  bool seenEmpty = false;  // the collection holds no to-do at all (completed ones count as some)
};

// Lists the collection: nothing when its sync token or ctag says it is as
// the last sync left it, the changes since that token when the server keeps
// them, else every to-do.
caldav::ServerOutcome viewServer(caldav::CalendarCollection& collection, const caldav::CollectionFacts& facts, const SyncState& state,
                         const TodoMapping& mapping, ServerView& view);

}  // namespace piptub::sync
