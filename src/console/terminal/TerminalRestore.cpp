#include "console/terminal/TerminalRestore.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace piptub::terminal {
namespace {

constexpr int handledSignals[] = {SIGTERM, SIGHUP, SIGINT,  SIGQUIT, SIGSEGV, SIGBUS,  SIGFPE,
                                  SIGILL,  SIGABRT, SIGTRAP, SIGSYS,  SIGXCPU, SIGXFSZ};
constexpr int signalCount = sizeof handledSignals / sizeof handledSignals[0];

// Everything the handler reads lives in plain static storage and is written
// before the handler can see it.
struct Saved {
  volatile sig_atomic_t armed = 0;
  int fd = -1;
  termios modes{};
  struct sigaction previous[signalCount]{};
  bool installed[signalCount]{};
};
Saved saved;

// Two buffers: the display fills the one the handler is not reading and then
// switches the index, so a signal never sees a half-written sequence.
struct ResetBuffer {
  char bytes[512];
  std::size_t size;
};
ResetBuffer resetBuffers[2];
volatile sig_atomic_t resetIndex = -1;

// A stack of its own for the handler, so that it still runs when the fault
// was the program's stack running out.
alignas(16) char handlerStack[64 * 1024];

extern "C" void restoreOnSignal(int signalNumber) {
  int savedErrno = errno;
  if (saved.armed) {
    int index = resetIndex;
    if (index >= 0) writeAll(saved.fd, std::string_view(resetBuffers[index].bytes, resetBuffers[index].size));
    tcsetattr(saved.fd, TCSANOW, &saved.modes);
  }
  // SA_RESETHAND has put the default action back and SA_NODEFER lets the
  // signal through at once: the process ends here as it would have without
  // the handler (a core dump for the crash signals).
  raise(signalNumber);
  errno = savedErrno;
}

}  // namespace

void writeAll(int fd, std::string_view bytes) {
  int stalls = 0;
  while (!bytes.empty()) {
    ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else if (written < 0 && errno == EAGAIN && stalls++ < 20) {
      pollfd ready{fd, POLLOUT, 0};
      poll(&ready, 1, 100);
    } else {
      return;
    }
  }
}

TerminalRestore::TerminalRestore(int terminalFd) : fd_(terminalFd) {
  saved.fd = terminalFd;
  bool haveModes = tcgetattr(terminalFd, &saved.modes) == 0;
  saved.armed = haveModes ? 1 : 0;

  stack_t stack{};
  stack.ss_sp = handlerStack;
  stack.ss_size = sizeof handlerStack;
  sigaltstack(&stack, nullptr);

  for (int i = 0; i < signalCount; ++i) {
    struct sigaction current {};
    sigaction(handledSignals[i], nullptr, &current);
    saved.installed[i] = false;
    if (current.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = restoreOnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_NODEFER | SA_ONSTACK;
    if (sigaction(handledSignals[i], &action, &saved.previous[i]) == 0) saved.installed[i] = true;
  }
}

TerminalRestore::~TerminalRestore() {
  restoreModes();
  for (int i = 0; i < signalCount; ++i)
    if (saved.installed[i]) sigaction(handledSignals[i], &saved.previous[i], nullptr);
  saved.armed = 0;
}

void TerminalRestore::restoreModes() const {
  if (saved.armed) tcsetattr(fd_, TCSADRAIN, &saved.modes);
}

bool TerminalRestore::setResetBytes(std::string_view bytes) {
  if (bytes.size() > sizeof resetBuffers[0].bytes) return false;
  int next = resetIndex == 0 ? 1 : 0;
  // An empty view may have no data at all, which memcpy must not be given.
  if (!bytes.empty()) std::memcpy(resetBuffers[next].bytes, bytes.data(), bytes.size());
  resetBuffers[next].size = bytes.size();
  // Make sure the buffer is complete before the handler can pick it.
  std::atomic_signal_fence(std::memory_order_release);
  resetIndex = next;
  return true;
}

}  // namespace piptub::terminal
