#pragma once

#include <string_view>

namespace piptub {

// The whole number a typed text starts with, read the way a number is read
// from text: leading blanks are skipped, a sign is taken, and reading stops
// at the first character that cannot continue the number, so "1-" gives 1
// and a text that starts with a letter gives 0. Digits past what an int
// holds leave it at its largest value.
int leadingNumber(std::string_view text);

}  // namespace piptub
