#pragma once

#include <ctime>
#include <optional>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "commandline/LocaleText.h"

namespace piptub::commandline {

// The two programs: the task list, which also answers from the command line
// without its screen, and the information program.
enum class ProgramKind { piptub, tubInfo };

const char* programName(ProgramKind program);

enum class Action {
  screen,      // no arguments: the full-screen program
  help,        // --help
  version,     // --version
  list,        // --list [FILE]
  syncList,    // --sync-list URL
  due,         // --due [FILE]
  importIcal,  // --import-ical ICS [FILE]
  exportIcal,  // --export-ical [FILE]
  sync,        // --sync URL [FILE] [--sync-accept-empty] [--sync-keep here|there|both]
  bad,         // anything else
};

// --sync-keep: which side wins where an entry and its to-do differ with no
// state to say which side changed.
enum class SyncKeep { none, here, there, both };

struct Request {
  Action action = Action::screen;
  std::string file;     // FILE as given; empty for JOB.DAT
  std::string source;   // what a command reads besides FILE: the ICS of --import-ical ("-": standard
                        // input), the calendar collection's URL of --sync
  std::string problem;  // for a bad request, what is wrong with it
  std::string makeName;  // --sync-make NAME: the display name of the collection to use or make
  bool acceptEmpty = false;  // --sync-accept-empty: an emptied side may empty the other
  SyncKeep keep = SyncKeep::none;  // --sync-keep: which side wins a conflict
};

// What the arguments after the program's name ask for.
Request parseArguments(ProgramKind program, const std::vector<std::string>& arguments);

// Where a command's output goes, and the moment it runs at: today's date for
// the due test and the time stamp of an export; and what "-" reads.
struct Context {
  std::ostream& out;
  std::ostream& err;
  LocaleText text;
  std::time_t now;
  std::istream* in = nullptr;
};

// Answers --help, --version and a bad request; the exit status: 0 for the
// first two, 2 for a bad argument.
int answerAboutProgram(ProgramKind program, const Request& request, Context& context);

// Carries out one of piptub's work-file commands (--list, --due,
// --export-ical, --import-ical, --sync) and returns its exit status.
using WorkFileCommands = int (*)(const Request& request, Context& context);

// For main(), before anything touches the terminal: the exit status of what
// the arguments ask for, or nothing when there are none and the screen is to
// start. Uses the standard streams, the user's locale and the clock; a
// program without work-file commands passes none. Output that cannot be
// written ends in status 2.
std::optional<int> runCommandLine(ProgramKind program, int argc, char** argv, WorkFileCommands commands = nullptr);

}  // namespace piptub::commandline
