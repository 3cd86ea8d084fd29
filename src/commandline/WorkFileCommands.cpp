/*
 * Runs one work-file command and turns its outcome into an exit status. Import, sync and the
 * collection listing are handed on before any file is read here; the other commands share one
 * reading of the file and one form of error line. Results go to context.out and complaints to
 * context.err, so redirected output holds no messages.
 */
#include "commandline/WorkFileCommands.h"

#include "commandline/CalendarSync.h"
#include "commandline/CollectionChoice.h"
#include "commandline/IcalImport.h"
#include "commandline/Messages.h"
#include "commandline/TaskListing.h"
#include "console/ClockText.h"
#include "icalendar/CalendarWriting.h"
#include "workfile/WorkFileReading.h"

namespace piptub::commandline {
namespace {

constexpr int done = exitStatus::done;
// This and cannotStart are both 1; which one is meant follows from the option given.
constexpr int nothingDue = exitStatus::noneDue;
constexpr int cannotStart = exitStatus::libraryMissing;
constexpr int trouble = exitStatus::nothingDone;
constexpr const char* name = piptubName;

// The day is that of the local time zone, in the MM-DD-YYYY form that dueLines() takes.
std::string todayText(std::time_t now) {
  std::tm local{};
  localtime_r(&now, &local);
  return clock_text::dateText(local);
}

void printLines(const std::vector<std::string>& lines, Context& context) {
  for (const std::string& line : lines) context.out << context.text(line) << '\n';
}

int exportIcal(const WorkFileContents& contents, Context& context) {
  const std::unique_ptr<icalendar::IcalLibrary> ical = icalendar::IcalLibrary::load();
  if (!ical) {
    context.err << name << ": " << missingLibrary("--export-ical", "libical", icalendar::IcalLibrary::name, "libical3")
                << '\n';
    return cannotStart;
  }
  // The whole text is built before any of it is written, so a failure leaves the output empty.
  // Only the last part of the path is passed on: /a/JOB.DAT gives JOB.DAT.
  const std::string text = icalendar::icalendarText(*ical, contents.path.filename().string(), contents.entries, context.now);
  if (text.empty()) {
    context.err << name << ": libical could not write the calendar\n";
    return trouble;
  }
  context.out << text;
  return done;
}

}  // namespace

int runWorkFileCommand(const Request& request, Context& context) {
  // The commands that change the work file read it their own way.
  if (request.action == Action::importIcal) return importIcal(request, context);
  if (request.action == Action::sync) return runCalendarSync(request, context);
  if (request.action == Action::syncList) return listTodoCollections(request, context);
  const std::string workFile = workFileNameFor(request.file);
  const WorkFileContents contents = readWorkFile(workFile);
  if (contents.errorCode) {
    context.err << name << ": "
                << workFileError(workFile, contents.errorCode, contents.failureLocation, errorMeaning(contents.errorCode))
                << '\n';
    return trouble;
  }
  switch (request.action) {
    case Action::list:
      // The heading names the file as the program, started in its folder, would.
      printLines(taskListLines(bareName(workFile), contents.entries), context);
      return done;
    case Action::due: {
      const std::vector<std::string> lines = dueLines(contents.entries, todayText(context.now));
      printLines(lines, context);
      // No lines means status 1, so a script can test for due entries without reading the output.
      return lines.empty() ? nothingDue : done;
    }
    case Action::exportIcal:
      return exportIcal(contents, context);
    default:
      return trouble;
  }
}

}  // namespace piptub::commandline
