/*
 * Turns chosen fields of a task entry into fixed-width hex names. Every function ends in digestOf,
 * so they differ in which fields they pass and in what order.
 */
#include "sync/EntryDigest.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "workfile/StableHash.h"
#include "workfile/WorkFileRecord.h"

namespace piptub::sync {

std::string digestOf(const std::vector<std::string_view>& pieces) {
  const std::uint64_t hash = stableHash(pieces);
  // Sixteen digits and the closing zero. Padding keeps small hashes at full width: 255 gives
  // 00000000000000ff.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

std::string entryHash(const TaskEntry& entry) {
  const std::vector<std::string> fields = fieldsOf(entry);
  return digestOf(std::vector<std::string_view>(fields.begin(), fields.end()));
}

std::string entryKey(const TaskEntry& entry) {
  return digestOf({entry.job, entry.dated, entry.due, entry.reference});
}

std::string todoUid(const TaskEntry& entry, int salt) {
  return digestOf({entry.job, entry.dated, entry.due, entry.reference, std::to_string(salt)}) + "@piptub";
}

std::string entryIdentity(const TaskEntry& entry) { return digestOf({entry.job, entry.dated}); }

}  // namespace piptub::sync
