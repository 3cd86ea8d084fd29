// piptub on a real terminal that hangs up (the pane closed) or gets SIGHUP
// or SIGTERM in the middle of an operation: Add task and a new file keep the
// entries entered, the comments walk-through the comments replaced, a
// deletion half answered deletes nothing; no temporary is left, the terminal
// is restored and the program ends by the signal. Another copy waiting for
// the file gets it with the saved entries, and more signals during the save
// do not cut it short.

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ProcessEnd.h"
#include "ShellScript.h"
#include "StartUpDialog.h"
#include "TmuxSession.h"
#include "support/TempFolder.h"

namespace piptub::e2e {
namespace {

constexpr const char* piptub = PIPTUB_PATH;

// How the terminal goes away.
enum class Ending { sighup, sigterm, paneClosed };

const char* nameOf(Ending ending) {
  return ending == Ending::sighup ? "SIGHUP" : ending == Ending::sigterm ? "SIGTERM" : "the pane closed";
}

class HangupTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  }

  // piptub started in `folder` from a script in its subfolder `copy`, where
  // the script leaves the pid, the exit status and the terminal modes.
  static TmuxSession start(const TempFolder& folder, const std::string& copy = "a") {
    std::filesystem::create_directory(folder / copy);
    auto path = folder.write(copy + "/run.sh",
                             script("{ sh -c 'echo $$ > pid; cd .. && exec \"$0\"' " + quoted(piptub) + "; } 2>/dev/null"),
                             true);
    TmuxSession::Options options;
    options.command = "sh " + quoted(path.string());
    return TmuxSession(options);
  }

  // Types an answer and waits for what comes after it.
  static void answer(TmuxSession& tmux, const std::string& text, const std::string& next) {
    if (!text.empty()) tmux.sendText(text);
    tmux.sendKeys({"Enter"});
    ASSERT_TRUE(tmux.waitForText(next)) << next << testing::PrintToString(tmux.screen());
  }

  // One entry without comments, from its task text to the next entry screen.
  static void entry(TmuxSession& tmux, const std::string& job, int next) {
    ASSERT_NO_FATAL_FAILURE(answer(tmux, job, "Enter optional due-date (MMDDYY)."));
    ASSERT_NO_FATAL_FAILURE(answer(tmux, "", "Enter optional number or reference"));
    ASSERT_NO_FATAL_FAILURE(answer(tmux, "", "DO YOU HAVE COMMENTS TO ENTER?"));
    tmux.sendText("n");
    ASSERT_TRUE(tmux.waitForText("NUMBER  " + std::to_string(next) + " ")) << testing::PrintToString(tmux.screen());
  }

  // Ends the terminal under the program in `copy` and waits for the program
  // to end; after a signal the script saw it end by that signal, with the
  // terminal restored.
  static void end(const TempFolder& folder, TmuxSession& tmux, Ending ending, const std::string& copy = "a") {
    const int pid = std::stoi(folder.read(copy + "/pid"));
    if (ending == Ending::paneClosed) {
      tmux.tmux({"kill-pane", "-t", "e2e"});
    } else {
      ASSERT_EQ(::kill(pid, ending == Ending::sighup ? SIGHUP : SIGTERM), 0);
    }
    ASSERT_TRUE(waitUntilEnded(pid));
    if (ending == Ending::paneClosed) return;
    ASSERT_TRUE(tmux.waitUntil([&] { return folder.exists(copy + "/modes") && tmux.waitForText("done", {}); }));
    EXPECT_EQ(folder.read(copy + "/status"), std::to_string(128 + (ending == Ending::sighup ? SIGHUP : SIGTERM)) + "\n");
    expectTerminalRestored(folder / copy);
  }

  // The work file with the second field of each line (the date an entry was
  // made, today's for the new ones) left out, and no temporary beside it.
  static std::string entriesOf(const TempFolder& folder, const std::string& name = "JOB.DAT") {
    for (const auto& file : std::filesystem::directory_iterator(folder.path()))
      EXPECT_NE(file.path().filename().string()[0], '.') << file.path();
    std::string text = folder.read(name);
    std::string result;
    for (std::size_t start = 0; start < text.size();) {
      std::size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size() - 1;
      std::string line = text.substr(start, end + 1 - start);
      std::size_t first = line.find("\",\"");
      std::size_t second = first == std::string::npos ? first : line.find("\",\"", first + 3);
      if (second != std::string::npos) line.erase(first + 3, second - first - 3);
      result += line;
      start = end + 1;
    }
    return result;
  }

