/*
 * Gives names to the key texts the program compares against. Ordinary keys are single characters,
 * while extended ones are two-character strings that extended builds from a scan code; functionKey
 * picks the code by number.
 */
#pragma once

#include <string>
#include <string_view>

namespace piptub {

// Key texts as readKey gives them: one character for an ordinary key, or NUL
// followed by the PC scan code for an extended key.
namespace keys {
inline constexpr char enter = 13;
inline constexpr char backspace = 8;
inline constexpr char tab = 9;
inline constexpr char escape = 27;
inline constexpr char ctrlC = 3;

namespace scan {
// F11 and F12 do not follow on from F10, so they have codes of their own below.
inline constexpr unsigned char f1 = 59;  // F1-F10 are 59-68
inline constexpr unsigned char home = 71;
inline constexpr unsigned char up = 72;
inline constexpr unsigned char pageUp = 73;
inline constexpr unsigned char left = 75;
inline constexpr unsigned char right = 77;
inline constexpr unsigned char end = 79;
inline constexpr unsigned char down = 80;
inline constexpr unsigned char pageDown = 81;
inline constexpr unsigned char insert = 82;
inline constexpr unsigned char del = 83;
inline constexpr unsigned char f11 = 133;
inline constexpr unsigned char f12 = 134;
}  // namespace scan

inline std::string extended(unsigned char scanCode) {
  // The braces list both characters, giving a length of two; built from a C string, the text would
  // end at the leading NUL.
  return std::string{'\0', static_cast<char>(scanCode)};
}
// Expects 1 to 12 and checks nothing. F10 gives 59 + 10 - 1 = 68, and F12 gives 133 + 12 - 11 =
// 134.
inline std::string functionKey(int number) {
  return extended(number <= 10 ? static_cast<unsigned char>(scan::f1 + number - 1)
                               : static_cast<unsigned char>(scan::f11 + number - 11));
}
inline const std::string up = extended(scan::up);
inline const std::string down = extended(scan::down);
inline const std::string left = extended(scan::left);
inline const std::string right = extended(scan::right);
inline const std::string home = extended(scan::home);
inline const std::string end = extended(scan::end);
inline const std::string pageUp = extended(scan::pageUp);
inline const std::string pageDown = extended(scan::pageDown);
inline const std::string insert = extended(scan::insert);
inline const std::string del = extended(scan::del);

}  // namespace keys

}  // namespace piptub
