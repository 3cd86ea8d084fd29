#pragma once

#include <functional>
#include <memory>
#include <string_view>

namespace piptub::printer {

// Where the terminal device sends printer lines. The lines of one printout
// form one job: the first line after the last job opens the next one.
// Every call answers 0 or an error code (24 device timeout, 25 device fault,
// 27 out of paper); after a failure the same call may be made again.
class PrinterPort {
 public:
  virtual ~PrinterPort() = default;
  // Names the printout that is open, or that the next line opens: the job
  // goes by this title. It holds until the job is handed over or dropped.
  virtual void begin(std::string_view title) = 0;
  // One complete line, line end included.
  virtual int send(std::string_view line) = 0;
  // Hands the open job over whole; on failure it stays open.
  virtual int finish() = 0;
  // Drops the open job, if any, so that nothing of it is printed.
  virtual void cancel() = 0;
};

// Makes a printer for a device, given what tells, while the printer keeps
// the program waiting, whether the user has typed Esc (which is left
// waiting for the printer message).
using PrinterMaker = std::function<std::unique_ptr<PrinterPort>(std::function<bool()> escapeTyped)>;

}  // namespace piptub::printer
