#include "console/printer/CupsPrinter.h"

#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <system_error>
#include <thread>

#include "console/Failure.h"
#include "console/printer/CupsLibrary.h"
#include "console/printer/PlainTextJob.h"

namespace piptub::printer {
namespace {

// Conditions reported once per printout.
constexpr int stoppedOrOffline = 1;
constexpr int noPaper = 2;

// libcups writes to its socket; a server that went away must not end the
// program with SIGPIPE. The signal is held while libcups runs, and one that
// came meanwhile is taken before it is let through again.
class PipeSignalHeld {
 public:
  PipeSignalHeld() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_, &previous_);
  }
  ~PipeSignalHeld() {
    sigset_t pending;
    sigpending(&pending);
    if (sigismember(&pending, SIGPIPE) && !sigismember(&previous_, SIGPIPE)) {
      timespec none{};
      sigtimedwait(&pipe_, nullptr, &none);
    }
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  PipeSignalHeld(const PipeSignalHeld&) = delete;
  PipeSignalHeld& operator=(const PipeSignalHeld&) = delete;

 private:
  sigset_t pipe_;
  sigset_t previous_;
};

// A server that asks for a password gets none: libcups would otherwise ask
// for it on the terminal, across the program's screen.
const char* noPassword(const char*, http_t*, const char*, const char*, void*) { return nullptr; }

bool contains(const char* text, const char* part) { return text && std::strstr(text, part); }

}  // namespace

// One connection to the print server for one call. The connection is made
// and used on a thread of its own (see withDestination); the caller's thread
// waits for it and may give it up, which ends every wait on it at once.
struct CupsPrinter::Connection {
  using Clock = std::chrono::steady_clock;

  const CupsLibrary& cups;
  http_t* http = nullptr;

  explicit Connection(const CupsLibrary& library) : cups(library) {}
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // On the connection's thread: 0, or the error code of a server that
  // cannot be reached.
  int open(Clock::time_point deadline, std::chrono::milliseconds slice) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    http = cups.connect(cups.server(), cups.port(), nullptr, AF_UNSPEC, cups.encryption(), 1,
                        static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 1)), &cancel_);
    if (!http) return errors::deviceFault;
    {
      std::lock_guard lock(mutex_);
      socket_ = cups.socket(http);
      if (gaveUp_) ::shutdown(socket_, SHUT_RDWR);
    }
    // Waits for an answer are cut into slices, after each of which libcups
    // asks whether to wait on.
    cups.setTimeout(http, std::chrono::duration<double>(slice).count(), keepWaiting, this);
    return 0;
  }
  // On the connection's thread: closes it and reports the call's code.
  void close(int code) {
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

  // On the caller's thread: waits up to `slice` for the call to end.
  bool waitFor(std::chrono::milliseconds slice) {
    std::unique_lock lock(mutex_);
    return finished_.wait_for(lock, slice, [&] { return done_; });
  }
  // On the caller's thread: gives the call up. A connection being made stops
  // trying, and one made is shut down, so every wait on it ends now.
  void giveUp() {
    std::lock_guard lock(mutex_);
    gaveUp_ = true;
    cancel_ = 1;
    if (socket_ >= 0) ::shutdown(socket_, SHUT_RDWR);
  }
  bool gaveUp() {
    std::lock_guard lock(mutex_);
    return gaveUp_;
  }
  // On the connection's thread: the job is queued whole.
  void handedOver() {
    std::lock_guard lock(mutex_);
    handedOver_ = true;
  }
  // Once the call has ended: its code, 24 when it was given up. A job that
  // was queued all the same (given up in its last instant) is reported as
  // handed over: a retry would print it twice.
  int code() {
    std::lock_guard lock(mutex_);
    return gaveUp_ && !handedOver_ ? errors::deviceTimeout : code_;
  }

 private:
  // libcups asks after each slice of a wait: 1 waits on, 0 gives up.
  static int keepWaiting(http_t*, void* data) { return static_cast<Connection*>(data)->gaveUp() ? 0 : 1; }

  std::mutex mutex_;
  std::condition_variable finished_;
  bool done_ = false;
  bool gaveUp_ = false;
  bool handedOver_ = false;
  int code_ = 0;
  int socket_ = -1;
  // Read by libcups while it connects, on the connection's thread without the
  // lock: it only ever turns from 0 to 1, and is read again at each attempt.
  int cancel_ = 0;
};

struct CupsPrinter::Destination {
  Connection& connection;
  const CupsLibrary& cups;
  http_t* http;
  cups_dest_t* dest = nullptr;

  explicit Destination(Connection& made) : connection(made), cups(made.cups), http(made.http) {}
  ~Destination() {
    if (dest) cups.freeDests(1, dest);
  }
  Destination(const Destination&) = delete;
  Destination& operator=(const Destination&) = delete;

