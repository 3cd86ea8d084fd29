#include "sync/SyncPlan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace piptub::sync {
namespace {

// One pair as the last sync left it: entry hash "e", key "k", its to-do at
// /c/a.ics in version "1", reading as "p".
const PairRecord lastSync{"/c/a.ics", "1", "e", "k", "p"};

const EntryView unchangedEntry{"e", "k", "p"};
const EntryView changedEntry{"e2", "k", "p2"};  // its comments replaced

const TodoView unchangedTodo{"/c/a.ics", "1", "p", false};
const TodoView retaggedTodo{"/c/a.ics", "2", "p", false};  // a new tag, the same content
const TodoView changedTodo{"/c/a.ics", "2", "q", false};
const TodoView sameChangeTodo{"/c/a.ics", "2", "p2", false};  // changed as the entry was
const TodoView doneTodo{"/c/a.ics", "2", "p", true};

const char* nameOf(Step step) {
  switch (step) {
    case Step::inStep: return "inStep";
    case Step::send: return "send";
    case Step::update: return "update";
    case Step::erase: return "erase";
    case Step::take: return "take";
    case Step::change: return "change";
    case Step::drop: return "drop";
    case Step::conflict: return "conflict";
  }
  return "?";
}

// The plan as text: each action's step with the entry and the to-do it
// concerns, "*" marking the halves of a change kept twice.
std::string describe(const Plan& plan) {
  std::string text;
  for (const Action& action : plan.actions) {
    if (!text.empty()) text += ' ';
    text += nameOf(action.step);
    if (action.entry >= 0) text += " e" + std::to_string(action.entry);
    if (action.todo >= 0) text += " t" + std::to_string(action.todo);
    if (action.keptTwice) text += '*';
    text += ';';
  }
  return text;
}

// Without a state: an entry whose to-do would be UID "u0" (or "u1" once
// that name was taken), of task text and date entered "i", and to-dos that
// are it by UID or by task text and date entered, changed on one side.
const EntryView identifiedEntry{"e", "k", "p", {"u0", "u1"}, "i"};
const TodoView itsTodo{"/c/u0.ics", "1", "q", false, "u0", "i"};
const TodoView itsSecondTodo{"/c/u1.ics", "1", "q", false, "u1", "other"};
const TodoView itsDoneTodo{"/c/u0.ics", "1", "p", true, "u0", "i"};
const TodoView anotherClientsTodo{"/c/x.ics", "1", "q", false, "x@elsewhere", "i"};

struct Case {
  const char* what;
  std::vector<EntryView> entries;
  std::vector<TodoView> todos;
  std::vector<PairRecord> records;
  std::string plan;
};

TEST(SyncPlanTest, EachKindOfChangeOnEachSide) {
  const std::vector<PairRecord> paired{lastSync};
  const Case cases[] = {
      {"nothing changed", {unchangedEntry}, {unchangedTodo}, paired, "inStep e0 t0;"},
      {"re-tagged on the server only", {unchangedEntry}, {retaggedTodo}, paired, "inStep e0 t0;"},
      {"changed there", {unchangedEntry}, {changedTodo}, paired, "change e0 t0;"},
      {"completed there", {unchangedEntry}, {doneTodo}, paired, "drop e0 t0;"},
      {"deleted there", {unchangedEntry}, {}, paired, "drop e0;"},
      {"comments replaced here", {changedEntry}, {unchangedTodo}, paired, "update e0 t0;"},
      {"replaced here, re-tagged there", {changedEntry}, {retaggedTodo}, paired, "update e0 t0;"},
      {"changed on both sides", {changedEntry}, {changedTodo}, paired, "send e0*; take t0*;"},
      {"the same change on both sides", {changedEntry}, {sameChangeTodo}, paired, "inStep e0 t0;"},
      {"replaced here, completed there", {changedEntry}, {doneTodo}, paired, "send e0*;"},
      {"replaced here, deleted there", {changedEntry}, {}, paired, "send e0;"},
      {"deleted here", {}, {unchangedTodo}, paired, "erase t0;"},
      {"deleted here, re-tagged there", {}, {retaggedTodo}, paired, "erase t0;"},
      {"deleted here, changed there", {}, {changedTodo}, paired, "take t0;"},
      {"deleted here, completed there", {}, {doneTodo}, paired, ""},
      {"deleted on both sides", {}, {}, paired, ""},
      {"added here", {unchangedEntry, {"n", "kn", "pn"}}, {unchangedTodo}, paired, "inStep e0 t0; send e1;"},
      {"added there", {unchangedEntry}, {unchangedTodo, {"/c/b.ics", "1", "r", false}}, paired,
       "inStep e0 t0; take t1;"},
      {"a completed to-do no entry stands for", {}, {{"/c/b.ics", "1", "r", true}}, {}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(describe(planSync(c.entries, c.todos, c.records)), c.plan) << c.what;
}

TEST(SyncPlanTest, WithoutStateEntriesAndToDosThatMatchArePaired) {
  const Case cases[] = {
      {"both sides empty", {}, {}, {}, ""},
      {"only entries", {unchangedEntry, changedEntry}, {}, {}, "send e0; send e1;"},
      {"only to-dos", {}, {unchangedTodo}, {}, "take t0;"},
      {"the same on both sides", {changedEntry, unchangedEntry}, {unchangedTodo, {"/c/b.ics", "1", "p2", false}},
       {}, "inStep e1 t0; inStep e0 t1;"},
      {"two equal entries and one such to-do", {unchangedEntry, unchangedEntry}, {unchangedTodo}, {},
       "inStep e0 t0; send e1;"},
      {"some of each", {unchangedEntry, {"x", "kx", "px"}}, {{"/c/b.ics", "1", "y", false}, unchangedTodo}, {},
       "inStep e0 t1; send e1; take t0;"},
  };
  for (const Case& c : cases) EXPECT_EQ(describe(planSync(c.entries, c.todos, c.records)), c.plan) << c.what;
}

TEST(SyncPlanTest, WithoutStateAnItemChangedOnOneSideIsAConflictNotTwoItems) {
  struct KeepCase {
    const char* what;
    std::vector<EntryView> entries;
    std::vector<TodoView> todos;
    std::vector<PairRecord> records;
    std::string none, here, there, both;
  };
  const KeepCase cases[] = {
      {"paired by UID", {identifiedEntry}, {itsTodo}, {},
       "conflict e0 t0;", "update e0 t0;", "change e0 t0;", "send e0*; take t0*;"},
      {"paired by a later UID", {identifiedEntry}, {itsSecondTodo}, {},
       "conflict e0 t0;", "update e0 t0;", "change e0 t0;", "send e0*; take t0*;"},
      {"paired by task text and date entered", {identifiedEntry}, {anotherClientsTodo}, {},
       "conflict e0 t0;", "update e0 t0;", "change e0 t0;", "send e0*; take t0*;"},
      {"done there", {identifiedEntry}, {itsDoneTodo}, {},
       "conflict e0 t0;", "send e0*;", "drop e0 t0;", "send e0*;"},
      {"the same on both sides pairs by content first", {identifiedEntry}, {{"/c/u0.ics", "1", "p", false, "u0", "i"}},
       {}, "inStep e0 t0;", "inStep e0 t0;", "inStep e0 t0;", "inStep e0 t0;"},
      {"one to-do for two entries of one identity", {identifiedEntry, identifiedEntry}, {itsTodo}, {},
       "conflict e0 t0; send e1;", "update e0 t0; send e1;", "change e0 t0; send e1;",
       "send e0*; take t0*; send e1;"},
      {"nothing in common", {{"e", "k", "p", {"u9"}, "j"}}, {itsTodo}, {},
       "send e0; take t0;", "send e0; take t0;", "send e0; take t0;", "send e0; take t0;"},
      // With a state, a to-do it pairs is never paired again by identity.
      {"deleted here, a look-alike entry there", {identifiedEntry}, {itsTodo},
       {{"/c/u0.ics", "1", "x", "kx", "q"}}, "erase t0; send e0;", "erase t0; send e0;", "erase t0; send e0;",
       "erase t0; send e0;"},
  };
  for (const KeepCase& c : cases) {
    EXPECT_EQ(describe(planSync(c.entries, c.todos, c.records)), c.none) << c.what;
    EXPECT_EQ(describe(planSync(c.entries, c.todos, c.records, Keep::here)), c.here) << c.what;
    EXPECT_EQ(describe(planSync(c.entries, c.todos, c.records, Keep::there)), c.there) << c.what;
    EXPECT_EQ(describe(planSync(c.entries, c.todos, c.records, Keep::both)), c.both) << c.what;
  }
  EXPECT_EQ(planSync({identifiedEntry}, {itsTodo}, {}).conflicts, 1);
  EXPECT_EQ(planSync({identifiedEntry}, {itsTodo}, {}, Keep::both).conflicts, 0);
}

// A sync stopped after its writes but before its state: the next one finds
// its writes and makes nothing twice.
TEST(SyncPlanTest, ASyncStoppedBeforeItsStateIsNotRepeated) {
  const std::vector<PairRecord> paired{lastSync};
  const Case cases[] = {
      // The entry went out as a new to-do; the state does not know it.
      {"a sent entry", {unchangedEntry, {"n", "kn", "pn"}}, {unchangedTodo, {"/c/n.ics", "1", "pn", false}}, paired,
       "inStep e0 t0; inStep e1 t1;"},
      // The to-do came in as an entry.
      {"a taken to-do", {unchangedEntry, {"r", "kr", "r"}}, {unchangedTodo, {"/c/b.ics", "1", "r", false}}, paired,
       "inStep e0 t0; inStep e1 t1;"},
      // Its change was applied to the entry where it stands.
      {"a changed entry", {{"q", "k", "q"}}, {changedTodo}, paired, "inStep e0 t0;"},
      // The comment change went onto the to-do.
      {"an update", {changedEntry}, {{"/c/a.ics", "2", "p2", false}}, paired, "inStep e0 t0;"},
      // Both versions kept: the entry went out as a new to-do, the to-do came in.
      {"a change kept twice", {changedEntry, {"q", "k", "q"}}, {changedTodo, {"/c/n.ics", "1", "p2", false}}, paired,
       "inStep e0 t1; inStep e1 t0;"},
      // The to-do was deleted, or the entry removed.
      {"a deletion", {}, {}, paired, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(describe(planSync(c.entries, c.todos, c.records)), c.plan) << c.what;
}

TEST(SyncPlanTest, CountsWhatWouldBeRemovedForTheSafetyStop) {
  const std::vector<PairRecord> records{lastSync, {"/c/b.ics", "1", "f", "kf", "pf"}};
  const std::vector<EntryView> entries{unchangedEntry, {"f", "kf", "pf"}};
  const std::vector<TodoView> todos{unchangedTodo, {"/c/b.ics", "1", "pf", false}};
  const Plan serverEmptied = planSync(entries, {}, records);
  EXPECT_EQ(serverEmptied.entriesToRemove, 2);
  EXPECT_EQ(serverEmptied.todosToDelete, 0);
  const Plan fileEmptied = planSync({}, todos, records);
  EXPECT_EQ(fileEmptied.entriesToRemove, 0);
  EXPECT_EQ(fileEmptied.todosToDelete, 2);
  EXPECT_EQ(planSync({changedEntry}, {changedTodo}, {lastSync}).keptTwice, 1);
}

}  // namespace
}  // namespace piptub::sync
