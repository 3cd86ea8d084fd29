#include "sync/SafetyStop.h"

#include <set>

#include "sync/CountText.h"

namespace piptub::sync {

// Why the sync must not go on without --sync-accept-empty: a side found
// empty after a sync that saw items in it, or holding none of them any more
// (a wiped or replaced collection another client has added to since, a work
// file replaced by another), would empty the other. Empty when it may go on.
std::string safetyStop(const Plan& plan, const SyncState& state, const ServerView& view,
                       const std::vector<EntryView>& entries, const std::string& fileName,
                       const std::string& url) {
  if (state.pairs.empty()) return {};
  std::set<std::string> hrefs, marksHere;  // the hrefs there, the hashes and keys of the entries here
  for (const KnownTodo& todo : view.todos) hrefs.insert(todo.href);
  for (const EntryView& entry : entries) marksHere.insert({entry.hash, entry.key});
  bool noneThere = true, noneHere = true;
  for (const PairRecord& record : state.pairs) {
    if (hrefs.count(record.href)) noneThere = false;
    if (marksHere.count(record.entryHash) || marksHere.count(record.entryKey)) noneHere = false;
  }
  const std::string seen = std::to_string(state.pairs.size());
  if (noneThere && plan.entriesToRemove > 0)
    return url + (view.seenEmpty ? " holds no to-dos, though the last sync saw " + seen
                                 : " holds none of the " + countText(static_cast<int>(state.pairs.size()), "to-do", "to-dos") +
                                       " the last sync saw") +
           "; nothing was changed. This sync would remove " +
           countText(plan.entriesToRemove, "entry", "entries") + " from " + fileName +
           ". If the collection was emptied on purpose, run it again with --sync-accept-empty";
  if (noneHere && plan.todosToDelete > 0)
    return fileName + (entries.empty() ? " holds no entries, though the last sync saw " + seen
                                       : " holds none of the " +
                                             countText(static_cast<int>(state.pairs.size()), "entry", "entries") +
                                             " the last sync saw") +
           "; nothing was changed. This sync would delete " + countText(plan.todosToDelete, "to-do", "to-dos") +
           " from " + url + ". If the file was emptied on purpose, run it again with --sync-accept-empty";
  return {};
}

}  // namespace piptub::sync
