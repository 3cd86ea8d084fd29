#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace piptub {

// A fault-injecting HTTP proxy for tests: it listens on an ephemeral TCP port
// of 127.0.0.1 and forwards every connection to a server of the test's own,
// on a Unix socket or on a TCP port of 127.0.0.1, misbehaving as the fault
// set last tells it. It counts HTTP requests (a body by Content-Length or
// chunked), from 1 over every connection since the fault was set, so a fault
// can name the request it strikes. Point the client at address().
//
//   FaultProxy proxy(FaultProxy::Upstream::unixSocket(server.socket()));
//   ::setenv("CUPS_SERVER", proxy.address().c_str(), 1);
//   proxy.set(FaultProxy::Fault::delayEveryAnswer(std::chrono::milliseconds(200)));
//
// A fault at request K strikes that request alone; requests on the same
// connection after it go nowhere, later connections pass as usual (a client
// that asks again on a fresh connection is answered). The proxy stops its
// threads and closes every connection when it is destroyed.
class FaultProxy {
 public:
  struct Upstream {
    std::string socketPath;  // a Unix socket, or empty
    int port = 0;            // else a TCP port of 127.0.0.1
    static Upstream unixSocket(std::string path) { return Upstream{std::move(path), 0}; }
    static Upstream tcpPort(int number) { return Upstream{{}, number}; }
  };

  enum class Kind {
    none,              // everything passes
    delayEveryAnswer,  // every answer is held `delay`: each piece the server writes waits
                       // `delay` after the one before it went on, as from a slow server
    delayAnswer,       // the answer to request `request` is held so, the others pass
    delayFinalAnswer,  // the same, but a "100 Continue" before the answer passes at once: a server
                       // that took the whole request and then fell silent
    trickleAnswer,     // the answer to request `request` goes a byte at a time, each `delay` after
                       // the one before: a server that keeps sending, ever so slowly
    closeBefore,       // the connection closes as request `request` begins; nothing of it is forwarded
    closeAfter,        // request `request` is forwarded whole, then the connection closes without its answer
    stallAfterBytes,   // after `bytes` bytes of requests have been forwarded, the connection carrying
                       // them goes still both ways (it stays open)
    neverAnswer,       // request `request` is taken and never forwarded nor answered; its connection stays open
    closeAfterBytes,   // after `bytes` bytes of requests have been forwarded, the connection carrying
                       // them closes both ways, in the middle of its request
  };
  struct Fault {
    Kind kind = Kind::none;
    int request = 0;
    std::chrono::milliseconds delay{0};
    std::size_t bytes = 0;

    static Fault passAll() { return {}; }
    static Fault delayEveryAnswer(std::chrono::milliseconds by) { return {Kind::delayEveryAnswer, 0, by, 0}; }
    static Fault delayAnswer(int k, std::chrono::milliseconds by) { return {Kind::delayAnswer, k, by, 0}; }
    static Fault delayFinalAnswer(int k, std::chrono::milliseconds by) { return {Kind::delayFinalAnswer, k, by, 0}; }
    static Fault trickleAnswer(int k, std::chrono::milliseconds by) { return {Kind::trickleAnswer, k, by, 0}; }
    static Fault closeBefore(int k) { return {Kind::closeBefore, k, {}, 0}; }
    static Fault closeAfter(int k) { return {Kind::closeAfter, k, {}, 0}; }
    static Fault stallAfterBytes(std::size_t n) { return {Kind::stallAfterBytes, 0, {}, n}; }
    static Fault neverAnswer(int k) { return {Kind::neverAnswer, k, {}, 0}; }
    static Fault closeAfterBytes(std::size_t n) { return {Kind::closeAfterBytes, 0, {}, n}; }
  };

  explicit FaultProxy(Upstream upstream);
  ~FaultProxy();
  FaultProxy(const FaultProxy&) = delete;
  FaultProxy& operator=(const FaultProxy&) = delete;

  // Sets the fault for what comes next and counts requests from 1 again.
  // Connections already open take it too.
  void set(Fault fault);

  int port() const { return port_; }
  // "127.0.0.1:PORT", as CUPS_SERVER or a URL's authority takes it.
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
  // The requests begun since the fault was set, and the request line of each.
  int requests() const;
  std::vector<std::string> requestLines() const;
  // The bytes of requests forwarded since the fault was set.
  std::size_t requestBytes() const;
  // True once the fault has struck (for a delay: once an answer was held).
  bool struck() const;
  // Waits until the server has answered the request whose answer a
  // closeAfter fault kept from the client, which shows that the server has
  // carried the request out; false after the limit.
  bool waitForDroppedAnswer(std::chrono::milliseconds limit) const;

 private:
  class Link;
  friend class Link;

  void acceptLoop();
  int connectUpstream() const;
  // Called by a link as a request begins: its number under the current fault.
  int beginRequest();
  void nameRequest(int number, const std::string& line);
  Fault fault() const;
  // Of n request bytes to forward, how many may go before the stall point.
  std::size_t countRequestBytes(std::size_t n, std::size_t limit);
  void markStruck();
  void markDroppedAnswer();

  const Upstream upstream_;
  int listener_ = -1;
  int wake_[2] = {-1, -1};  // written to end every thread
  int port_ = 0;
  std::atomic<bool> stopping_{false};

  mutable std::mutex mutex_;
  Fault fault_;
  int requests_ = 0;
  std::vector<std::string> requestLines_;
  std::size_t requestBytes_ = 0;
  bool struck_ = false;
  bool droppedAnswer_ = false;
  mutable std::condition_variable droppedAnswerCame_;

  std::thread acceptor_;
  std::mutex linksMutex_;
  std::vector<std::thread> links_;
};

}  // namespace piptub
