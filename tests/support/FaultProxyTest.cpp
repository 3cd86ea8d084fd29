/*
 * Drives the proxy over real loopback sockets: a test writes ready-made requests to the proxy's
 * port, the proxy passes them to an EchoServer, and the answers come back the same way. Each test
 * judges the fault by what the client reads and by the request counts, timings or server counters
 * it affects. The fixture gives each test its own server and proxy. Within a test, set() starts
 * request numbers from 1 again, even on an open connection, while the server's counters keep
 * running, so later steps compare against running totals.
 */
#include "support/FaultProxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/LoopbackServers.h"

namespace piptub {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Returns once the kernel has completed the connection from the listen backlog, which can be
// before the proxy has accepted it or reached the server. The caller closes the descriptor.
int connectTo(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) ADD_FAILURE() << "no connection";
  return fd;
}

// Reads what comes within the limit, until the answer's end mark or the close.
std::string readAnswer(int fd, std::chrono::milliseconds limit, const std::string& end = "\r\n\r\nok") {
  std::string got;
  const auto until = Clock::now() + limit;
  while (got.find(end) == std::string::npos) {
    // Worked out anew on each pass, so the limit bounds the whole wait and not each read; bytes
    // that trickle in cannot extend it.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    if (left <= 0) break;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left)) <= 0) break;
    char buffer[4096];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) {
      // An orderly close and a reset both end up here. A result of exactly "<closed>" therefore
      // means that no answer byte came first, while an empty one means the connection stayed open
      // and silent.
      got += "<closed>";
      break;
    }
    got.append(buffer, static_cast<std::size_t>(n));
  }
  return got;
}

// An HTTP server on a TCP port of 127.0.0.1 that answers "ok" at the end of
// each request it sees (it counts the bodies the same way: each test below
// sends requests whose end it can tell by a marker), and keeps what it got.
class EchoServer {
 public:
  EchoServer() {
    thread_ = std::thread([this] {
      while (!stop_) {
        pollfd p{listener_.fd(), POLLIN, 0};
        // The short timeout lets the loop notice stop_ when nobody connects; serve() polls the
        // same way.
        if (::poll(&p, 1, 50) <= 0) continue;
        const int fd = ::accept4(listener_.fd(), nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) connections_.emplace_back([this, fd] { serve(fd); });
      }
      // Joined by the accepting thread itself, so the destructor has only thread_ to wait for.
      for (std::thread& connection : connections_) connection.join();
    });
  }
  ~EchoServer() {
    stop_ = true;
    thread_.join();
  }
  int port() const { return listener_.port(); }
  int answered() const { return answered_; }
  int received() const { return received_; }

 private:
  void serve(int fd) {
        std::string seen;
        while (!stop_) {
          pollfd q{fd, POLLIN, 0};
          if (::poll(&q, 1, 50) <= 0) continue;
          char buffer[4096];
          const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
          if (n <= 0) break;
          seen.append(buffer, static_cast<std::size_t>(n));
          received_ += static_cast<int>(n);
          // Each request of these tests ends in "END\r\n" or "0\r\n\r\n".
          for (std::size_t at; (at = endOf(seen)) != std::string::npos;) {
            // Cuts off only the finished request: one read may hold part of a request or several,
            // and the rest waits in seen.
            seen.erase(0, at);
            // Counted before the answer is sent, so a test that has read the answer can check
            // answered() without waiting.
            ++answered_;
            const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
            ::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
          }
        }
        ::close(fd);
  }
  static std::size_t endOf(const std::string& seen) {
    const std::size_t a = seen.find("END\r\n");
    // The leading line break keeps a header value that ends in 0, right before the blank line,
    // from passing for the last chunk.
    const std::size_t b = seen.find("\r\n0\r\n\r\n");
    // The earlier mark wins. In the sized request END starts at offset 48, so this gives 53, its
    // full length.
    if (a != std::string::npos && (b == std::string::npos || a < b)) return a + 5;
    return b == std::string::npos ? b : b + 7;
  }
  SilentListener listener_;  // a socket of 127.0.0.1 that serve() answers on
  std::atomic<bool> stop_{false};
  std::atomic<int> answered_{0};
  std::atomic<int> received_{0};
  std::thread thread_;
  std::vector<std::thread> connections_;  // touched by thread_ alone
};

