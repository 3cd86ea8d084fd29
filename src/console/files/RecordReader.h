#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace piptub {

// Reads the fields of a work file, one after another, from its bytes:
//   - blanks before a field are skipped;
//   - a field that starts with a double quote runs to the next double quote,
//     commas, blanks and line ends included; after it blanks are skipped and
//     a comma or line end is consumed, anything else starts the next field;
//   - any other field runs to the next comma or line end, trailing blanks
//     removed, and the comma or line end is consumed;
//   - outside quotes a line end is CR, with an LF right after it consumed
//     too; any other LF there is skipped;
//   - the data ends at its last byte or at a Ctrl-Z, whichever comes first;
//     a UTF-8 byte order mark at its start, which some text editors write,
//     is no part of it.
// Records are not aligned to lines: a record simply takes the next fields.
// Only blank lines (blanks alone, ended by CR LF, CR or LF) that begin where
// a record begins, at the start of a line, are skipped as no part of one, so
// that a blank line a text editor left between entries or at the end does
// not shift the fields of the entries after it.
class RecordReader {
 public:
  explicit RecordReader(std::string data);

  // True when no further field can be read.
  bool atEnd() const;
  // The next field, or nothing when no data is left.
  std::optional<std::string> readField();

  // True when no further record can begin: what is left is blanks, lone LFs
  // and blank lines.
  bool atEndOfRecords() const;
  // The next `count` fields, after the blank lines before them; nothing when
  // the data runs out before the last of them.
  std::optional<std::vector<std::string>> readRecord(int count);

 private:
  // Where the next record begins: past the blank lines at position_.
  std::size_t recordStart() const;

  std::string data_;
  std::size_t position_ = 0;
};

// One record line: each field in double quotes, single commas between, CR LF.
// Field bytes go out as they are, but for a double quote inside a field,
// which the format cannot hold: it is written as an apostrophe.
std::string recordLine(const std::vector<std::string>& fields);

}  // namespace piptub
