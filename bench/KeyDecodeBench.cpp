// Decoding what a terminal sends: ordinary keys, Enter, cursor and function
// key sequences, UTF-8 letters and Alt combinations, mixed as typing gives them.

#include <benchmark/benchmark.h>

#include <string>

#include "console/terminal/KeyDecoder.h"

namespace piptub {
namespace {

const std::string& mixedStream() {
  static const std::string stream = [] {
    const char* pieces[] = {"a", "B", "7", "\r", "\x1b[A", "\x1b[B", "\x1bOP", "\x1b[15~", "\xc3\xa9",
                            "\x1bx", "\x7f", "\t", "\x1b[1;5C", "\x1b[3~", "z", "\x03"};
    std::string text;
    for (int round = 0; round < 64; ++round)
      for (const char* piece : pieces) text += piece;
    return text;
  }();
  return stream;
}

void BM_DecodeKeys(benchmark::State& state) {
  const std::string& stream = mixedStream();
  KeyDecoder decoder(true);
  auto now = KeyDecoder::Clock::now();
  std::size_t keys = 0;
  for (auto _ : state) {
    // Fed in reads of 32 bytes, which split some sequences between reads.
    for (std::size_t at = 0; at < stream.size(); at += 32) {
      decoder.feed(std::string_view(stream).substr(at, 32), now);
      while (auto key = decoder.next()) {
        benchmark::DoNotOptimize(*key);
        ++keys;
      }
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
  state.counters["keys"] = benchmark::Counter(static_cast<double>(keys), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeKeys);

}  // namespace
}  // namespace piptub
