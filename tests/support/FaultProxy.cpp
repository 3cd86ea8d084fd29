#include "support/FaultProxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <deque>
#include <stdexcept>
#include <strings.h>

namespace piptub {
namespace {

using Clock = std::chrono::steady_clock;

// Loops because send() may take part of the data. MSG_NOSIGNAL turns a write to a closed peer into
// an error, where SIGPIPE would end the test process. A size of 0 succeeds without sending.
bool sendAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    data += sent;
    size -= static_cast<std::size_t>(sent);
  }
  return true;
}

// The -1 left behind marks the side as closed: a second call does nothing, and poll() skips a
// negative descriptor.
void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// The value of a header in a request head, or empty.
std::string header(const std::string& head, const char* name) {
  const std::size_t length = std::strlen(name);
  std::size_t at = head.find("\r\n");
  // Starts at the end of the request line, and each pass begins at the line break before a header.
  // The empty line that closes the head ends the search.
  while (at != std::string::npos && at + 2 < head.size()) {
    const std::size_t start = at + 2;
    const std::size_t end = head.find("\r\n", start);
    if (end == std::string::npos || end == start) break;
    // The length test comes first so that the colon is looked for inside this line. The colon
    // rules out a longer name with the same beginning.
    if (end - start > length && head[start + length] == ':' && ::strncasecmp(&head[start], name, length) == 0) {
      std::size_t value = start + length + 1;
      while (value < end && (head[value] == ' ' || head[value] == '\t')) ++value;
      std::size_t last = end;
      while (last > value && (head[last - 1] == ' ' || head[last - 1] == '\t')) --last;
      return head.substr(value, last - value);
    }
    at = end;
  }
  return {};
}

}  // namespace

// One client connection and its connection upstream, carried by a thread of
// its own that reads both sides and the proxy's wake-up pipe.
class FaultProxy::Link {
 public:
  Link(FaultProxy& proxy, int client, int server) : proxy_(proxy), client_(client), server_(server) {}
  ~Link() {
    closeFd(client_);
    closeFd(server_);
  }
  Link(const Link&) = delete;
  Link& operator=(const Link&) = delete;

  void run() {
    char buffer[16384];
    while (!proxy_.stopping_) {
      if (client_ < 0 && (server_ < 0 || !drainServer_)) return;
      if (server_ < 0 && toClient_.empty()) return;
      pollfd fds[3] = {{proxy_.wake_[0], POLLIN, 0}, {client_, POLLIN, 0}, {server_, POLLIN, 0}};
      int timeout = -1;
      if (!toClient_.empty()) {
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(toClient_.front().release - Clock::now());
        timeout = static_cast<int>(std::max<std::chrono::milliseconds::rep>(wait.count() + 1, 0));
      }
      if (::poll(fds, 3, timeout) < 0 && errno != EINTR) return;
      if (fds[0].revents) return;
      if (!flushDue()) return;
      if (fds[1].revents) {
        const ssize_t got = ::recv(client_, buffer, sizeof buffer, 0);
        if (got <= 0) return;  // the client is done: so is the link
        if (!fromClient(buffer, static_cast<std::size_t>(got))) return;
      }
      if (fds[2].revents && server_ >= 0) {
        const ssize_t got = ::recv(server_, buffer, sizeof buffer, 0);
        if (got <= 0) {
          closeFd(server_);
          continue;
        }
        if (client_ >= 0 && !swallowing_)
          fromServer(buffer, static_cast<std::size_t>(got));
        else if (drainServer_)
          proxy_.markDroppedAnswer();
      }
    }
  }

 private:
  // Release times never decrease along the queue, so looking at the front piece is enough to know
  // whether anything is due.
  struct Piece {
    Clock::time_point release;
    std::string bytes;
  };

  // Sends the answers whose time has come; false once the client has gone.
  bool flushDue() {
    while (!toClient_.empty() && toClient_.front().release <= Clock::now()) {
      if (client_ >= 0 && !sendAll(client_, toClient_.front().bytes.data(), toClient_.front().bytes.size()))
        return false;
      toClient_.pop_front();
    }
    // The client sees the close only after the last held piece, as it would from the server
    // itself.
    if (server_ < 0 && toClient_.empty()) closeFd(client_);
    return true;
  }

