// Reading the fields of a work file and writing its record lines.
//
// Every scan below moves forward through the data and looks at each byte a
// bounded number of times, so a hostile file (a megabyte line, no line ends,
// an unbalanced quote) costs time in proportion to its size and nothing more.

#include "console/files/RecordReader.h"

namespace piptub {

namespace {

constexpr char blank = ' ';
constexpr char quote = '"';
constexpr char comma = ',';
constexpr char carriageReturn = '\r';
constexpr char lineFeed = '\n';
constexpr char endOfFile = '\x1a';
constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

}  // namespace

RecordReader::RecordReader(std::string data) : data_(std::move(data)) {
  // A Ctrl-Z ends the file wherever it stands, inside quotes too: whatever
  // follows it is never read, so it is dropped here once.
  std::size_t stop = data_.find(endOfFile);
  if (stop != std::string::npos) data_.resize(stop);
  // A byte order mark would otherwise become the start of the first task.
  if (std::string_view(data_).substr(0, byteOrderMark.size()) == byteOrderMark) data_.erase(0, byteOrderMark.size());
}

namespace {

// Skips blanks and the LFs that stand on their own (an LF after a CR is
// consumed with the CR, so any LF met here is a lone one).
std::size_t skipBlanksAndLineFeeds(const std::string& data, std::size_t at) {
  while (at < data.size() && (data[at] == blank || data[at] == lineFeed)) ++at;
  return at;
}

// Consumes what ends a field at `at`: a comma, or a line end (CR and an LF
// right after it), if there is one.
std::size_t consumeSeparator(const std::string& data, std::size_t at) {
  if (at < data.size() && data[at] == comma) return at + 1;
  if (at < data.size() && data[at] == carriageReturn) {
    ++at;
    if (at < data.size() && data[at] == lineFeed) ++at;
  }
  return at;
}

}  // namespace

bool RecordReader::atEnd() const { return skipBlanksAndLineFeeds(data_, position_) >= data_.size(); }

std::optional<std::string> RecordReader::readField() {
  std::size_t at = skipBlanksAndLineFeeds(data_, position_);
  if (at >= data_.size()) {
    position_ = data_.size();
    return std::nullopt;
  }

  std::string value;
  if (data_[at] == quote) {
    std::size_t close = data_.find(quote, at + 1);
    if (close == std::string::npos) {
      // No closing quote: the value is the rest of the data.
      value.assign(data_, at + 1);
      position_ = data_.size();
      return value;
    }
    value.assign(data_, at + 1, close - at - 1);
    // Outside the quotes, lone LFs count for nothing, like blanks.
    at = skipBlanksAndLineFeeds(data_, close + 1);
    at = consumeSeparator(data_, at);
    // Any other byte stays where it is and starts the next field.
    position_ = at;
    return value;
  }

  // An unquoted value runs to the next comma or CR; lone LFs inside it are
  // dropped from it, blanks at its end are removed.
  for (;;) {
    std::size_t stop = data_.find_first_of(",\r\n", at);
    if (stop == std::string::npos) stop = data_.size();
    value.append(data_, at, stop - at);
    at = stop;
    if (at < data_.size() && data_[at] == lineFeed) {
      ++at;
      continue;
    }
    break;
  }
  std::size_t kept = value.find_last_not_of(blank);
  value.resize(kept == std::string::npos ? 0 : kept + 1);

  at = consumeSeparator(data_, at);
  position_ = at;
  return value;
}

std::size_t RecordReader::recordStart() const {
  std::size_t at = position_;
  // A blank line starts where a line starts; anything else there (a comma
  // before a line end, say) keeps its empty field.
  if (at > 0 && data_[at - 1] != carriageReturn && data_[at - 1] != lineFeed) return at;
  for (;;) {
    std::size_t end = at;
    while (end < data_.size() && data_[end] == blank) ++end;
    if (end >= data_.size() || (data_[end] != carriageReturn && data_[end] != lineFeed)) return at;
    at = end + 1;
    if (data_[end] == carriageReturn && at < data_.size() && data_[at] == lineFeed) ++at;
  }
}

bool RecordReader::atEndOfRecords() const { return skipBlanksAndLineFeeds(data_, recordStart()) >= data_.size(); }

std::optional<std::vector<std::string>> RecordReader::readRecord(int count) {
  position_ = recordStart();
  std::vector<std::string> fields;
  fields.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    auto field = readField();
    if (!field) return std::nullopt;
    fields.push_back(std::move(*field));
  }
  return fields;
}

std::string recordLine(const std::vector<std::string>& fields) {
  std::size_t size = 2;
  for (const std::string& field : fields) size += field.size() + 3;
  std::string line;
  line.reserve(size);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line += comma;
    line += quote;
    // A double quote would end the field early and shift every field after
    // it, so the file would no longer load; one that came in through an
    // unquoted field of a hand-made file is written as an apostrophe.
    for (char c : fields[i]) line += c == quote ? '\'' : c;
    line += quote;
  }
  line += "\r\n";
  return line;
}

}  // namespace piptub
