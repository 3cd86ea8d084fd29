/*
 * Turns one vCalendar 1.0 line into its iCalendar form. fromVcalendar splits off the name and
 * parameters, then sends the value through quoted-printable decoding, character set conversion and
 * escaping, as its parameters ask. Lines that need none of this come back unchanged, and no state
 * is kept between calls.
 */
#include "icalendar/VcalendarLines.h"

#include <iconv.h>

#include "icalendar/ContentLines.h"

namespace piptub::icalendar {
namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string quotedPrintableDecoded(std::string_view value) {
  std::string bytes;
  for (std::size_t at = 0; at < value.size(); ++at) {
    // An "=" without two hex digits after it stays as it is; "=41" gives 4 * 16 + 1 = 65, the
    // letter A.
    if (value[at] == '=' && at + 2 < value.size() && hexDigit(value[at + 1]) >= 0 && hexDigit(value[at + 2]) >= 0) {
      bytes += static_cast<char>(hexDigit(value[at + 1]) * 16 + hexDigit(value[at + 2]));
      at += 2;
    } else {
      bytes += value[at];
    }
  }
  return bytes;
}

// Bytes in `charset` as UTF-8; empty and `failed` set when they cannot be.
std::string utf8From(const std::string& bytes, const std::string& charset, bool& failed) {
  const std::string upper = upperCaseOf(charset);
  if (upper == "UTF-8" || upper == "UTF8" || upper == "US-ASCII") return bytes;
  iconv_t converter = iconv_open("UTF-8", charset.c_str());
  if (converter == reinterpret_cast<iconv_t>(-1)) {
    // The bytes go back unconverted, so only this flag tells the caller.
    failed = true;
    return bytes;
  }
  // Leaves four output bytes for each input byte plus 16: 10 bytes get 56, and if 44 are left
  // over, the text is cut to 12.
  std::string in = bytes, out(bytes.size() * 4 + 16, '\0');
  char* inAt = in.data();
  std::size_t inLeft = in.size();
  char* outAt = out.data();
  std::size_t outLeft = out.size();
  const std::size_t result = iconv(converter, &inAt, &inLeft, &outAt, &outLeft);
  iconv_close(converter);
  if (result == static_cast<std::size_t>(-1)) {
    failed = true;
    return bytes;
  }
  out.resize(out.size() - outLeft);
  return out;
}

std::string escapedText(std::string_view text) {
  std::string escaped;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '\\' || c == ';' || c == ',') {
      escaped += '\\';
      escaped += c;
    } else if (c == '\r' || c == '\n') {
      escaped += "\\n";
      // CR LF counts as one line break, so it gives a single "\n".
      if (c == '\r' && at + 1 < text.size() && text[at + 1] == '\n') ++at;
    } else {
      escaped += c;
    }
  }
  return escaped;
}

}  // namespace

std::string fromVcalendar(const std::string& line, bool& unreadable) {
  const std::size_t valueAt = valueStartOf(line);
  // A line without a value is returned as it is, but one ending in ":" has an empty value and goes
  // on.
  if (valueAt == line.size() && (line.empty() || line.back() != ':')) return line;
  const std::string name = nameOf(line);
  std::string value = line.substr(valueAt);
  if (name == "STATUS" && upperCaseOf(value) == "NEEDS ACTION") return "STATUS:NEEDS-ACTION";
  // Dropping the first letter leaves CREATED with its parameters, which the second call handles.
  if (name == "DCREATED") return fromVcalendar(line.substr(1), unreadable);
  bool quotedPrintable = false;
  std::string charset, kept = line.substr(0, line.find_first_of(";:"));
  for (const std::string& parameter : parametersOf(line)) {
    if (isQuotedPrintable(parameter))
      quotedPrintable = true;
    else if (upperCaseOf(parameter.substr(0, 8)) == "CHARSET=")
      charset = parameter.substr(8);
    else
      kept += ";" + parameter;
  }
  if (!quotedPrintable && charset.empty()) return line;
  if (quotedPrintable) value = quotedPrintableDecoded(value);
  // Must follow the decoding, since the character set describes the decoded bytes.
  if (!charset.empty()) value = utf8From(value, charset, unreadable);
  // Decoding can bring out raw line breaks, which would split the content line unless escaped.
  return kept + ":" + (quotedPrintable ? escapedText(value) : value);
}

}  // namespace piptub::icalendar
