#include "support/PrivatePrintServer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace piptub {
namespace {

std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// True while `pid` is the cupsd that serves `folder`.
bool serving(int pid, const std::filesystem::path& folder) {
  return contents("/proc/" + std::to_string(pid) + "/cmdline").find((folder / "etc" / "cupsd.conf").string()) !=
         std::string::npos;
}

// A test process that dies without unwinding (a crash, a kill) runs no
// destructor, yet its server must not outlive it.
TEST(PrivatePrintServerTest, TheServerEndsWithATestThatIsKilled) {
  // Closed on exec, so only the test process holds the channel open.
  int channel[2];
  ASSERT_EQ(::pipe2(channel, O_CLOEXEC), 0);
  const pid_t test = ::fork();
  ASSERT_GE(test, 0);
  if (test == 0) {
    ::close(channel[0]);
    try {
      auto* server = new PrivatePrintServer;  // never destroyed
      const std::string folder = server->folder().string();
      const std::string said = std::to_string(std::atoi(contents(folder + "/cupsd.pid").c_str())) + " " + folder;
      (void)!::write(channel[1], said.data(), said.size());
    } catch (...) {
    }
    ::kill(::getpid(), SIGKILL);
  }
  ::close(channel[1]);
  std::string said;
  char buffer[512];
  for (ssize_t count; (count = ::read(channel[0], buffer, sizeof buffer)) > 0;) said.append(buffer, count);
  ::close(channel[0]);
  int status = 0;
  ::waitpid(test, &status, 0);

  const std::size_t space = said.find(' ');
  ASSERT_NE(space, std::string::npos) << "the server did not start";
  const int cupsd = std::atoi(said.substr(0, space).c_str());
  const std::filesystem::path folder = said.substr(space + 1);
  ASSERT_GT(cupsd, 0);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (serving(cupsd, folder) && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const bool left = serving(cupsd, folder);
  if (left) ::kill(cupsd, SIGKILL);
  std::error_code ignored;
  std::filesystem::remove_all(folder.parent_path(), ignored);
  EXPECT_FALSE(left);
}

}  // namespace
}  // namespace piptub
