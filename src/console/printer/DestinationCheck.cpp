#include "console/printer/DestinationCheck.h"

#include <cstdlib>
#include <cstring>

#include "console/Failure.h"
#include "console/printer/CupsLibrary.h"

namespace piptub::printer {
namespace {

// Conditions reported once per printout.
constexpr int stoppedOrOffline = 1;
constexpr int noPaper = 2;

bool contains(const char* text, const char* part) { return text && std::strstr(text, part); }

}  // namespace

void DestinationCheck::restart() {
  name_.clear();
  instance_.clear();
  conditionsReported_ = 0;
}

bool DestinationCheck::lookUpDefault(Destination& destination) {
  // The destination is looked up without its name: given a name it cannot
  // find on the server, libcups goes on to search the network on a
  // connection of its own, which a server that stopped answering would hold
  // for minutes. Looked up again, the default is the printout's destination
  // unless PRINTER, LPDEST or the user's default changed meanwhile.
  destination.connection.asking();
  destination.dest = destination.cups.getNamedDest(destination.http, nullptr, nullptr);
  return destination.dest != nullptr;
}

int DestinationCheck::check(Destination& destination) {
  const CupsLibrary& cups = destination.cups;
  const std::string instance = destination.dest->instance ? destination.dest->instance : "";
  if (name_.empty()) {
    name_ = destination.dest->name;
    instance_ = instance;
  } else if (name_ != destination.dest->name || instance_ != instance) {
    cups.freeDests(1, destination.dest);
    destination.connection.asking();
    destination.dest =
        cups.getNamedDest(destination.http, name_.c_str(), instance_.empty() ? nullptr : instance_.c_str());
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

}  // namespace piptub::printer
