#pragma once

#include <cstdint>

namespace piptub {

// A screen attribute in the PC text-mode layout: foreground in bits 0-3,
// background in bits 4-6, blink in bit 7.
struct Attribute {
  std::uint8_t value = 0x07;

  // foreground 0-31 (16-31 blink), background 0-7; the caller has checked the ranges.
  static constexpr Attribute of(int foreground, int background) {
    return Attribute{static_cast<std::uint8_t>((foreground & 0x0F) | ((background & 0x07) << 4) |
                                               ((foreground & 0x10) ? 0x80 : 0))};
  }
  constexpr int foreground() const { return value & 0x0F; }
  constexpr int background() const { return (value >> 4) & 0x07; }
  constexpr bool blinks() const { return (value & 0x80) != 0; }
  // The colour number as the program writes it: 0-15, plus 16 when blinking.
  constexpr int colourNumber() const { return foreground() + (blinks() ? 16 : 0); }

  friend constexpr bool operator==(Attribute, Attribute) = default;
};

// One character cell: a code page 437 byte and its attribute.
struct Cell {
  std::uint8_t character = ' ';
  Attribute attribute{};

  friend constexpr bool operator==(Cell, Cell) = default;
};

}  // namespace piptub
