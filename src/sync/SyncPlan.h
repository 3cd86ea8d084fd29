#pragma once

#include <string>
#include <vector>

namespace piptub::sync {

// What the sync knows of one entry of the work file, in file order.
struct EntryView {
  std::string hash;         // of its ten fields as they are
  std::string key;          // of the fields that stay once it is made: task, date entered, due date, reference
  std::string pairingHash;  // of the entry its to-do would read back as: what a to-do's hash is compared with
  std::vector<std::string> uids = {};  // the UIDs the sync would have given its to-do (todoUid())
  std::string identity = {};           // of its task text and date entered (entryIdentity())
};

// What the sync knows of one to-do of the collection.
struct TodoView {
  std::string href;
  std::string etag;
  std::string hash;   // of the entry it reads as
  bool done = false;  // completed or cancelled
  std::string uid = {};
  std::string identity = {};  // of the task text and date entered of the entry it reads as
};

// One pair the last sync left in step: the to-do's href and tag, and the
// hashes of each side as they were then.
struct PairRecord {
  std::string href;
  std::string etag;
  std::string entryHash;
  std::string entryKey;
  std::string todoHash;
  bool operator==(const PairRecord&) const = default;
};

// The steps of a sync, from which side to which.
enum class Step {
  inStep,     // nothing to write: the pair is recorded as it is now
  send,       // the entry goes to the collection as a new to-do
  update,     // the entry's change goes onto its to-do
  erase,      // the to-do is deleted (its entry was deleted here)
  take,       // the to-do comes in as a new entry at the end
  change,     // the to-do's change goes onto its entry, where it stands
  drop,       // the entry is removed (its to-do was completed, cancelled or deleted)
  conflict,   // an entry and a to-do that are one item differ, and no record says which side changed:
              // neither is written until --sync-keep says which side wins
};

// What settles a conflict: nothing (it is named and left), the work file's
// side, the server's side, or both kept as two items.
enum class Keep { none, here, there, both };

struct Action {
  Step step;
  int entry = -1;      // index into the entries
  int todo = -1;       // index into the to-dos
  int record = -1;     // index into the records of the last sync, when it comes from one
  bool keptTwice = false;  // one half of a change made on both sides, both kept
};

struct Plan {
  std::vector<Action> actions;
  int entriesToRemove = 0;  // drops
  int todosToDelete = 0;    // erases
  int keptTwice = 0;        // changes on both sides
  int conflicts = 0;        // conflicts left for --sync-keep
};

// The actions that bring the entries and the to-dos into step, given the
// pairs the last sync left. Each entry and each open to-do ends in exactly
// one action (a pair in step, or one side going to the other), so nothing is
// lost and nothing is made twice:
//
//   here \ there      unchanged   changed                       done           gone
//   unchanged         in step     change                        drop           drop
//   changed           update      send + take (kept twice),     send (kept     send
//                                 in step when both agree       twice)
//   deleted           erase       take                          -              -
//
// An entry or a to-do the last sync did not pair is first paired by content
// with one of the other side (so a lost state or an interrupted sync makes
// no duplicate). What stays is paired by what identifies it: a to-do of the
// UID the sync gives that entry, else one that reads as the same task text
// and date entered. Such a pair whose sides differ (or whose to-do is done)
// is a conflict, settled by `keep`: here, the entry goes onto its to-do (a
// done one stays as it is, the entry is sent as a new one); there, the to-do
// goes onto the entry (a done one removes it); both, each side is kept and
// sent or taken as a new item. What stays unpaired after that is sent or
// taken. A done to-do that no entry stands for is left alone.
Plan planSync(const std::vector<EntryView>& entries, const std::vector<TodoView>& todos,
              const std::vector<PairRecord>& records, Keep keep = Keep::none);

}  // namespace piptub::sync
