/*
 * Runs planSync and carryOut together against a collection held in memory and checks the counts,
 * failure messages, pairs and entries that come back, and what the store holds afterwards. A
 * one-line text format takes the place of a real to-do, so a test can read and edit a stored one
 * directly. The pairs one sync returns are handed to the next as its state, while the store lives
 * on between them as a server would. Tests of a change made meanwhile plan first, alter the store
 * and then call carryOut, because the fixture's own sync does both steps in one go.
 */
#include "sync/SyncRun.h"

#include <gtest/gtest.h>

#include <map>

#include "sync/EntryDigest.h"

namespace piptub::sync {
namespace {

// The date is fixed, so a test can work out an entry's digest, and from it the href, by writing
// the same date into digestOf.
TaskEntry entry(const std::string& job, const std::string& comment = "") {
  TaskEntry made;
  made.job = job;
  made.dated = "12-01-2026";
  made.comments[0] = comment;
  return made;
}

// To-dos as text "job|comment|uid|extra", where extra stands for the
// properties an entry does not hold.
class LineMapping : public TodoMapping {
 public:
  std::string newTodo(const TaskEntry& e, const std::string& uid) const override {
    return e.job + "|" + e.comments[0] + "|" + uid + "|";
  }
  // Needs two bars; the third may be missing, which leaves the UID empty. "x||x@other|" reads as
  // task "x", no comment and UID "x@other". DONE counts wherever it stands in the text, the
  // comment included.
  std::optional<TodoReading> read(const std::string& text) const override {
    const auto a = text.find('|'), b = text.find('|', a + 1), c = text.find('|', b + 1);
    if (a == std::string::npos || b == std::string::npos) return std::nullopt;
    TodoReading reading{entry(text.substr(0, a), text.substr(a + 1, b - a - 1)), text.find("DONE") != std::string::npos,
                        c == std::string::npos ? std::string() : text.substr(b + 1, c - b - 1)};
    return reading;
  }
  // Replaces what stands before the second bar and keeps the rest, so "a||u|PRIORITY=1" with the
  // comment "new" becomes "a|new|u|PRIORITY=1". The text must hold two bars, or substr throws.
  std::string applied(const std::string& text, const TaskEntry& e) const override {
    const auto b = text.find('|', text.find('|') + 1);
    return e.job + "|" + e.comments[0] + text.substr(b);
  }
};

// A collection in memory whose answers a test can choose.
class MemoryStore : public TodoStore {
 public:
  std::map<std::string, std::pair<std::string, std::string>> items;  // href -> etag, text
  // A fault answers one write and is then erased, so a later attempt on the same href goes
  // through.
  std::map<std::string, StoreOutcome::Kind> faults;                   // href -> the answer to its next write
  // Counts attempts to create, replace or remove, the refused ones too; get is left out.
  int writes = 0;
  // Raised before each successful create or replace, so the first tag given is "101" and stays
  // apart from the "1" and "7" that tests write by hand.
  int tag = 100;

  // The fault comes before the look at the items, so a test can have a free name answer as taken.
  StoreOutcome create(const std::string& href, const std::string& data, std::string& etag) override {
    if (auto fault = fault_for(href)) return *fault;
    if (items.count(href)) return {StoreOutcome::Kind::conflict, "412"};
    etag = std::to_string(++tag);
    items[href] = {etag, data};
    return {};
  }
  // etag goes in as the version the caller expects and comes out as the new one. A missing href is
  // a conflict here, not gone; testing count first also keeps items[href] from inserting an empty
  // item.
  StoreOutcome replace(const std::string& href, const std::string& data, std::string& etag) override {
    if (auto fault = fault_for(href)) return *fault;
    if (!items.count(href) || items[href].first != etag) return {StoreOutcome::Kind::conflict, "412"};
    etag = std::to_string(++tag);
    items[href] = {etag, data};
    return {};
  }
  // Removing an href that is not there succeeds, so a to-do already deleted elsewhere is no
  // failure.
  StoreOutcome remove(const std::string& href, const std::string& etag) override {
    if (auto fault = fault_for(href)) return *fault;
    if (items.count(href) && items[href].first != etag) return {StoreOutcome::Kind::conflict, "412"};
    items.erase(href);
    return {};
  }
  StoreOutcome get(const std::string& href, std::string& data, std::string& etag) override {
    if (!items.count(href)) return {StoreOutcome::Kind::gone, "404"};
    etag = items[href].first;
    data = items[href].second;
    return {};
  }
  // Cuts the UID at the "@" and takes it whole when there is none, so a bare digest gives the same
  // href as that digest with a domain after it.
  std::string hrefFor(const std::string& uid) const override { return "/c/" + uid.substr(0, uid.find('@')) + ".ics"; }

