/*
 * Feeds safetyStop a hand-made plan, last state, server view and entry list, and compares the
 * message it returns word for word, an empty one letting the sync go on. The rows of one table
 * drive a single test body. planSync takes no part, so a row sets the removal counts itself and
 * can pair an emptied side with a plan that removes nothing.
 */
#include "sync/SafetyStop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace piptub::sync {
namespace {

// The last sync saw two pairs: entries "e1"/"e2" (keys "k1"/"k2") with their
// to-dos at /c/1.ics and /c/2.ics.
SyncState lastSync() {
  SyncState state;
  state.pairs = {{"/c/1.ics", "1", "e1", "k1", "t1"}, {"/c/2.ics", "1", "e2", "k2", "t2"}};
  return state;
}

// The hash "t" equals neither "t1" nor "t2", so a to-do made here matches the last sync by its
// href and not by its content.
KnownTodo todoAt(const std::string& href) { return KnownTodo{href, "1", std::nullopt, std::nullopt, "t", false}; }

struct Case {
  const char* what;
  bool stateKept;              // the last sync saw the two pairs
  std::vector<std::string> there;  // the hrefs the collection holds now
  std::vector<EntryView> here;     // the entries the file holds now
  // Set independently of the lists above: with the collection emptied, 2 entries to remove stop
  // the sync and 0 let it go on.
  int entriesToRemove, todosToDelete;  // what the plan would do
  std::string stop;            // the message, empty when the sync may go on
};

class SafetyStopTest : public ::testing::TestWithParam<Case> {};

TEST_P(SafetyStopTest, StopsOnlyWhenASideKeepsNothingTheLastSyncSaw) {
  const Case& c = GetParam();
  const SyncState state = c.stateKept ? lastSync() : SyncState{};
  ServerView view;
  for (const std::string& href : c.there) view.todos.push_back(todoAt(href));
  view.seenEmpty = view.todos.empty();
  Plan plan;
  plan.entriesToRemove = c.entriesToRemove;
  plan.todosToDelete = c.todosToDelete;
  EXPECT_EQ(safetyStop(plan, state, view, c.here, "JOB.DAT", "http://h/c/"), c.stop) << c.what;
}

// firstEdited shares just the key k1 with the last sync, and that is enough to count as kept.
// stranger shares neither hash nor key with the two pairs.
const EntryView first{"e1", "k1", "p1"}, firstEdited{"e1x", "k1", "p1x"}, stranger{"s", "ks", "ps"};

// One survivor of the two pairs on a side is enough to go on. The wording follows the counts: 1
// gives "1 entry" or "1 to-do", 2 gives "2 entries" or "2 to-dos".
INSTANTIATE_TEST_SUITE_P(
    Cases, SafetyStopTest,
    ::testing::Values(
        Case{"a first sync has nothing to lose", false, {}, {}, 2, 2, ""},
        Case{"both sides keep what was seen", true, {"/c/1.ics"}, {first}, 1, 1, ""},
        Case{"an entry kept by its key though edited", true, {"/c/1.ics"}, {firstEdited}, 0, 1, ""},
        Case{"the collection emptied",
             true, {}, {first}, 2, 0,
             "http://h/c/ holds no to-dos, though the last sync saw 2; nothing was changed. This sync would remove 2 "
             "entries from JOB.DAT. If the collection was emptied on purpose, run it again with --sync-accept-empty"},
        Case{"the collection replaced by others",
             true, {"/c/9.ics"}, {first}, 1, 0,
             "http://h/c/ holds none of the 2 to-dos the last sync saw; nothing was changed. This sync would remove "
             "1 entry from JOB.DAT. If the collection was emptied on purpose, run it again with --sync-accept-empty"},
        Case{"the collection emptied but nothing to remove", true, {}, {first}, 0, 0, ""},
        Case{"the file emptied",
             true, {"/c/1.ics", "/c/2.ics"}, {}, 0, 2,
             "JOB.DAT holds no entries, though the last sync saw 2; nothing was changed. This sync would delete 2 "
             "to-dos from http://h/c/. If the file was emptied on purpose, run it again with --sync-accept-empty"},
        Case{"the file replaced by another",
             true, {"/c/1.ics"}, {stranger}, 0, 1,
             "JOB.DAT holds none of the 2 entries the last sync saw; nothing was changed. This sync would delete 1 "
             "to-do from http://h/c/. If the file was emptied on purpose, run it again with --sync-accept-empty"},
        Case{"the file emptied but nothing to delete", true, {"/c/1.ics"}, {}, 0, 0, ""}));

}  // namespace
}  // namespace piptub::sync