  // A line of the file as entriesOf() gives it: task and the fields after
  // the date.
  static std::string entryLine(const std::string& job, const std::string& due = "", const std::string& reference = "",
                               const std::vector<std::string>& comments = {}) {
    std::string line = "\"" + job + "\",\"\",\"" + due + "\",\"" + reference + "\",\"\"";
    for (std::size_t i = 0; i < 5; ++i) line += ",\"" + (i < comments.size() ? comments[i] : std::string()) + "\"";
    return line + "\r\n";
  }

  const std::string old = "\"OLD\",\"12-01-2026\",\"\",\"\",\"\",\"old comment\",\"\",\"\",\"\",\"\"\r\n";
};

TEST_F(HangupTerminal, AddTaskKeepsTheFinishedEntriesAndTheOneBegun) {
  const struct {
    int finished;
    Ending ending;
  } cases[] = {{0, Ending::sighup}, {1, Ending::sigterm}, {2, Ending::paneClosed}};
  // Typed in lower case, which Caps Lock turns to upper case.
  const std::string typed[] = {"one", "two"};
  const std::string names[] = {"ONE", "TWO"};
  for (const auto& item : cases) {
    SCOPED_TRACE(std::to_string(item.finished) + " finished, " + nameOf(item.ending));
    TempFolder folder;
    folder.write("JOB.DAT", old);
    TmuxSession tmux = start(folder);
    ASSERT_NO_FATAL_FAILURE(openJobDat(tmux));
    tmux.sendText("1");
    ASSERT_TRUE(tmux.waitForText("Enter new task or press ENTER to end."));
    std::string expected = entryLine("OLD", "", "", {"old comment"});
    for (int i = 0; i < item.finished; ++i) {
      ASSERT_NO_FATAL_FAILURE(entry(tmux, typed[i], i + 3));
      expected += entryLine(names[i]);
    }
    if (item.finished < 2) {
      // A task text typed but not entered: the entry is dropped.
      tmux.sendText("half");
      ASSERT_TRUE(tmux.waitForText(": HALF_"));
    } else {
      // Task text and due date entered, the reference half typed: the entry
      // is kept with what was entered.
      ASSERT_NO_FATAL_FAILURE(answer(tmux, "begun", "Enter optional due-date (MMDDYY)."));
      ASSERT_NO_FATAL_FAILURE(answer(tmux, "0704", "Enter optional number or reference"));
      tmux.sendText("re");
      ASSERT_TRUE(tmux.waitForText(": RE_"));
      expected += entryLine("BEGUN", "0704");
    }
    ASSERT_NO_FATAL_FAILURE(end(folder, tmux, item.ending));
    if (item.finished == 0) {
      EXPECT_EQ(folder.read("JOB.DAT"), old);
    } else {
      EXPECT_EQ(entriesOf(folder), expected);
    }
  }
}

// The pane closed under a program that gets no signal for it (SIGHUP
// ignored, as under nohup): its input reads an end or fails, and it ends as
// a hang-up does, keeping the entry finished, with status 129 and no
// message.
TEST_F(HangupTerminal, ATerminalGoneWithoutASignalEndsAsAHangUp) {
  TempFolder folder;
  folder.write("JOB.DAT", old);
  std::filesystem::create_directory(folder / "a");
  auto path = folder.write("a/run.sh",
                           "cd \"$(dirname \"$0\")\"\n"
                           "trap '' HUP\n"
                           "sh -c 'echo $$ > pid; cd .. && exec \"$0\"' " +
                               quoted(piptub) +
                               " 2>errors\n"
                               "echo $? > status.new && mv status.new status\n",
                           true);
  TmuxSession::Options options;
  options.command = "sh " + quoted(path.string());
  TmuxSession tmux(options);
  ASSERT_NO_FATAL_FAILURE(openJobDat(tmux));
  tmux.sendText("1");
  ASSERT_TRUE(tmux.waitForText("Enter new task or press ENTER to end."));
  ASSERT_NO_FATAL_FAILURE(entry(tmux, "one", 3));
  tmux.sendText("half");
  ASSERT_TRUE(tmux.waitForText(": HALF_"));
  const int pid = std::stoi(folder.read("a/pid"));
  tmux.tmux({"kill-pane", "-t", "e2e"});
  ASSERT_TRUE(waitUntilEnded(pid));
  ASSERT_TRUE(tmux.waitUntil([&] { return folder.exists("a/status"); }));
  EXPECT_EQ(folder.read("a/status"), std::to_string(128 + SIGHUP) + "\n");
  EXPECT_EQ(folder.read("a/errors"), "");
  EXPECT_EQ(entriesOf(folder), entryLine("OLD", "", "", {"old comment"}) + entryLine("ONE"));
}

