#pragma once

#include <functional>
#include <string>
#include <vector>

#include "caldav/CalendarCollection.h"
#include "sync/IcalMapping.h"
#include "sync/SyncPlan.h"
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
  bool unchanged = false;  // its to-dos are as the last sync left them (its sync token, ctag or tags say so)
  std::vector<std::string> problems;  // members left unread or refused, for people
};

// Lists the collection: nothing when its sync token or ctag says it is as
// the last sync left it; else the tags of all its to-dos (a whole listing,
// which no server may shorten, so a to-do another client made and deleted
// meanwhile is never missed) and the text of those new or changed since the
// last sync, in batches (`progress` is told how many of how many came). A
// member gone meanwhile (404) is deleted there. A member the server cannot
// give, whose text is no iCalendar, or that lies outside the collection is
// named in `view.problems`; one the last sync saw stays as it saw it.
caldav::ServerOutcome viewServer(caldav::CalendarCollection& collection, const caldav::CollectionFacts& facts,
                                 const SyncState& state, const IcalMapping& mapping, ServerView& view,
                                 const std::function<void(int, int)>& progress);

// The text of the to-dos the plan updates that the listing did not fetch,
// in batches, so that an update needs no GET of its own. A text whose tag
// is not the one listed is kept with the listed tag: the update then names
// that version and the server refuses it (412) as changed meanwhile.
caldav::ServerOutcome fetchForUpdates(caldav::CalendarCollection& collection, const Plan& plan,
                                      std::vector<KnownTodo>& todos);

}  // namespace piptub::sync
