#pragma once

#include <string>

namespace piptub::terminal {

// Why the terminal type in TERM cannot drive a full-screen program on `fd`
// (unset, unknown to terminfo, or without cursor addressing), or empty text
// when it can.
std::string terminalProblem(int fd);

}  // namespace piptub::terminal
