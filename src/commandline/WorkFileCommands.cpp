#include "commandline/WorkFileCommands.h"

#include "commandline/CalendarSync.h"
#include "commandline/IcalExport.h"
#include "commandline/IcalImport.h"
#include "commandline/TaskListing.h"
#include "commandline/WorkFileEntries.h"
#include "console/ClockText.h"

namespace piptub::commandline {
namespace {

constexpr int done = 0;
constexpr int nothingDue = 1;
constexpr int cannotStart = 1;
constexpr int trouble = 2;
constexpr const char* name = "piptub";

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
    context.err << name << ": --export-ical needs libical (" << icalendar::IcalLibrary::name
                << ", Debian package libical3), which cannot be loaded\n";
    return cannotStart;
  }
  const std::string text = icalendarText(*ical, contents.path.filename().string(), contents.entries, context.now);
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
  if (request.action == Action::syncList) return runCollectionListing(request, context);
  const std::string workFile = workFileNameFor(request.file);
  const WorkFileContents contents = readWorkFile(workFile);
  if (contents.errorCode) {
    context.err << name << ": " << workFile << ": error " << contents.errorCode << " - " << contents.failureLocation
                << ": " << errorMeaning(contents.errorCode) << '\n';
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
      return lines.empty() ? nothingDue : done;
    }
    case Action::exportIcal:
      return exportIcal(contents, context);
    default:
      return trouble;
  }
}

}  // namespace piptub::commandline
