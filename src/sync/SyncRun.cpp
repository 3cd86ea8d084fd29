#include "sync/SyncRun.h"

#include <set>

#include "sync/EntryDigest.h"

namespace piptub::sync {
namespace {

// How often a new to-do's UID is tried again after a to-do of that UID
// turned out to exist already.
constexpr int uidAttempts = 4;

std::string entryName(const std::vector<TaskEntry>& entries, int index) {
  return "entry " + std::to_string(index + 1) + " \"" + entries[static_cast<std::size_t>(index)].job + "\"";
}

class Runner {
 public:
  Runner(const Plan& plan, const std::vector<TaskEntry>& entries, const std::vector<KnownTodo>& todos,
         const std::vector<PairRecord>& records, TodoStore& store, const TodoMapping& mapping,
         const std::function<void(int, int)>& progress, std::size_t capacity)
      : plan_(plan), entries_(entries), todos_(todos), records_(records), store_(store), mapping_(mapping),
        progress_(progress), capacity_(capacity) {
    for (const KnownTodo& todo : todos) hrefs_.insert(todo.href);
    for (const PairRecord& record : records) hrefs_.insert(record.href);
  }

  SyncOutcome run() {
    std::vector<bool> dropped(entries_.size());
    std::vector<TaskEntry> changed = entries_;
    std::vector<TaskEntry> added;
    // Room for new entries: what the file may hold, less what stays of it.
    const std::size_t staying = entries_.size() - static_cast<std::size_t>(plan_.entriesToRemove);
    std::size_t room = capacity_ > staying ? capacity_ - staying : 0;
    int writes = 0, written = 0;
    for (const Action& action : plan_.actions)
      if (action.step == Step::send || action.step == Step::update || action.step == Step::erase) ++writes;
    if (progress_ && writes) progress_(0, writes);

    for (const Action& action : plan_.actions) {
      switch (action.step) {
        case Step::inStep:
          pair(todo(action).href, todo(action).etag, entries_[index(action.entry)], todo(action).hash);
          break;
        case Step::take: {
          if (room == 0) {
            leave(action, "not taken in: a work file holds at most " + std::to_string(capacity_) + " entries");
            break;
          }
          --room;
          const TaskEntry& entry = todo(action).reading->entry;
          added.push_back(entry);
          pair(todo(action).href, todo(action).etag, entry, todo(action).hash);
          if (!action.keptTwice) ++outcome_.counts.added;
          break;
        }
        case Step::change: {
          const TaskEntry& entry = todo(action).reading->entry;
          changed[index(action.entry)] = entry;
          pair(todo(action).href, todo(action).etag, entry, todo(action).hash);
          ++outcome_.counts.changed;
          break;
        }
        case Step::drop:
          dropped[index(action.entry)] = true;
          ++outcome_.counts.removed;
          break;
        case Step::conflict:
          // Named and left unpaired: the next sync finds the same two again.
          outcome_.failures.push_back(entryName(entries_, action.entry) + " and the to-do " + todo(action).href +
                                      describeTodo(todo(action)) +
                                      " are one item that differs on the two sides, with no state of an earlier "
                                      "sync to say which side changed: neither is written; --sync-keep here (the "
                                      "work file's side wins), there (the server's) or both (kept as two) settles it");
          break;
        case Step::send:
        case Step::update:
        case Step::erase:
          if (outcome_.stopped) {
            untried(action);
          } else {
            write(action);
            ++written;
            if (progress_) progress_(written, writes);
          }
          break;
      }
    }

    for (std::size_t e = 0; e < changed.size(); ++e)
      if (!dropped[e]) outcome_.entries.push_back(changed[e]);
    for (TaskEntry& entry : added) outcome_.entries.push_back(std::move(entry));
    if (untried_)
      outcome_.failures.push_back(std::to_string(untried_) + (untried_ == 1 ? " more item" : " more items") +
                                  " not tried after that; the next sync takes them up");
    outcome_.entriesChanged = !added.empty() || outcome_.counts.changed || outcome_.counts.removed > erased_;
    // A write that failed leaves its pair as the last sync saw it, so the
    // next sync finds the same change again; unless another action paired
    // its to-do anew meanwhile.
    for (int r : keptRecords_) {
      const PairRecord& record = records_[static_cast<std::size_t>(r)];
      if (!pairedHrefs_.count(record.href)) pair(record);
    }
    return std::move(outcome_);
  }