TEST_F(HangupTerminal, ANewFileKeepsItsFinishedEntry) {
  TempFolder folder;
  TmuxSession tmux = start(folder);
  ASSERT_TRUE(tmux.waitForText("USE EXISTING WORK FILE")) << testing::PrintToString(tmux.screen());
  tmux.sendText("n");
  ASSERT_TRUE(tmux.waitForText("ENTER NAME OF FILE YOU WANT TO USE:"));
  ASSERT_NO_FATAL_FAILURE(answer(tmux, "new", "IS THIS THE CORRECT FILE-NAME?  NEW.DAT"));
  ASSERT_NO_FATAL_FAILURE(answer(tmux, "", "Enter new task or press ENTER to end."));
  ASSERT_NO_FATAL_FAILURE(entry(tmux, "one", 2));
  tmux.sendText("tw");
  ASSERT_TRUE(tmux.waitForText(": TW_"));
  ASSERT_NO_FATAL_FAILURE(end(folder, tmux, Ending::sighup));
  EXPECT_EQ(entriesOf(folder, "NEW.DAT"), entryLine("ONE"));
}

// Before an E nothing was replaced and the file is not written; after one,
// the replaced comments are saved.
TEST_F(HangupTerminal, TheCommentsWalkThroughKeepsTheCommentsReplaced) {
  // Unquoted, so that any save shows in its bytes.
  const std::string handMade = "OLD,12-01-2026,,,,old comment,,,,\r\nTWO,12-02-2026,,,,c1,,,,\r\n";
  for (bool replaced : {false, true}) {
    SCOPED_TRACE(replaced ? "after an E" : "before an E");
    TempFolder folder;
    folder.write("JOB.DAT", handMade);
    TmuxSession tmux = start(folder);
    ASSERT_NO_FATAL_FAILURE(openJobDat(tmux));
    tmux.sendText("4");
    ASSERT_TRUE(tmux.waitForText("Type  P to print,  E to edit.")) << testing::PrintToString(tmux.screen());
    if (replaced) {
      tmux.sendText("e");
      ASSERT_TRUE(tmux.waitForText("NEW COMMENTS;"));
      tmux.sendText("new");
      for (int row = 0; row < 5; ++row) tmux.sendKeys({"Enter"});
    } else {
      tmux.sendKeys({"Enter"});
    }
    ASSERT_TRUE(tmux.waitForText("NUMBER  2 ")) << testing::PrintToString(tmux.screen());
    ASSERT_NO_FATAL_FAILURE(end(folder, tmux, replaced ? Ending::sighup : Ending::sigterm));
    if (replaced) {
      EXPECT_EQ(entriesOf(folder), entryLine("OLD", "", "", {"NEW"}) + entryLine("TWO", "", "", {"c1"}));
    } else {
      EXPECT_EQ(folder.read("JOB.DAT"), handMade);
    }
  }
}

TEST_F(HangupTerminal, DeleteTaskHalfAnsweredDeletesNothing) {
  TempFolder folder;
  const std::string entries = old + old + old;
  folder.write("JOB.DAT", entries);
  TmuxSession tmux = start(folder);
  ASSERT_NO_FATAL_FAILURE(openJobDat(tmux));
  tmux.sendText("2");
  ASSERT_TRUE(tmux.waitForText("#  1 ")) << testing::PrintToString(tmux.screen());
  tmux.sendText("d");
  ASSERT_TRUE(tmux.waitForText("#  2 ")) << testing::PrintToString(tmux.screen());
  ASSERT_NO_FATAL_FAILURE(end(folder, tmux, Ending::sigterm));
  EXPECT_EQ(folder.read("JOB.DAT"), entries);
}

