/*
 * Adds the open to-dos of an iCalendar text to a work file and reports the counts. importIcal
 * drives it in a fixed order: load libical, read and parse the source, sort the to-dos by state,
 * open the work file, work out what is new, check the capacity, save, report. Each step that fails
 * prints its reason and ends the run before the save. The steps pass their results on in
 * SortedTodos and Additions, which also carry the counts for the final line.
 */
#include "commandline/IcalImport.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>

#include "commandline/Messages.h"
#include "console/Failure.h"
#include "console/files/WholeFile.h"
#include "icalendar/CalendarReading.h"
#include "icalendar/TodoMapping.h"
#include "workfile/TaskTable.h"
#include "workfile/WorkFileChange.h"
#include "workfile/WorkFileReading.h"
#include "workfile/WorkFileRecord.h"

namespace piptub::commandline {
namespace {

constexpr int done = exitStatus::done;
constexpr int cannotStart = exitStatus::libraryMissing;
constexpr int trouble = exitStatus::nothingDone;
// Unlike `trouble`, this status is returned after the import has gone through: the readable to-dos
// are in the work file and only the unreadable ones were left out.
constexpr int unreadableLeftOut = exitStatus::someFailed;
constexpr const char* name = piptubName;
constexpr const char* standardInput = "-";

// "1 to-do", "3 to-dos".
std::string todos(std::size_t count) { return std::to_string(count) + (count == 1 ? " to-do" : " to-dos"); }

bool readSource(const std::string& source, Context& context, std::string& text) {
  if (source == standardInput) {
    if (!context.in) return false;
    text.assign(std::istreambuf_iterator<char>(*context.in), std::istreambuf_iterator<char>());
    if (context.in->bad()) {
      context.err << name << ": standard input cannot be read\n";
      return false;
    }
    return true;
  }
  // Returns 0 on success, else one of the errors:: codes. A pipe comes back as pathFileAccess,
  // which is why that code gets a second look below.
  int code = readWholeFile(source, text);
  // A pipe (a shell's <(...)) is read as standard input is; only a work
  // file must never be waited for.
  std::error_code error;
  // The overload with an error_code does not throw: if the name cannot be examined the answer is
  // false, and the first code stands and is reported.
  if (code == errors::pathFileAccess && std::filesystem::is_fifo(source, error)) {
    std::ifstream pipe(source, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(pipe), std::istreambuf_iterator<char>());
    code = pipe.bad() || !pipe.is_open() ? errors::deviceIoError : 0;
  }
  if (code) {
    // The meaning the work files' readers give 75 speaks of a work file.
    context.err << name << ": " << source << ": error " << code << ": "
                << (code == errors::pathFileAccess
                        ? "The name is not a regular file or a pipe (a folder or a device), so it is not read."
                        : errorMeaning(code))
                << '\n';
    return false;
  }
  return true;
}

// An error because another copy holds the file gets a meaning of its own in place of the general
// one for the code; code and location are printed either way.
void reportWorkFileError(const std::string& workFile, int code, int location, bool heldElsewhere, Context& context) {
  context.err << name << ": "
              << workFileError(workFile, code, location, heldElsewhere ? heldElsewhereMeaning : errorMeaning(code))
              << '\n';
}

// The to-dos of the ICS sorted by what becomes of them: the open ones as
// entries, in the order of the ICS, and how many were left out and why.
struct SortedTodos {
  std::vector<icalendar::TodoEntry> open;
  std::size_t completed = 0, cancelled = 0, unreadable = 0;
};

SortedTodos sortedTodos(const icalendar::IcalLibrary& ical, const icalendar::ParsedCalendar& parsed, std::time_t now) {
  SortedTodos sorted;
  // The unreadable to-dos are counted from the parser's list of skipped ones, the same list that
  // parsedSource names on the error stream.
  sorted.unreadable = parsed.skipped.size();
  for (icalcomponent* todo : icalendar::todosOf(ical, parsed.root.get())) {
    switch (icalendar::stateOf(ical, todo)) {
      case icalendar::TodoState::completed:
        ++sorted.completed;
        break;
      case icalendar::TodoState::cancelled:
        ++sorted.cancelled;
        break;
      case icalendar::TodoState::open:
        sorted.open.push_back(icalendar::entryFromTodo(ical, todo, now));
        break;
    }
  }
  return sorted;
}

// What the import adds to the entries there, and how many it found there already.
struct Additions {
  std::vector<TaskEntry> entries;  // those there, then those added
  std::size_t added = 0, alreadyThere = 0, cut = 0;
};

// Pairs to-dos with entries one to one. With A in the file and A, A, B in the ICS, the first A
// uses up the entry, and the second A and B are added: alreadyThere is 1, added is 2.
Additions additionsTo(const std::vector<TaskEntry>& entries, const std::vector<icalendar::TodoEntry>& open) {
  // Each entry of the file stands for one to-do like it: a file that holds
  // an entry twice has two such to-dos there already.
  std::map<icalendar::EntryIdentity, int> there;
  for (const TaskEntry& entry : entries) ++there[icalendar::identityOf(entry)];
  Additions additions;
  // The entries there come first and unchanged, so the additions land at the end of the file.
  additions.entries = entries;
  for (const icalendar::TodoEntry& todo : open) {
    // Looking up an unknown identity inserts it with a count of 0, so it falls through to be
    // added. Added to-dos are not counted into the map; therefore a to-do repeated in the ICS is
    // added as often as it occurs there.
    if (int& count = there[icalendar::identityOf(todo.entry)]; count > 0) {
      --count;
      ++additions.alreadyThere;
      continue;
    }
    additions.entries.push_back(todo.entry);
    ++additions.added;
    // Counts just the to-dos that are added; one that was cut but matched an entry already there
    // is not mentioned.
    additions.cut += todo.cut ? 1 : 0;
  }
  return additions;
}

// The ICS read and parsed; false, with its words on the error stream, when
// it cannot be read or is refused whole. What it skips or notes is named.
bool parsedSource(const icalendar::IcalLibrary& ical, const Request& request, const std::string& sourceName,
                  Context& context, icalendar::ParsedCalendar& parsed) {
  std::string text;
  if (!readSource(request.source, context, text)) return false;
  parsed = icalendar::parseCalendar(ical, text);
  // A problem refuses the whole ICS. Notes and skipped to-dos do not: a note leaves the exit
  // status alone, while a skipped to-do later turns it into unreadableLeftOut.
  if (!parsed.problem.empty()) {
    context.err << name << ": " << sourceName << ": line " << parsed.line << ": " << parsed.problem
                << "; nothing was imported\n";
    return false;
  }
  for (const icalendar::TextProblem& note : parsed.notes)
    context.err << name << ": " << sourceName << ": line " << note.line << ": " << note.problem << '\n';
  for (const icalendar::TextProblem& skipped : parsed.skipped)
    context.err << name << ": " << sourceName << ": line " << skipped.line << ": " << skipped.problem
                << "; that to-do was not imported\n";
  return true;
}

// The first three counts are printed even when they are 0; the others appear only when there is
// something to tell.
void reportResult(const std::string& workFile, const Additions& additions, const SortedTodos& todo, Context& context) {
  context.out << workFile << ": " << todos(additions.added) << " added, " << additions.alreadyThere
              << " already there, " << todo.completed << " completed left out";
  if (todo.cancelled) context.out << ", " << todo.cancelled << " cancelled left out";
  if (additions.cut) context.out << ", " << additions.cut << " cut to fit";
  if (todo.unreadable) context.out << ", " << todo.unreadable << " unreadable left out";
  context.out << '\n';
}

}  // namespace

int importIcal(const Request& request, Context& context) {
  const std::string workFile = workFileNameFor(request.file);
  const std::string sourceName = request.source == standardInput ? "standard input" : request.source;

  const std::unique_ptr<icalendar::IcalLibrary> ical = icalendar::IcalLibrary::load();
  if (!ical) {
    context.err << name << ": " << missingLibrary("--import-ical", "libical", icalendar::IcalLibrary::name, "libical3")
                << '\n';
    return cannotStart;
  }
  icalendar::ParsedCalendar parsed;
  // The source is read to its end before the work file is opened, so a slow pipe or a refused ICS
  // does not involve the work file at all.
  if (!parsedSource(*ical, request, sourceName, context, parsed)) return trouble;
  const SortedTodos sorted = sortedTodos(*ical, parsed, context.now);

  WorkFileChange change(workFile);
  const WorkFileContents& contents = change.contents();
  if (contents.errorCode) {
    reportWorkFileError(workFile, contents.errorCode, contents.failureLocation, change.heldElsewhere(), context);
    return trouble;
  }
  const Additions additions = additionsTo(contents.entries, sorted.open);

  const std::size_t limit = TaskTable::capacity;
  // Exactly `limit` entries are allowed. With nothing to add the test is skipped, so a file
  // already above the limit does not make the import fail.
  if (additions.added > 0 && additions.entries.size() > limit) {
    // With a limit of 500, 498 entries and 5 to add make 503, so 3 are too many. If the file
    // already holds 510 and 2 are to be added, the larger number is taken off, 512 - 510, so the
    // excess never counts more than what the import would add.
    const std::size_t tooMany = additions.entries.size() - std::max(limit, contents.entries.size());
    context.err << name << ": " << workFile << ": " << todos(tooMany) << " too many: a work file holds at most "
                << limit << " entries, and it has " << contents.entries.size() << " with " << todos(additions.added)
                << " to add; nothing was written\n";
    return trouble;
  }
  // An existing file that gains nothing is not rewritten. A new one is saved even without
  // additions, so that FILE exists afterwards.
  if (additions.added > 0 || change.isNew()) {
    int location = 0;
    if (const int code = change.save(additions.entries, location)) {
      reportWorkFileError(workFile, code, location, false, context);
      return trouble;
    }
  }
  // Reached only when the save succeeded or none was needed, so the line does not claim additions
  // that were not stored.
  reportResult(workFile, additions, sorted, context);
  return sorted.unreadable ? unreadableLeftOut : done;
}

}  // namespace piptub::commandline
