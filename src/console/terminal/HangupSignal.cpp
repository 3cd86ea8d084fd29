#include "console/terminal/HangupSignal.h"

#include <signal.h>

#include <atomic>

namespace piptub::terminal {
namespace {

constexpr int endSignals[] = {SIGHUP, SIGTERM};
constexpr int signalCount = sizeof endSignals / sizeof endSignals[0];

// The handler may run on any thread that does not hold the signals back (the
// printer's connection thread among them), and two signals may be handled
// at once on two threads: the first is kept by an exchange, in a lock-free
// atomic that a handler may use and the main thread then reads.
std::atomic<int> receivedSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);
volatile sig_atomic_t wakeFd = -1;
struct sigaction previousActions[signalCount]{};
bool installed[signalCount]{};

extern "C" void noteEndSignal(int signalNumber) {
  int none = 0;
  receivedSignal.compare_exchange_strong(none, signalNumber);
  WakePipe::wake(wakeFd);
}

// Puts back the handler found for endSignals[index].
void restorePrevious(int index) {
  if (!installed[index]) return;
  sigaction(endSignals[index], &previousActions[index], nullptr);
  installed[index] = false;
}

}  // namespace

HangupSignal::HangupSignal() {
  receivedSignal = 0;
  wakeFd = pipe_.writeFd();

  struct sigaction action {};
  action.sa_handler = noteEndSignal;
  // Both are held back while the handler runs; interrupted calls go on.
  sigemptyset(&action.sa_mask);
  for (int signalNumber : endSignals) sigaddset(&action.sa_mask, signalNumber);
  action.sa_flags = SA_RESTART;
  for (int i = 0; i < signalCount; ++i) {
    installed[i] = false;
    struct sigaction current {};
    sigaction(endSignals[i], nullptr, &current);
    if (current.sa_handler == SIG_IGN) continue;
    if (sigaction(endSignals[i], &action, &previousActions[i]) == 0) installed[i] = true;
  }
}

HangupSignal::~HangupSignal() {
  for (int i = 0; i < signalCount; ++i) restorePrevious(i);
  wakeFd = -1;
}

int HangupSignal::received() const { return receivedSignal; }

void HangupSignal::takeAsHangup() {
  int none = 0;
  receivedSignal.compare_exchange_strong(none, SIGHUP);
}

void HangupSignal::endBySignal() {
  const int signalNumber = receivedSignal;
  if (signalNumber == 0) return;
  for (int i = 0; i < signalCount; ++i)
    if (endSignals[i] == signalNumber) restorePrevious(i);
  sigset_t unblocked;
  sigemptyset(&unblocked);
  sigaddset(&unblocked, signalNumber);
  pthread_sigmask(SIG_UNBLOCK, &unblocked, nullptr);
  raise(signalNumber);
}

}  // namespace piptub::terminal
