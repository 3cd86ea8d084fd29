/*
 * Checks how an HTTP request ends when the server is silent, slow, endless or gone, against small
 * servers on this machine. Each test makes a session with a stop function and an allowed silence,
 * sends a request and looks at the failure kind in the answer. The stop function reads one flag
 * shared by the tests, which SetUp() clears.
 */
#include "caldav/HttpSession.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <atomic>
#include <thread>

#include "support/LoopbackServers.h"

namespace piptub::caldav {
namespace {

// Atomic because the interrupt test sets it from a second thread while a request is under way.
std::atomic<bool> stopAsked{false};
bool asked() { return stopAsked; }

class HttpSessionTest : public testing::Test {
 protected:
  void SetUp() override {
    curl = CurlLibrary::load();
    ASSERT_TRUE(curl) << "libcurl cannot be loaded";
    // The interrupt test leaves the flag set, and a later test in the same process would have its
    // requests interrupted.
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
  // 300 drops make 300 bytes of the 100000 announced, so the answer cannot complete. The empty
  // string marks the end of the drip.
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
  // 20 s is less than the 30 s of dripping, so the session must have given up by itself and not
  // because the server stopped.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

TEST_F(HttpSessionTest, ASlowAnswerThatKeepsComingIsWaitedForToItsEnd) {
  // 2 KiB every 200 ms for 3 s: many times the silence allowed in all,
  // never a silence. The watch is on silence, not on the whole request.
  constexpr int pieces = 15;
  int sent = 0;
  // The announced length is exactly what is sent, 15 * 2048 = 30720 bytes, so the answer counts as
  // complete after the last piece.
  TalkingServer server("HTTP/1.1 207 Multi-Status\r\nContent-Length: " + std::to_string(pieces * 2048) + "\r\n\r\n",
                       [&sent] {
                         if (sent == pieces) return std::string();
                         ++sent;
                         std::this_thread::sleep_for(std::chrono::milliseconds(200));
                         return std::string(2048, 'x');
                       });
  HttpSession session(*curl, asked, 1);
  const HttpAnswer answer = session.request("REPORT", server.url(), {"Depth: 1"}, std::string(4000, 'r'));
  EXPECT_EQ(answer.failure, HttpAnswer::Failure::none) << answer.problem;
  EXPECT_EQ(answer.status, 207);
  EXPECT_EQ(answer.body.size(), static_cast<std::size_t>(pieces * 2048));
}

// Pieces of 1 MiB come for as long as they are taken, so the limit of 64 MiB is passed after 64 of
// them. What had arrived by then is dropped: the body is empty, and no caller can take a part for
// the whole.
TEST_F(HttpSessionTest, AnAnswerWithoutEndIsCutAndKeptNot) {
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
  // An allowed silence of 3600 is far longer than the test should take, so only the interrupt can
  // end the wait in good time.
  HttpSession session(*curl, asked, 3600);
  std::thread interrupter([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    stopAsked = true;
  });
  const HttpAnswer answer = session.request("GET", server.url(), {});
  // A thread must be joined before its object is destroyed, or the program is terminated.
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
}  // namespace piptub::caldav
