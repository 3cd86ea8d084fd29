#include "console/LeadingNumber.h"

#include <limits>

namespace piptub {

int leadingNumber(std::string_view text) {
  std::size_t position = text.find_first_not_of(' ');
  int sign = 1;
  if (position < text.size() && (text[position] == '+' || text[position] == '-'))
    sign = text[position++] == '-' ? -1 : 1;
  // More digits than an int holds read as the largest value it holds.
  constexpr int largest = std::numeric_limits<int>::max();
  int value = 0;
  for (; position < text.size() && text[position] >= '0' && text[position] <= '9'; ++position) {
    const int digit = text[position] - '0';
    value = value > (largest - digit) / 10 ? largest : value * 10 + digit;
  }
  return sign * value;
}

}  // namespace piptub