  void fromServer(const char* data, std::size_t size) {
    const Fault fault = proxy_.fault();
    std::chrono::milliseconds delay{0};
    if (fault.kind == Kind::delayEveryAnswer) delay = fault.delay;
    if (fault.kind == Kind::delayAnswer && current_ == fault.request) delay = fault.delay;
    if (fault.kind == Kind::delayFinalAnswer && current_ == fault.request) {
      if (!interimDone_) {
        // A "100 Continue" the server sends first goes on at once; the
        // final answer is held.
        interim_.append(data, size);
        const std::string mark = "HTTP/1.1 100";
        if (interim_.size() < mark.size() && mark.compare(0, interim_.size(), interim_) == 0) return;  // not told yet
        std::string held;
        if (interim_.compare(0, mark.size(), mark) == 0) {
          const std::size_t end = interim_.find("\r\n\r\n");
          if (end == std::string::npos) return;  // not whole yet
          toClient_.push_back({std::max(Clock::now(), lastRelease_), interim_.substr(0, end + 4)});
          flushDue();
          held = interim_.substr(end + 4);
        } else {
          held = interim_;
        }
        interim_.clear();
        interimDone_ = true;
        if (!held.empty()) fromServer(held.data(), held.size());
        return;
      }
      delay = fault.delay;
    }
    const bool trickle = fault.kind == Kind::trickleAnswer && current_ == fault.request;
    if (trickle) delay = fault.delay;
    if (delay.count() > 0) proxy_.markStruck();
    // Each piece of a held answer waits its time after the piece before it
    // went, as from a server that is slow with every write; a trickled
    // answer goes in pieces of one byte.
    const std::size_t piece = trickle ? 1 : size;
    for (std::size_t at = 0; at < size; at += piece) {
      const Clock::time_point release = std::max(Clock::now(), lastRelease_) + delay;
      lastRelease_ = release;
      toClient_.push_back({release, std::string(data + at, std::min(piece, size - at))});
    }
    flushDue();
  }

  // Reads request bytes, forwarding what the fault lets through; false when
  // the link is to end.
  bool fromClient(const char* data, std::size_t size) {
    std::string out;
    for (std::size_t i = 0; i < size; ++i) {
      const char c = data[i];
      if (state_ == State::idle) {
        if (c == '\r' || c == '\n') {
          if (!swallowing_) out += c;
          continue;
        }
        // A request begins: what came before it goes first.
        if (!sendUpstream(out)) return false;
        out.clear();
        if (!beginRequest()) return false;
      }
      if (!swallowing_) out += c;
      follow(c);
      if (state_ == State::idle && closeAfterThis_) {
        // The request went whole: the client loses the connection and the
        // answer, which the server still gives and which is read and dropped.
        if (!sendUpstream(out)) return false;
        proxy_.markStruck();
        closeFd(client_);
        drainServer_ = true;
        return true;
      }
    }
    return sendUpstream(out);
  }

  // A request begins: its number is taken and the fault decided for it.
  // False when the fault closes the connection here.
  bool beginRequest() {
    current_ = proxy_.beginRequest();
    interimDone_ = false;
    interim_.clear();
    const Fault fault = proxy_.fault();
    if (current_ == fault.request) {
      if (fault.kind == Kind::closeBefore) {
        proxy_.markStruck();
        return false;
      }
      if (fault.kind == Kind::neverAnswer) {
        proxy_.markStruck();
        swallowing_ = true;
      }
      if (fault.kind == Kind::closeAfter) closeAfterThis_ = true;
    }
    state_ = State::head;
    head_.clear();
    return true;
  }

