#include "console/terminal/CupsPrinter.h"

#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "console/Failure.h"
#include "console/terminal/CupsLibrary.h"
#include "console/terminal/PlainTextJob.h"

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

// One connection to the print server for one call. Every wait on the server
// is cut into slices of the keyboard interval; between them the time left and
// the keyboard are looked at, and the wait is given up once the answer
// limit has passed or Esc was typed.
struct CupsPrinter::Connection {
  using Clock = std::chrono::steady_clock;

  const CupsLibrary& cups;
  const Settings& settings;
  Clock::time_point deadline;
  http_t* http = nullptr;
  bool gaveUp = false;

  Connection(const CupsLibrary& library, const Settings& printerSettings)
      : cups(library), settings(printerSettings), deadline(Clock::now() + printerSettings.answerLimit) {}
  ~Connection() {
    if (http) cups.close(http);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // 0, or the error code of a server that cannot be reached.
  int open() {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    int cancel = 0;
    http = cups.connect(cups.server(), cups.port(), nullptr, AF_UNSPEC, cups.encryption(), 1,
                        static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 1)), &cancel);
    if (!http) {
      // A host that never takes the connection uses up the limit; one that
      // refuses it, or a socket without a server, is no server.
      gaveUp = Clock::now() >= deadline;
      return gaveUp ? errors::deviceTimeout : errors::deviceFault;
    }
    const double slice = std::chrono::duration<double>(settings.keyboardInterval).count();
    cups.setTimeout(http, slice, keepWaiting, this);
    return 0;
  }

  // The code of a call that failed: 24 when the wait was given up.
  int failure(int code) const { return gaveUp ? errors::deviceTimeout : code; }

  // libcups asks after each slice of a wait: 1 waits on, 0 gives up.
  static int keepWaiting(http_t*, void* data) {
    auto& connection = *static_cast<Connection*>(data);
    if (!connection.gaveUp) {
      const bool escape = connection.settings.escapeTyped && connection.settings.escapeTyped();
      connection.gaveUp = escape || Clock::now() >= connection.deadline;
    }
    return connection.gaveUp ? 0 : 1;
  }
};

struct CupsPrinter::Destination {
  const CupsLibrary& cups;
  http_t* http;
  cups_dest_t* dest = nullptr;

  explicit Destination(Connection& connection) : cups(connection.cups), http(connection.http) {}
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
    if (library_) library_->setPasswordCallback(noPassword, nullptr);
  }
  return library_.get();
}

int CupsPrinter::check(Destination& destination) {
  const CupsLibrary& cups = destination.cups;
  if (destinationName_.empty()) {
    destination.dest = cups.getNamedDest(destination.http, nullptr, nullptr);
    if (!destination.dest) return errors::deviceFault;
    destinationName_ = destination.dest->name;
    destinationInstance_ = destination.dest->instance ? destination.dest->instance : "";
  } else {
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

int CupsPrinter::withDestination(const CupsLibrary& cups, const std::function<int(Destination&)>& work) {
  // A new printout: CUPS_SERVER and the client settings are read afresh.
  if (destinationName_.empty()) cups.setServer(nullptr);
  Connection connection(cups, settings_);
  if (int code = connection.open()) return code;
  Destination destination(connection);
  return connection.failure(work(destination));
}

int CupsPrinter::submit(Destination& destination) {
  const CupsLibrary& cups = destination.cups;
  http_t* const http = destination.http;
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

  int jobId = 0;
  ipp_status_t status = cups.createDestJob(http, destination.dest, info, &jobId, title,
                                           static_cast<int>(options.size()), options.data());
  if (status > IPP_STATUS_OK_CONFLICTING || jobId <= 0)
    return status == IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS ? errors::deviceTimeout : errors::deviceFault;

  // From here a failure leaves a job without its document: it is cancelled,
  // or, when the server cannot be reached for that, at the next attempt.
  auto dropJob = [&] {
    if (cups.cancelDestJob(http, destination.dest, jobId) > IPP_STATUS_OK_CONFLICTING) orphanJob_ = jobId;
    return errors::deviceFault;
  };
  if (cups.startDestDocument(http, destination.dest, info, jobId, title, raw ? CUPS_FORMAT_RAW : CUPS_FORMAT_TEXT, 0,
                             nullptr, 1) != HTTP_STATUS_CONTINUE)
    return dropJob();
  const bool written = cups.writeRequestData(http, document.data(), document.size()) == HTTP_STATUS_CONTINUE;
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

}  // namespace piptub::terminal
