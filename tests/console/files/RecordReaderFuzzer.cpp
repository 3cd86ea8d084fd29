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

  // Writing: fields cut from the data at Ctrl-Z (which ends the data, so no
  // field can hold it) and at the unit separator come back exactly, whatever
  // else they contain, but for a double quote, which comes back as an
  // apostrophe instead of ending the field early.
  std::vector<std::string> written(1);
  for (char byte : bytes) {
    if (byte == '\x1a' || byte == '\x1f')
      written.emplace_back();
    else
      written.back() += byte;
  }
  piptub::RecordReader again(piptub::recordLine(written));
  for (std::string expected : written) {
    for (char& c : expected)
      if (c == '"') c = '\'';
    auto field = again.readField();
    check(field.has_value() && *field == expected);
  }
  check(again.atEnd());
  return 0;
}
