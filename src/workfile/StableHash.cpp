/*
 * Folds the bytes one after another into a single 64-bit value, letting the unsigned
 * multiplication wrap, so the order of the pieces matters.
 */
#include "workfile/StableHash.h"

namespace piptub {

std::uint64_t stableHash(const std::vector<std::string_view>& pieces) {
  std::uint64_t hash = 0xcbf29ce484222325u;
  auto add = [&hash](unsigned char byte) {
    hash ^= byte;
    hash *= 0x100000001b3u;
  };
  for (std::string_view piece : pieces) {
    // Taking the length lowest byte first by shifts keeps the machine's byte order out of the
    // result.
    for (std::size_t size = piece.size(), count = 0; count < sizeof size; ++count, size >>= 8)
      add(static_cast<unsigned char>(size & 0xff));
    for (char c : piece) add(static_cast<unsigned char>(c));
  }
  return hash;
}

}  // namespace piptub