 private:
  static std::size_t index(int i) { return static_cast<std::size_t>(i); }
  static std::string describeTodo(const KnownTodo& todo) {
    if (!todo.reading) return {};
    return std::string(" \"") + todo.reading->entry.job + "\"" + (todo.done ? " (done there)" : "");
  }
  const KnownTodo& todo(const Action& action) const { return todos_[index(action.todo)]; }

  void pair(const PairRecord& record) {
    pairedHrefs_.insert(record.href);
    outcome_.pairs.push_back(record);
  }
  void pair(const std::string& href, const std::string& etag, const TaskEntry& entry, const std::string& hash) {
    pair(PairRecord{href, etag, entryHash(entry), entryKey(entry), hash});
  }

  // Records a write left undone.
  void leave(const Action& action, const std::string& why) {
    std::string what;
    if (action.entry >= 0) {
      what = entryName(entries_, action.entry);
    } else {
      what = "the to-do " + todo(action).href + describeTodo(todo(action));
    }
    outcome_.failures.push_back(what + ": " + why);
    if (action.record >= 0 && action.step != Step::send) keptRecords_.push_back(action.record);
  }

  // A write not tried once the server stopped answering: counted, not named
  // one by one.
  void untried(const Action& action) {
    ++untried_;
    if (action.record >= 0 && action.step != Step::send) keptRecords_.push_back(action.record);
  }

  // Handles a write's failure; true when it succeeded.
  bool succeeded(const Action& action, const StoreOutcome& result) {
    switch (result.kind) {
      case StoreOutcome::Kind::done:
        return true;
      case StoreOutcome::Kind::conflict:
        leave(action, "changed on the server meanwhile; the next sync takes it up");
        return false;
      case StoreOutcome::Kind::stopped:
        outcome_.stopped = true;
        [[fallthrough]];
      case StoreOutcome::Kind::gone:
      case StoreOutcome::Kind::failed:
        leave(action, result.problem);
        return false;
    }
    return false;
  }

  void write(const Action& action) {
    switch (action.step) {
      case Step::send: send(action); break;
      case Step::update: update(action); break;
      case Step::erase: erase(action); break;
      default: break;
    }
  }

  void send(const Action& action) {
    const TaskEntry& entry = entries_[index(action.entry)];
    for (int attempt = 0; attempt < uidAttempts; ++attempt) {
      // The UID comes from the entry, so the same entry sent again after a
      // lost answer names the same to-do, which If-None-Match keeps single.
      std::string uid;
      std::string href;
      for (int salt = 0;; ++salt) {
        uid = todoUid(entry, salt);
        href = store_.hrefFor(uid);
        if (!hrefs_.count(href)) break;
      }
      hrefs_.insert(href);
      const std::string data = mapping_.newTodo(entry, uid);
      std::string etag;
      const StoreOutcome result = store_.create(href, data, etag);
      if (result.kind == StoreOutcome::Kind::conflict) {
        // A to-do of that name came meanwhile: the same entry sent from
        // another machine is this one's; anything else, the next name.
        std::string theirs;
        if (store_.get(href, theirs, etag).kind == StoreOutcome::Kind::done) {
          const std::optional<TodoReading> reading = mapping_.read(theirs);
          const std::optional<TodoReading> ours = mapping_.read(data);
          if (reading && ours && !reading->done && todoHash(*reading) == todoHash(*ours)) {
            pair(href, etag, entry, todoHash(*reading));
            return;
          }
        }
        continue;
      }
      if (!succeeded(action, result)) return;
      const std::optional<TodoReading> reading = mapping_.read(data);
      pair(href, etag, entry, reading ? todoHash(*reading) : std::string());
      if (action.keptTwice)
        ++outcome_.counts.keptTwice;
      else
        ++outcome_.counts.sent;
      return;
    }
    leave(action, "the server has to-dos under every name tried for it");
  }

