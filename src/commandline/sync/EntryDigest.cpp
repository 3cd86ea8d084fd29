/*
 * Condenses entries into hexadecimal digests of fixed length, one over the fields that fieldsOf()
 * gives and one over four chosen members.
 */
#include "commandline/sync/EntryDigest.h"

#include <cstdint>
#include <cstdio>

#include "tasks/WorkFileRecord.h"

namespace piptub::commandline::sync {

// This is 64-bit FNV-1a, with each piece's size fed in before its bytes, lowest byte first.
// Without the sizes, "ab", "c" and "a", "bc" would give the same digest.
std::string digestOf(const std::vector<std::string_view>& pieces) {
  std::uint64_t hash = 0xcbf29ce484222325u;
  auto add = [&hash](unsigned char byte) {
    hash ^= byte;
    hash *= 0x100000001b3u;
  };
  for (std::string_view piece : pieces) {
    for (std::size_t size = piece.size(), count = 0; count < sizeof size; ++count, size >>= 8)
      add(static_cast<unsigned char>(size & 0xff));
    for (char c : piece) add(static_cast<unsigned char>(c));
  }
  // Room for 16 zero-padded digits and the closing NUL.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

std::string entryHash(const TaskEntry& entry) {
  const std::vector<std::string> fields = fieldsOf(entry);
  return digestOf(std::vector<std::string_view>(fields.begin(), fields.end()));
}

// Entries alike in these four share a key, whatever else they hold.
std::string entryKey(const TaskEntry& entry) {
  return digestOf({entry.job, entry.dated, entry.due, entry.reference});
}

}  // namespace piptub::commandline::sync
