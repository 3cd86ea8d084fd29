#pragma once

#include <stdexcept>
#include <string>

namespace piptub {

// The error codes the console layer and the hosts below it raise, under the
// numbers a classic BASIC runtime gave them.
namespace errors {
inline constexpr int illegalFunctionCall = 5;
inline constexpr int deviceTimeout = 24;
inline constexpr int deviceFault = 25;
inline constexpr int outOfPaper = 27;
inline constexpr int badFileName = 52;
inline constexpr int fileNotFound = 53;
inline constexpr int deviceIoError = 57;  // a read or write the disk itself failed
inline constexpr int fileAlreadyExists = 58;
inline constexpr int diskFull = 61;
inline constexpr int inputPastEnd = 62;
inline constexpr int badFileNameSyntax = 64;
inline constexpr int permissionDenied = 70;
inline constexpr int diskNotReady = 71;
inline constexpr int advancedFeature = 73;
inline constexpr int pathFileAccess = 75;
inline constexpr int pathNotFound = 76;
}  // namespace errors

// A failed console, printer, clock or file operation. It carries the error
// code and the location number of the program step that was running, which is
// all the error handler needs to decide what happens next.
class Failure : public std::runtime_error {
 public:
  Failure(int errorCode, int failureLocation)
      : std::runtime_error("error " + std::to_string(errorCode) + " at " +
                           std::to_string(failureLocation)),
        errorCode_(errorCode),
        failureLocation_(failureLocation) {}

  int errorCode() const { return errorCode_; }
  int failureLocation() const { return failureLocation_; }

 private:
  int errorCode_;
  int failureLocation_;
};

}  // namespace piptub
