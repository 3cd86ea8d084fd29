#include "console/terminal/CupsPrinter.h"

#include <pthread.h>
#include <signal.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "console/Failure.h"
#include "console/terminal/CupsLibrary.h"

namespace piptub::terminal {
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

struct CupsPrinter::Destination {
  const CupsLibrary& cups;
  cups_dest_t* dest = nullptr;

  explicit Destination(const CupsLibrary& library) : cups(library) {}
  ~Destination() {
    if (dest) cups.freeDests(1, dest);
  }
  Destination(const Destination&) = delete;
  Destination& operator=(const Destination&) = delete;

  const char* option(const char* name) const { return cups.getOption(name, dest->num_options, dest->options); }
};

CupsPrinter::CupsPrinter() : CupsPrinter(Settings{}) {}

CupsPrinter::CupsPrinter(Settings settings) : settings_(std::move(settings)) {}

CupsPrinter::~CupsPrinter() = default;

const CupsLibrary* CupsPrinter::library() {
  if (!libraryTried_) {
    libraryTried_ = true;
    library_ = CupsLibrary::load(settings_.libraryName);
    if (library_) library_->setPasswordCallback(noPassword, nullptr);
  }
  return library_.get();
}

int CupsPrinter::check(Destination& destination) {
  const CupsLibrary& cups = destination.cups;
  if (destinationName_.empty()) {
    // A new printout: CUPS_SERVER and the client settings are read afresh,
    // and a connection left from an earlier one is dropped.
    cups.setServer(nullptr);
    destination.dest = cups.getNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr);
    if (!destination.dest) return errors::deviceFault;
    destinationName_ = destination.dest->name;
    destinationInstance_ = destination.dest->instance ? destination.dest->instance : "";
  } else {
    destination.dest = cups.getNamedDest(CUPS_HTTP_DEFAULT, destinationName_.c_str(),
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
    Destination destination(*cups);
    int code = check(destination);
    checkNeeded_ = code != 0;
    if (code) return code;
  }
  job_.append(line);
  return 0;
}

int CupsPrinter::submit(Destination& destination) {
  const CupsLibrary& cups = destination.cups;
  http_t* const http = CUPS_HTTP_DEFAULT;
  if (orphanJob_) {
    cups.cancelDestJob(http, destination.dest, orphanJob_);
    orphanJob_ = 0;
  }

  cups_dinfo_t* info = cups.copyDestInfo(http, destination.dest);
  if (!info) return errors::deviceFault;
  struct InfoRelease {
    const CupsLibrary& cups;
    cups_dinfo_t* info;
    ~InfoRelease() { cups.freeDestInfo(info); }
  } release{cups, info};

  int jobId = 0;
  ipp_status_t status =
      cups.createDestJob(http, destination.dest, info, &jobId, settings_.jobTitle.c_str(), 0, nullptr);
  if (status > IPP_STATUS_OK_CONFLICTING || jobId <= 0)
    return status == IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS ? errors::deviceTimeout : errors::deviceFault;

  // From here a failure leaves a job without its document: it is cancelled,
  // or, when the server cannot be reached for that, at the next attempt.
  auto dropJob = [&] {
    if (cups.cancelDestJob(http, destination.dest, jobId) > IPP_STATUS_OK_CONFLICTING) orphanJob_ = jobId;
    return errors::deviceFault;
  };
  if (cups.startDestDocument(http, destination.dest, info, jobId, settings_.jobTitle.c_str(), CUPS_FORMAT_RAW, 0,
                             nullptr, 1) != HTTP_STATUS_CONTINUE)
    return dropJob();
  const bool written = cups.writeRequestData(http, job_.data(), job_.size()) == HTTP_STATUS_CONTINUE;
  // The document is finished even after a failed write, which reads the
  // server's answer and leaves the connection usable.
  const bool finished = cups.finishDestDocument(http, destination.dest, info) <= IPP_STATUS_OK_CONFLICTING;
  if (!written || !finished) return dropJob();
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
  Destination destination(*cups);
  int code = check(destination);
  if (code == 0) code = submit(destination);
  checkNeeded_ = code != 0;
  if (code) return code;
  open_ = false;
  job_.clear();
  return 0;
}

void CupsPrinter::cancel() {
  open_ = false;
  job_.clear();
}

}  // namespace piptub::terminal
