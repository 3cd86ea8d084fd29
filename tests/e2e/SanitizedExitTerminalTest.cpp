// piptub built with AddressSanitizer, LeakSanitizer and
// UndefinedBehaviorSanitizer, on a real terminal: the normal end (choice 9)
// and a SIGTERM run the terminal code the headless tests never reach, and
// neither may draw a report. A sanitizer that finds a fault stops the
// program with status 1 (UndefinedBehaviorSanitizer) or 23 (a leak found at
// the normal exit), with its report on the standard error.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>

#include "ShellScript.h"
#include "StartUpDialog.h"
#include "TmuxSession.h"
#include "support/TempFolder.h"

namespace piptub::e2e {
namespace {

constexpr const char* sanitizedPiptub = PIPTUB_SANITIZED_PATH;
constexpr const char* sampleWorkFile = SAMPLE_WORK_FILE;

// Whether LeakSanitizer can do its check at an exit here: it stops the
// program's threads through ptrace, which a sandbox may forbid and which a
// process already traced (under strace or a debugger) cannot have, and then
// it gives up with a fatal error instead of a check. Tried on --version.
bool leakCheckRunsHere() {
  const std::string command = "ASAN_OPTIONS=detect_leaks=1 " + quoted(sanitizedPiptub) + " --version 2>&1 >/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return false;
  std::string errors;
  char buffer[512];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) errors.append(buffer, got);
  ::pclose(pipe);
  return errors.find("LeakSanitizer has encountered a fatal error") == std::string::npos;
}

class SanitizedExitTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    std::filesystem::copy_file(sampleWorkFile, folder_ / "JOB.DAT");
  }

  // The program with the sanitizers' reports in the file "report". The
  // inner shell writes its pid and becomes the program, so a signal reaches
  // the program itself; the braces keep the shell's "Terminated" off the pane.
  TmuxSession start() {
    const std::string run = "{ sh -c 'echo $$ > pid; exec \"$0\" 2> report' " + quoted(sanitizedPiptub) +
                            "; } 2>/dev/null";
    TmuxSession::Options options;
    options.command = "sh " + quoted(folder_.write("run.sh", script(run), true).string());
    // Leaks are looked for at the exit; the first undefined behaviour ends it.
    options.environment.push_back({"ASAN_OPTIONS", "detect_leaks=1"});
    options.environment.push_back({"UBSAN_OPTIONS", "print_stacktrace=1:halt_on_error=1"});
    return TmuxSession(options);
  }

  bool finished(const TmuxSession& tmux) const {
    return tmux.waitUntil([&] { return folder_.exists("modes") && tmux.waitForText("done", {}); },
                          std::chrono::seconds(20));
  }

  TempFolder folder_;
};

TEST_F(SanitizedExitTerminal, TheNormalEndIsCleanAndLeaksNothing) {
  if (!leakCheckRunsHere()) GTEST_SKIP() << "LeakSanitizer cannot stop the program's threads here (no ptrace)";
  TmuxSession tmux = start();
  ASSERT_NO_FATAL_FAILURE(openJobDat(tmux));
  tmux.sendText("9");
  ASSERT_TRUE(finished(tmux)) << testing::PrintToString(tmux.screen());
  EXPECT_EQ(folder_.read("report"), "");
  EXPECT_EQ(folder_.read("status"), "0\n");
  expectTerminalRestored(folder_);
}

TEST_F(SanitizedExitTerminal, ASignalEndsItAsTheSignalWithoutAReport) {
  TmuxSession tmux = start();
  ASSERT_NO_FATAL_FAILURE(openJobDat(tmux));
  ASSERT_EQ(kill(std::stoi(folder_.read("pid")), SIGTERM), 0);
  ASSERT_TRUE(finished(tmux)) << testing::PrintToString(tmux.screen());
  EXPECT_EQ(folder_.read("report"), "");
  EXPECT_EQ(folder_.read("status"), std::to_string(128 + SIGTERM) + "\n");
  expectTerminalRestored(folder_);
}

}  // namespace
}  // namespace piptub::e2e
