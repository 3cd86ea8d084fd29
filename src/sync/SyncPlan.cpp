#include "sync/SyncPlan.h"

#include <algorithm>
#include <map>

namespace piptub::sync {
namespace {

class Planner {
 public:
  Planner(const std::vector<EntryView>& entries, const std::vector<TodoView>& todos,
          const std::vector<PairRecord>& records, Keep keep)
      : entries_(entries), todos_(todos), records_(records), keep_(keep), entryUsed_(entries.size()),
        todoUsed_(todos.size()), recordUsed_(records.size()) {
    for (std::size_t t = 0; t < todos.size(); ++t) byHref_[todos[t].href] = static_cast<int>(t);
    for (std::size_t r = 0; r < records.size(); ++r) recordByHref_[records[r].href] = static_cast<int>(r);
  }

  Plan plan() {
    pairUnchanged();
    pairNewTodosByContent();
    pairChangedTodosByContent();
    for (std::size_t r = 0; r < records_.size(); ++r)
      if (!recordUsed_[r]) planRecord(static_cast<int>(r));
    pairByIdentity();
    for (std::size_t e = 0; e < entries_.size(); ++e)
      if (!entryUsed_[e]) add({Step::send, static_cast<int>(e)});
    for (std::size_t t = 0; t < todos_.size(); ++t)
      if (!todoUsed_[t] && !todos_[t].done) add({Step::take, -1, static_cast<int>(t)});
    return plan_;
  }

 private:
  void add(Action action) {
    if (action.entry >= 0) entryUsed_[static_cast<std::size_t>(action.entry)] = true;
    if (action.todo >= 0) todoUsed_[static_cast<std::size_t>(action.todo)] = true;
    if (action.record >= 0) recordUsed_[static_cast<std::size_t>(action.record)] = true;
    if (action.step == Step::drop) ++plan_.entriesToRemove;
    if (action.step == Step::erase) ++plan_.todosToDelete;
    plan_.actions.push_back(action);
  }

  int todoAt(const std::string& href) const {
    auto found = byHref_.find(href);
    return found == byHref_.end() || todoUsed_[static_cast<std::size_t>(found->second)] ? -1 : found->second;
  }

  // The first entry not yet planned whose `field` is `value`.
  int freeEntry(std::string EntryView::*field, const std::string& value) const {
    for (std::size_t e = 0; e < entries_.size(); ++e)
      if (!entryUsed_[e] && entries_[e].*field == value) return static_cast<int>(e);
    return -1;
  }

  bool todoUnchanged(const PairRecord& record, const TodoView& todo) const {
    return !todo.done && (todo.etag == record.etag || todo.hash == record.todoHash);
  }

  // Pairs whose entry and to-do are both as the last sync left them.
  void pairUnchanged() {
    for (std::size_t r = 0; r < records_.size(); ++r) {
      const int t = todoAt(records_[r].href);
      if (t < 0 || !todoUnchanged(records_[r], todos_[static_cast<std::size_t>(t)])) continue;
      const int e = freeEntry(&EntryView::hash, records_[r].entryHash);
      if (e >= 0) add({Step::inStep, e, t, static_cast<int>(r)});
    }
  }

  // A to-do the last sync did not see that reads as an unpaired entry is that
  // entry: a first sync, a lost state, or a sync stopped after its write.
  void pairNewTodosByContent() {
    for (std::size_t t = 0; t < todos_.size(); ++t) {
      if (todoUsed_[t] || todos_[t].done || recordByHref_.count(todos_[t].href)) continue;
      const int e = freeEntry(&EntryView::pairingHash, todos_[t].hash);
      if (e >= 0) add({Step::inStep, e, static_cast<int>(t)});
    }
  }

  // A changed to-do that now reads as an unpaired entry: the same change on
  // both sides, or a change taken in by a sync stopped before its record.
  void pairChangedTodosByContent() {
    for (std::size_t t = 0; t < todos_.size(); ++t) {
      auto record = recordByHref_.find(todos_[t].href);
      if (todoUsed_[t] || todos_[t].done || record == recordByHref_.end()) continue;
      const int r = record->second;
      if (recordUsed_[static_cast<std::size_t>(r)]) continue;
      const int e = freeEntry(&EntryView::pairingHash, todos_[t].hash);
      if (e >= 0) add({Step::inStep, e, static_cast<int>(t), r});
    }
  }

