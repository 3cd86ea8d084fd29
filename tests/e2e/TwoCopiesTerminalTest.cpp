// Two copies of piptub in two terminals on one work file: the second copy is
// refused while the first adds, both entries are kept, and a copy killed in
// the middle of adding lets the file go at once.

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "ProcessEnd.h"
#include "ShellScript.h"
#include "support/TempFolder.h"
#include "StartUpDialog.h"
#include "TmuxSession.h"

namespace piptub::e2e {
namespace {

constexpr const char* piptub = PIPTUB_PATH;

class TwoCopiesTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  }

  // piptub started in the shared folder from a script in a folder of the
  // copy's own, where it leaves its pid.
  TmuxSession start(const std::string& copy) {
    std::filesystem::create_directory(folder_ / copy);
    auto path = folder_.write(copy + "/run.sh",
                              script("sh -c 'echo $$ > pid; cd .. && exec \"$0\"' " + quoted(piptub)), true);
    TmuxSession::Options options;
    options.command = "sh " + quoted(path.string());
    return TmuxSession(options);
  }

  // The rest of an entry after its task text, then the end of adding.
  static void finishEntryAndSave(TmuxSession& tmux) {
    tmux.sendKeys({"Enter"});
    ASSERT_TRUE(tmux.waitForText("Enter optional due-date (MMDDYY)."));
    tmux.sendKeys({"Enter"});
    ASSERT_TRUE(tmux.waitForText("Enter optional number or reference"));
    tmux.sendKeys({"Enter"});
    ASSERT_TRUE(tmux.waitForText("DO YOU HAVE COMMENTS TO ENTER?"));
    tmux.sendText("n");
    tmux.sendKeys({"Enter"});  // an empty task ends adding
    ASSERT_TRUE(tmux.waitForText("Do you wish to re-run program?")) << testing::PrintToString(tmux.screen());
  }

  TempFolder folder_;
};

TEST_F(TwoCopiesTerminal, RefusedWhileTheOtherAddsBothEntriesKeptAndAKillLetsGo) {
  const std::string old = "\"OLD\",\"12-01-2026\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n";
  folder_.write("JOB.DAT", old);
  TmuxSession a = start("a");
  TmuxSession b = start("b");
  ASSERT_NO_FATAL_FAILURE(openJobDat(a));
  ASSERT_NO_FATAL_FAILURE(openJobDat(b));  // reading the file while nobody changes it

  a.sendText("1");
  ASSERT_TRUE(a.waitForText("Enter new task or press ENTER to end."));
  a.sendText("from a");
  b.sendText("1");
  ASSERT_TRUE(b.waitForText("or TASK ERROR # 70 - 800")) << testing::PrintToString(b.screen());
  EXPECT_NE(b.row(10).find("POSSIBLE ENTRY ERROR"), std::string::npos);
  b.sendKeys({"Enter"});
  ASSERT_TRUE(b.waitForText("Program functions are:")) << testing::PrintToString(b.screen());
  EXPECT_EQ(folder_.read("JOB.DAT"), old);

  finishEntryAndSave(a);
  // A runs again and starts adding, then is killed in the middle of it.
  a.sendText("y");
  ASSERT_TRUE(a.waitForText("ENTER NAME OF FILE YOU WANT TO USE:"));
  a.sendKeys({"Enter"});
  ASSERT_TRUE(a.waitForText("IS THIS THE CORRECT FILE-NAME?"));
  a.sendKeys({"Enter"});
  ASSERT_TRUE(a.waitForText("Program functions are:"));
  a.sendText("1");
  ASSERT_TRUE(a.waitForText("Enter new task or press ENTER to end."));
  a.sendText("never saved");
  const int pidOfA = std::stoi(folder_.read("a/pid"));
  ASSERT_EQ(::kill(pidOfA, SIGKILL), 0);
  ASSERT_TRUE(waitUntilEnded(pidOfA));

  b.sendText("1");
  ASSERT_TRUE(b.waitForText("Enter new task or press ENTER to end.")) << testing::PrintToString(b.screen());
  b.sendText("from b");
  finishEntryAndSave(b);
  b.sendText("n");
  ASSERT_TRUE(b.waitForText("done"));

  const std::string saved = folder_.read("JOB.DAT");
  EXPECT_EQ(saved.substr(0, old.size()), old);
  EXPECT_NE(saved.find("\"FROM A\""), std::string::npos) << saved;
  EXPECT_NE(saved.find("\"FROM B\""), std::string::npos) << saved;
  EXPECT_LT(saved.find("\"FROM A\""), saved.find("\"FROM B\""));
  EXPECT_EQ(saved.find("NEVER"), std::string::npos);
  for (const auto& entry : std::filesystem::directory_iterator(folder_.path()))
    EXPECT_NE(entry.path().filename().string().rfind(".JOB.DAT", 0), 0u) << entry.path();
}

}  // namespace
}  // namespace piptub::e2e
