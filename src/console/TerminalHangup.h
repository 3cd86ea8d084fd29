#pragma once

namespace piptub {

// The terminal went away under the program (hung up, or its input closed),
// or the program was told to end (SIGHUP, SIGTERM). Raised by the console
// device at the program's next wait for a key or for time, never in the
// middle of a step. It is no std::exception and no Failure, so no handler
// takes it for an error of the program's own: it unwinds to the end of the
// program. An operation that would have saved what the user entered may
// catch it on the way, save that without showing or waiting for anything,
// and raise it on.
struct TerminalHangup {};

}  // namespace piptub