 private:
  std::optional<StoreOutcome> fault_for(const std::string& href) {
    ++writes;
    auto found = faults.find(href);
    if (found == faults.end()) return std::nullopt;
    StoreOutcome outcome{found->second, "the server answered 500"};
    faults.erase(found);
    return outcome;
  }
};

// The store starts empty for each test, as a new fixture is built for it.
class SyncRunTest : public testing::Test {
 protected:
  // One sync of `entries` with the store, from the state `records`.
  // `listedWithData`: the listing carried each to-do's text (else it is fetched).
  SyncOutcome sync(const std::vector<TaskEntry>& entries, std::vector<PairRecord> records, Keep keep = Keep::none,
                   bool listedWithData = true) {
    std::vector<KnownTodo> todos;
    for (const auto& [href, item] : store.items) {
      // Without the listed text the reading is still filled in, so the plan comes out the same and
      // carryOut has to fetch the text itself when it needs it.
      KnownTodo todo{href, item.first, listedWithData ? std::optional(item.second) : std::nullopt,
                     mapping.read(item.second), "", false};
      // Dereferences the reading unchecked, so a text put into the store by hand must have its two
      // bars.
      todo.hash = todoHash(*todo.reading);
      todo.done = todo.reading->done;
      todos.push_back(todo);
    }
    // The plan's actions name entries and to-dos by position, so carryOut must get the very lists
    // the plan was made from.
    const Plan plan = planSync(entryViews(entries, mapping), todoViews(todos), records, keep);
    return carryOut(plan, entries, todos, records, store, mapping);
  }
  LineMapping mapping;
  MemoryStore store;
};

// A to-do the listing left unfetched (as the last sync saw it) that another
// client deletes before its update: the changed entry goes as a new to-do,
// as when the listing had shown it gone.
TEST_F(SyncRunTest, AnUpdateOfAToDoDeletedMeanwhileSendsTheEntryAnew) {
  SyncOutcome first = sync({entry("a")}, {});
  ASSERT_EQ(first.pairs.size(), 1u);
  const PairRecord record = first.pairs[0];
  // Neither text nor reading is given; the recorded tag and hash make the to-do look unchanged, so
  // the changed comment is planned as an update.
  const std::vector<KnownTodo> todos{{record.href, record.etag, std::nullopt, std::nullopt, record.todoHash, false}};
  const std::vector<TaskEntry> changed{entry("a", "new")};
  const Plan plan = planSync(entryViews(changed, mapping), todoViews(todos), first.pairs);
  // Emptied after planning: had the listing shown the to-do gone, the plan would have been a plain
  // send.
  store.items.clear();
  SyncOutcome second = carryOut(plan, changed, todos, first.pairs, store, mapping);
  EXPECT_TRUE(second.failures.empty());
  EXPECT_EQ(second.counts.sent, 1);
  ASSERT_EQ(store.items.size(), 1u);
  EXPECT_EQ(store.items.begin()->second.second.rfind("a|new|", 0), 0u);
  ASSERT_EQ(second.pairs.size(), 1u);
  EXPECT_EQ(second.pairs[0].href, store.items.begin()->first);
}

TEST_F(SyncRunTest, AFailedWriteIsNamedAndLeftForTheNextSync) {
  const std::vector<TaskEntry> entries{entry("a"), entry("b"), entry("c")};
  SyncOutcome first = sync(entries, {});
  ASSERT_EQ(first.counts.sent, 3);
  ASSERT_TRUE(first.failures.empty());

  // b's comments replaced, c deleted, d added; the server refuses b's update.
  const std::vector<TaskEntry> changed{entry("a"), entry("b", "new"), entry("d")};
  std::string hrefOfB;
  // The hrefs are made from digests, so b's is found by the start of its stored text.
  for (const PairRecord& pair : first.pairs)
    if (store.items[pair.href].second.rfind("b|", 0) == 0) hrefOfB = pair.href;
  store.faults[hrefOfB] = StoreOutcome::Kind::failed;
  SyncOutcome second = sync(changed, first.pairs);
  ASSERT_EQ(second.failures.size(), 1u);
  // Entries are numbered from 1 in the message: b is at index 1.
  EXPECT_EQ(second.failures[0], "entry 2 \"b\": the server answered 500");
  EXPECT_FALSE(second.stopped);
  // This one is d; b's refused update does not count.
  EXPECT_EQ(second.counts.sent, 1);
  EXPECT_EQ(second.counts.removed, 1);
  // What remains is a, b with its old text, and d.
  EXPECT_EQ(store.items.size(), 3u);

  // The next sync finds b's change still to be sent, and nothing else.
  SyncOutcome third = sync(changed, second.pairs);
  EXPECT_TRUE(third.failures.empty());
  EXPECT_EQ(third.counts.sent, 1);
  EXPECT_EQ(third.counts.removed, 0);
  // The change lands on the same href, which needs b's old pair to have come through the failed
  // sync.
  EXPECT_EQ(store.items[hrefOfB].second.rfind("b|new|", 0), 0u);
  EXPECT_EQ(sync(changed, third.pairs).counts.sent, 0);
}

// Without a state, an entry changed since the last sync and its to-do are
// one item: named and left as they are until a side is chosen.
TEST_F(SyncRunTest, AConflictWritesNothingUntilASideIsChosen) {
  for (bool listedWithData : {true, false}) {
    store.items.clear();
    const SyncOutcome first = sync({entry("a"), entry("b")}, {});
    ASSERT_EQ(first.counts.sent, 2);
    const std::vector<TaskEntry> changed{entry("a", "new"), entry("b")};
    // The copy holds the tags too, so even rewriting the same text would show as a difference.
    const auto before = store.items;

    const SyncOutcome lost = sync(changed, {}, Keep::none, listedWithData);
    ASSERT_EQ(lost.failures.size(), 1u);
    EXPECT_EQ(lost.failures[0].rfind("entry 1 \"a\" and the to-do /c/", 0), 0u) << lost.failures[0];
    EXPECT_NE(lost.failures[0].find("are one item that differs on the two sides"), std::string::npos);
    EXPECT_EQ(store.items, before);
    EXPECT_FALSE(lost.entriesChanged);
    // Leaving a unpaired lets the next sync, which is given these pairs, meet the same conflict
    // and settle it by Keep::here.
    EXPECT_EQ(lost.pairs.size(), 1u) << "only b is paired";

    const SyncOutcome here = sync(changed, lost.pairs, Keep::here, listedWithData);
    EXPECT_TRUE(here.failures.empty());
    EXPECT_EQ(here.counts.sent, 1);
    EXPECT_EQ(here.pairs.size(), 2u);
    // Still two: a's to-do was updated in place, not joined by a second one.
    EXPECT_EQ(store.items.size(), 2u);
    EXPECT_EQ(sync(changed, here.pairs).counts.sent, 0);
    bool updated = false;
    for (const auto& [href, item] : store.items) updated |= item.second.rfind("a|new|", 0) == 0;
    EXPECT_TRUE(updated);
  }
}

TEST_F(SyncRunTest, OnceTheServerStopsAnsweringNothingMoreIsTried) {
  const std::vector<TaskEntry> entries{entry("a"), entry("b"), entry("c")};
  // The fault sits on the name a's to-do will get, so the very first write meets it.
  store.faults[store.hrefFor(digestOf({"a", "12-01-2026", "", "", "0"}))] = StoreOutcome::Kind::stopped;
  SyncOutcome outcome = sync(entries, {});
  EXPECT_TRUE(outcome.stopped);
  // One failure for a itself and one line that gathers b and c.
  ASSERT_EQ(outcome.failures.size(), 2u);
  EXPECT_EQ(outcome.failures[1], "2 more items not tried after that; the next sync takes them up");
  EXPECT_EQ(store.writes, 1);
  EXPECT_TRUE(outcome.pairs.empty());
  // The fault was used up and no pair was recorded, so all three go out now.
  EXPECT_EQ(sync(entries, outcome.pairs).counts.sent, 3);
}

// A to-do of that name that is somebody else's: the next name is tried.
TEST_F(SyncRunTest, ANameTakenMeanwhileGetsTheNext) {
  const std::string taken = store.hrefFor(digestOf({"a", "12-01-2026", "", "", "0"}));
  // Nothing is stored under that name; just the answer says it is taken. As the fault is used up
  // at once, a second try at the same name would succeed and be caught by the last check.
  store.faults[taken] = StoreOutcome::Kind::conflict;
  SyncOutcome outcome = sync({entry("a")}, {});
  EXPECT_TRUE(outcome.failures.empty());
  EXPECT_EQ(outcome.counts.sent, 1);
  ASSERT_EQ(store.items.size(), 1u);
  EXPECT_NE(store.items.begin()->first, taken);
}

// The same entry sent meanwhile from another machine is the same to-do.
TEST_F(SyncRunTest, AToDoOfThatNameThatReadsTheSameIsPairedWith) {
  const std::string href = store.hrefFor(digestOf({"a", "12-01-2026", "", "", "0"}));
  std::vector<KnownTodo> none;
  const std::vector<TaskEntry> entries{entry("a")};
  const Plan plan = planSync(entryViews(entries, mapping), {}, {});
  // Put in after the plan, which therefore still says to send. The create then meets a real
  // conflict, and the stored text reads the same as the entry.
  store.items[href] = {"7", mapping.newTodo(entry("a"), "x@piptub")};
  SyncOutcome outcome = carryOut(plan, entries, none, {}, store, mapping);
  EXPECT_TRUE(outcome.failures.empty());
  EXPECT_EQ(store.items.size(), 1u);
  ASSERT_EQ(outcome.pairs.size(), 1u);
  EXPECT_EQ(outcome.pairs[0].href, href);
  // The tag set by hand survives, so the to-do was paired with and not written over; a write would
  // have given a tag above 100.
  EXPECT_EQ(outcome.pairs[0].etag, "7");
}

TEST_F(SyncRunTest, AnUpdateKeepsWhatTheEntryDoesNotHoldAndAConflictIsLeft) {
  SyncOutcome first = sync({entry("a")}, {});
  // These are references into the store, so the edits below change the item as another client
  // would, with no write counted.
  auto& [etag, text] = store.items.begin()->second;
  text += "PRIORITY=1";  // another client's property: the entry reads the same
  etag = "other";
  SyncOutcome second = sync({entry("a", "new")}, first.pairs);
  EXPECT_EQ(second.counts.sent, 1);
  EXPECT_NE(store.items.begin()->second.second.find("|new|"), std::string::npos);
  EXPECT_NE(store.items.begin()->second.second.find("PRIORITY=1"), std::string::npos);

  // The to-do changes between the listing and the update.
  const std::string href = store.items.begin()->first;
  // Holds the tag and text as listed; the replace is made with this tag and fails once the store
  // has moved on.
  std::vector<KnownTodo> todos{{href, store.items[href].first, store.items[href].second,
                                mapping.read(store.items[href].second), "", false}};
  todos[0].hash = todoHash(*todos[0].reading);
  const std::vector<TaskEntry> entries{entry("a", "newer")};
  const Plan plan = planSync(entryViews(entries, mapping), todoViews(todos), second.pairs);
  store.items[href] = {"changed meanwhile", "a|elsewhere||"};
  SyncOutcome third = carryOut(plan, entries, todos, second.pairs, store, mapping);
  ASSERT_EQ(third.failures.size(), 1u);
  EXPECT_NE(third.failures[0].find("changed on the server meanwhile"), std::string::npos);
  // Had the pair taken over the new tag and hash, the next sync would see no change on the server
  // and overwrite "elsewhere".
  EXPECT_EQ(third.pairs, second.pairs) << "the pair stays as the last sync saw it";
  // The next sync sees a change on both sides and keeps both.
  SyncOutcome fourth = sync(entries, third.pairs);
  EXPECT_EQ(fourth.counts.keptTwice, 1);
  ASSERT_EQ(fourth.entries.size(), 2u);
  EXPECT_EQ(fourth.entries[1].comments[0], "elsewhere");
  // One to-do reads "elsewhere", the other is the new one for "newer".
  EXPECT_EQ(store.items.size(), 2u);
}

TEST_F(SyncRunTest, AFullWorkFileLeavesToDosOutForTheNextSync) {
  SyncOutcome first = sync({entry("a")}, {});
  store.items["/c/x.ics"] = {"1", "x||x@other|"};
  store.items["/c/y.ics"] = {"1", "y||y@other|"};
  std::vector<KnownTodo> todos;
  for (const auto& [href, item] : store.items) {
    KnownTodo todo{href, item.first, item.second, mapping.read(item.second), "", false};
    todo.hash = todoHash(*todo.reading);
    todos.push_back(todo);
  }
  const std::vector<TaskEntry> entries{entry("a")};
  const Plan plan = planSync(entryViews(entries, mapping), todoViews(todos), first.pairs);
  // The last argument is the most entries the work file may hold: a and x make 2, so y finds no
  // room.
  SyncOutcome full = carryOut(plan, entries, todos, first.pairs, store, mapping, {}, 2);
  EXPECT_EQ(full.entries.size(), 2u);
  EXPECT_EQ(full.counts.added, 1);
  ASSERT_EQ(full.failures.size(), 1u);
  EXPECT_EQ(full.failures[0], "the to-do /c/y.ics \"y\": not taken in: a work file holds at most 2 entries");
  // If y were paired without an entry, the next sync would take it for deleted here and erase it
  // from the server.
  EXPECT_EQ(full.pairs.size(), 2u) << "the to-do left out is not paired";
}

TEST_F(SyncRunTest, TheWorkFileChangesOnlyWhenSomethingCameIn) {
  SyncOutcome first = sync({entry("a"), entry("b")}, {});
  EXPECT_FALSE(first.entriesChanged);
  SyncOutcome deleted = sync({entry("a")}, first.pairs);
  EXPECT_EQ(deleted.counts.removed, 1);
  EXPECT_FALSE(deleted.entriesChanged) << "a to-do deleted there changes nothing here";
  // The single to-do left is a's. Its entry is unchanged since the last sync, so completing it
  // there drops the entry here.
  store.items.begin()->second = {"x", "a|DONE||"};
  SyncOutcome completed = sync({entry("a")}, deleted.pairs);
  EXPECT_TRUE(completed.entriesChanged);
  EXPECT_TRUE(completed.entries.empty());
  EXPECT_TRUE(completed.pairs.empty());
}

}  // namespace
}  // namespace piptub::sync
