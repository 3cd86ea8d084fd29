#include "icalendar/CalendarText.h"

#include <iconv.h>
#include <locale.h>

#include <optional>

#include "console/Cp437.h"

namespace piptub::icalendar {
namespace {

// The next character of UTF-8 text at `at`, which it moves past it; nothing
// for a byte that does not start a well-formed character (it moves one byte).
std::optional<char32_t> nextCharacter(std::string_view text, std::size_t& at) {
  const auto lead = static_cast<unsigned char>(text[at++]);
  if (lead < 0x80) return lead;
  int length = 0;
  char32_t value = 0;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 1;
    value = lead & 0x1f;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 2;
    value = lead & 0x0f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 3;
    value = lead & 0x07;
  } else {
    return std::nullopt;
  }
  if (at + static_cast<std::size_t>(length) > text.size()) return std::nullopt;
  for (int i = 0; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[at + static_cast<std::size_t>(i)]);
    if ((next & 0xc0) != 0x80) return std::nullopt;
    value = (value << 6) | (next & 0x3f);
  }
  // Overlong forms, surrogates and values past Unicode are no characters.
  const char32_t smallest[] = {0, 0x80, 0x800, 0x10000};
  if (value < smallest[length] || (value >= 0xd800 && value <= 0xdfff) || value > 0x10ffff) return std::nullopt;
  at += static_cast<std::size_t>(length);
  return value;
}

std::string utf8Of(char32_t value) {
  std::string bytes;
  if (value < 0x80) {
    bytes += static_cast<char>(value);
  } else if (value < 0x800) {
    bytes += static_cast<char>(0xc0 | (value >> 6));
    bytes += static_cast<char>(0x80 | (value & 0x3f));
  } else if (value < 0x10000) {
    bytes += static_cast<char>(0xe0 | (value >> 12));
    bytes += static_cast<char>(0x80 | ((value >> 6) & 0x3f));
    bytes += static_cast<char>(0x80 | (value & 0x3f));
  } else {
    bytes += static_cast<char>(0xf0 | (value >> 18));
    bytes += static_cast<char>(0x80 | ((value >> 12) & 0x3f));
    bytes += static_cast<char>(0x80 | ((value >> 6) & 0x3f));
    bytes += static_cast<char>(0x80 | (value & 0x3f));
  }
  return bytes;
}

// Accents written apart from their letter, which code page 437 cannot show.
bool isCombiningMark(char32_t value) {
  return (value >= 0x300 && value <= 0x36f) || (value >= 0x1ab0 && value <= 0x1aff) ||
         (value >= 0x1dc0 && value <= 0x1dff) || (value >= 0x20d0 && value <= 0x20ff) ||
         (value >= 0xfe20 && value <= 0xfe2f);
}

// The C library's transliteration to ASCII (ő to o, ’ to ', … to ...), with
// the tables of the C.UTF-8 locale whatever the user's locale is, so that a
// to-do gives the same entry for everyone. Each thread has its own converter.
class Transliteration {
 public:
  Transliteration() {
    locale_ = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    if (!locale_) return;
    const locale_t previous = uselocale(locale_);
    converter_ = iconv_open("ASCII//TRANSLIT", "UTF-8");
    uselocale(previous);
  }
  ~Transliteration() {
    if (converter_ != invalid()) iconv_close(converter_);
    if (locale_) freelocale(locale_);
  }
  Transliteration(const Transliteration&) = delete;
  Transliteration& operator=(const Transliteration&) = delete;

  // The ASCII a character becomes; empty when there is none.
  std::string operator()(char32_t value) {
    if (converter_ == invalid()) return {};
    std::string in = utf8Of(value);
    char out[16];
    char* inAt = in.data();
    std::size_t inLeft = in.size();
    char* outAt = out;
    std::size_t outLeft = sizeof out;
    const locale_t previous = uselocale(locale_);
    const std::size_t result = iconv(converter_, &inAt, &inLeft, &outAt, &outLeft);
    iconv(converter_, nullptr, nullptr, nullptr, nullptr);
    uselocale(previous);
    if (result == static_cast<std::size_t>(-1) || inLeft != 0) return {};
    return std::string(out, static_cast<std::size_t>(outAt - out));
  }

