#include "commandline/CommandLine.h"

#include <gtest/gtest.h>

#include <sstream>

namespace piptub::commandline {
namespace {

struct ArgumentCase {
  ProgramKind program;
  std::vector<std::string> arguments;
  Action action;
  std::string file;
  std::string source = "";
};

TEST(CommandLineTest, ArgumentsChooseWhatTheProgramDoes) {
  const ArgumentCase cases[] = {
      {ProgramKind::piptub, {}, Action::screen, ""},
      {ProgramKind::piptub, {"--help"}, Action::help, ""},
      {ProgramKind::piptub, {"--version"}, Action::version, ""},
      {ProgramKind::piptub, {"--list"}, Action::list, ""},
      {ProgramKind::piptub, {"--list", "WORK"}, Action::list, "WORK"},
      {ProgramKind::piptub, {"--due", "/tmp/x/JOB.DAT"}, Action::due, "/tmp/x/JOB.DAT"},
      {ProgramKind::piptub, {"--export-ical", "a"}, Action::exportIcal, "a"},
      {ProgramKind::piptub, {"--import-ical", "in.ics"}, Action::importIcal, "", "in.ics"},
      {ProgramKind::piptub, {"--import-ical", "-", "WORK"}, Action::importIcal, "WORK", "-"},
      {ProgramKind::piptub, {"--import-ical"}, Action::bad, ""},
      {ProgramKind::piptub, {"--import-ical", ""}, Action::bad, ""},
      {ProgramKind::piptub, {"--import-ical", "--list"}, Action::bad, ""},
      {ProgramKind::piptub, {"--import-ical", "a.ics", "A", "B"}, Action::bad, ""},
      {ProgramKind::piptub, {"--list", "A", "B"}, Action::bad, ""},
      {ProgramKind::piptub, {"--list", ""}, Action::bad, ""},
      {ProgramKind::piptub, {"--list", "--due"}, Action::bad, ""},
      {ProgramKind::piptub, {"--list", "./-x"}, Action::list, "./-x"},
      {ProgramKind::piptub, {"--help", "x"}, Action::bad, ""},
      {ProgramKind::piptub, {"--lis"}, Action::bad, ""},
      {ProgramKind::piptub, {"-h"}, Action::bad, ""},
      {ProgramKind::piptub, {"JOB.DAT"}, Action::bad, ""},
      {ProgramKind::tubInfo, {}, Action::screen, ""},
      {ProgramKind::tubInfo, {"--help"}, Action::help, ""},
      {ProgramKind::tubInfo, {"--version"}, Action::version, ""},
      {ProgramKind::tubInfo, {"--list"}, Action::bad, ""},
      {ProgramKind::tubInfo, {"x"}, Action::bad, ""},
  };
  for (const ArgumentCase& c : cases) {
    std::string shown = programName(c.program);
    for (const std::string& argument : c.arguments) shown += " '" + argument + "'";
    const Request request = parseArguments(c.program, c.arguments);
    EXPECT_EQ(request.action, c.action) << shown;
    EXPECT_EQ(request.file, c.file) << shown;
    EXPECT_EQ(request.source, c.source) << shown;
    EXPECT_EQ(request.problem.empty(), c.action != Action::bad) << shown;
  }
}

TEST(CommandLineTest, ABadArgumentIsOneLineAndTheHintOnTheErrorStream) {
  std::ostringstream out, err;
  Context context{out, err, LocaleText::ascii(), 0};
  const Request request = parseArguments(ProgramKind::piptub, {"--no-such-option"});
  EXPECT_EQ(answerAboutProgram(ProgramKind::piptub, request, context), 2);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(err.str(),
            "piptub: unrecognised option '--no-such-option'\n"
            "Try 'piptub --help' for more information.\n");
}

TEST(CommandLineTest, ASyncUrlWithALoginIsRefusedWithoutShowingIt) {
  for (const char* url : {"https://me:secret@cal.example.org/jobs/", "ftp://me:secret@cal.example.org/",
                          "http://me:secret@cal.example.org?x"}) {
    const Request request = parseArguments(ProgramKind::piptub, {"--sync", url});
    EXPECT_EQ(request.action, Action::bad) << url;
    EXPECT_NE(request.problem.find("~/.netrc"), std::string::npos) << request.problem;
    EXPECT_EQ(request.problem.find("secret"), std::string::npos) << request.problem;
  }
  EXPECT_EQ(parseArguments(ProgramKind::piptub, {"--sync", "https://cal.example.org/me@example.org/jobs/"}).action,
            Action::sync);
}

TEST(CommandLineTest, TheOptionsThatFindOrMakeTheCollection) {
  struct Case {
    std::vector<std::string> arguments;
    Action action;
    std::string makeName = "";
    std::string file = "";
  };
  const std::string url = "https://cal.example.org/";
  const Case cases[] = {
      {{"--sync", url, "--sync-make", "Jobs"}, Action::sync, "Jobs"},
      {{"--sync", "--sync-make", "-Jobs-", url, "WORK", "--sync-accept-empty"}, Action::sync, "-Jobs-", "WORK"},
      {{"--sync", url, "--sync-make", "Aufgaben f\xc3\xbcr M\xc3\xa4rz"}, Action::sync, "Aufgaben f\xc3\xbcr M\xc3\xa4rz"},
      {{"--sync", url, "--sync-make=Jobs = home"}, Action::sync, "Jobs = home"},
      {{"--sync", url, "--sync-make=Jobs", "--sync-make", "Jobs"}, Action::bad},
      {{"--sync", url, "--sync-make="}, Action::bad},
      {{"--sync", url, "--sync-make"}, Action::bad},
      {{"--sync", url, "--sync-make", ""}, Action::bad},
      {{"--sync", url, "--sync-make", "a\tb"}, Action::bad},
      {{"--sync", url, "--sync-make", "caf\xe9"}, Action::bad},         // Latin-1, not UTF-8
      {{"--sync", url, "--sync-make", "\xed\xa0\x80"}, Action::bad},  // a surrogate
      {{"--sync", url, "--sync-make", "A", "--sync-make", "B"}, Action::bad},
      {{"--sync", "--sync-make", "Jobs"}, Action::bad},
      {{"--sync-make", "Jobs", "--sync", url}, Action::bad},
      {{"--sync-list", url}, Action::syncList},
      {{"--sync-list"}, Action::bad},
      {{"--sync-list", url, "WORK"}, Action::bad},
      {{"--sync-list", "cal.example.org"}, Action::bad},
      {{"--sync-list", "https://me:pw@cal.example.org/"}, Action::bad},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& argument : c.arguments) shown += " '" + argument + "'";
    const Request request = parseArguments(ProgramKind::piptub, c.arguments);
    EXPECT_EQ(request.action, c.action) << shown << ": " << request.problem;
    EXPECT_EQ(request.makeName, c.makeName) << shown;
    EXPECT_EQ(request.file, c.file) << shown;
    if (c.action != Action::bad) {
      EXPECT_EQ(request.source, url) << shown;
    }
  }
}

TEST(CommandLineTest, SyncKeepTakesASideAnywhereAfterSync) {
  const struct {
    std::vector<std::string> arguments;
    SyncKeep keep;
    const char* file;
  } cases[] = {
      {{"--sync", "https://h/c/"}, SyncKeep::none, ""},
      {{"--sync", "https://h/c/", "--sync-keep", "here"}, SyncKeep::here, ""},
      {{"--sync", "--sync-keep", "there", "https://h/c/", "A.DAT"}, SyncKeep::there, "A.DAT"},
      {{"--sync", "https://h/c/", "--sync-keep=both", "A.DAT"}, SyncKeep::both, "A.DAT"},
  };
  for (const auto& c : cases) {
    const Request request = parseArguments(ProgramKind::piptub, c.arguments);
    EXPECT_EQ(request.action, Action::sync) << request.problem;
    EXPECT_EQ(request.keep, c.keep);
    EXPECT_EQ(request.file, c.file);
    EXPECT_EQ(request.source, "https://h/c/");
  }
  for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
           {"--sync", "https://h/c/", "--sync-keep"},
           {"--sync", "https://h/c/", "--sync-keep", "mine"},
           {"--sync", "https://h/c/", "--sync-keep="},
           {"--list", "--sync-keep", "here"}}) {
    const Request request = parseArguments(ProgramKind::piptub, bad);
    EXPECT_EQ(request.action, Action::bad) << bad.back();
  }
  // The sync's own options before --sync are named as such, not as unknown.
  for (const char* first : {"--sync-keep", "--sync-keep=here", "--sync-accept-empty", "--sync-make"}) {
    const Request request = parseArguments(ProgramKind::piptub, {first, "here", "--sync", "https://h/c/"});
    EXPECT_EQ(request.action, Action::bad) << first;
    EXPECT_EQ(request.problem, std::string(first) + " goes after --sync URL") << first;
  }
}

TEST(CommandLineTest, HelpAndVersionGoToTheOutputStream) {
  for (ProgramKind program : {ProgramKind::piptub, ProgramKind::tubInfo}) {
    std::ostringstream out, err;
    Context context{out, err, LocaleText::ascii(), 0};
    EXPECT_EQ(answerAboutProgram(program, parseArguments(program, {"--version"}), context), 0);
    EXPECT_EQ(out.str(), std::string(programName(program)) + " " PIPTUB_VERSION "\n");
    out.str("");
    EXPECT_EQ(answerAboutProgram(program, parseArguments(program, {"--help"}), context), 0);
    EXPECT_NE(out.str().find("man " + std::string(programName(program))), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("JOB.DAT"), std::string::npos) << out.str();
    EXPECT_EQ(err.str(), "");
  }
}

}  // namespace
}  // namespace piptub::commandline
