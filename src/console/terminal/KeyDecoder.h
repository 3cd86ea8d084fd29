#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace piptub {

// Turns the bytes a terminal sends into the key texts of a PC keyboard: one
// character for an ordinary key, NUL plus scan code for an extended key.
// Pure: bytes and the time they arrived go in, keys come out, so the Escape
// timing can be tested without a terminal.
class KeyDecoder {
 public:
  using Clock = std::chrono::steady_clock;
  // How long a lone Esc waits for the rest of a sequence before it is the Esc key.
  static constexpr std::chrono::milliseconds escapeDelay{25};

  // utf8: the terminal sends UTF-8; otherwise bytes above 127 are Latin-1.
  explicit KeyDecoder(bool utf8 = true);

  // Bytes read from the terminal at `now`.
  void feed(std::string_view bytes, Clock::time_point now);
  // Resolves an incomplete sequence whose time is up (a lone Esc becomes the
  // Esc key); call it when no bytes came.
  void expire(Clock::time_point now);
  // How long from `now` until expire() has something to resolve, if anything is pending.
  std::optional<std::chrono::milliseconds> timeToExpiry(Clock::time_point now) const;

  // The oldest decoded key, if any.
  std::optional<std::string> next();
  // When `key` is among the decoded keys, drops the keys before it, so that
  // it is the next, and says so; otherwise leaves them all.
  bool skipTo(std::string_view key);

 private:
  // Where the decoder is within a multi-byte input.
  enum class State : unsigned char {
    ground,       // between keys
    escape,       // after ESC
    csi,          // after ESC [, reading parameters
    linuxFn,      // after ESC [ [ (Linux console F1-F5)
    mouse,        // after ESC [ M, swallowing the three report bytes
    ss3,          // after ESC O
    overlong,     // a sequence too long to be a key, swallowed up to its final byte
    string,       // inside an OSC or DCS string
    stringEscape, // ESC inside a string: ESC \ ends it
    utf8,         // inside a multi-byte UTF-8 character
  };
  // The longest parameter run kept for a sequence; longer ones cannot be keys.
  static constexpr std::size_t maxParameters = 32;

  void step(unsigned char byte);
  void ground(unsigned char byte);
  void escape(unsigned char byte);
  void timeOut();
  void finishCsi(unsigned char final);
  void finishSs3(unsigned char final);
  void finishUtf8();
  void emit(char ch) { keys_.emplace_back(1, ch); }
  void emitExtended(unsigned char scanCode) { keys_.push_back(std::string{'\0', static_cast<char>(scanCode)}); }
  // Emits a navigation or function key as the xterm modifier parameter asks.
  void emitModified(unsigned char scanCode, int modifier);
  void reset();

  friend class KeyDecoderProbe;  // lets the fuzz target check what is held back

  bool utf8_;
  State state_ = State::ground;
  std::string parameters_;  // parameter bytes of the sequence being read
  bool stringHasBody_ = false;
  bool stringIsDcs_ = false;
  bool dropCharacter_ = false;  // the character being read followed ESC: Alt+char, dropped
  int bytesLeft_ = 0;           // mouse report bytes or UTF-8 continuation bytes still due
  char32_t codePoint_ = 0;
  char32_t minCodePoint_ = 0;
  Clock::time_point lastByte_{};
  std::deque<std::string> keys_;
};

}  // namespace piptub
