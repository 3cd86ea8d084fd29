#pragma once

#include <cups/cups.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace piptub::printer {

struct CupsLibrary;

// A server that asks for a password gets none: libcups would otherwise ask
// for it on the terminal, across the program's screen. Set on each thread
// that talks to the server.
void refusePasswords(const CupsLibrary& cups);

// One connection to the print server for one call. The connection is made
// and used on a thread of its own (see callServer); the caller's thread
// waits for it, watching how long the server has been silent, and may give
// it up, which ends every wait on it at once.
struct Connection {
  using Clock = std::chrono::steady_clock;

  const CupsLibrary& cups;
  const std::chrono::milliseconds silenceLimit;
  http_t* http = nullptr;

  Connection(const CupsLibrary& library, std::chrono::milliseconds limit);
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // On the connection's thread: 0, or the error code of a server that
  // cannot be reached.
  int open();
  // On the connection's thread: closes it and reports the call's code.
  void close(int code);
  // On the connection's thread: a request goes to the server now, so its
  // silence counts from here.
  void asking();

  // On the caller's thread: waits up to `slice` for the call to end.
  bool waitFor(std::chrono::milliseconds slice);
  // On the caller's thread: how long the server has sent nothing, neither
  // data nor, on a network connection, the acknowledgement of ours. A local
  // socket tells nothing of that; there, a request that is being answered
  // counts as silent from when it was sent, and libcups' own waits end a
  // silence of the limit within it.
  Clock::duration silence();
  // On the caller's thread: gives the call up. A connection being made stops
  // trying, and one made is shut down, so every wait on it ends now.
  void giveUp();
  // True once the call was given up, or a wait of libcups saw the server
  // silent for the limit: what libcups reports after that is not to be
  // trusted (it can report a document whose answer never came as
  // accepted), and no further request is made.
  bool gaveUp();
  bool silenced();
  // On the connection's thread: the job is queued whole.
  void handedOver();
  // Once the call has ended: its code, 24 when it was given up or the server
  // fell silent. A job that was queued all the same (given up in its last
  // instant) is reported as handed over: a retry would print it twice.
  int code();

 private:
  // libcups calls it when a wait has seen nothing for the silence limit:
  // the call ends there.
  static int silent(http_t*, void* data);

  std::mutex mutex_;
  std::condition_variable finished_;
  bool done_ = false;
  bool gaveUp_ = false;
  bool silent_ = false;
  bool handedOver_ = false;
  int code_ = 0;
  int socket_ = -1;
  Clock::time_point lastSign_;
  // Read by libcups while it connects, on the connection's thread without the
  // lock: it only ever turns from 0 to 1, and is read again at each attempt.
  int cancel_ = 0;
};

// A call's connection with the destination it looked up.
struct Destination {
  Connection& connection;
  const CupsLibrary& cups;
  http_t* http;
  cups_dest_t* dest = nullptr;

  explicit Destination(Connection& made);
  ~Destination();
  Destination(const Destination&) = delete;
  Destination& operator=(const Destination&) = delete;

  const char* option(const char* name) const;
};

// How a call waits on the server.
struct CallWatch {
  // How long a call waits on a server that sends nothing.
  std::chrono::milliseconds answerLimit;
  // How often the wait looks at the keyboard.
  std::chrono::milliseconds keyboardInterval;
  // Asked on the caller's thread during the wait: true when the user has
  // typed Esc. Nothing is asked when it is empty.
  const std::function<bool()>& escapeTyped;
};

// How a call ended, besides its code.
struct CallEnd {
  bool escaped = false;  // given up for an Esc
  // How long the server had sent nothing when the call ended.
  Connection::Clock::duration silence{};
};

// Connects to the server and runs `work` on a thread of its own while the
// caller's thread watches the wait; the work's code, or 24 when the wait on
// the server was given up.
int callServer(const CupsLibrary& cups, const CallWatch& watch, const std::function<int(Destination&)>& work,
               CallEnd& end);

}  // namespace piptub::printer
