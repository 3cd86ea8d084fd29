// Build and run: scripts/fuzz.sh key-decoder [RUNS] (seeds in key-decoder-corpus/ beside this file).
// Feeds random reads at random times; aborts on a malformed key, unbounded held-back input, or keys that depend on how reads split.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "console/terminal/KeyDecoder.h"

namespace piptub {

class KeyDecoderProbe {
 public:
  static std::size_t heldBytes(const KeyDecoder& decoder) { return decoder.parameters_.size(); }
  static constexpr std::size_t maxHeld = KeyDecoder::maxParameters;
};

}  // namespace piptub

namespace {

using piptub::KeyDecoder;
using piptub::KeyDecoderProbe;

void check(bool condition) {
  if (!condition) std::abort();
}

void drainInto(KeyDecoder& decoder, std::vector<std::string>& keys) {
  while (auto key = decoder.next()) {
    const std::string& k = *key;
    if (k.size() == 1) {
      check(k[0] != '\0' && k[0] != '\x7f');
    } else {
      check(k.size() == 2 && k[0] == '\0' && k[1] != '\0');
    }
    keys.push_back(k);
  }
}

struct Read {
  std::chrono::milliseconds gap;  // since the previous read
  bool expireFirst;               // the caller's wait ran out before these bytes came
  std::string_view bytes;
};

}  // namespace

// Input: a flags byte (bit 0: UTF-8), then reads, each a header byte (low 5
// bits: gap in ms, bit 5: expire at the gap first) and a length byte.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const bool utf8 = data[0] & 1;
  std::vector<Read> reads;
  std::size_t at = 1;
  while (at + 2 <= size) {
    const auto header = data[at];
    const std::size_t length = std::min<std::size_t>(data[at + 1], size - at - 2);
    reads.push_back({std::chrono::milliseconds{header & 0x1F}, (header & 0x20) != 0,
                     std::string_view(reinterpret_cast<const char*>(data) + at + 2, length)});
    at += 2 + length;
  }

  KeyDecoder whole{utf8};
  KeyDecoder byByte{utf8};
  std::vector<std::string> wholeKeys, byteKeys;
  KeyDecoder::Clock::time_point now{};
  for (const auto& read : reads) {
    now += read.gap;
    for (auto* decoder : {&whole, &byByte}) {
      if (read.expireFirst) decoder->expire(now);
      if (auto wait = decoder->timeToExpiry(now)) check(*wait >= std::chrono::milliseconds{0} && *wait <= KeyDecoder::escapeDelay);
    }
    whole.feed(read.bytes, now);
    for (char byte : read.bytes) {
      byByte.feed(std::string_view(&byte, 1), now);
      check(KeyDecoderProbe::heldBytes(byByte) <= KeyDecoderProbe::maxHeld);
    }
    check(KeyDecoderProbe::heldBytes(whole) <= KeyDecoderProbe::maxHeld);
    drainInto(whole, wholeKeys);
    drainInto(byByte, byteKeys);
  }
  // Once the delay has passed, nothing is held back.
  now += KeyDecoder::escapeDelay;
  for (auto* decoder : {&whole, &byByte}) {
    decoder->expire(now);
    check(!decoder->timeToExpiry(now));
  }
  drainInto(whole, wholeKeys);
  drainInto(byByte, byteKeys);
  check(wholeKeys == byteKeys);
  return 0;
}
