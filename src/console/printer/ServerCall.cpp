#include "console/printer/ServerCall.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <system_error>
#include <thread>

#include "console/Failure.h"
#include "console/printer/CupsLibrary.h"

namespace piptub::printer {
namespace {

const char* noPassword(const char*, http_t*, const char*, const char*, void*) { return nullptr; }

}  // namespace

void refusePasswords(const CupsLibrary& cups) { cups.setPasswordCallback(noPassword, nullptr); }

Connection::Connection(const CupsLibrary& library, std::chrono::milliseconds limit)
    : cups(library), silenceLimit(limit), lastSign_(Clock::now()) {}

int Connection::open() {
  http = cups.connect(cups.server(), cups.port(), nullptr, AF_UNSPEC, cups.encryption(), 1,
                      static_cast<int>(silenceLimit.count()), &cancel_);
  if (!http) return errors::deviceFault;
  {
    std::lock_guard lock(mutex_);
    socket_ = cups.socket(http);
    if (gaveUp_) ::shutdown(socket_, SHUT_RDWR);
    lastSign_ = Clock::now();
  }
  // Each wait of libcups for the server may last the silence limit: a wait
  // for more of an answer that has begun calls no time-out callback, so a
  // shorter time-out would turn a late part of an answer into an error.
  // An answer that keeps coming is waited for however long it takes.
  cups.setTimeout(http, std::chrono::duration<double>(silenceLimit).count(), silent, this);
  return 0;
}

void Connection::close(int code) {
  if (http) {
    {
      std::lock_guard lock(mutex_);
      socket_ = -1;
    }
    cups.close(http);
  }
  std::lock_guard lock(mutex_);
  code_ = code;
  done_ = true;
  finished_.notify_all();
}

void Connection::asking() {
  std::lock_guard lock(mutex_);
  lastSign_ = Clock::now();
}

bool Connection::waitFor(std::chrono::milliseconds slice) {
  std::unique_lock lock(mutex_);
  return finished_.wait_for(lock, slice, [&] { return done_; });
}

Connection::Clock::duration Connection::silence() {
  std::lock_guard lock(mutex_);
  Clock::time_point sign = lastSign_;
  tcp_info info{};
  socklen_t length = sizeof info;
  if (socket_ >= 0 && ::getsockopt(socket_, IPPROTO_TCP, TCP_INFO, &info, &length) == 0) {
    const auto sinceData = std::chrono::milliseconds(std::min(info.tcpi_last_data_recv, info.tcpi_last_ack_recv));
    sign = std::max(sign, Clock::now() - sinceData);
  }
  return Clock::now() - sign;
}

void Connection::giveUp() {
  std::lock_guard lock(mutex_);
  gaveUp_ = true;
  cancel_ = 1;
  if (socket_ >= 0) ::shutdown(socket_, SHUT_RDWR);
}

bool Connection::gaveUp() {
  std::lock_guard lock(mutex_);
  return gaveUp_ || silent_;
}

bool Connection::silenced() {
  std::lock_guard lock(mutex_);
  return silent_;
}

void Connection::handedOver() {
  std::lock_guard lock(mutex_);
  handedOver_ = true;
}

int Connection::code() {
  std::lock_guard lock(mutex_);
  if (handedOver_) return code_;
  return gaveUp_ || silent_ ? errors::deviceTimeout : code_;
}

int Connection::silent(http_t*, void* data) {
  auto* connection = static_cast<Connection*>(data);
  std::lock_guard lock(connection->mutex_);
  connection->silent_ = true;
  return 0;
}

Destination::Destination(Connection& made) : connection(made), cups(made.cups), http(made.http) {}

Destination::~Destination() {
  if (dest) cups.freeDests(1, dest);
}

const char* Destination::option(const char* name) const {
  return cups.getOption(name, dest->num_options, dest->options);
}

// The server is talked to on a thread of its own while this one waits for
// it, looking at the keyboard and at the server's silence after each slice
// of the keyboard interval: an Esc, or the silence limit passing, gives the
// call up at once, which libcups alone could not do everywhere (it waits a
// second for every request's first answer without asking). A new thread also
// starts with libcups' settings unread: CUPS_SERVER, the client settings and
// the user's lpoptions are read afresh for each call. The thread inherits
// the held SIGPIPE.
int callServer(const CupsLibrary& cups, const CallWatch& watch, const std::function<int(Destination&)>& work,
               CallEnd& end) {
  end = CallEnd{};
  Connection connection(cups, watch.answerLimit);
  std::thread talker;
  try {
    talker = std::thread([&] {
      int code = errors::deviceFault;
      try {
        refusePasswords(cups);
        code = connection.open();
        if (code == 0) {
          Destination destination(connection);
          code = work(destination);
        }
      } catch (...) {  // nothing may leave the thread: it would end the program
        code = errors::deviceFault;
      }
      connection.close(code);
    });
  } catch (const std::system_error&) {
    return errors::deviceFault;  // no thread to be had
  }
  try {
    while (!connection.waitFor(watch.keyboardInterval)) {
      if (watch.escapeTyped && watch.escapeTyped()) {
        end.escaped = true;
        connection.giveUp();
        break;
      }
      if (connection.silence() >= watch.answerLimit) {
        connection.giveUp();
        break;
      }
    }
  } catch (...) {  // the keyboard's own failure goes on once the call has ended
    connection.giveUp();
    talker.join();
    throw;
  }
  talker.join();
  end.silence = connection.silence();
  return connection.code();
}

}  // namespace piptub::printer
