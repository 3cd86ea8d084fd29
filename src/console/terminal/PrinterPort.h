#pragma once

#include <string_view>

#include "console/Failure.h"

namespace piptub::terminal {

// Where the terminal device sends printer lines. A print-spooler port plugs
// in here; the device only passes the line on and returns the port's code.
class PrinterPort {
 public:
  virtual ~PrinterPort() = default;
  // One complete line, line end included; 0 once it is accepted, else an
  // error code (24 device timeout, 25 device fault, 27 out of paper).
  virtual int send(std::string_view line) = 0;
};

// No printer attached: every line times out, as an unconnected port does.
class NoPrinter : public PrinterPort {
 public:
  int send(std::string_view) override { return errors::deviceTimeout; }
};

}  // namespace piptub::terminal
