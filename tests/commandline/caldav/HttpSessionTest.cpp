#include "commandline/caldav/HttpSession.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace piptub::commandline {
namespace {

// A server on 127.0.0.1 that takes connections and never answers: the
// kernel completes each into the listening queue.
class SilentListener {
 public:
  SilentListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(fd_, 8) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
      throw std::runtime_error("cannot listen");
    port_ = ntohs(address.sin_port);
  }
  ~SilentListener() { ::close(fd_); }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/c/"; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

std::atomic<bool> stopAsked{false};
bool asked() { return stopAsked; }

class HttpSessionTest : public testing::Test {
 protected:
  void SetUp() override {
    curl = CurlLibrary::load();
    ASSERT_TRUE(curl) << "libcurl cannot be loaded";
    stopAsked = false;
  }
  std::unique_ptr<CurlLibrary> curl;
};

TEST_F(HttpSessionTest, ASilentServerIsGivenUpAfterTheSilenceAllowed) {
  SilentListener server;
  HttpSession session(*curl, asked, 1);
  const HttpAnswer answer = session.request("PROPFIND", server.url(), {"Depth: 0"}, "<x/>");
  EXPECT_EQ(answer.failure, HttpAnswer::Failure::silent) << answer.problem;
}

TEST_F(HttpSessionTest, AnInterruptEndsAWaitAtOnce) {
  SilentListener server;
  HttpSession session(*curl, asked, 3600);
  std::thread interrupter([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    stopAsked = true;
  });
  const HttpAnswer answer = session.request("GET", server.url(), {});
  interrupter.join();
  EXPECT_EQ(answer.failure, HttpAnswer::Failure::interrupted) << answer.problem;
  // And nothing more goes out once asked.
  EXPECT_EQ(session.request("GET", server.url(), {}).failure, HttpAnswer::Failure::interrupted);
}

TEST_F(HttpSessionTest, NoServerAndNoOtherSchemes) {
  int port;
  {
    SilentListener closed;
    port = std::stoi(closed.url().substr(17));
  }
  HttpSession session(*curl, asked, 5);
  EXPECT_EQ(session.request("GET", "http://127.0.0.1:" + std::to_string(port) + "/", {}).failure,
            HttpAnswer::Failure::unreachable);
  EXPECT_EQ(session.request("GET", "file:///etc/passwd", {}).failure, HttpAnswer::Failure::other);
}

}  // namespace
}  // namespace piptub::commandline
