#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/printer/DestinationCheck.h"
#include "console/printer/LeftJobCleaner.h"
#include "console/printer/PrinterPort.h"

namespace piptub::printer {

struct CupsLibrary;

// The system print spooler (CUPS) as the printer. Each printout becomes one
// job on the destination users already rely on (see DestinationCheck).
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
// come in, the destination is checked (at the first line, after a refusal,
// then at most once per state interval) so that a printer that is not ready
// shows at the line where it is seen.
//
// What the printout's end reports is what the server did: 0 once the server
// confirmed the job, its document and its release; a printer message only
// when no copy of the printout will print. The job is made held (see
// heldUntilReleased) and released once its document is confirmed, so that
// a job whose document went without an answer prints only when the program
// lets it. When an answer does not come (the connection dropped, or the
// server fell silent), the job is asked after on a fresh connection before
// anything is reported, within what is left of the answer limit: a job that
// has its document is released and reported as printed, one that is
// incomplete is cancelled before the printer message (24 after a silence,
// else 25) shows, and one that cannot be asked after stays in doubt, so
// that the retry asks again instead of sending a second copy. A job the
// server no longer has (or whose id went to another job) is sent again
// only when it was never released: released, it may have printed before
// the server lost it, and it stays in doubt.
//
// Each call to the server is watched (see callServer): given up with 24
// once the server has sent nothing for the answer limit, or at once for an
// Esc, which is left waiting, so that the printer message takes it at once
// and the printout is abandoned. A printout abandoned or failed leaves no
// job on the server (see LeftJobCleaner).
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
  struct Document;

  const CupsLibrary* library();
  // Runs `work` on a call to the server (see callServer), waiting on a
  // silent server for the answer limit or for `limit` when it is given.
  int withDestination(const CupsLibrary& cups, const std::function<int(Destination&)>& work,
                      std::chrono::milliseconds limit = {});
  // Looks the destination up afresh, after the clean-up of what earlier
  // printouts left, and tells whether it can take the job.
  int check(Destination& destination);
  int submit(Destination& destination);
  // The printout's document and job options as the destination takes them.
  Document documentFor(Destination& destination, cups_dinfo_t* info) const;
  // Makes the job, held: its id, or 0 with `code` set to the printer code.
  int createJob(Destination& destination, cups_dinfo_t* info, const Document& document, int& code);
  // Sends the document of the job made and releases the job; 0 once the
  // server confirmed both.
  int sendDocument(Destination& destination, cups_dinfo_t* info, const Document& document);
  // Finds out on a fresh connection, waiting at most `limit` on a silent
  // server, what became of the printout's job whose document or release
  // went without an answer: 0 when it will print (released now if need
  // be); otherwise a printer code, the job cancelled when it was
  // incomplete, and still in doubt when the server could not tell or the
  // job may have printed.
  int settle(const CupsLibrary& cups, std::chrono::milliseconds limit);
  void endPrintout();

  Settings settings_;
  bool libraryTried_ = false;
  std::unique_ptr<CupsLibrary> library_;

  bool open_ = false;  // a printout has begun
  std::string title_;  // its title; empty for the default one
  std::string job_;    // its lines so far
  DestinationCheck destination_;
  bool checkNeeded_ = true;
  CallEnd lastCall_;  // how the last call to the server ended
  // The printout's job on the server, made by a call whose document or
  // release went unconfirmed: settled before the printout is reported or
  // sent again.
  JobIdentity doubt_;
  bool releaseSent_ = false;  // its release went to the server
  std::string holdAfterRelease_;  // the hold it is released to
  LeftJobCleaner cleaner_;
};

}  // namespace piptub::printer
