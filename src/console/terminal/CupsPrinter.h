#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "console/terminal/PrinterPort.h"

namespace piptub::terminal {

struct CupsLibrary;

// The system print spooler (CUPS) as the printer. Each printout becomes one
// raw job on the destination users already rely on: CUPS_SERVER names the
// server, PRINTER or LPDEST a printer, otherwise the user's default and then
// the server's default destination.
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
// libcups is loaded with the first printout; without it every printout ends
// in 25 at its first line.
class CupsPrinter : public PrinterPort {
 public:
  struct Settings {
    const char* libraryName = "libcups.so.2";
    std::chrono::milliseconds stateInterval{250};
    std::string jobTitle = "PIPTUB";
  };

  CupsPrinter();
  explicit CupsPrinter(Settings settings);
  ~CupsPrinter() override;
  CupsPrinter(const CupsPrinter&) = delete;
  CupsPrinter& operator=(const CupsPrinter&) = delete;

  int send(std::string_view line) override;
  int finish() override;
  void cancel() override;

 private:
  struct Destination;

  const CupsLibrary* library();
  // Looks the destination up afresh and tells whether it can take the job.
  int check(Destination& destination);
  int submit(Destination& destination);

  Settings settings_;
  bool libraryTried_ = false;
  std::unique_ptr<CupsLibrary> library_;

  bool open_ = false;  // a printout has begun
  std::string job_;    // its lines so far
  // The destination of the printout, named at its first lookup.
  std::string destinationName_;
  std::string destinationInstance_;
  bool checkNeeded_ = true;
  std::chrono::steady_clock::time_point lastCheck_;
  int conditionsReported_ = 0;
  int orphanJob_ = 0;  // a job left half made when the server went away
};

}  // namespace piptub::terminal
