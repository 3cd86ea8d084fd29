#pragma once

#include <chrono>
#include <string>

#include "console/printer/ServerCall.h"

namespace piptub::printer {

// Whether the printout's destination can take its job, looked up afresh on
// a call's connection. The destination is the one users already rely on:
// CUPS_SERVER names the server, PRINTER or LPDEST a printer, otherwise the
// user's default and then the server's default destination; the first
// lookup of a printout names it for the rest of the printout. What it tells:
//   - no print server answers, or there is no destination: 25 device fault;
//   - the queue rejects jobs, or the printer is stopped or offline: 24 device
//     timeout;
//   - the printer reports media-empty or media-needed: 27 out of paper.
// A stopped, offline or empty printer is reported once per printout: after
// the user's key the printout goes on and the spooler holds the job until the
// printer is ready, since the reasons a printer reports can outlast the
// condition until its next job.
class DestinationCheck {
 public:
  // A new printout: its destination is named afresh, and its conditions
  // are reported again.
  void restart();
  // Looks the default destination up into `destination`: false when there
  // is none.
  static bool lookUpDefault(Destination& destination);
  // After lookUpDefault: the printout's destination, and whether it can
  // take the job (0, or a printer code).
  int check(Destination& destination);
  std::chrono::steady_clock::time_point lastCheck() const { return lastCheck_; }

 private:
  std::string name_;
  std::string instance_;
  std::chrono::steady_clock::time_point lastCheck_;
  int conditionsReported_ = 0;
};

}  // namespace piptub::printer
