#include "console/printer/CupsPrinter.h"

#include <cstring>

#include "console/Failure.h"
#include "console/printer/CupsLibrary.h"
#include "console/printer/JobRequests.h"
#include "console/printer/PipeSignal.h"
#include "console/printer/PlainTextJob.h"

namespace piptub::printer {
namespace {

// Whether the destination gets the lines as they are: a line printer.
bool takesRawLines(const Destination& destination, cups_dinfo_t* info) {
  if (destination.option("raw")) return true;
  const char* model = destination.option("printer-make-and-model");
  if (model && std::strcmp(model, "Local Raw Printer") == 0) return true;
  return !destination.cups.checkDestSupported(destination.http, destination.dest, info, "document-format",
                                              CUPS_FORMAT_TEXT);
}

}  // namespace

struct CupsPrinter::Document {
  bool raw = false;
  std::string text;  // the lines as text, for a destination that is no line printer
  std::vector<cups_option_t> options;
  const char* title = nullptr;
  // The hold the job is released to: the user's own, if the options name one.
  std::string holdAfterRelease = "no-hold";

  std::string_view bytes(const std::string& lines) const { return raw ? std::string_view(lines) : text; }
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

CupsPrinter::CupsPrinter(Settings settings) : settings_(std::move(settings)), cleaner_(settings_.answerLimit) {}

// What is left on the server gets one last round of clean-up at once: a
// printout still in doubt (the program ends, by a hang-up, without having
// learnt what became of its job) has its job cancelled like an abandoned
// one (see LeftJobCleaner::stop).
CupsPrinter::~CupsPrinter() {
  cleaner_.stop(library_.get(), doubt_);
  doubt_ = {};
}

const CupsLibrary* CupsPrinter::library() {
  if (!libraryTried_) {
    libraryTried_ = true;
    library_ = CupsLibrary::load(settings_.libraryName);
  }
  return library_.get();
}

int CupsPrinter::withDestination(const CupsLibrary& cups, const std::function<int(Destination&)>& work,
                                 std::chrono::milliseconds limit) {
  const auto answerLimit = limit.count() > 0 ? limit : settings_.answerLimit;
  return callServer(cups, CallWatch{answerLimit, settings_.keyboardInterval, settings_.escapeTyped}, work, lastCall_);
}

int CupsPrinter::check(Destination& destination) {
  if (!DestinationCheck::lookUpDefault(destination)) return errors::deviceFault;
  // What earlier printouts left on the server goes first.
  cleaner_.cleanUp(destination);
  return destination_.check(destination);
}

void CupsPrinter::begin(std::string_view title) { title_.assign(title); }

int CupsPrinter::send(std::string_view line) {
  if (!open_) {
    open_ = true;
    job_.clear();
    destination_.restart();
    checkNeeded_ = true;
  }
  if (checkNeeded_ || std::chrono::steady_clock::now() - destination_.lastCheck() >= settings_.stateInterval) {
    const CupsLibrary* cups = library();
    if (!cups) return errors::deviceFault;
    PipeSignalHeld held;
    int code = withDestination(*cups, [&](Destination& destination) { return check(destination); });
    checkNeeded_ = code != 0;
    if (code) {
      cleaner_.cleanUpLater(*cups);
      return code;
    }
  }
  job_.append(line);
  return 0;
}

int CupsPrinter::submit(Destination& destination) {
  // A call given up makes no further request: libcups would connect again
  // for it on its own, past the give-up.
  if (destination.connection.gaveUp()) return errors::deviceTimeout;

  destination.connection.asking();
  cups_dinfo_t* info = destination.cups.copyDestInfo(destination.http, destination.dest);
  if (!info) return errors::deviceFault;
  struct InfoRelease {
    const CupsLibrary& cups;
    cups_dinfo_t* info;
    ~InfoRelease() { cups.freeDestInfo(info); }
  } release{destination.cups, info};

  const Document document = documentFor(destination, info);
  int code = 0;
  if (!createJob(destination, info, document, code)) return code;
  return sendDocument(destination, info, document);
}

CupsPrinter::Document CupsPrinter::documentFor(Destination& destination, cups_dinfo_t* info) const {
  // A line printer gets the lines as they stand. Any other destination gets
  // them as text, with the layout's options first and then the
  // destination's own (the user's lpoptions among them), as lp sends a text
  // file.
  // Either way the job is made held, until its document is confirmed.
  Document document;
  document.raw = takesRawLines(destination, info);
  std::vector<cups_option_t>& options = document.options;
  auto add = [&](const char* name, const char* value) {
    for (const cups_option_t& option : options)
      if (std::strcmp(option.name, name) == 0) return;
    options.push_back(cups_option_t{const_cast<char*>(name), const_cast<char*>(value)});
  };
  add("job-hold-until", heldUntilReleased);
  if (!document.raw) {
    document.text = plainTextJob(job_);
    for (const auto& [name, value] : textLayout()) add(name.c_str(), value.c_str());
    for (int i = 0; i < destination.dest->num_options; ++i)
      add(destination.dest->options[i].name, destination.dest->options[i].value);
    if (const char* hold = destination.option("job-hold-until")) document.holdAfterRelease = hold;
  }
  document.title = title_.empty() ? settings_.jobTitle.c_str() : title_.c_str();
  return document;
}

int CupsPrinter::createJob(Destination& destination, cups_dinfo_t* info, const Document& document, int& code) {
  Connection& connection = destination.connection;
  // The job is made while no clean-up looks through the user's jobs for
  // ones left without an id: the job would be one of them until its id
  // comes back.
  if (!cleaner_.beginCreating(connection)) {
    code = errors::deviceTimeout;
    return 0;
  }
  // The job is known by its name, its user and the time the server made it.
  JobIdentity job;
  job.name = document.title;
  job.user = destination.cups.user();
  job.madeFrom = serverClock(destination);
  int jobId = 0;
  connection.asking();
  std::vector<cups_option_t> options = document.options;
  ipp_status_t status = destination.cups.createDestJob(destination.http, destination.dest, info, &jobId, document.title,
                                                       static_cast<int>(options.size()), options.data());
  const bool made = status <= IPP_STATUS_OK_CONFLICTING && jobId > 0;
  if (made) {
    job.id = jobId;
    job.madeUntil = serverClock(destination);
  }
  // A refusal the server gave made no job. Without an answer the server
  // may have made one all the same, whose id never came: it is looked for
  // by its name and time.
  cleaner_.endCreating(job, !made && status != IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS);
  if (!made) {
    code = status == IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS ? errors::deviceTimeout : errors::deviceFault;
    return 0;
  }
  // From here the document may reach the server without its answer coming
  // back: until it is confirmed, the job is in doubt.
  doubt_ = job;
  releaseSent_ = false;
  holdAfterRelease_ = document.holdAfterRelease;
  return jobId;
}

int CupsPrinter::sendDocument(Destination& destination, cups_dinfo_t* info, const Document& document) {
  const CupsLibrary& cups = destination.cups;
  http_t* const http = destination.http;
  Connection& connection = destination.connection;
  const int jobId = doubt_.id;
  if (connection.gaveUp()) return errors::deviceTimeout;
  connection.asking();
  if (cups.startDestDocument(http, destination.dest, info, jobId, document.title,
                             document.raw ? CUPS_FORMAT_RAW : CUPS_FORMAT_TEXT, 0, nullptr, 1) != HTTP_STATUS_CONTINUE)
    return errors::deviceFault;
  const std::string_view bytes = document.bytes(job_);
  const bool written = cups.writeRequestData(http, bytes.data(), bytes.size()) == HTTP_STATUS_CONTINUE;
  if (connection.gaveUp()) return errors::deviceTimeout;
  // The document is finished even after a failed write, which reads the
  // server's answer and leaves the connection usable.
  connection.asking();
  // libcups reports the status of the last answer it read, which is the
  // Create-Job's when the document's answer never came: only an answer read
  // over HTTP confirms the document.
  const bool finished = cups.finishDestDocument(http, destination.dest, info) <= IPP_STATUS_OK_CONFLICTING &&
                        cups.lastStatus(http) == HTTP_STATUS_OK;
  if (connection.silenced()) return errors::deviceTimeout;
  if (!written || !finished) return connection.gaveUp() ? errors::deviceTimeout : errors::deviceFault;
  // The document is whole: the job may print. Released in the instant of an
  // Esc, the job is handed over all the same.
  releaseSent_ = !connection.gaveUp();
  if (!releaseJob(destination, jobId, holdAfterRelease_))
    return connection.gaveUp() ? errors::deviceTimeout : errors::deviceFault;
  connection.handedOver();
  doubt_ = {};
  return 0;
}

int CupsPrinter::settle(const CupsLibrary& cups, std::chrono::milliseconds limit) {
  const JobIdentity job = doubt_;
  JobFate fate = JobFate::unknown;
  const int code = withDestination(
      cups,
      [&](Destination& destination) {
        fate = askAbout(destination, job);
        // Gone, a job never released cannot have printed; released, it may
        // have before the server lost it, and is never sent again.
        if (fate == JobFate::gone) fate = releaseSent_ ? JobFate::unknown : JobFate::wontPrint;
        if (fate == JobFate::held) {
          // Whole but not yet let go: it prints once released.
          releaseSent_ = true;
          fate = releaseJob(destination, job.id, holdAfterRelease_) ? JobFate::willPrint : JobFate::unknown;
        }
        if (fate == JobFate::incomplete) {
          // Cancelled, it will not print. A cancel refused is asked after
          // again: the job may have become whole, or ended, meanwhile.
          if (cancelJob(destination, job.id))
            fate = JobFate::wontPrint;
          else if ((fate = askAbout(destination, job)) != JobFate::willPrint && fate != JobFate::wontPrint)
            fate = JobFate::unknown;
        }
        return fate == JobFate::unknown ? errors::deviceFault : 0;
      },
      limit);
  switch (fate) {
    case JobFate::willPrint:
      doubt_ = {};
      return 0;
    case JobFate::wontPrint:
      doubt_ = {};
      return errors::deviceFault;
    default:
      return code ? code : errors::deviceFault;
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
  if (doubt_) {
    // Sent again after a fault: the job sent before may print after all, and
    // the printout must not print twice.
    code = settle(*cups, settings_.answerLimit);
    if (code == 0) {
      endPrintout();
      return 0;
    }
  }
  if (!doubt_) {
    code = withDestination(*cups, [&](Destination& destination) {
      int checked = check(destination);
      return checked ? checked : submit(destination);
    });
    // The document went without its answer: what the server did decides,
    // asked within what the server's silence left of the answer limit.
    const auto left =
        settings_.answerLimit - std::chrono::duration_cast<std::chrono::milliseconds>(lastCall_.silence);
    if (code && doubt_ && !lastCall_.escaped && left.count() > 0 && settle(*cups, left) == 0) code = 0;
  }
  checkNeeded_ = code != 0;
  if (code == 0) {
    endPrintout();
    return 0;
  }
  cleaner_.cleanUpLater(*cups);
  return code;
}

void CupsPrinter::endPrintout() {
  open_ = false;
  title_.clear();
  job_.clear();
}

void CupsPrinter::cancel() {
  if (doubt_) {
    cleaner_.leave(doubt_);
    doubt_ = {};
  }
  endPrintout();
  if (library_) cleaner_.cleanUpLater(*library_);
}

}  // namespace piptub::printer
