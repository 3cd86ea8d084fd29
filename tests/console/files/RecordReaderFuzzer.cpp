// Build and run: scripts/fuzz.sh record-reader [RUNS] (seeds in record-reader-corpus/ beside this file).
// Reads hostile bytes as fields, and sends the fields they make through recordLine and back.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/files/RecordReader.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  // Reading: every field consumes at least one byte, the fields never hold
  // more bytes than the data, and atEnd() agrees with readField().
  piptub::RecordReader reader(bytes);
  std::size_t fields = 0;
  std::size_t total = 0;
  for (;;) {
    bool atEnd = reader.atEnd();
    auto field = reader.readField();
    check(atEnd == !field.has_value());
    if (!field) break;
    ++fields;
    total += field->size();
    check(fields <= size);
    check(total <= size);
  }
  check(reader.atEnd());
  check(!reader.readField());

  // Writing: fields cut from the data at '"' and Ctrl-Z (the two bytes a
  // field cannot hold) come back exactly, whatever else they contain.
  std::vector<std::string> written(1);
  for (char byte : bytes) {
    if (byte == '"' || byte == '\x1a')
      written.emplace_back();
    else
      written.back() += byte;
  }
  piptub::RecordReader again(piptub::recordLine(written));
  for (const std::string& expected : written) {
    auto field = again.readField();
    check(field.has_value() && *field == expected);
  }
  check(again.atEnd());
  return 0;
}