  const char* option(const char* name) const { return cups.getOption(name, dest->num_options, dest->options); }

  // Whether the destination gets the lines as they are: a line printer.
  bool takesRawLines(cups_dinfo_t* info) const {
    if (option("raw")) return true;
    const char* model = option("printer-make-and-model");
    if (model && std::strcmp(model, "Local Raw Printer") == 0) return true;
    return !cups.checkDestSupported(http, dest, info, "document-format", CUPS_FORMAT_TEXT);
  }
};

const std::vector<std::pair<std::string, std::string>>& CupsPrinter::textLayout() {
  // 12 characters per inch put 80 columns in 6.7 inches and 6 lines per inch
  // 44 lines in 7.3, with half an inch of margin all round, which most
  // printers can print into: on A4 (8.3 x 11.7 inches) and on Letter (8.5 x
  // 11) every line stays whole and a sheet fits one page. The margins are
  // given rather than taken from the driver, whose printable area may leave
  // less room.
  static const std::vector<std::pair<std::string, std::string>> options = {
      {"cpi", "12"},        {"lpi", "6"},        {"page-left", "36"},
      {"page-right", "36"}, {"page-top", "36"},  {"page-bottom", "36"},
  };
  return options;
}

CupsPrinter::CupsPrinter() : CupsPrinter(Settings{}) {}

CupsPrinter::CupsPrinter(Settings settings) : settings_(std::move(settings)) {}

CupsPrinter::~CupsPrinter() = default;

const CupsLibrary* CupsPrinter::library() {
  if (!libraryTried_) {
    libraryTried_ = true;
    library_ = CupsLibrary::load(settings_.libraryName);
  }
  return library_.get();
}

int CupsPrinter::check(Destination& destination) {
  const CupsLibrary& cups = destination.cups;
  // The destination is looked up without its name: given a name it cannot
  // find on the server, libcups goes on to search the network on a
  // connection of its own, which a server that stopped answering would hold
  // for minutes. Looked up again, the default is the printout's destination
  // unless PRINTER, LPDEST or the user's default changed meanwhile.
  destination.dest = cups.getNamedDest(destination.http, nullptr, nullptr);
  if (!destination.dest) return errors::deviceFault;
  if (orphanJob_ && !destination.connection.gaveUp()) {
    cups.cancelDestJob(destination.http, destination.dest, orphanJob_);
    orphanJob_ = 0;
  }
  const std::string instance = destination.dest->instance ? destination.dest->instance : "";
  if (destinationName_.empty()) {
    destinationName_ = destination.dest->name;
    destinationInstance_ = instance;
  } else if (destinationName_ != destination.dest->name || destinationInstance_ != instance) {
    cups.freeDests(1, destination.dest);
    destination.dest = cups.getNamedDest(destination.http, destinationName_.c_str(),
                                         destinationInstance_.empty() ? nullptr : destinationInstance_.c_str());
    if (!destination.dest) return errors::deviceFault;
  }
  lastCheck_ = std::chrono::steady_clock::now();

  const char* accepting = destination.option("printer-is-accepting-jobs");
  if (accepting && std::strcmp(accepting, "true") != 0) return errors::deviceTimeout;

  auto reportOnce = [&](int condition, int code) {
    if (conditionsReported_ & condition) return 0;
    conditionsReported_ |= condition;
    return code;
  };
  const char* reasons = destination.option("printer-state-reasons");
  if (contains(reasons, "media-empty") || contains(reasons, "media-needed")) {
    if (int code = reportOnce(noPaper, errors::outOfPaper)) return code;
  }
  const char* state = destination.option("printer-state");
  const bool stopped = state && std::atoi(state) == IPP_PSTATE_STOPPED;
  if (stopped || contains(reasons, "offline")) {
    if (int code = reportOnce(stoppedOrOffline, errors::deviceTimeout)) return code;
  }
  return 0;
}

void CupsPrinter::begin(std::string_view title) { title_.assign(title); }

int CupsPrinter::send(std::string_view line) {
  if (!open_) {
    open_ = true;
    job_.clear();
    destinationName_.clear();
    destinationInstance_.clear();
    conditionsReported_ = 0;
    checkNeeded_ = true;
  }
  if (checkNeeded_ || std::chrono::steady_clock::now() - lastCheck_ >= settings_.stateInterval) {
    const CupsLibrary* cups = library();
    if (!cups) return errors::deviceFault;
    PipeSignalHeld held;
    int code = withDestination(*cups, [&](Destination& destination) { return check(destination); });
    checkNeeded_ = code != 0;
    if (code) return code;
  }
  job_.append(line);
  return 0;
}

