/*
 * Turns the arguments after the program's name into a Request, then runs it and gives the exit
 * status. runCommandLine is the entry: it calls parseArguments, which looks the first argument up
 * in the program's option table and hands --sync and --sync-list to parsers of their own. A parser
 * reports a mistake by returning a Request with Action::bad and the words in `problem`, so nothing
 * is printed while parsing. answerAboutProgram prints help, version and problems itself; other
 * actions go to the command function that the caller passed in.
 */
#include "commandline/CommandLine.h"

#include <iostream>
#include <string_view>

#include "commandline/Usage.h"

namespace piptub::commandline {
namespace {

constexpr int done = 0;
constexpr int badArgument = 2;

// One row of an option table. `source` is null for an option that needs no argument before FILE;
// otherwise it is also the word shown when that argument is absent. --sync and --sync-list are
// handed to their own parsers, so parseArguments does not consult `takesFile` or `source` for
// them.
struct Option {
  const char* name;
  Action action;
  bool takesFile;
  const char* source = nullptr;  // the name of an argument it needs before FILE
};

constexpr Option piptubOptions[] = {
    {"--help", Action::help, false},           {"--version", Action::version, false},
    {"--list", Action::list, true},            {"--due", Action::due, true},
    {"--export-ical", Action::exportIcal, true}, {"--import-ical", Action::importIcal, true, "ICS"},
    {"--sync", Action::sync, true, "URL"},
    {"--sync-list", Action::syncList, false, "URL"},
};
// These three only modify --sync, so they are kept out of the table: given as the first argument
// they are not found there, and parseArguments answers that they go after --sync URL.
constexpr const char* acceptEmptyOption = "--sync-accept-empty";
constexpr std::string_view keepOption = "--sync-keep";
constexpr const char* makeOption = "--sync-make";
constexpr Option tubInfoOptions[] = {
    {"--help", Action::help, false},
    {"--version", Action::version, false},
};

// Starts from a fresh Request, so whatever was parsed before the mistake is dropped and only the
// action and the problem are set.
Request badRequest(std::string problem) {
  Request request;
  request.action = Action::bad;
  request.problem = std::move(problem);
  return request;
}

// What is wrong with the URL given to `option`; empty when nothing is.
std::string urlProblem(const std::string& option, const std::string& url) {
  // A login is refused whatever the scheme, before the URL is ever shown.
  if (const std::size_t scheme = url.find("://"); scheme != std::string::npos) {
    const std::size_t start = scheme + 3;
    const std::size_t end = url.find_first_of("/?#", start);
    if (url.substr(start, end == std::string::npos ? std::string::npos : end - start).find('@') != std::string::npos)
      return option + ": the URL holds a login; put it in ~/.netrc instead (machine HOST login NAME password PASSWORD)";
  }
  if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0)
    return option + ": the URL must begin with http:// or https://: '" + url + "'";
  if (url.find_first_of("?#") != std::string::npos) return option + ": the URL takes no query or fragment";
  return {};
}

// --sync URL [FILE], with --sync-accept-empty and --sync-keep here|there|both
// (or --sync-keep=...) anywhere after --sync.
Request syncRequest(const std::vector<std::string>& arguments) {
  // Expects arguments[0] to be --sync itself and --sync-make to be gone already;
  // syncRequestWithMake sees to the latter. Options and operands may be mixed, so operands are
  // collected first and given their meaning by position after the loop.
  Request request;
  request.action = Action::sync;
  std::vector<std::string> operands;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    if (arguments[i] == acceptEmptyOption) {
      request.acceptEmpty = true;
    } else if (arguments[i] == keepOption || arguments[i].rfind(std::string(keepOption) + "=", 0) == 0) {
      std::string side;
      if (arguments[i] == keepOption) {
        // Moves on to the side, so that the loop does not take it for an operand. The test must
        // come before the read below, or a --sync-keep at the very end would index past the
        // vector.
        if (++i == arguments.size()) return badRequest("--sync-keep needs here, there or both");
        side = arguments[i];
      } else {
        // Skips the option and its "=". With nothing after the "=" the side is empty and is
        // refused below. When --sync-keep is given more than once, the last one counts.
        side = arguments[i].substr(keepOption.size() + 1);
      }
      if (side == "here") request.keep = SyncKeep::here;
      else if (side == "there") request.keep = SyncKeep::there;
      else if (side == "both") request.keep = SyncKeep::both;
      else return badRequest("--sync-keep takes here, there or both, not '" + side + "'");
    } else if (arguments[i].size() > 1 && arguments[i][0] == '-') {
      return badRequest("unexpected option '" + arguments[i] + "' after --sync");
    } else {
      // A lone "-" and an empty argument also land here. An empty one still counts as an operand,
      // so it is refused later as a URL or as a file name instead of being silently dropped.
      operands.push_back(arguments[i]);
    }
  }
  if (operands.empty()) return badRequest("--sync needs the URL of a calendar server or collection");
  if (operands.size() > 2) return badRequest("--sync takes a URL and one file name at most");
  request.source = operands[0];
  if (std::string problem = urlProblem("--sync", request.source); !problem.empty()) return badRequest(problem);
  if (operands.size() == 2) {
    request.file = operands[1];
    if (request.file.empty()) return badRequest("--sync: the file name is empty");
  }
  return request;
}

