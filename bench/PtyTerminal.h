#pragma once

// A TerminalDevice drawing into a pseudo-terminal. A thread drains the other
// end and counts the bytes, so a benchmark can say what drawing costs the
// line; keys can be typed into the same end.

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "console/terminal/TerminalDevice.h"
#include "support/PseudoTerminal.h"

namespace piptub {

class PtyTerminal {
 public:
  PtyTerminal() {
    if (!pty_.opened()) throw std::runtime_error("openpty failed");
    drain_ = std::thread([this] {
      char buffer[65536];
      for (;;) {
        ssize_t count = read(pty_.master(), buffer, sizeof buffer);
        if (count <= 0) break;
        bytes_ += static_cast<std::uint64_t>(count);
      }
    });
    setenv("LC_ALL", "C.UTF-8", 1);
    TerminalOptions options = pty_.deviceOptions();
    options.normalScreen = false;
    device_ = std::make_unique<TerminalDevice>(std::move(options));
  }

  TerminalDevice& device() { return *device_; }

  // Bytes typed on the keyboard, as the terminal sends them. Blocks while the
  // line's input buffer is full.
  void type(std::string_view bytes) {
    while (!bytes.empty()) {
      ssize_t count = write(pty_.master(), bytes.data(), bytes.size());
      if (count <= 0) throw std::runtime_error("typing into the pty failed");
      bytes.remove_prefix(static_cast<std::size_t>(count));
    }
  }

  // The byte count once the drain has caught up with everything written.
  std::uint64_t settledBytes() {
    std::uint64_t last = bytes_;
    for (;;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      std::uint64_t now = bytes_;
      if (now == last) return now;
      last = now;
    }
  }

 private:
  PseudoTerminal pty_;
  std::atomic<std::uint64_t> bytes_{0};
  std::thread drain_;
  std::unique_ptr<TerminalDevice> device_;
};

// One terminal for the whole run: curses is set up once per process.
inline PtyTerminal& sharedPty() {
  static PtyTerminal* instance = new PtyTerminal();
  return *instance;
}

}  // namespace piptub
