/*
 * Runs HttpSession against real sockets on the loopback address and checks which failure each kind
 * of server leads to. A test starts a server, then a session on the fixture's libcurl with the
 * stop question `asked` and the silence allowed, and reads the outcome from the HttpAnswer. The
 * talking server works on its own thread, so whatever its callback captures must outlive it. The
 * stop flag is shared by all tests here and set back before each.
 */
#include "commandline/caldav/HttpSession.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <thread>

namespace piptub::commandline {
namespace {

// A server on 127.0.0.1 that takes connections and never answers: the
// kernel completes each into the listening queue.
class SilentListener {
 public:
  SilentListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays 0, which lets the kernel choose a free one; getsockname below reads back
    // which it was.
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
  int fd() const { return fd_; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/c/"; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// A server on 127.0.0.1 that answers one connection with an answer head
// and then a body from `next`, piece by piece, until the client goes; once
// `next` gives nothing more, the connection stays open and still.
class TalkingServer {
 public:
  TalkingServer(std::string head, std::function<std::string()> next) : listener_() {
    // Started in the body, once listener_ and stop_ exist. The thread owns head and next, since
    // the constructor's arguments are gone while it runs.
    thread_ = std::thread([this, head = std::move(head), next = std::move(next)] {
      const int client = ::accept(listener_.fd(), nullptr, nullptr);
      if (client < 0) return;
      char request[4096];
      [[maybe_unused]] auto got = ::recv(client, request, sizeof request, 0);
      // MSG_NOSIGNAL turns a write to a closed connection into an error result, which ends the
      // loop; without it SIGPIPE would end the test program.
      bool open = ::send(client, head.data(), head.size(), MSG_NOSIGNAL) > 0;
      while (open && !stop_) {
        const std::string piece = next();
        if (piece.empty()) {
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
          continue;
        }
        open = ::send(client, piece.data(), piece.size(), MSG_NOSIGNAL) > 0;
      }
      ::close(client);
    });
  }
  // The flag ends the sending loop, and the shutdown wakes an accept that no client has reached.
  // The join must come before listener_ closes the socket the thread uses.
  ~TalkingServer() {
    stop_ = true;
    ::shutdown(listener_.fd(), SHUT_RDWR);
    thread_.join();
  }
  std::string url() const { return listener_.url(); }

 private:
  SilentListener listener_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

std::atomic<bool> stopAsked{false};
bool asked() { return stopAsked; }

class HttpSessionTest : public testing::Test {
 protected:
  void SetUp() override {
    curl = CurlLibrary::load();
    ASSERT_TRUE(curl) << "libcurl cannot be loaded";
    // The interrupt test leaves the flag true; a session in a later test would then stop at once.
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

TEST_F(HttpSessionTest, AServerThatDripsIsAsGoodAsSilent) {
  // A byte every 100 ms for 30 s keeps the connection busy but brings nothing.
  int drops = 0;
  TalkingServer server("HTTP/1.1 207 Multi-Status\r\nContent-Length: 100000\r\n\r\n", [&drops] {
    if (drops == 300) return std::string();
    ++drops;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return std::string("<");
  });
  HttpSession session(*curl, asked, 1);
  const auto start = std::chrono::steady_clock::now();
  const HttpAnswer answer = session.request("PROPFIND", server.url(), {"Depth: 0"}, "<x/>");
  EXPECT_EQ(answer.failure, HttpAnswer::Failure::silent) << answer.problem;
  // 20 s lies below the 30 s of dripping, so a session that gave up only once the bytes ceased
  // would fail here.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

TEST_F(HttpSessionTest, AnAnswerWithoutEndIsCutAndKeptNot) {
  // 1 MiB a piece: 64 of them just fill the 64 MiB allowed, far short of the length the head
  // declares.
  const std::string piece(1 << 20, 'x');
  TalkingServer server("HTTP/1.1 200 OK\r\nContent-Length: 1000000000000\r\n\r\n", [&piece] { return piece; });
  HttpSession session(*curl, asked, 30);
  const HttpAnswer answer = session.request("GET", server.url(), {});
  EXPECT_EQ(answer.failure, HttpAnswer::Failure::other);
  EXPECT_EQ(answer.problem, "the server's answer is larger than 64 MiB");
  EXPECT_TRUE(answer.body.empty());
}

TEST_F(HttpSessionTest, AnInterruptEndsAWaitAtOnce) {
  SilentListener server;
  // The silence allowed is so long that only the flag, raised after 100 ms, can end the wait in
  // reasonable time.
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
  // libcurl can read file URLs itself, so the session has to turn this one down.
  EXPECT_EQ(session.request("GET", "file:///etc/passwd", {}).failure, HttpAnswer::Failure::other);
}

}  // namespace
}  // namespace piptub::commandline