  void planRecord(int r) {
    const PairRecord& record = records_[static_cast<std::size_t>(r)];
    const int t = todoAt(record.href);
    int e = freeEntry(&EntryView::hash, record.entryHash);
    const bool entryChanged = e < 0 && (e = freeEntry(&EntryView::key, record.entryKey)) >= 0;
    const TodoView* todo = t >= 0 ? &todos_[static_cast<std::size_t>(t)] : nullptr;
    const bool todoGone = !todo;
    const bool todoDone = todo && todo->done;
    const bool todoChanged = todo && !todo->done && !todoUnchanged(record, *todo);

    if (e < 0) {  // deleted here
      if (todoChanged)
        add({Step::take, -1, t, r});
      else if (todo && !todoDone)
        add({Step::erase, -1, t, r});
      else
        recordUsed_[static_cast<std::size_t>(r)] = true;  // gone on both sides
      return;
    }
    if (!entryChanged) {
      if (todoGone || todoDone)
        add({Step::drop, e, t, r});
      else if (todoChanged)
        add({Step::change, e, t, r});
      else
        add({Step::inStep, e, t, r});  // reached only for a to-do re-tagged without a change
      return;
    }
    // Changed here.
    if (todoGone) {
      add({Step::send, e, -1, r});
    } else if (todoDone) {
      add({Step::send, e, -1, r, true});
      todoUsed_[static_cast<std::size_t>(t)] = true;
      ++plan_.keptTwice;
    } else if (!todoChanged) {
      add({Step::update, e, t, r});
    } else if (entries_[static_cast<std::size_t>(e)].pairingHash == todo->hash) {
      add({Step::inStep, e, t, r});
    } else {
      add({Step::send, e, -1, r, true});
      add({Step::take, -1, t, -1, true});
      ++plan_.keptTwice;
    }
  }

  // Entries and to-dos no record pairs and no content matches, paired by
  // the UID the sync gives an entry's to-do, then by task text and date
  // entered: an item changed on one side or both while no state said so.
  void pairByIdentity() {
    auto unpairedTodo = [&](std::size_t t) { return !todoUsed_[t] && !recordByHref_.count(todos_[t].href); };
    for (std::size_t t = 0; t < todos_.size(); ++t) {
      if (!unpairedTodo(t) || todos_[t].uid.empty()) continue;
      for (std::size_t e = 0; e < entries_.size(); ++e) {
        const std::vector<std::string>& uids = entries_[e].uids;
        if (!entryUsed_[e] && std::find(uids.begin(), uids.end(), todos_[t].uid) != uids.end()) {
          settle(static_cast<int>(e), static_cast<int>(t));
          break;
        }
      }
    }
    for (std::size_t t = 0; t < todos_.size(); ++t) {
      if (!unpairedTodo(t) || todos_[t].identity.empty()) continue;
      const int e = freeEntry(&EntryView::identity, todos_[t].identity);
      if (e >= 0) settle(e, static_cast<int>(t));
    }
  }

  void settle(int e, int t) {
    const TodoView& todo = todos_[static_cast<std::size_t>(t)];
    if (!todo.done && entries_[static_cast<std::size_t>(e)].pairingHash == todo.hash) {
      add({Step::inStep, e, t});
      return;
    }
    switch (keep_) {
      case Keep::none:
        add({Step::conflict, e, t});
        ++plan_.conflicts;
        return;
      case Keep::here:
        if (!todo.done) return add({Step::update, e, t});
        break;
      case Keep::there:
        return add({todo.done ? Step::drop : Step::change, e, t});
      case Keep::both:
        break;
    }
    // Both sides kept: the entry goes out as a new to-do, the to-do comes in.
    add({Step::send, e, -1, -1, true});
    if (todo.done)
      todoUsed_[static_cast<std::size_t>(t)] = true;
    else
      add({Step::take, -1, t, -1, true});
    ++plan_.keptTwice;
  }

  const std::vector<EntryView>& entries_;
  const std::vector<TodoView>& todos_;
  const std::vector<PairRecord>& records_;
  Keep keep_;
  std::vector<bool> entryUsed_, todoUsed_, recordUsed_;
  std::map<std::string, int> byHref_, recordByHref_;
  Plan plan_;
};

}  // namespace

Plan planSync(const std::vector<EntryView>& entries, const std::vector<TodoView>& todos,
              const std::vector<PairRecord>& records, Keep keep) {
  return Planner(entries, todos, records, keep).plan();
}

}  // namespace piptub::sync