// Whether `text` is well-formed UTF-8 (RFC 3629): a server takes a display
// name in no other form.
bool isUtf8(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    // The length comes from the lead byte, and 0 marks a byte that cannot start a character. 0xc0
    // and 0xc1 are left out because they could only begin an overlong form of an ASCII character,
    // and from 0xf5 on the value would pass 0x10ffff.
    const int length = lead < 0x80 ? 1 : lead >= 0xc2 && lead < 0xe0 ? 2 : lead >= 0xe0 && lead < 0xf0 ? 3
                                     : lead >= 0xf0 && lead < 0xf5 ? 4 : 0;
    if (length == 0 || i + length > text.size()) return false;
    // The shift keeps just the payload bits of the lead byte: 0x1f for two bytes, 0x0f for three,
    // 0x07 for four. For C3 A9, 0xc3 gives 3, and 3 << 6 | 0x29 is 0xe9.
    unsigned value = length == 1 ? lead : lead & (0x7fu >> length);
    for (int k = 1; k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xc0) != 0x80) return false;
      value = value << 6 | (next & 0x3f);
    }
    // The least value that needs this length; a smaller one is an overlong form. E0 80 80 gives 0,
    // below 0x800, and is refused. Two bytes need no limit since the lead test has excluded 0xc0
    // and 0xc1. The surrogates 0xd800 to 0xdfff are refused as well.
    const unsigned least = length == 3 ? 0x800 : length == 4 ? 0x10000 : 0;
    if (value < least || value > 0x10ffff || (value >= 0xd800 && value < 0xe000)) return false;
    i += static_cast<std::size_t>(length);
  }
  return true;
}

// --sync-make NAME (or --sync-make=NAME), anywhere after --sync, is taken
// out before the rest is read.
Request syncRequestWithMake(std::vector<std::string> arguments) {
  // Removing the option with its name first keeps syncRequest from seeing the name as a URL or
  // file, and lets a name begin with "-". {--sync, --sync-make, Work, URL} becomes {--sync, URL}
  // with makeName "Work".
  const std::string joined = std::string(makeOption) + "=";
  // Optional rather than an empty string, so that an empty name can be told from no --sync-make at
  // all and be refused.
  std::optional<std::string> makeName;
  for (std::size_t i = 1; i < arguments.size();) {
    const bool alone = arguments[i] == makeOption;
    if (!alone && arguments[i].rfind(joined, 0) != 0) {
      ++i;
      continue;
    }
    if (makeName) return badRequest(std::string(makeOption) + " is given twice");
    if (alone && i + 1 == arguments.size())
      return badRequest(std::string(makeOption) + " needs the NAME of the collection");
    makeName = alone ? arguments[i + 1] : arguments[i].substr(joined.size());
    const auto at = arguments.begin() + static_cast<std::ptrdiff_t>(i);
    // The index stays where it is after the erase, because the next unread argument has moved into
    // this place.
    arguments.erase(at, at + (alone ? 2 : 1));
  }
  if (makeName) {
    if (makeName->empty()) return badRequest(std::string(makeOption) + ": the name is empty");
    // The unsigned type matters: with a signed char, bytes from 0x80 up would be negative and
    // count as control characters, refusing every accented letter.
    for (const unsigned char c : *makeName)
      if (c < 0x20 || c == 0x7f) return badRequest(std::string(makeOption) + ": the name holds a control character");
    if (!isUtf8(*makeName)) return badRequest(std::string(makeOption) + ": the name is not UTF-8 text");
  }
  Request request = syncRequest(arguments);
  // A bad request from syncRequest is passed on as it is, with its own problem.
  if (request.action == Action::sync && makeName) request.makeName = *makeName;
  return request;
}