// The five body bytes are the end mark itself, so the proxy's Content-Length count and the
// server's search finish on the same byte.
const std::string sized = "POST /a HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nEND\r\n";
// The mixed case checks that the header's name and value are matched without regard to case. The
// first chunk is "ab" and one line break, the second "xy" and two; the second size also carries an
// extension, which must not be read as part of the number.
const std::string chunked =
    "POST /b HTTP/1.1\r\nHost: x\r\ntransfer-encoding: Chunked\r\n\r\n4\r\nab\r\n\r\n6;x=1\r\nxy\r\n\r\n\r\n0\r\n\r\n";

class FaultProxyTest : public ::testing::Test {
 protected:
  // Declared before the proxy, which needs its port; the proxy is then destroyed first, while the
  // server still runs.
  EchoServer server;
  FaultProxy proxy{FaultProxy::Upstream::tcpPort(server.port())};
};

TEST_F(FaultProxyTest, CountsRequestsByLengthAndByChunksAcrossConnections) {
  const int one = connectTo(proxy.port());
  // One request sent in two pieces, then a chunked one whose chunks hold
  // what looks like the end of a request head.
  ::send(one, sized.data(), 20, 0);
  // Lets the first 20 bytes travel alone. They stop two bytes into the Host line, so the proxy has
  // to keep its place in the head between reads.
  std::this_thread::sleep_for(20ms);
  ::send(one, sized.data() + 20, sized.size() - 20, 0);
  EXPECT_NE(readAnswer(one, 2s).find("ok"), std::string::npos);
  ::send(one, chunked.data(), chunked.size(), 0);
  EXPECT_NE(readAnswer(one, 2s).find("ok"), std::string::npos);
  const int two = connectTo(proxy.port());
  ::send(two, sized.data(), sized.size(), 0);
  EXPECT_NE(readAnswer(two, 2s).find("ok"), std::string::npos);
  EXPECT_EQ(proxy.requests(), 3);
  EXPECT_EQ(proxy.requestLines(), (std::vector<std::string>{"POST /a HTTP/1.1", "POST /b HTTP/1.1", "POST /a HTTP/1.1"}));
  EXPECT_FALSE(proxy.struck());
  ::close(one);
  ::close(two);
}

TEST_F(FaultProxyTest, HoldsEveryAnswerOrOnlyTheOneNamed) {
  proxy.set(FaultProxy::Fault::delayEveryAnswer(300ms));
  const int fd = connectTo(proxy.port());
  for (int i = 0; i < 2; ++i) {
    const auto start = Clock::now();
    ::send(fd, sized.data(), sized.size(), 0);
    EXPECT_NE(readAnswer(fd, 2s).find("ok"), std::string::npos);
    EXPECT_GE(Clock::now() - start, 300ms);
  }
  // Set on the connection already open: the count restarts, so the second pass of the loop below
  // is request 2.
  proxy.set(FaultProxy::Fault::delayAnswer(2, 300ms));
  for (int i = 1; i <= 3; ++i) {
    const auto start = Clock::now();
    ::send(fd, chunked.data(), chunked.size(), 0);
    EXPECT_NE(readAnswer(fd, 2s).find("ok"), std::string::npos);
    // Tests both directions: the second answer must be late, and the first and third must not be.
    EXPECT_EQ(Clock::now() - start >= 300ms, i == 2) << i;
  }
  EXPECT_TRUE(proxy.struck());
  ::close(fd);
}

