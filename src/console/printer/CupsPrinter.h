#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "console/printer/PrinterPort.h"

namespace piptub::printer {

struct CupsLibrary;

// The system print spooler (CUPS) as the printer. Each printout becomes one
// job on the destination users already rely on: CUPS_SERVER names the
// server, PRINTER or LPDEST a printer, otherwise the user's default and then
// the server's default destination.
//
// The form of the job is chosen by the destination when the printout is
// handed over:
//   - a line printer gets the printer lines byte for byte as one raw job: a
//     queue that takes no text/plain, a queue without a driver ("Local Raw
//     Printer"), or one the user marked with the option raw (lpoptions -p
//     NAME -o raw);
//   - every other queue has a driver that makes pages (a laser, an ink-jet, a
//     driverless printer): it gets the lines as a text/plain document in
//     UTF-8 (see PlainTextJob.h), laid out by the spooler's text filter with
//     the job options of textLayout, so that every line of 80 columns stays
//     whole on A4 and on Letter and a sheet of 44 lines is one page; the
//     destination's own options (the user's lpoptions) follow them, as lp
//     sends them.
// The job is named by the title the printout began with.
//
// The lines of a printout are kept until it ends and then handed over as one
// job, so the job holds each line once however often a line was refused, and
// a printout dropped with Esc leaves nothing in the queue. While the lines
// come in, the destination is looked up (at the first line, after a refusal,
// then at most once per state interval) so that a printer that is not ready
// shows at the line where it is seen:
//   - no print server answers, or there is no destination: 25 device fault;
//   - the queue rejects jobs, or the printer is stopped or offline: 24 device
//     timeout;
//   - the printer reports media-empty or media-needed: 27 out of paper.
// A stopped, offline or empty printer is reported once per printout: after
// the user's key the printout goes on and the spooler holds the job until the
// printer is ready, since the reasons a printer reports can outlast the
// condition until its next job.
//
// What the printout's end reports is what the server did: 0 once the server
// confirmed the job and its document; a printer message only when no copy of
// the printout will print. When the answer to the document does not come
// (the connection dropped, or the server fell silent), the job is asked
// after by its id on a fresh connection before anything is reported: a job
// that has its document is reported as printed, one that is incomplete is
// cancelled before the printer message (24 after a silence, else 25) shows,
// and one that cannot be asked after stays in doubt, so that the retry asks
// again instead of sending a second copy.
//
// A call waits on the server for as long as the server keeps sending; it is
// given up with 24 once the server has sent nothing for the answer limit (a
// server that never answers: the limit after the call began). While it
// waits, the keyboard is looked at: an Esc ends the wait at once, also with
// 24, and is left waiting, so that the printer message takes it at once and
// the printout is abandoned. Each call talks to the server on a thread of
// its own (see withDestination).
//
// A printout abandoned or failed leaves no job on the server: a job it made
// is cancelled by its id, and a job whose making was cut off (the server may
// have made it without the program learning its id) is looked for among the
// user's own jobs that are still waiting without a document, by the
// printout's title, for a while after (a slow server may make it late).
// Both are done on a thread of their own, so that the screen does not wait
// for them, and again at the next call to the server.
//
// libcups is loaded with the first printout; without it every printout ends
// in 25 at its first line.
class CupsPrinter : public PrinterPort {
 public:
  struct Settings {
    const char* libraryName = "libcups.so.2";
    std::chrono::milliseconds stateInterval{250};
    // The name of a job whose printout began without a title.
    std::string jobTitle = "PIPTUB";
    // How long a call waits on a server that sends nothing.
    std::chrono::milliseconds answerLimit{5000};
    // How often a wait on the spooler looks at the keyboard.
    std::chrono::milliseconds keyboardInterval{100};
    // Asked on the caller's thread during a wait: true when the user has
    // typed Esc, which is left waiting for the printer message. Nothing is
    // asked when it is empty.
    std::function<bool()> escapeTyped;
  };

  // The text filter's job options for a text/plain job.
  static const std::vector<std::pair<std::string, std::string>>& textLayout();

  CupsPrinter();
  explicit CupsPrinter(Settings settings);
  ~CupsPrinter() override;
  CupsPrinter(const CupsPrinter&) = delete;
  CupsPrinter& operator=(const CupsPrinter&) = delete;

  void begin(std::string_view title) override;
  int send(std::string_view line) override;
  int finish() override;
  void cancel() override;

 private:
  struct Connection;
  struct Destination;
  // What the server says of a job.
  enum class JobFate { willPrint, incomplete, wontPrint, unknown };

  const CupsLibrary* library();
  // Looks the destination up afresh and tells whether it can take the job.
  int check(Destination& destination);
  int submit(Destination& destination);
  // Connects to the server and runs `work` on a thread of its own; its code,
  // or 24 when a wait on the server was given up (escaped_ tells whether for
  // an Esc).
  int withDestination(const CupsLibrary& cups, const std::function<int(Destination&)>& work);
  // Finds out on a fresh connection what became of the printout's job whose
  // document was sent without an answer: 0 when it will print; otherwise a
  // printer code, the job cancelled when it was incomplete, and still in
  // doubt only when the server could not tell.
  int settle(const CupsLibrary& cups);
  JobFate askAbout(Destination& destination, int job);
  bool cancelJob(Destination& destination, int job);
  // Cancels the jobs left behind by earlier printouts; false when the server
  // could not be asked, which leaves them for the next call.
  bool cleanUp(Destination& destination);
  // Starts cleaning up on a thread of its own, unless one is at it.
  void cleanUpLater(const CupsLibrary& cups);
  void endPrintout();

  Settings settings_;
  bool libraryTried_ = false;
  std::unique_ptr<CupsLibrary> library_;

  bool open_ = false;  // a printout has begun
  std::string title_;  // its title; empty for the default one
  std::string job_;    // its lines so far
  // The destination of the printout, named at its first lookup.
  std::string destinationName_;
  std::string destinationInstance_;
  bool checkNeeded_ = true;
  std::chrono::steady_clock::time_point lastCheck_;
  int conditionsReported_ = 0;
  bool escaped_ = false;  // the last call was given up for an Esc
  // The printout's job on the server, made by a call whose document went
  // unconfirmed: settled before the printout is reported or sent again.
  int jobInDoubt_ = 0;

  // What earlier printouts left on the server to cancel: jobs by their id,
  // and titles of jobs that may have been made without their id coming back.
  // A title is looked for again and again for a while (see titleLife),
  // since a slow server may make the job late. Shared with the cleaning
  // thread.
  struct LeftTitle {
    std::string title;
    std::chrono::steady_clock::time_point since;
  };
  std::mutex leftMutex_;
  std::condition_variable leftChanged_;
  std::vector<int> jobsLeft_;
  std::vector<LeftTitle> titlesLeft_;
  // The ids of the jobs this printer made: never taken for one left behind.
  std::vector<int> ownJobs_;
  // A Create-Job is on its way, or the user's jobs are being looked
  // through for the titles left (by the cleaning thread and a call at
  // once, hence a count): never both at once, so that a job being made is
  // never taken for one left behind.
  bool creating_ = false;
  int sweeps_ = 0;
  bool cleaning_ = false;  // the cleaning thread runs
  bool stopping_ = false;  // the printer is ending: one last round at once
  // The printer has waited its last for the cleaning thread: the
  // connection it talks on is given up, and it makes no new one.
  bool abandoned_ = false;
  Connection* cleanerConnection_ = nullptr;  // the cleaning thread's, while it has one
  std::thread cleaner_;
};

}  // namespace piptub::printer