  void update(const Action& action) {
    const TaskEntry& entry = entries_[index(action.entry)];
    const KnownTodo& known = todo(action);
    std::string data, etag;
    if (known.data) {
      data = *known.data;
      etag = known.etag;
    } else {
      const StoreOutcome got = store_.get(known.href, data, etag);
      if (got.kind == StoreOutcome::Kind::gone) {
        // Deleted there since the listing, changed here: the entry goes as
        // a new to-do, as when the listing had shown it gone.
        send(action);
        return;
      }
      if (!succeeded(action, got)) return;
      const std::optional<TodoReading> reading = mapping_.read(data);
      if (etag.empty()) etag = known.etag;
      // Still the version the plan was made from: as the last sync left it,
      // or as listed.
      const bool unchanged = reading && (action.record >= 0 ? etag == records_[index(action.record)].etag ||
                                                                   todoHash(*reading) == records_[index(action.record)].todoHash
                                                             : etag == known.etag || todoHash(*reading) == known.hash);
      if (!unchanged) {
        leave(action, "changed on the server meanwhile; the next sync takes it up");
        return;
      }
    }
    const std::string text = mapping_.applied(data, entry);
    if (!succeeded(action, store_.replace(known.href, text, etag))) return;
    const std::optional<TodoReading> reading = mapping_.read(text);
    pair(known.href, etag, entry, reading ? todoHash(*reading) : std::string());
    ++outcome_.counts.sent;
  }

  void erase(const Action& action) {
    const KnownTodo& known = todo(action);
    if (!succeeded(action, store_.remove(known.href, known.etag))) return;
    ++outcome_.counts.removed;
    ++erased_;
  }

  const Plan& plan_;
  const std::vector<TaskEntry>& entries_;
  const std::vector<KnownTodo>& todos_;
  const std::vector<PairRecord>& records_;
  TodoStore& store_;
  const TodoMapping& mapping_;
  const std::function<void(int, int)>& progress_;
  std::size_t capacity_;
  std::set<std::string> hrefs_;  // every href known to be taken
  std::set<std::string> pairedHrefs_;
  std::vector<int> keptRecords_;
  int erased_ = 0;
  int untried_ = 0;
  SyncOutcome outcome_;
};

}  // namespace

std::string todoHash(const TodoReading& reading) { return entryHash(reading.entry); }

std::vector<EntryView> entryViews(const std::vector<TaskEntry>& entries, const TodoMapping& mapping) {
  std::vector<EntryView> views;
  views.reserve(entries.size());
  for (const TaskEntry& entry : entries) {
    // Compared with a to-do as it would read back, so that what the mapping
    // cannot carry (a control byte, a date no calendar holds) still pairs.
    const std::optional<TodoReading> back = mapping.read(mapping.newTodo(entry, "pairing@piptub"));
    EntryView view{entryHash(entry), entryKey(entry), back ? todoHash(*back) : entryHash(entry)};
    for (int salt = 0; salt < uidSaltsLookedFor; ++salt) view.uids.push_back(todoUid(entry, salt));
    // The identity as a to-do of it reads back, as content is compared.
    view.identity = entryIdentity(back ? back->entry : entry);
    views.push_back(std::move(view));
  }
  return views;
}

bool unchangedSince(const std::vector<TaskEntry>& entries, const std::vector<PairRecord>& records) {
  if (entries.size() != records.size()) return false;
  std::multiset<std::string> here, then;
  for (const TaskEntry& entry : entries) here.insert(entryHash(entry));
  for (const PairRecord& record : records) then.insert(record.entryHash);
  return here == then;
}

std::vector<TodoView> todoViews(const std::vector<KnownTodo>& todos) {
  std::vector<TodoView> views;
  views.reserve(todos.size());
  for (const KnownTodo& todo : todos) {
    TodoView view{todo.href, todo.etag, todo.hash, todo.done};
    if (todo.reading) {
      view.uid = todo.reading->uid;
      view.identity = entryIdentity(todo.reading->entry);
    }
    views.push_back(std::move(view));
  }
  return views;
}

SyncOutcome carryOut(const Plan& plan, const std::vector<TaskEntry>& entries, const std::vector<KnownTodo>& todos,
                     const std::vector<PairRecord>& records, TodoStore& store, const TodoMapping& mapping,
                     const std::function<void(int, int)>& progress, std::size_t capacity) {
  return Runner(plan, entries, todos, records, store, mapping, progress, capacity).run();
}

}  // namespace piptub::sync
