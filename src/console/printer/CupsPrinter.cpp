#include "console/printer/CupsPrinter.h"

#include <pthread.h>
#include <signal.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstdio>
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
// waits for it, watching how long the server has been silent, and may give
// it up, which ends every wait on it at once.
struct CupsPrinter::Connection {
  using Clock = std::chrono::steady_clock;

  const CupsLibrary& cups;
  const std::chrono::milliseconds silenceLimit;
  http_t* http = nullptr;

  Connection(const CupsLibrary& library, std::chrono::milliseconds limit)
      : cups(library), silenceLimit(limit), lastSign_(Clock::now()) {}
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // On the connection's thread: 0, or the error code of a server that
  // cannot be reached.
  int open() {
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
  // On the connection's thread: a request goes to the server now, so its
  // silence counts from here.
  void asking() {
    std::lock_guard lock(mutex_);
    lastSign_ = Clock::now();
  }

  // On the caller's thread: waits up to `slice` for the call to end.
  bool waitFor(std::chrono::milliseconds slice) {
    std::unique_lock lock(mutex_);
    return finished_.wait_for(lock, slice, [&] { return done_; });
  }
  // On the caller's thread: how long the server has sent nothing, neither
  // data nor, on a network connection, the acknowledgement of ours. A local
  // socket tells nothing of that; there, a request that is being answered
  // counts as silent from when it was sent, and libcups' own waits end a
  // silence of the limit within it.
  Clock::duration silence() {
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
  // On the caller's thread: gives the call up. A connection being made stops
  // trying, and one made is shut down, so every wait on it ends now.
  void giveUp() {
    std::lock_guard lock(mutex_);
    gaveUp_ = true;
    cancel_ = 1;
    if (socket_ >= 0) ::shutdown(socket_, SHUT_RDWR);
  }
  // True once the call was given up, or a wait of libcups saw the server
  // silent for the limit: what libcups reports after that is not to be
  // trusted (it can report a document whose answer never came as
  // accepted), and no further request is made.
  bool gaveUp() {
    std::lock_guard lock(mutex_);
    return gaveUp_ || silent_;
  }
  bool silenced() {
    std::lock_guard lock(mutex_);
    return silent_;
  }
  // On the connection's thread: the job is queued whole.
  void handedOver() {
    std::lock_guard lock(mutex_);
    handedOver_ = true;
  }
  // Once the call has ended: its code, 24 when it was given up or the server
  // fell silent. A job that was queued all the same (given up in its last
  // instant) is reported as handed over: a retry would print it twice.
  int code() {
    std::lock_guard lock(mutex_);
    if (handedOver_) return code_;
    return gaveUp_ || silent_ ? errors::deviceTimeout : code_;
  }

 private:
  // libcups calls it when a wait has seen nothing for the silence limit:
  // the call ends there.
  static int silent(http_t*, void* data) {
    auto* connection = static_cast<Connection*>(data);
    std::lock_guard lock(connection->mutex_);
    connection->silent_ = true;
    return 0;
  }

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

// What is left on the server gets one last round of clean-up at once: a
// printout still in doubt (the program ends, by a hang-up, without having
// learnt what became of its job) has its job cancelled like an abandoned
// one. The round is waited for up to the answer limit, so that the end is
// never held longer by a server that keeps trickling its answers; then its
// connection is given up, which ends its waits at once, and the thread is
// joined, so that nothing talks to the server from an ended printer.
CupsPrinter::~CupsPrinter() {
  {
    std::lock_guard lock(leftMutex_);
    stopping_ = true;
    if (jobInDoubt_) jobsLeft_.push_back(jobInDoubt_);
    jobInDoubt_ = 0;
  }
  leftChanged_.notify_all();
  if (library_) cleanUpLater(*library_);
  {
    std::unique_lock lock(leftMutex_);
    if (!leftChanged_.wait_for(lock, settings_.answerLimit, [&] { return !cleaning_; })) {
      abandoned_ = true;
      if (cleanerConnection_) cleanerConnection_->giveUp();
    }
  }
  if (cleaner_.joinable()) cleaner_.join();
}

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
  destination.connection.asking();
  destination.dest = cups.getNamedDest(destination.http, nullptr, nullptr);
  if (!destination.dest) return errors::deviceFault;
  // What earlier printouts left on the server goes first.
  cleanUp(destination);
  const std::string instance = destination.dest->instance ? destination.dest->instance : "";
  if (destinationName_.empty()) {
    destinationName_ = destination.dest->name;
    destinationInstance_ = instance;
  } else if (destinationName_ != destination.dest->name || destinationInstance_ != instance) {
    cups.freeDests(1, destination.dest);
    destination.connection.asking();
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
    if (code) {
      cleanUpLater(*cups);
      return code;
    }
  }
  job_.append(line);
  return 0;
}

// The server is talked to on a thread of its own while this one waits for
// it, looking at the keyboard and at the server's silence after each slice
// of the keyboard interval: an Esc, or the silence limit passing, gives the
// call up at once, which libcups alone could not do everywhere (it waits a
// second for every request's first answer without asking). A new thread also
// starts with libcups' settings unread: CUPS_SERVER, the client settings and
// the user's lpoptions are read afresh for each call. The thread inherits
// the held SIGPIPE.
int CupsPrinter::withDestination(const CupsLibrary& cups, const std::function<int(Destination&)>& work) {
  escaped_ = false;
  Connection connection(cups, settings_.answerLimit);
  std::thread talker;
  try {
    talker = std::thread([&] {
      int code = errors::deviceFault;
      try {
        cups.setPasswordCallback(noPassword, nullptr);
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
    while (!connection.waitFor(settings_.keyboardInterval)) {
      if (settings_.escapeTyped && settings_.escapeTyped()) {
        escaped_ = true;
        connection.giveUp();
        break;
      }
      if (connection.silence() >= settings_.answerLimit) {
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
  Connection& connection = destination.connection;
  // A call given up makes no further request: libcups would connect again
  // for it on its own, past the give-up.
  auto givenUp = [&] { return connection.gaveUp(); };
  if (givenUp()) return errors::deviceTimeout;

  connection.asking();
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

  // The job is made while no clean-up looks through the user's jobs for
  // ones left without an id: the job would be one of them until its id
  // comes back.
  {
    std::unique_lock lock(leftMutex_);
    while (sweeps_ > 0 && !givenUp()) {
      connection.asking();
      leftChanged_.wait_for(lock, std::chrono::milliseconds(50));
    }
    if (givenUp()) return errors::deviceTimeout;
    creating_ = true;
  }
  int jobId = 0;
  connection.asking();
  ipp_status_t status = cups.createDestJob(http, destination.dest, info, &jobId, title,
                                           static_cast<int>(options.size()), options.data());
  const bool made = status <= IPP_STATUS_OK_CONFLICTING && jobId > 0;
  {
    std::lock_guard lock(leftMutex_);
    creating_ = false;
    if (made) ownJobs_.push_back(jobId);
    // A refusal the server gave made no job. Without an answer the server
    // may have made one all the same, whose id never came: it is looked for
    // by its title.
    if (!made && status != IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS)
      titlesLeft_.push_back(LeftTitle{title, std::chrono::steady_clock::now()});
  }
  leftChanged_.notify_all();
  if (!made) return status == IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS ? errors::deviceTimeout : errors::deviceFault;

  // From here the document may reach the server without its answer coming
  // back: until it is confirmed, the job is in doubt.
  jobInDoubt_ = jobId;
  if (givenUp()) return errors::deviceTimeout;
  connection.asking();
  if (cups.startDestDocument(http, destination.dest, info, jobId, title, raw ? CUPS_FORMAT_RAW : CUPS_FORMAT_TEXT, 0,
                             nullptr, 1) != HTTP_STATUS_CONTINUE)
    return errors::deviceFault;
  const bool written = cups.writeRequestData(http, document.data(), document.size()) == HTTP_STATUS_CONTINUE;
  if (givenUp()) return errors::deviceTimeout;
  // The document is finished even after a failed write, which reads the
  // server's answer and leaves the connection usable.
  connection.asking();
  // libcups reports the status of the last answer it read, which is the
  // Create-Job's when the document's answer never came: only an answer read
  // over HTTP confirms the document.
  const bool finished = cups.finishDestDocument(http, destination.dest, info) <= IPP_STATUS_OK_CONFLICTING &&
                        cups.lastStatus(http) == HTTP_STATUS_OK;
  if (connection.silenced()) return errors::deviceTimeout;
  // Confirmed in the instant of an Esc, the job is handed over all the same.
  if (!written || !finished) return givenUp() ? errors::deviceTimeout : errors::deviceFault;
  connection.handedOver();
  jobInDoubt_ = 0;
  return 0;
}

int CupsPrinter::settle(const CupsLibrary& cups) {
  const int job = jobInDoubt_;
  JobFate fate = JobFate::unknown;
  const int code = withDestination(cups, [&](Destination& destination) {
    fate = askAbout(destination, job);
    if (fate == JobFate::incomplete) {
      // Cancelled, it will not print. A cancel refused is asked after again:
      // the job may have become whole, or ended, meanwhile.
      if (cancelJob(destination, job))
        fate = JobFate::wontPrint;
      else if ((fate = askAbout(destination, job)) == JobFate::incomplete)
        fate = JobFate::unknown;
    }
    return fate == JobFate::unknown ? errors::deviceFault : 0;
  });
  switch (fate) {
    case JobFate::willPrint:
      jobInDoubt_ = 0;
      return 0;
    case JobFate::wontPrint:
      jobInDoubt_ = 0;
      return errors::deviceFault;
    default:
      return code ? code : errors::deviceFault;
  }
}

namespace {

// An IPP request on one of the user's own jobs, by its id.
ipp_t* jobRequest(const CupsLibrary& cups, ipp_op_t operation, int job) {
  char uri[64];
  std::snprintf(uri, sizeof uri, "ipp://localhost/jobs/%d", job);
  ipp_t* request = cups.newRequest(operation);
  cups.addString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
  cups.addString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cups.user());
  return request;
}

}  // namespace

CupsPrinter::JobFate CupsPrinter::askAbout(Destination& destination, int job) {
  const CupsLibrary& cups = destination.cups;
  if (destination.connection.gaveUp()) return JobFate::unknown;
  destination.connection.asking();
  ipp_t* response = cups.doRequest(destination.http, jobRequest(cups, IPP_OP_GET_JOB_ATTRIBUTES, job), "/jobs/");
  if (!response) return JobFate::unknown;
  struct Release {
    const CupsLibrary& cups;
    ipp_t* response;
    ~Release() { cups.deleteMessage(response); }
  } release{cups, response};
  if (destination.connection.gaveUp()) return JobFate::unknown;
  const ipp_status_t status = cups.statusCode(response);
  if (status == IPP_STATUS_ERROR_NOT_FOUND) return JobFate::wontPrint;  // no such job: nothing to print
  if (status > IPP_STATUS_OK_CONFLICTING) return JobFate::unknown;
  ipp_attribute_t* state = cups.findAttribute(response, "job-state", IPP_TAG_ENUM);
  if (!state) return JobFate::unknown;
  switch (cups.getInteger(state, 0)) {
    case IPP_JSTATE_CANCELED:
    case IPP_JSTATE_ABORTED:
      return JobFate::wontPrint;
    case IPP_JSTATE_COMPLETED:
      return JobFate::willPrint;
    default:
      break;
  }
  // Waiting, held, printing or stopped: it prints once its document is
  // whole. A job that still expects its document, or has none, never will.
  if (ipp_attribute_t* reasons = cups.findAttribute(response, "job-state-reasons", IPP_TAG_KEYWORD))
    for (int i = 0; i < cups.getCount(reasons); ++i)
      if (contains(cups.getString(reasons, i, nullptr), "job-incoming")) return JobFate::incomplete;
  ipp_attribute_t* documents = cups.findAttribute(response, "number-of-documents", IPP_TAG_INTEGER);
  if (documents && cups.getInteger(documents, 0) == 0) return JobFate::incomplete;
  return JobFate::willPrint;
}

bool CupsPrinter::cancelJob(Destination& destination, int job) {
  const CupsLibrary& cups = destination.cups;
  if (destination.connection.gaveUp()) return false;
  destination.connection.asking();
  ipp_t* response = cups.doRequest(destination.http, jobRequest(cups, IPP_OP_CANCEL_JOB, job), "/jobs/");
  if (!response) return false;
  const bool cancelled = cups.statusCode(response) <= IPP_STATUS_OK_CONFLICTING && !destination.connection.gaveUp();
  cups.deleteMessage(response);
  return cancelled;
}

namespace {

// How long a title left behind is looked for, and how often meanwhile.
std::chrono::milliseconds titleLife(std::chrono::milliseconds limit) { return 2 * limit; }
std::chrono::milliseconds sweepInterval(std::chrono::milliseconds limit) { return limit / 2; }

}  // namespace

bool CupsPrinter::cleanUp(Destination& destination) {
  const CupsLibrary& cups = destination.cups;
  Connection& connection = destination.connection;
  std::vector<int> jobs;
  std::vector<std::string> titles;
  {
    std::lock_guard lock(leftMutex_);
    jobs.swap(jobsLeft_);
    for (const LeftTitle& left : titlesLeft_) titles.push_back(left.title);
  }
  std::vector<int> keptJobs;
  for (int job : jobs) {
    if (cancelJob(destination, job)) continue;
    // A cancel refused is fine for a job that has ended or is gone.
    const JobFate fate = askAbout(destination, job);
    if (fate == JobFate::incomplete || fate == JobFate::unknown) keptJobs.push_back(job);
  }
  bool swept = titles.empty();
  const auto sweptAt = std::chrono::steady_clock::now();
  if (!titles.empty()) {
    std::vector<int> own;
    bool sweeping = false;
    {
      std::unique_lock lock(leftMutex_);
      while (creating_ && !connection.gaveUp()) {
        connection.asking();
        leftChanged_.wait_for(lock, std::chrono::milliseconds(50));
      }
      sweeping = !connection.gaveUp();
      if (sweeping) ++sweeps_;
      own = ownJobs_;
    }
    if (sweeping) {
      // The user's own jobs not yet done, of a title left behind, that hold
      // no document and are none of this printer's known jobs: made by a
      // Create-Job whose answer never came.
      cups_job_t* list = nullptr;
      connection.asking();
      const int count = cups.getJobs(destination.http, &list, nullptr, 1, CUPS_WHICHJOBS_ACTIVE);
      swept = count >= 0 && !connection.gaveUp();
      for (int i = 0; i < count; ++i) {
        const cups_job_t& job = list[i];
        const bool waiting = job.state == IPP_JSTATE_PENDING || job.state == IPP_JSTATE_HELD;
        if (waiting && job.size == 0 && job.title && std::find(own.begin(), own.end(), job.id) == own.end() &&
            std::find(titles.begin(), titles.end(), job.title) != titles.end())
          swept = cancelJob(destination, job.id) && swept;
      }
      if (list) cups.freeJobs(count, list);
    }
    if (sweeping) {
      {
        std::lock_guard lock(leftMutex_);
        --sweeps_;
      }
      leftChanged_.notify_all();
    }
  }
  std::lock_guard lock(leftMutex_);
  jobsLeft_.insert(jobsLeft_.end(), keptJobs.begin(), keptJobs.end());
  // A title is forgotten once it has been looked for through its life.
  if (swept)
    std::erase_if(titlesLeft_, [&](const LeftTitle& left) {
      return sweptAt - left.since >= titleLife(settings_.answerLimit);
    });
  return keptJobs.empty() && swept;
}

void CupsPrinter::cleanUpLater(const CupsLibrary& cups) {
  std::lock_guard lock(leftMutex_);
  if (cleaning_ || (jobsLeft_.empty() && titlesLeft_.empty())) return;
  if (cleaner_.joinable()) cleaner_.join();  // it has ended: cleaning_ is false
  cleaning_ = true;
  try {
    cleaner_ = std::thread([this, &cups] {
      // SIGPIPE stays held on this thread for its whole life.
      sigset_t pipe;
      sigemptyset(&pipe);
      sigaddset(&pipe, SIGPIPE);
      pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
      // Round after round: at once while jobs are left, every sweep interval
      // while only titles are, until nothing is left, the server cannot be
      // reached, or the printer ends (after one last round). The end is told
      // under the same lock as the last look, so that what a cancel leaves
      // meanwhile is taken up by this thread or by a new one.
      for (bool first = true, cleaned = true, last = false;; first = false) {
        {
          std::unique_lock held(leftMutex_);
          auto nothingLeft = [&] { return jobsLeft_.empty() && titlesLeft_.empty(); };
          if ((!first && (!cleaned || last)) || nothingLeft() || abandoned_) {
            cleaning_ = false;
            leftChanged_.notify_all();  // the printer's end may wait for it
            return;
          }
          if (!first && jobsLeft_.empty())
            leftChanged_.wait_for(held, sweepInterval(settings_.answerLimit),
                                  [&] { return stopping_ || !jobsLeft_.empty(); });
          last = stopping_;
        }
        Connection connection(cups, settings_.answerLimit);
        {
          std::lock_guard held(leftMutex_);
          if (abandoned_) connection.giveUp();
          cleanerConnection_ = &connection;
        }
        cleaned = false;
        try {
          cups.setPasswordCallback(noPassword, nullptr);
          if (connection.open() == 0) {
            Destination destination(connection);
            cleaned = cleanUp(destination);
          }
        } catch (...) {  // nothing may leave the thread
        }
        connection.close(0);
        std::lock_guard held(leftMutex_);
        cleanerConnection_ = nullptr;
      }
    });
  } catch (const std::system_error&) {
    cleaning_ = false;  // left for the next call
  }
}

int CupsPrinter::finish() {
  if (job_.empty()) {  // no line was taken: no job
    cancel();
    return 0;
  }
  const CupsLibrary* cups = library();
  if (!cups) return errors::deviceFault;
  PipeSignalHeld held;
  int code = 0;
  if (jobInDoubt_) {
    // Sent again after a fault: the job sent before may print after all, and
    // the printout must not print twice.
    code = settle(*cups);
    if (code == 0) {
      endPrintout();
      return 0;
    }
  }
  if (!jobInDoubt_) {
    code = withDestination(*cups, [&](Destination& destination) {
      int checked = check(destination);
      return checked ? checked : submit(destination);
    });
    // The document went without its answer: what the server did decides.
    if (code && jobInDoubt_ && !escaped_ && settle(*cups) == 0) code = 0;
  }
  checkNeeded_ = code != 0;
  if (code == 0) {
    endPrintout();
    return 0;
  }
  cleanUpLater(*cups);
  return code;
}

void CupsPrinter::endPrintout() {
  open_ = false;
  title_.clear();
  job_.clear();
}

void CupsPrinter::cancel() {
  if (jobInDoubt_) {
    {
      std::lock_guard lock(leftMutex_);
      jobsLeft_.push_back(jobInDoubt_);
    }
    jobInDoubt_ = 0;
    leftChanged_.notify_all();
  }
  endPrintout();
  if (library_) cleanUpLater(*library_);
}

}  // namespace piptub::printer