  // Follows the request's framing by one byte: its head, then a body by
  // Content-Length or in chunks; idle again once the request is whole.
  void follow(char c) {
    switch (state_) {
      case State::idle:
        break;
      case State::head:
        head_ += c;
        if (head_.size() >= 4 && head_.compare(head_.size() - 4, 4, "\r\n\r\n") == 0) headEnded();
        break;
      case State::body:
        if (--remaining_ == 0) state_ = State::idle;
        break;
      case State::chunkSize:
        line_ += c;
        if (c == '\n') {
          remaining_ = std::strtoull(line_.c_str(), nullptr, 16);
          line_.clear();
          state_ = remaining_ > 0 ? State::chunkData : State::trailers;
        }
        break;
      case State::chunkData:
        if (--remaining_ == 0) {
          state_ = State::chunkEnd;
          remaining_ = 2;
        }
        break;
      case State::chunkEnd:
        if (--remaining_ == 0) state_ = State::chunkSize;
        break;
      case State::trailers:
        line_ += c;
        if (c == '\n') {
          const bool empty = line_ == "\r\n" || line_ == "\n";
          line_.clear();
          if (empty) state_ = State::idle;
        }
        break;
    }
  }

  // The request's head is whole: its line is named, and its body follows.
  void headEnded() {
    proxy_.nameRequest(current_, head_.substr(0, head_.find("\r\n")));
    std::string encoding = header(head_, "Transfer-Encoding");
    std::transform(encoding.begin(), encoding.end(), encoding.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    if (encoding.find("chunked") != std::string::npos) {
      state_ = State::chunkSize;
      line_.clear();
    } else {
      const std::string length = header(head_, "Content-Length");
      remaining_ = length.empty() ? 0 : std::stoull(length);
      state_ = remaining_ > 0 ? State::body : State::idle;
    }
  }

  // Forwards request bytes up to the stall or closing point, if any; false
  // when the server has gone or the link is to close.
  bool sendUpstream(const std::string& bytes) {
    if (bytes.empty() || swallowing_) return true;
    const Fault fault = proxy_.fault();
    const bool counted = fault.kind == Kind::stallAfterBytes || fault.kind == Kind::closeAfterBytes;
    const std::size_t allowed = proxy_.countRequestBytes(bytes.size(), counted ? fault.bytes : SIZE_MAX);
    const bool cut = allowed < bytes.size();
    if (cut) {
      proxy_.markStruck();
      swallowing_ = true;  // still both ways from here
    }
    if (server_ < 0) return false;
    const bool sent = sendAll(server_, bytes.data(), allowed);
    return sent && !(cut && fault.kind == Kind::closeAfterBytes);  // closed: the link ends
  }

  // Where the parser stands in the client's byte stream; idle is the gap between two requests.
  enum class State { idle, head, body, chunkSize, chunkData, chunkEnd, trailers };

  FaultProxy& proxy_;
  int client_;
  int server_;
  State state_ = State::idle;
  std::string head_;
  std::string line_;
  unsigned long long remaining_ = 0;
  int current_ = 0;  // the number of the request this connection carries
  // Nothing more goes either way: what comes is read and dropped, and the
  // connection stays open until the client closes it.
  bool swallowing_ = false;
  bool closeAfterThis_ = false;
  bool drainServer_ = false;
  // delayFinalAnswer: the start of the request's answer, until it shows
  // whether it is a 100 Continue, and whether that has gone on.
  std::string interim_;
  bool interimDone_ = false;
  std::deque<Piece> toClient_;
  Clock::time_point lastRelease_;  // of the last piece held for the client
};

FaultProxy::FaultProxy(Upstream upstream) : upstream_(std::move(upstream)) {
  if (::pipe2(wake_, O_CLOEXEC) != 0) throw std::runtime_error("fault proxy: no pipe");
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;  // an ephemeral port
  socklen_t length = sizeof address;
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 64) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    throw std::runtime_error("fault proxy: cannot listen on 127.0.0.1");
  // The kernel chose the port at bind(), and getsockname() wrote it into the address. The acceptor
  // starts after this, with the listener ready.
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] { acceptLoop(); });
}

