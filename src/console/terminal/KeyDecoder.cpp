#include "console/terminal/KeyDecoder.h"

#include <algorithm>
#include <array>

#include "console/Cp437.h"
#include "console/KeyText.h"

namespace piptub {
namespace {

constexpr unsigned char esc = 0x1B;

namespace scan {
constexpr unsigned char shiftTab = 15;
constexpr unsigned char f1 = 59, f10 = 68, f11 = 133, f12 = 134;
constexpr unsigned char home = 71, up = 72, pageUp = 73, left = 75, right = 77;
constexpr unsigned char end = 79, down = 80, pageDown = 81, insert = 82, del = 83;
constexpr unsigned char ctrlSpace = 3;  // what a PC gives for a NUL byte
constexpr unsigned char altO = 24, altP = 25;
}  // namespace scan

// xterm's modifier parameter is 1 + (Shift 1, Alt 2, Ctrl 4, Meta 8).
constexpr int plain = 1, shift = 2, ctrl = 5;

// The scan code a PC gives for Ctrl with a navigation or function key; 0
// where it has none.
unsigned char ctrlScanCode(unsigned char scanCode) {
  if (scanCode >= scan::f1 && scanCode <= scan::f10) return static_cast<unsigned char>(scanCode + 35);
  switch (scanCode) {
    case scan::left: return 115;
    case scan::right: return 116;
    case scan::end: return 117;
    case scan::pageDown: return 118;
    case scan::home: return 119;
    case scan::pageUp: return 132;
    case scan::f11: return 137;
    case scan::f12: return 138;
    case scan::up: return 141;
    case scan::down: return 145;
    case scan::insert: return 146;
    case scan::del: return 147;
    default: return 0;
  }
}

// The PC Alt code of a letter or digit key; 0 for anything else.
unsigned char altScanCode(unsigned char byte) {
  static constexpr std::array<unsigned char, 26> letters = {
      30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,  // a-m
      49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,  // n-z
  };
  if (byte >= 'a' && byte <= 'z') return letters[byte - 'a'];
  if (byte >= 'A' && byte <= 'Z') return letters[byte - 'A'];
  if (byte >= '1' && byte <= '9') return static_cast<unsigned char>(120 + byte - '1');
  if (byte == '0') return 129;
  return 0;
}

// The key of a "CSI number ~" sequence (also rxvt's ^ and $ forms); 0 if none.
unsigned char tildeKey(int number) {
  switch (number) {
    case 1: case 7: return scan::home;
    case 2: return scan::insert;
    case 3: return scan::del;
    case 4: case 8: return scan::end;
    case 5: return scan::pageUp;
    case 6: return scan::pageDown;
    case 11: case 12: case 13: case 14: case 15:
      return static_cast<unsigned char>(scan::f1 + number - 11);
    case 17: case 18: case 19: case 20: case 21:
      return static_cast<unsigned char>(scan::f1 + 5 + number - 17);
    case 23: return scan::f11;
    case 24: return scan::f12;
    default: return 0;
  }
}

// The key a CSI or SS3 final letter stands for; 0 if none.
unsigned char letterKey(unsigned char final) {
  switch (final) {
    case 'A': return scan::up;
    case 'B': return scan::down;
    case 'C': return scan::right;
    case 'D': return scan::left;
    case 'H': return scan::home;
    case 'F': return scan::end;
    case 'P': case 'Q': case 'R': case 'S': return static_cast<unsigned char>(scan::f1 + final - 'P');
    default: return 0;
  }
}

// Up to two numeric parameters, "1;5" style; empty ones take their default of 1.
struct Parameters {
  int count = 0;
  int value[2] = {1, 1};
};

std::optional<Parameters> parseParameters(std::string_view text) {
  Parameters result;
  if (text.empty()) return result;
  int current = -1;  // -1: empty so far
  for (char ch : text) {
    if (ch >= '0' && ch <= '9') {
      current = current < 0 ? ch - '0' : std::min(current * 10 + (ch - '0'), 10000);
    } else if (ch == ';') {
      if (result.count == 2) return std::nullopt;
      if (current >= 0) result.value[result.count] = current;
      ++result.count;
      current = -1;
    } else {
      return std::nullopt;  // private markers and sub-parameters are never keys
    }
  }
  if (result.count == 2) return std::nullopt;
  if (current >= 0) result.value[result.count] = current;
  ++result.count;
  return result;
}

}  // namespace

KeyDecoder::KeyDecoder(bool utf8) : utf8_(utf8) {}

void KeyDecoder::feed(std::string_view bytes, Clock::time_point now) {
  expire(now);  // what was pending before a late byte has already timed out
  if (bytes.empty()) return;
  lastByte_ = now;
  for (char byte : bytes) step(static_cast<unsigned char>(byte));
}

void KeyDecoder::expire(Clock::time_point now) {
  if (state_ != State::ground && now - lastByte_ >= escapeDelay) timeOut();
}

std::optional<std::chrono::milliseconds> KeyDecoder::timeToExpiry(Clock::time_point now) const {
  if (state_ == State::ground) return std::nullopt;
  auto left = lastByte_ + escapeDelay - now;
  if (left <= Clock::duration::zero()) return std::chrono::milliseconds{0};
  return std::chrono::ceil<std::chrono::milliseconds>(left);
}

std::optional<std::string> KeyDecoder::next() {
  if (keys_.empty()) return std::nullopt;
  std::string key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

bool KeyDecoder::skipTo(std::string_view key) {
  const auto found = std::find(keys_.begin(), keys_.end(), key);
  if (found == keys_.end()) return false;
  keys_.erase(keys_.begin(), found);
  return true;
}

void KeyDecoder::reset() {
  state_ = State::ground;
  parameters_.clear();
  dropCharacter_ = false;
}

// Nothing more came for an incomplete sequence: settle it as what it is so far.
void KeyDecoder::timeOut() {
  if (state_ == State::escape) {
    emit(static_cast<char>(esc));
  } else if (state_ == State::ss3 && parameters_.empty()) {
    emitExtended(scan::altO);  // Alt+Shift+O sends ESC O too
  } else if (state_ == State::string && stringIsDcs_ && !stringHasBody_) {
    emitExtended(scan::altP);  // likewise ESC P
  }
  reset();
}

void KeyDecoder::step(unsigned char byte) {
  switch (state_) {
    case State::ground:
      ground(byte);
      return;
    case State::escape:
      escape(byte);
      return;
    case State::csi:
      if (parameters_.empty() && byte == '[') {
        state_ = State::linuxFn;
      } else if (parameters_.empty() && byte == 'M') {
        state_ = State::mouse;
        bytesLeft_ = 3;
      } else if (byte == '$' && parseParameters(parameters_)) {
        finishCsi(byte);  // rxvt's Shift form; '$' is otherwise an intermediate byte
      } else if (byte >= 0x20 && byte <= 0x3F) {
        if (parameters_.size() == maxParameters) {
          state_ = State::overlong;
        } else {
          parameters_.push_back(static_cast<char>(byte));
        }
      } else if (byte >= 0x40 && byte <= 0x7E) {
        finishCsi(byte);
      } else {
        reset();  // not part of a sequence: drop what came so far, read it afresh
        ground(byte);
      }
      return;
    case State::linuxFn:
      if (byte >= 0x40 && byte <= 0x7E) {
        if (byte >= 'A' && byte <= 'E') emitExtended(static_cast<unsigned char>(scan::f1 + byte - 'A'));
        reset();
      } else {
        reset();
        ground(byte);
      }
      return;
    case State::mouse:
      if (--bytesLeft_ == 0) reset();
      return;
    case State::ss3:
      if (byte >= 0x30 && byte <= 0x3F) {
        if (parameters_.size() == maxParameters) {
          state_ = State::overlong;
        } else {
          parameters_.push_back(static_cast<char>(byte));
        }
      } else if (byte >= 0x20 && byte <= 0x7E) {
        finishSs3(byte);
      } else {
        timeOut();  // ESC O then a control byte: settled as if nothing followed
        ground(byte);
      }
      return;
    case State::overlong:
      if (byte >= 0x20 && byte <= 0x3F) return;
      reset();
      if (byte < 0x40 || byte > 0x7E) ground(byte);
      return;
    case State::string:
      stringHasBody_ = true;
      if (byte == 0x07) {
        reset();
      } else if (byte == esc) {
        state_ = State::stringEscape;
      }
      return;
    case State::stringEscape:
      if (byte == '\\') {
        reset();
      } else if (byte == esc) {
        state_ = State::escape;  // a stray ESC ended the string; this one may start a sequence
      } else {
        state_ = State::escape;  // ESC ended the string and starts a sequence of its own
        escape(byte);
      }
      return;
    case State::utf8:
      if (byte < 0x80 || byte > 0xBF) {
        reset();  // truncated character: dropped, the byte starts afresh
        ground(byte);
        return;
      }
      codePoint_ = (codePoint_ << 6) | (byte & 0x3F);
      if (--bytesLeft_ == 0) finishUtf8();
      return;
  }
}

void KeyDecoder::ground(unsigned char byte) {
  if (byte == esc) {
    state_ = State::escape;
  } else if (byte == 0) {
    emitExtended(scan::ctrlSpace);
  } else if (byte == 0x7F) {
    emit(keys::backspace);
  } else if (byte < 0x80) {
    emit(static_cast<char>(byte));
  } else if (!utf8_) {
    // Latin-1: the byte is its own code point. 128-159 are C1 controls, never typed.
    if (byte >= 0xA0 && !dropCharacter_) {
      auto pc = cp437::fromUnicode(byte);
      if (pc && *pc != 0x7F) emit(static_cast<char>(*pc));
    }
    dropCharacter_ = false;
  } else if (byte >= 0xC2 && byte <= 0xDF) {
    state_ = State::utf8, bytesLeft_ = 1, codePoint_ = byte & 0x1F, minCodePoint_ = 0x80;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    state_ = State::utf8, bytesLeft_ = 2, codePoint_ = byte & 0x0F, minCodePoint_ = 0x800;
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    state_ = State::utf8, bytesLeft_ = 3, codePoint_ = byte & 0x07, minCodePoint_ = 0x10000;
  } else {
    dropCharacter_ = false;  // a stray continuation byte or one that never leads
  }
}

void KeyDecoder::escape(unsigned char byte) {
  switch (byte) {
    case esc:
      emit(static_cast<char>(esc));  // the first ESC was the Esc key; this one starts anew
      return;
    case '[':
      state_ = State::csi;
      return;
    case 'O':
      state_ = State::ss3;
      return;
    case ']':
    case 'P':
      state_ = State::string;
      stringIsDcs_ = byte == 'P';
      stringHasBody_ = false;
      return;
    default:
      break;
  }
  reset();
  if (byte >= 0x80) {
    dropCharacter_ = true;  // Alt with a non-ASCII character: read the character, then drop it
    ground(byte);
  } else if (auto alt = altScanCode(byte)) {
    emitExtended(alt);
  }
  // Any other Alt combination, control bytes included, has no PC key.
}

// The PC's Shift codes of the function keys: Shift+F1-F10 are 84-93,
// Shift+F11 and F12 are 135 and 136; every other key is itself with Shift.
static unsigned char shiftScanCode(unsigned char scanCode) {
  if (scanCode >= 59 && scanCode <= 68) return static_cast<unsigned char>(scanCode + 25);
  if (scanCode == 133 || scanCode == 134) return static_cast<unsigned char>(scanCode + 2);
  return scanCode;
}

void KeyDecoder::emitModified(unsigned char scanCode, int modifier) {
  if (modifier == plain) {
    emitExtended(scanCode);
  } else if (modifier == shift) {
    emitExtended(shiftScanCode(scanCode));
  } else if (modifier == ctrl) {
    if (auto code = ctrlScanCode(scanCode)) emitExtended(code);
  }
}

void KeyDecoder::finishCsi(unsigned char final) {
  auto parameters = parseParameters(parameters_);
  reset();
  if (!parameters) return;
  const int number = parameters->value[0];
  const int modifier = parameters->count == 2 ? parameters->value[1] : plain;
  switch (final) {
    case '~':
      if (auto key = tildeKey(number)) emitModified(key, modifier);
      return;
    case '^':  // rxvt: Ctrl with a ~ key
    case '$':  // rxvt: Shift with a ~ key
      if (auto key = tildeKey(number); key && parameters->count == 1)
        emitModified(key, final == '^' ? ctrl : shift);
      return;
    case 'Z':
      if (number == 1 && (modifier == plain || modifier == shift)) emitExtended(scan::shiftTab);
      return;
    case 'a': case 'b': case 'c': case 'd':  // rxvt: Shift with an arrow
      if (parameters->count == 0) emitExtended(letterKey(final - 'a' + 'A'));
      return;
    default:
      // Only "1;mod" or no number at all belongs to a key: a cursor position
      // report ("row;col R") is not F3.
      if (auto key = letterKey(final); key && number == 1) emitModified(key, modifier);
      return;
  }
}

void KeyDecoder::finishSs3(unsigned char final) {
  auto parameters = parseParameters(parameters_);
  reset();
  if (!parameters) return;
  // Old xterms put the modifier alone after ESC O ("ESC O 5 A"), newer ones as "1;5".
  int modifier = plain;
  if (parameters->count == 1) modifier = parameters->value[0];
  if (parameters->count == 2) {
    if (parameters->value[0] != 1) return;
    modifier = parameters->value[1];
  }
  if (auto key = letterKey(final)) {
    emitModified(key, modifier);
    return;
  }
  if (final >= 'a' && final <= 'd') {  // rxvt: Ctrl with an arrow
    if (parameters->count == 0) emitModified(letterKey(final - 'a' + 'A'), ctrl);
    return;
  }
  if (modifier != plain && modifier != shift) return;
  if (final == 'M') {
    emit(keys::enter);  // keypad Enter
  } else if (final == 'X') {
    emit('=');
  } else if (final >= 'j' && final <= 'y') {
    static constexpr char keypad[] = "*+,-./0123456789";
    emit(keypad[final - 'j']);
  }
}

void KeyDecoder::finishUtf8() {
  const char32_t codePoint = codePoint_;
  const bool drop = dropCharacter_;
  reset();
  if (drop || codePoint < minCodePoint_ || codePoint > 0x10FFFF) return;
  if (codePoint >= 0xD800 && codePoint <= 0xDFFF) return;
  auto pc = cp437::fromUnicode(codePoint);
  // The house glyph shares its byte with DEL, which is not a typed character.
  if (pc && *pc != 0x7F) emit(static_cast<char>(*pc));
}

}  // namespace piptub
