#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace piptub {

// FNV-1a, 64 bits: a hash that is the same on every machine and every run,
// for the export's UIDs and the sync's hashes of entries. Each piece is
// preceded by its length, so that "ab","c" and "a","bc" differ.
std::uint64_t stableHash(const std::vector<std::string_view>& pieces);

}  // namespace piptub
