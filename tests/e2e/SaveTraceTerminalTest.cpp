// A save of the real program, watched through its system calls (strace): the
// new version of the work file is flushed to the disk (fsync) after the last
// of its bytes is written and before it gets a name and replaces the old
// file, so a crash can never leave a name on a file whose contents are not
// yet on the disk. Nothing else tells a save without its fsync from one with
// it: the file's bytes are the same either way.

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "ShellScript.h"
#include "TmuxSession.h"
#include "support/TempFolder.h"

namespace piptub::e2e {
namespace {

constexpr const char* piptub = PIPTUB_PATH;

// Whether strace is installed and may trace here (a sandbox may forbid it).
bool straceWorks() { return std::system("strace -o /dev/null true >/dev/null 2>&1") == 0; }

// The lines of the trace, each without the pid strace puts first.
std::vector<std::string> traceLines(const std::string& trace) {
  std::vector<std::string> lines;
  std::istringstream in(trace);
  for (std::string line; std::getline(in, line);) {
    const std::size_t call = line.find_first_not_of("0123456789 ");
    if (call != std::string::npos) lines.push_back(line.substr(call));
  }
  return lines;
}

// The first line at or after `from` that matches, or -1.
int find(const std::vector<std::string>& lines, const std::regex& pattern, int from = 0) {
  for (int i = from; i < static_cast<int>(lines.size()); ++i)
    if (std::regex_search(lines[static_cast<std::size_t>(i)], pattern)) return i;
  return -1;
}

TEST(SaveTraceTerminal, TheNewFileIsOnTheDiskBeforeItReplacesTheOldOne) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  if (!straceWorks()) GTEST_SKIP() << "strace is not installed or may not trace here";
  TempFolder folder;
  const std::string run = "strace -f -qq -o trace -e trace=openat,write,fsync,fdatasync,linkat,rename,renameat,"
                          "renameat2 " +
                          quoted(piptub);
  TmuxSession::Options options;
  options.command = "sh " + quoted(folder.write("run.sh", script(run), true).string());
  TmuxSession tmux(options);

  // A new JOB.DAT with one entry.
  ASSERT_TRUE(tmux.waitForText("USE EXISTING WORK FILE")) << testing::PrintToString(tmux.screen());
  tmux.sendText("n");
  ASSERT_TRUE(tmux.waitForText("ENTER NAME OF FILE YOU WANT TO USE:"));
  tmux.sendKeys({"Enter"});
  ASSERT_TRUE(tmux.waitForText("IS THIS THE CORRECT FILE-NAME?  JOB.DAT"));
  tmux.sendKeys({"Enter"});
  ASSERT_TRUE(tmux.waitForText("Enter new task or press ENTER to end.")) << testing::PrintToString(tmux.screen());
  tmux.sendText("traced");
  tmux.sendKeys({"Enter", "Enter", "Enter"});
  ASSERT_TRUE(tmux.waitForText("DO YOU HAVE COMMENTS TO ENTER?"));
  tmux.sendText("n");
  ASSERT_TRUE(tmux.waitForText("NUMBER  2")) << testing::PrintToString(tmux.screen());
  tmux.sendKeys({"Enter"});
  ASSERT_TRUE(tmux.waitForText("Do you wish to re-run program?")) << testing::PrintToString(tmux.screen());
  tmux.sendText("n");
  ASSERT_TRUE(tmux.waitUntil([&] { return folder.exists("modes") && tmux.waitForText("done", {}); }))
      << testing::PrintToString(tmux.screen());
  ASSERT_EQ(folder.read("JOB.DAT").substr(0, 10), "\"TRACED\",\"");

  // The new version is an unnamed file in the folder, or where the file
  // system has none a hidden one beside the work file.
  const std::vector<std::string> lines = traceLines(folder.read("trace"));
  const std::string where = folder.path().string();
  const std::regex created("^openat\\(AT_FDCWD, \"" + where +
                           "(\"|/\\.JOB\\.DAT\\.[^\"]*\").*O_(TMPFILE|CREAT).* += ([0-9]+)$");
  const int made = find(lines, created);
  ASSERT_GE(made, 0) << folder.read("trace");
  std::smatch match;
  std::regex_search(lines[static_cast<std::size_t>(made)], match, created);
  const std::string fd = match[3];

  const std::regex written("^write\\(" + fd + ", ");
  int lastWrite = -1;
  for (int at = find(lines, written, made); at >= 0; at = find(lines, written, at + 1)) lastWrite = at;
  const int synced = find(lines, std::regex("^f(data)?sync\\(" + fd + "\\) += 0$"), made);
  const int replaced = find(lines, std::regex("^rename(at2?)?\\(.*\"" + where + "/JOB\\.DAT\".* += 0$"), made);
  const int named = find(lines, std::regex("^linkat\\(.*/proc/self/fd/" + fd + "\""), made);

  ASSERT_GE(lastWrite, 0) << folder.read("trace");
  ASSERT_GE(replaced, 0) << folder.read("trace");
  EXPECT_GT(synced, lastWrite) << folder.read("trace");
  EXPECT_LT(synced, replaced) << folder.read("trace");
  if (named >= 0) {
    EXPECT_LT(synced, named) << folder.read("trace");
  }
}

}  // namespace
}  // namespace piptub::e2e
