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
  int code = readWholeFile(source, text);
  // A pipe (a shell's <(...)) is read as standard input is; only a work
  // file must never be waited for.
  std::error_code error;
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

void reportWorkFileError(const std::string& workFile, int code, int location, bool heldElsewhere, Context& context) {
  context.err << name << ": "
              << workFileError(workFile, code, location, heldElsewhere ? heldElsewhereMeaning : errorMeaning(code))
              << '\n';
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
  std::string text;
  if (!readSource(request.source, context, text)) return trouble;
  const icalendar::ParsedCalendar parsed = icalendar::parseCalendar(*ical, text);
  if (!parsed.problem.empty()) {
    context.err << name << ": " << sourceName << ": line " << parsed.line << ": " << parsed.problem
                << "; nothing was imported\n";
    return trouble;
  }

  // The open to-dos as entries, in the order of the ICS.
  std::vector<icalendar::TodoEntry> open;
  std::size_t completed = 0, cancelled = 0;
  for (icalcomponent* todo : icalendar::todosOf(*ical, parsed.root.get())) {
    switch (icalendar::stateOf(*ical, todo)) {
      case icalendar::TodoState::completed:
        ++completed;
        break;
      case icalendar::TodoState::cancelled:
        ++cancelled;
        break;
      case icalendar::TodoState::open:
        open.push_back(icalendar::entryFromTodo(*ical, todo, context.now));
        break;
    }
  }

  WorkFileChange change(workFile);
  const WorkFileContents& contents = change.contents();
  if (contents.errorCode) {
    reportWorkFileError(workFile, contents.errorCode, contents.failureLocation, change.heldElsewhere(), context);
    return trouble;
  }

  // Each entry of the file stands for one to-do like it: a file that holds
  // an entry twice has two such to-dos there already.
  std::map<icalendar::EntryIdentity, int> there;
  for (const TaskEntry& entry : contents.entries) ++there[icalendar::identityOf(entry)];
  std::vector<TaskEntry> entries = contents.entries;
  std::size_t added = 0, alreadyThere = 0, cut = 0;
  for (const icalendar::TodoEntry& todo : open) {
    if (int& count = there[icalendar::identityOf(todo.entry)]; count > 0) {
      --count;
      ++alreadyThere;
      continue;
    }
    entries.push_back(todo.entry);
    ++added;
    cut += todo.cut ? 1 : 0;
  }

  const std::size_t limit = TaskTable::capacity;
  if (added > 0 && entries.size() > limit) {
    const std::size_t tooMany = entries.size() - std::max(limit, contents.entries.size());
    context.err << name << ": " << workFile << ": " << todos(tooMany) << " too many: a work file holds at most "
                << limit << " entries, and it has " << contents.entries.size() << " with " << todos(added)
                << " to add; nothing was written\n";
    return trouble;
  }
  if (added > 0 || change.isNew()) {
    int location = 0;
    if (const int code = change.save(entries, location)) {
      reportWorkFileError(workFile, code, location, false, context);
      return trouble;
    }
  }

  context.out << workFile << ": " << todos(added) << " added, " << alreadyThere << " already there, " << completed
              << " completed left out";
  if (cancelled) context.out << ", " << cancelled << " cancelled left out";
  if (cut) context.out << ", " << cut << " cut to fit";
  context.out << '\n';
  return done;
}

}  // namespace piptub::commandline