// --sync-list URL.
Request syncListRequest(const std::vector<std::string>& arguments) {
  if (arguments.size() < 2) return badRequest("--sync-list needs the URL of a calendar server");
  if (arguments.size() > 2) return badRequest("--sync-list takes the URL alone");
  if (std::string problem = urlProblem("--sync-list", arguments[1]); !problem.empty()) return badRequest(problem);
  Request request;
  request.action = Action::syncList;
  request.source = arguments[1];
  return request;
}

}  // namespace

const char* programName(ProgramKind program) { return program == ProgramKind::piptub ? "piptub" : "tub-info"; }

// An empty list gives the default Request, whose action is the screen. Otherwise the first
// argument must be an option of this program's table, and the rest is read by what its row says.
Request parseArguments(ProgramKind program, const std::vector<std::string>& arguments) {
  if (arguments.empty()) return Request{};
  const std::string& first = arguments.front();
  const Option* found = nullptr;
  if (program == ProgramKind::piptub) {
    for (const Option& option : piptubOptions)
      if (first == option.name) found = &option;
  } else {
    for (const Option& option : tubInfoOptions)
      if (first == option.name) found = &option;
  }
  if (!found) {
    if (first == acceptEmptyOption || first == makeOption || first == keepOption ||
        first.starts_with(std::string(keepOption) + "="))
      return badRequest(first + " goes after --sync URL");
    if (first.size() > 1 && first[0] == '-') return badRequest("unrecognised option '" + first + "'");
    return badRequest("unexpected argument '" + first + "'");
  }
  if (found->action == Action::sync) return syncRequestWithMake(arguments);
  if (found->action == Action::syncList) return syncListRequest(arguments);
  Request request;
  request.action = found->action;
  // One command at a time; a file whose name starts with "-" is given as
  // ./-name ("-" alone, where a command reads it, is standard input).
  auto checked = [&](const std::string& name, const char* what) -> std::optional<Request> {
    if (name.empty()) return badRequest(std::string(found->name) + ": the " + what + " name is empty");
    if (name.size() > 1 && name[0] == '-') return badRequest("unexpected option '" + name + "' after " + found->name);
    return std::nullopt;
  };
  // Index of the argument that would be FILE: 1, or 2 when the option takes a source first. For
  // {--import-ical, a.ics, MY.DAT} it is 2, so MY.DAT becomes the file; without MY.DAT the size
  // equals `next` and `file` stays empty.
  std::size_t next = 1;
  if (found->source) {
    if (arguments.size() < 2) return badRequest(std::string(found->name) + " needs " + found->source);
    if (auto bad = checked(arguments[1], "file")) return *bad;
    request.source = arguments[1];
    next = 2;
  }
  if (arguments.size() == next) return request;
  if (!found->takesFile) return badRequest(std::string(found->name) + " takes no further arguments");
  if (arguments.size() > next + 1)
    return badRequest(std::string(found->name) + (found->source ? " takes one work file at most" : " takes one file name at most"));
  request.file = arguments[next];
  if (auto bad = checked(request.file, "file")) return *bad;
  return request;
}

int answerAboutProgram(ProgramKind program, const Request& request, Context& context) {
  switch (request.action) {
    case Action::help:
      context.out << usageText(program);
      return done;
    case Action::version:
      context.out << versionText(program);
      return done;
    default:
      context.err << programName(program) << ": " << request.problem << '\n' << usageHint(program);
      return badArgument;
  }
}

// The test for no arguments comes first, so the streams, locale and clock are left alone when the
// screen is to start.
std::optional<int> runCommandLine(ProgramKind program, int argc, char** argv, WorkFileCommands commands) {
  if (argc <= 1) return std::nullopt;
  const Request request = parseArguments(program, std::vector<std::string>(argv + 1, argv + argc));
  // The clock is read once, so everything a command does with `now` refers to the same moment.
  Context context{std::cout, std::cerr, LocaleText::fromEnvironment(), std::time(nullptr), &std::cin};
  const bool aboutProgram =
      request.action == Action::help || request.action == Action::version || request.action == Action::bad;
  const int status = aboutProgram || !commands ? answerAboutProgram(program, request, context)
                                               : commands(request, context);
  // Output may sit in the buffer until now, so a full disk behind a redirection can show only at
  // this flush. The stream must be tested after it, and a failure replaces the command's own
  // status.
  std::cout.flush();
  if (!std::cout) {
    std::cerr << programName(program) << ": the output cannot be written\n";
    return badArgument;
  }
  return status;
}

}  // namespace piptub::commandline