// The server is talked to on a thread of its own while this one waits for
// it, looking at the keyboard after each slice of the keyboard interval: an
// Esc, or the answer limit passing, gives the call up at once, which libcups
// alone could not do everywhere (it waits a second for every request's first
// answer without asking). A new thread also starts with libcups' settings
// unread: CUPS_SERVER, the client settings and the user's lpoptions are read
// afresh for each call. The thread inherits the held SIGPIPE.
int CupsPrinter::withDestination(const CupsLibrary& cups, const std::function<int(Destination&)>& work) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + settings_.answerLimit;
  Connection connection(cups);
  std::thread talker;
  try {
    talker = std::thread([&] {
      int code = errors::deviceFault;
      try {
        cups.setPasswordCallback(noPassword, nullptr);
        code = connection.open(deadline, settings_.keyboardInterval);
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
    while (!connection.waitFor(settings_.keyboardInterval)) {
      if ((settings_.escapeTyped && settings_.escapeTyped()) || Clock::now() >= deadline) {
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
  return connection.code();
}

int CupsPrinter::submit(Destination& destination) {
  const CupsLibrary& cups = destination.cups;
  http_t* const http = destination.http;
  // A call given up makes no further request: libcups would connect again
  // for it on its own, past the give-up.
  auto givenUp = [&] { return destination.connection.gaveUp(); };
  if (givenUp()) return errors::deviceTimeout;

  cups_dinfo_t* info = cups.copyDestInfo(http, destination.dest);
  if (!info) return errors::deviceFault;
  struct InfoRelease {
    const CupsLibrary& cups;
    cups_dinfo_t* info;
    ~InfoRelease() { cups.freeDestInfo(info); }
  } release{cups, info};

  // A line printer gets the lines as they stand. Any other destination gets
  // them as text, with the layout's options first and then the
  // destination's own (the user's lpoptions among them), as lp sends a text
  // file.
  const bool raw = destination.takesRawLines(info);
  std::string text;
  std::vector<cups_option_t> options;
  if (!raw) {
    text = plainTextJob(job_);
    auto add = [&](const char* name, const char* value) {
      for (const cups_option_t& option : options)
        if (std::strcmp(option.name, name) == 0) return;
      options.push_back(cups_option_t{const_cast<char*>(name), const_cast<char*>(value)});
    };
    for (const auto& [name, value] : textLayout()) add(name.c_str(), value.c_str());
    for (int i = 0; i < destination.dest->num_options; ++i)
      add(destination.dest->options[i].name, destination.dest->options[i].value);
  }
  const std::string_view document = raw ? std::string_view(job_) : std::string_view(text);
  const char* const title = title_.empty() ? settings_.jobTitle.c_str() : title_.c_str();

  if (givenUp()) return errors::deviceTimeout;
  int jobId = 0;
  ipp_status_t status = cups.createDestJob(http, destination.dest, info, &jobId, title,
                                           static_cast<int>(options.size()), options.data());
  if (status > IPP_STATUS_OK_CONFLICTING || jobId <= 0)
    return status == IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS ? errors::deviceTimeout : errors::deviceFault;

  // From here a failure leaves a job without its document: it is cancelled,
  // or, when the server cannot be reached for that or the call was given up,
  // at the next call.
  auto dropJob = [&] {
    if (givenUp() || cups.cancelDestJob(http, destination.dest, jobId) > IPP_STATUS_OK_CONFLICTING)
      orphanJob_ = jobId;
    return givenUp() ? errors::deviceTimeout : errors::deviceFault;
  };
  if (givenUp()) return dropJob();
  if (cups.startDestDocument(http, destination.dest, info, jobId, title, raw ? CUPS_FORMAT_RAW : CUPS_FORMAT_TEXT, 0,
                             nullptr, 1) != HTTP_STATUS_CONTINUE)
    return dropJob();
  const bool written = cups.writeRequestData(http, document.data(), document.size()) == HTTP_STATUS_CONTINUE;
  if (givenUp()) return dropJob();
  // The document is finished even after a failed write, which reads the
  // server's answer and leaves the connection usable.
  const bool finished = cups.finishDestDocument(http, destination.dest, info) <= IPP_STATUS_OK_CONFLICTING;
  if (!written || !finished) return dropJob();
  destination.connection.handedOver();
  return 0;
}

int CupsPrinter::finish() {
  if (job_.empty()) {  // no line was taken: no job
    cancel();
    return 0;
  }
  const CupsLibrary* cups = library();
  if (!cups) return errors::deviceFault;
  PipeSignalHeld held;
  int code = withDestination(*cups, [&](Destination& destination) {
    int checked = check(destination);
    return checked ? checked : submit(destination);
  });
  checkNeeded_ = code != 0;
  if (code) return code;
  open_ = false;
  title_.clear();
  job_.clear();
  return 0;
}

void CupsPrinter::cancel() {
  open_ = false;
  title_.clear();
  job_.clear();
}

}  // namespace piptub::printer
