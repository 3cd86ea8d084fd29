#include "commandline/CommandLine.h"

#include <iostream>
#include <string_view>

#include "commandline/Usage.h"

namespace piptub::commandline {
namespace {

constexpr int done = 0;
constexpr int badArgument = 2;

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
};
constexpr const char* acceptEmptyOption = "--sync-accept-empty";
constexpr std::string_view keepOption = "--sync-keep";
constexpr Option tubInfoOptions[] = {
    {"--help", Action::help, false},
    {"--version", Action::version, false},
};

Request badRequest(std::string problem) {
  Request request;
  request.action = Action::bad;
  request.problem = std::move(problem);
  return request;
}

// --sync URL [FILE], with --sync-accept-empty and --sync-keep here|there|both
// (or --sync-keep=...) anywhere after --sync.
Request syncRequest(const std::vector<std::string>& arguments) {
  Request request;
  request.action = Action::sync;
  std::vector<std::string> operands;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    if (arguments[i] == acceptEmptyOption) {
      request.acceptEmpty = true;
    } else if (arguments[i] == keepOption || arguments[i].rfind(std::string(keepOption) + "=", 0) == 0) {
      std::string side;
      if (arguments[i] == keepOption) {
        if (++i == arguments.size()) return badRequest("--sync-keep needs here, there or both");
        side = arguments[i];
      } else {
        side = arguments[i].substr(keepOption.size() + 1);
      }
      if (side == "here") request.keep = SyncKeep::here;
      else if (side == "there") request.keep = SyncKeep::there;
      else if (side == "both") request.keep = SyncKeep::both;
      else return badRequest("--sync-keep takes here, there or both, not '" + side + "'");
    } else if (arguments[i].size() > 1 && arguments[i][0] == '-') {
      return badRequest("unexpected option '" + arguments[i] + "' after --sync");
    } else {
      operands.push_back(arguments[i]);
    }
  }
  if (operands.empty()) return badRequest("--sync needs the URL of a calendar collection");
  if (operands.size() > 2) return badRequest("--sync takes a URL and one file name at most");
  request.source = operands[0];
  // A login is refused whatever the scheme, before the URL is ever shown.
  if (const std::size_t scheme = request.source.find("://"); scheme != std::string::npos) {
    const std::size_t start = scheme + 3;
    const std::size_t end = request.source.find_first_of("/?#", start);
    if (request.source.substr(start, end == std::string::npos ? std::string::npos : end - start).find('@') !=
        std::string::npos)
      return badRequest("--sync: the URL holds a login; put it in ~/.netrc instead (machine HOST login NAME password PASSWORD)");
  }
  if (request.source.rfind("http://", 0) != 0 && request.source.rfind("https://", 0) != 0)
    return badRequest("--sync: the URL must begin with http:// or https://: '" + request.source + "'");
  if (request.source.find_first_of("?#") != std::string::npos)
    return badRequest("--sync: the URL of a collection has no query or fragment");
  if (operands.size() == 2) {
    request.file = operands[1];
    if (request.file.empty()) return badRequest("--sync: the file name is empty");
  }
  return request;
}

}  // namespace

const char* programName(ProgramKind program) { return program == ProgramKind::piptub ? "piptub" : "tub-info"; }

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
    if (first.size() > 1 && first[0] == '-') return badRequest("unrecognised option '" + first + "'");
    return badRequest("unexpected argument '" + first + "'");
  }
  if (found->action == Action::sync) return syncRequest(arguments);
  Request request;
  request.action = found->action;
  // One command at a time; a file whose name starts with "-" is given as
  // ./-name ("-" alone, where a command reads it, is standard input).
  auto checked = [&](const std::string& name, const char* what) -> std::optional<Request> {
    if (name.empty()) return badRequest(std::string(found->name) + ": the " + what + " name is empty");
    if (name.size() > 1 && name[0] == '-') return badRequest("unexpected option '" + name + "' after " + found->name);
    return std::nullopt;
  };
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

std::optional<int> runCommandLine(ProgramKind program, int argc, char** argv, WorkFileCommands commands) {
  if (argc <= 1) return std::nullopt;
  const Request request = parseArguments(program, std::vector<std::string>(argv + 1, argv + argc));
  Context context{std::cout, std::cerr, LocaleText::fromEnvironment(), std::time(nullptr), &std::cin};
  const bool aboutProgram =
      request.action == Action::help || request.action == Action::version || request.action == Action::bad;
  const int status = aboutProgram || !commands ? answerAboutProgram(program, request, context)
                                               : commands(request, context);
  std::cout.flush();
  if (!std::cout) {
    std::cerr << programName(program) << ": the output cannot be written\n";
    return badArgument;
  }
  return status;
}

}  // namespace piptub::commandline