TEST_F(FaultProxyTest, TricklesTheAnswerNamedAByteAtATime) {
  proxy.set(FaultProxy::Fault::trickleAnswer(1, 20ms));
  const int fd = connectTo(proxy.port());
  const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
  const auto start = Clock::now();
  ::send(fd, sized.data(), sized.size(), 0);
  std::string got;
  int reads = 0;
  for (pollfd p{fd, POLLIN, 0}; got.size() < answer.size() && ::poll(&p, 1, 2000) > 0; ++reads) {
    char buffer[64];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
  }
  EXPECT_EQ(got, answer);
  // Not one read per byte, since bytes that arrive close together may be read at once.
  EXPECT_GE(reads, 2);  // in pieces, not at once
  // Each byte waits 20 ms after the one before, so the 40 bytes take at least 800 ms.
  EXPECT_GE(Clock::now() - start, 20ms * answer.size());
  EXPECT_TRUE(proxy.struck());
  ::close(fd);
}

TEST_F(FaultProxyTest, ClosesBeforeOrAfterForwardingTheRequestNamedOrInsideIt) {
  proxy.set(FaultProxy::Fault::closeBefore(2));
  int fd = connectTo(proxy.port());
  ::send(fd, sized.data(), sized.size(), 0);
  EXPECT_NE(readAnswer(fd, 2s).find("ok"), std::string::npos);
  ::send(fd, sized.data(), sized.size(), 0);
  EXPECT_EQ(readAnswer(fd, 2s), "<closed>");
  ::close(fd);
  EXPECT_EQ(server.answered(), 1);  // the server never saw the second

  proxy.set(FaultProxy::Fault::closeAfter(1));
  fd = connectTo(proxy.port());
  ::send(fd, chunked.data(), chunked.size(), 0);
  EXPECT_EQ(readAnswer(fd, 2s), "<closed>");
  ::close(fd);
  // The client is cut off without waiting for the server, so the server's count may lag behind;
  // this gives it about a second.
  for (int i = 0; i < 100 && server.answered() < 2; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(server.answered(), 2);  // it did see this one

  fd = connectTo(proxy.port());  // a fresh connection passes
  ::send(fd, sized.data(), sized.size(), 0);
  EXPECT_NE(readAnswer(fd, 2s).find("ok"), std::string::npos);
  ::close(fd);

  // Closed in the middle of a request: the server got its first bytes alone.
  proxy.set(FaultProxy::Fault::closeAfterBytes(10));
  const int before = server.received();
  fd = connectTo(proxy.port());
  ::send(fd, sized.data(), sized.size(), 0);
  EXPECT_EQ(readAnswer(fd, 2s), "<closed>");
  ::close(fd);
  for (int i = 0; i < 100 && server.received() < before + 10; ++i) std::this_thread::sleep_for(10ms);
  // Exactly ten more, so nothing past the limit slipped through.
  EXPECT_EQ(server.received(), before + 10);
  EXPECT_TRUE(proxy.struck());
}

TEST_F(FaultProxyTest, NeverAnswersOrStallsAfterBytesAndLetsFreshConnectionsPass) {
  proxy.set(FaultProxy::Fault::neverAnswer(1));
  int fd = connectTo(proxy.port());
  ::send(fd, sized.data(), sized.size(), 0);
  EXPECT_EQ(readAnswer(fd, 300ms), "");
  ::close(fd);
  EXPECT_EQ(server.received(), 0);

  proxy.set(FaultProxy::Fault::stallAfterBytes(10));
  fd = connectTo(proxy.port());
  ::send(fd, sized.data(), sized.size(), 0);
  EXPECT_EQ(readAnswer(fd, 300ms), "");
  EXPECT_EQ(server.received(), 10);
  const int fresh = connectTo(proxy.port());
  ::send(fresh, sized.data(), sized.size(), 0);
  // Passes while the stalled connection is still open: once struck, the byte limit no longer holds
  // back other connections.
  EXPECT_NE(readAnswer(fresh, 2s).find("ok"), std::string::npos);
  ::close(fresh);
  ::close(fd);
}

}  // namespace
}  // namespace piptub