FaultProxy::~FaultProxy() {
  stopping_ = true;
  const char byte = 0;
  [[maybe_unused]] const ssize_t written = ::write(wake_[1], &byte, 1);
  // The acceptor is joined first so that no link is added while the others are joined. The
  // descriptors close last because the threads poll them.
  acceptor_.join();
  {
    std::lock_guard lock(linksMutex_);
    for (std::thread& link : links_) link.join();
  }
  closeFd(listener_);
  closeFd(wake_[0]);
  closeFd(wake_[1]);
}

void FaultProxy::set(Fault fault) {
  std::lock_guard lock(mutex_);
  fault_ = fault;
  requests_ = 0;
  requestLines_.clear();
  requestBytes_ = 0;
  struck_ = false;
  droppedAnswer_ = false;
}

int FaultProxy::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::vector<std::string> FaultProxy::requestLines() const {
  std::lock_guard lock(mutex_);
  return requestLines_;
}

std::size_t FaultProxy::requestBytes() const {
  std::lock_guard lock(mutex_);
  return requestBytes_;
}

bool FaultProxy::struck() const {
  std::lock_guard lock(mutex_);
  return struck_;
}

bool FaultProxy::waitForDroppedAnswer(std::chrono::milliseconds limit) const {
  std::unique_lock lock(mutex_);
  return droppedAnswerCame_.wait_for(lock, limit, [&] { return droppedAnswer_; });
}

void FaultProxy::acceptLoop() {
  while (!stopping_) {
    pollfd fds[2] = {{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0 && errno != EINTR) return;
    if (fds[0].revents) return;
    if (!fds[1].revents) continue;
    const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    const int server = connectUpstream();
    if (server < 0) {
      ::close(client);
      continue;
    }
    std::lock_guard lock(linksMutex_);
    // The link is built on its own thread and closes both descriptors when run() returns.
    links_.emplace_back([this, client, server] { Link(*this, client, server).run(); });
  }
}

int FaultProxy::connectUpstream() const {
  if (!upstream_.socketPath.empty()) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path needs room for its closing null byte, which the copy below includes.
    if (upstream_.socketPath.size() >= sizeof address.sun_path) return -1;
    std::memcpy(address.sun_path, upstream_.socketPath.c_str(), upstream_.socketPath.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
    if (fd >= 0) ::close(fd);
    return -1;
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(upstream_.port));
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
  if (fd >= 0) ::close(fd);
  return -1;
}

int FaultProxy::beginRequest() {
  std::lock_guard lock(mutex_);
  // Adds an empty line with each number, so request N has index N - 1. It stays empty if the head
  // never completes, as with closeBefore.
  requestLines_.emplace_back();
  return ++requests_;
}

void FaultProxy::nameRequest(int number, const std::string& line) {
  std::lock_guard lock(mutex_);
  // A set() while a head is arriving empties the list, so the number may lie beyond it; it is then
  // ignored.
  if (number >= 1 && static_cast<std::size_t>(number) <= requestLines_.size()) requestLines_[number - 1] = line;
}

FaultProxy::Fault FaultProxy::fault() const {
  std::lock_guard lock(mutex_);
  return fault_;
}

// The total runs over all connections. With a limit of 10 and 7 bytes counted, 5 more get 3
// through. Testing for the limit first keeps the unsigned subtraction from wrapping.
std::size_t FaultProxy::countRequestBytes(std::size_t n, std::size_t limit) {
  std::lock_guard lock(mutex_);
  // Once the stall has struck its connection, others pass.
  const std::size_t allowed =
      struck_ ? n : requestBytes_ >= limit ? 0 : std::min(n, limit - requestBytes_);
  requestBytes_ += allowed;
  return allowed;
}

void FaultProxy::markStruck() {
  std::lock_guard lock(mutex_);
  struck_ = true;
}

void FaultProxy::markDroppedAnswer() {
  {
    std::lock_guard lock(mutex_);
    droppedAnswer_ = true;
  }
  droppedAnswerCame_.notify_all();
}

}  // namespace piptub