// A second copy is refused while the first adds; after the first hangs up it
// gets the file with the first copy's entries and adds its own.
TEST_F(HangupTerminal, AnotherCopyGetsTheFileWithTheSavedEntries) {
  TempFolder folder;
  folder.write("JOB.DAT", old);
  TmuxSession a = start(folder, "a");
  TmuxSession b = start(folder, "b");
  ASSERT_NO_FATAL_FAILURE(openJobDat(a));
  ASSERT_NO_FATAL_FAILURE(openJobDat(b));
  a.sendText("1");
  ASSERT_TRUE(a.waitForText("Enter new task or press ENTER to end."));
  ASSERT_NO_FATAL_FAILURE(entry(a, "from a", 3));
  b.sendText("1");
  ASSERT_TRUE(b.waitForText("or TASK ERROR # 70 - 800")) << testing::PrintToString(b.screen());
  b.sendKeys({"Enter"});
  ASSERT_TRUE(b.waitForText("Program functions are:")) << testing::PrintToString(b.screen());

  ASSERT_NO_FATAL_FAILURE(end(folder, a, Ending::sighup, "a"));
  b.sendText("1");
  ASSERT_TRUE(b.waitForText("NUMBER  3 ")) << testing::PrintToString(b.screen());
  ASSERT_NO_FATAL_FAILURE(entry(b, "from b", 4));
  b.sendKeys({"Enter"});
  ASSERT_TRUE(b.waitForText("Do you wish to re-run program?")) << testing::PrintToString(b.screen());
  EXPECT_EQ(entriesOf(folder),
            entryLine("OLD", "", "", {"old comment"}) + entryLine("FROM A") + entryLine("FROM B"));
}

// SIGHUP and then SIGTERM and SIGHUP one after another until the program has
// ended, over a save of a large file: the file is the new one, whole, and the
// program ends by the first signal.
TEST_F(HangupTerminal, MoreSignalsDuringTheSaveDoNotCutIt) {
  TempFolder folder;
  std::string lines;
  const std::string comment(51, 'c');
  for (int i = 0; i < 490; ++i)
    lines += "\"" + std::string(35, 'x') + "\",\"12-01-2026\",\"\",\"\",\"\",\"" + comment + "\",\"" + comment +
             "\",\"" + comment + "\",\"" + comment + "\",\"" + comment + "\"\r\n";
  folder.write("JOB.DAT", lines);
  TmuxSession tmux = start(folder);
  ASSERT_NO_FATAL_FAILURE(openJobDat(tmux));
  tmux.sendText("1");
  ASSERT_TRUE(tmux.waitForText("Enter new task or press ENTER to end."));
  ASSERT_NO_FATAL_FAILURE(entry(tmux, "one", 492));
  ASSERT_NO_FATAL_FAILURE(answer(tmux, "two", "Enter optional due-date (MMDDYY)."));

  const int pid = std::stoi(folder.read("a/pid"));
  int sent = 0;
  for (int signal = SIGHUP; ::kill(pid, signal) == 0 && !hasEnded(pid); signal = signal == SIGHUP ? SIGTERM : SIGHUP)
    ++sent;
  ASSERT_TRUE(waitUntilEnded(pid));
  EXPECT_GT(sent, 1);
  ASSERT_TRUE(tmux.waitUntil([&] { return folder.exists("a/modes") && tmux.waitForText("done", {}); }));
  EXPECT_EQ(folder.read("a/status"), std::to_string(128 + SIGHUP) + "\n");
  expectTerminalRestored(folder / "a");
  const std::string saved = folder.read("JOB.DAT");
  EXPECT_EQ(saved.substr(0, lines.size()), lines);
  EXPECT_EQ(entriesOf(folder).substr(entriesOf(folder).size() - 2 * entryLine("ONE").size()),
            entryLine("ONE") + entryLine("TWO"));
}

}  // namespace
}  // namespace piptub::e2e
