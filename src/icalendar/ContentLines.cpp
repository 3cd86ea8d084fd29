#include "icalendar/ContentLines.h"

#include <iconv.h>

#include <cctype>

namespace piptub::icalendar {
namespace {

std::string upperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

// The parameters of a content line, each as the text has it ("CHARSET=UTF-8").
std::vector<std::string> parametersOf(std::string_view line) {
  std::vector<std::string> parameters;
  const std::size_t valueAt = valueStartOf(line);
  const std::string_view head = line.substr(0, valueAt == line.size() ? line.size() : valueAt - 1);
  bool quoted = false;
  std::size_t start = head.find(';');
  if (start == std::string_view::npos) return parameters;
  for (std::size_t at = ++start; at <= head.size(); ++at) {
    if (at < head.size() && head[at] == '"') quoted = !quoted;
    if (at == head.size() || (head[at] == ';' && !quoted)) {
      parameters.emplace_back(head.substr(start, at - start));
      start = at + 1;
    }
  }
  return parameters;
}

bool isQuotedPrintable(const std::string& parameter) {
  const std::string upper = upperCase(parameter);
  return upper == "ENCODING=QUOTED-PRINTABLE" || upper == "QUOTED-PRINTABLE";
}

bool namesQuotedPrintable(std::string_view line) {
  for (const std::string& parameter : parametersOf(line))
    if (isQuotedPrintable(parameter)) return true;
  return false;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string quotedPrintableDecoded(std::string_view value) {
  std::string bytes;
  for (std::size_t at = 0; at < value.size(); ++at) {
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
  const std::string upper = upperCase(charset);
  if (upper == "UTF-8" || upper == "UTF8" || upper == "US-ASCII") return bytes;
  iconv_t converter = iconv_open("UTF-8", charset.c_str());
  if (converter == reinterpret_cast<iconv_t>(-1)) {
    failed = true;
    return bytes;
  }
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
      if (c == '\r' && at + 1 < text.size() && text[at + 1] == '\n') ++at;
    } else {
      escaped += c;
    }
  }
  return escaped;
}

}  // namespace

std::vector<ContentLine> contentLinesOf(std::string_view text) {
  std::vector<ContentLine> lines;
  bool softBreak = false;  // the line before ended in a quoted-printable "="
  int number = 0;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    std::size_t next = end;
    if (next < text.size()) next += text[next] == '\r' && next + 1 < text.size() && text[next + 1] == '\n' ? 2 : 1;
    ++number;
    const std::string_view line = text.substr(start, end - start);
    start = next;
    if (softBreak) {
      lines.back().text += line;
    } else if (!line.empty() && (line[0] == ' ' || line[0] == '\t') && !lines.empty()) {
      lines.back().text += line.substr(1);
    } else {
      lines.push_back({number, std::string(line)});
    }
    std::string& last = lines.back().text;
    softBreak = !last.empty() && last.back() == '=' && namesQuotedPrintable(last);
    if (softBreak) last.pop_back();
  }
  return lines;
}

std::string nameOf(std::string_view line) { return upperCase(line.substr(0, line.find_first_of(";:"))); }

std::size_t valueStartOf(std::string_view line) {
  bool quoted = false;
  for (std::size_t at = 0; at < line.size(); ++at) {
    if (line[at] == '"') quoted = !quoted;
    if (line[at] == ':' && !quoted) return at + 1;
  }
  return line.size();
}

std::string_view rawValueOf(std::string_view line) { return line.substr(valueStartOf(line)); }

bool isPropertyName(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') return false;
  return true;
}

std::string withSoundEscapes(std::string_view value) {
  std::string sound;
  sound.reserve(value.size());
  for (std::size_t at = 0; at < value.size(); ++at) {
    if (value[at] != '\\') {
      sound += value[at];
      continue;
    }
    if (at + 1 == value.size()) break;
    const char next = value[++at];
    if (next == '\\' || next == ';' || next == ',' || next == 'n' || next == 'N') sound += '\\';
    sound += next;
  }
  return sound;
}

std::string fromVcalendar(const std::string& line, bool& unreadable) {
  const std::size_t valueAt = valueStartOf(line);
  if (valueAt == line.size() && (line.empty() || line.back() != ':')) return line;
  const std::string name = nameOf(line);
  std::string value = line.substr(valueAt);
  if (name == "STATUS" && upperCase(value) == "NEEDS ACTION") return "STATUS:NEEDS-ACTION";
  bool quotedPrintable = false;
  std::string charset, kept = line.substr(0, line.find_first_of(";:"));
  for (const std::string& parameter : parametersOf(line)) {
    if (isQuotedPrintable(parameter))
      quotedPrintable = true;
    else if (upperCase(parameter.substr(0, 8)) == "CHARSET=")
      charset = parameter.substr(8);
    else
      kept += ";" + parameter;
  }
  if (!quotedPrintable && charset.empty()) return line;
  if (quotedPrintable) value = quotedPrintableDecoded(value);
  if (!charset.empty()) value = utf8From(value, charset, unreadable);
  return kept + ":" + (quotedPrintable ? escapedText(value) : value);
}

std::string textForParser(const std::vector<std::string>& lines) {
  constexpr std::size_t longest = 960;
  std::string text;
  for (const std::string& line : lines) {
    for (std::size_t at = 0; at < line.size(); at += longest) {
      if (at > 0) text += "\r\n ";
      text.append(line, at, longest);
    }
    text += "\r\n";
  }
  return text;
}

}  // namespace piptub::icalendar
