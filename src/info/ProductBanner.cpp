/*
 * Writes the name in three pieces at the cursor, switching colours around the hyphen.
 */
#include "info/ProductBanner.h"

#include <string>

namespace piptub {
namespace {

// Bright white (15) that blinks (16).
constexpr int blinkingBrightWhite = 31;

}  // namespace

void putProductBanner(ConsoleScreen& console, const ProductBanner& banner) {
  console.setColor(banner.letters);
  console.putText(std::string(banner.before) + "PIP" + std::string(banner.gap));
  // Only the foreground changes; keeping the letters' background makes the banner one unbroken
  // bar.
  console.setColor(blinkingBrightWhite, banner.letters.background);
  console.putText("-");
  console.setColor(banner.letters);
  console.putText(std::string(banner.gap) + "TUB" + std::string(banner.after));
}

}  // namespace piptub