 private:
  static iconv_t invalid() { return reinterpret_cast<iconv_t>(-1); }
  locale_t locale_ = static_cast<locale_t>(nullptr);
  iconv_t converter_ = invalid();
};

// What a character code page 437 lacks becomes: its transliteration when
// that is a short run of printable ASCII (a letter, ' for ’, ... for …),
// else "?".
std::string standIn(char32_t value) {
  thread_local Transliteration transliterate;
  const std::string ascii = transliterate(value);
  constexpr std::size_t longest = 3;
  if (ascii.empty() || ascii.size() > longest || ascii == "?") return "?";
  for (char c : ascii)
    if (c < 0x20 || c > 0x7e) return "?";
  return ascii;
}

}  // namespace

std::string calendarTextOf(std::string_view cp437) {
  std::string text;
  text.reserve(cp437.size());
  for (char byte : cp437) {
    const auto value = static_cast<unsigned char>(byte);
    text += value < 32 ? std::string(" ") : cp437::glyphUtf8(value);
  }
  return text;
}

// A control character's picture is U+2400 and its code: E2 90 80 to E2 90 9F.
constexpr std::string_view pictureLead = "\xe2\x90";
constexpr unsigned char firstPicture = 0x80;

std::string markTextOf(std::string_view cp437) {
  std::string text;
  text.reserve(cp437.size());
  for (char byte : cp437) {
    const auto value = static_cast<unsigned char>(byte);
    if (value < 32) {
      text += pictureLead;
      text += static_cast<char>(firstPicture + value);
    } else {
      text += cp437::glyphUtf8(value);
    }
  }
  return text;
}

std::string fieldTextOfMark(std::string_view utf8) {
  std::string field;
  for (std::size_t start = 0;;) {
    std::size_t at = utf8.find(pictureLead, start);
    while (at != std::string_view::npos &&
           (at + 2 >= utf8.size() || static_cast<unsigned char>(utf8[at + 2]) < firstPicture ||
            static_cast<unsigned char>(utf8[at + 2]) >= firstPicture + 32))
      at = utf8.find(pictureLead, at + 1);
    field += fieldTextOf(utf8.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start)).bytes;
    if (at == std::string_view::npos) return field;
    field += static_cast<char>(static_cast<unsigned char>(utf8[at + 2]) - firstPicture);
    start = at + 3;
  }
}

std::string withControlsAsSpaces(std::string cp437) {
  for (char& byte : cp437)
    if (static_cast<unsigned char>(byte) < 32) byte = ' ';
  return cp437;
}

FieldText fieldTextOf(std::string_view utf8) {
  FieldText field;
  field.bytes.reserve(utf8.size());
  field.from.reserve(utf8.size());
  auto put = [&field](char byte, std::size_t from) {
    field.bytes += byte == '"' ? '\'' : byte;
    field.from.push_back(from);
  };
  for (std::size_t at = 0; at < utf8.size();) {
    const std::size_t start = at;
    const std::optional<char32_t> character = nextCharacter(utf8, at);
    if (!character) {
      put('?', start);
    } else if (*character < 0x20 || (*character >= 0x7f && *character <= 0x9f)) {
      put(' ', start);
    } else if (isCombiningMark(*character)) {
      continue;
    } else if (const std::optional<std::uint8_t> byte = cp437::fromUnicode(*character)) {
      put(static_cast<char>(*byte), start);
    } else {
      for (char c : standIn(*character)) put(c, start);
    }
  }
  return field;
}

bool isUtf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();)
    if (!nextCharacter(text, at)) return false;
  return true;
}

std::string printableText(std::string_view utf8, std::size_t longest) {
  std::string text;
  std::size_t characters = 0;
  for (std::size_t at = 0; at < utf8.size(); ++characters) {
    if (characters == longest) return text + "...";
    const std::size_t start = at;
    const std::optional<char32_t> character = nextCharacter(utf8, at);
    if (!character || *character < 0x20 || (*character >= 0x7f && *character <= 0x9f))
      text += '?';
    else
      text += utf8.substr(start, at - start);
  }
  return text;
}

}  // namespace piptub::icalendar
