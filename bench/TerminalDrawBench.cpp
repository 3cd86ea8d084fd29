// Drawing through TerminalDevice into a pseudo-terminal: a full screen where
// every cell changes, and a one-cell change. A thread drains the other end
// and counts the bytes, so the counters say what each present costs the line.

#include <benchmark/benchmark.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <thread>

#include "console/terminal/TerminalDevice.h"

namespace piptub {
namespace {

class PtyTerminal {
 public:
  PtyTerminal() {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty failed");
    drain_ = std::thread([this] {
      char buffer[65536];
      for (;;) {
        ssize_t count = read(master_, buffer, sizeof buffer);
        if (count <= 0) break;
        bytes_ += static_cast<std::uint64_t>(count);
      }
    });
    setenv("LC_ALL", "C.UTF-8", 1);
    TerminalOptions options;
    options.output = fdopen(dup(slave_), "w");
    options.input = fdopen(dup(slave_), "r");
    options.terminalType = "xterm-256color";
    options.followResize = false;
    options.normalScreen = false;
    device_ = std::make_unique<TerminalDevice>(std::move(options));
  }

  TerminalDevice& device() { return *device_; }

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
  int master_ = -1;
  int slave_ = -1;
  std::atomic<std::uint64_t> bytes_{0};
  std::thread drain_;
  std::unique_ptr<TerminalDevice> device_;
};

// One terminal for the whole run: curses is set up once per process.
PtyTerminal& terminal() {
  static PtyTerminal* instance = new PtyTerminal();
  return *instance;
}

// Two screens that differ in every cell: characters and colours.
ScreenBuffer patterned(int shift) {
  ScreenBuffer screen;
  for (int row = 1; row <= ScreenBuffer::rows; ++row)
    for (int column = 1; column <= ScreenBuffer::columns; ++column) {
      auto character = static_cast<std::uint8_t>(0x21 + (row * 7 + column + shift) % 0xDE);
      screen.set(row, column, Cell{character, Attribute::of((row + column + shift) % 16, (row + shift) % 8)});
    }
  return screen;
}

void BM_FullScreenDraw(benchmark::State& state) {
  auto& pty = terminal();
  ScreenBuffer screens[2] = {patterned(0), patterned(1)};
  int next = 0;
  pty.device().present(screens[1]);
  std::uint64_t before = pty.settledBytes();
  for (auto _ : state) {
    pty.device().present(screens[next]);
    next ^= 1;
  }
  std::uint64_t bytes = pty.settledBytes() - before;
  state.counters["bytes_per_draw"] = benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FullScreenDraw);

void BM_OneCellChange(benchmark::State& state) {
  auto& pty = terminal();
  ScreenBuffer screen = patterned(0);
  pty.device().present(screen);
  std::uint64_t before = pty.settledBytes();
  bool flip = false;
  for (auto _ : state) {
    // A cell in the middle of the screen, away from the cursor.
    screen.set(12, 40, Cell{static_cast<std::uint8_t>(flip ? 'X' : 'O'), Attribute::of(flip ? 14 : 15, 1)});
    pty.device().present(screen);
    flip = !flip;
  }
  std::uint64_t bytes = pty.settledBytes() - before;
  state.counters["bytes_per_change"] =
      benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_OneCellChange);

}  // namespace
}  // namespace piptub
