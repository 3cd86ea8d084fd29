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
