// Drawing through TerminalDevice into a pseudo-terminal: a full screen where
// every cell changes, and a one-cell change. A thread drains the other end
// and counts the bytes, so the counters say what each present costs the line.

#include <benchmark/benchmark.h>

#include "PtyTerminal.h"

namespace piptub {
namespace {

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
  auto& pty = sharedPty();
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
  auto& pty = sharedPty();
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
