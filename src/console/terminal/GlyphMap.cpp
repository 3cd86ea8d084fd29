#include "console/terminal/GlyphMap.h"

#include <array>

namespace piptub::terminal {
namespace {

struct Entry {
  std::uint8_t byte;
  char letter;
};

// Letters of the VT100 alternate character set as curses names them:
// q horizontal line, x vertical line, l m k j corners (upper left, lower left,
// upper right, lower right), t u w v tees (pointing right, left, down, up),
// n crossing, h a board of squares, a the checker board, 0 a solid block,
// , + - . arrows (left, right, up, down), ` diamond, f degree, g plus/minus,
// ~ bullet, y z less/greater or equal, { pi, } pound sterling.
constexpr Entry entries[] = {
    {0xC4, 'q'}, {0xCD, 'q'},                            // ─ ═
    {0xB3, 'x'}, {0xBA, 'x'},                            // │ ║
    {0xDA, 'l'}, {0xC9, 'l'}, {0xD5, 'l'}, {0xD6, 'l'},  // ┌ ╔ ╒ ╓
    {0xBF, 'k'}, {0xBB, 'k'}, {0xB8, 'k'}, {0xB7, 'k'},  // ┐ ╗ ╕ ╖
    {0xC0, 'm'}, {0xC8, 'm'}, {0xD4, 'm'}, {0xD3, 'm'},  // └ ╚ ╘ ╙
    {0xD9, 'j'}, {0xBC, 'j'}, {0xBE, 'j'}, {0xBD, 'j'},  // ┘ ╝ ╛ ╜
    {0xC3, 't'}, {0xCC, 't'}, {0xC6, 't'}, {0xC7, 't'},  // ├ ╠ ╞ ╟
    {0xB4, 'u'}, {0xB9, 'u'}, {0xB5, 'u'}, {0xB6, 'u'},  // ┤ ╣ ╡ ╢
    {0xC2, 'w'}, {0xCB, 'w'}, {0xD1, 'w'}, {0xD2, 'w'},  // ┬ ╦ ╤ ╥
    {0xC1, 'v'}, {0xCA, 'v'}, {0xCF, 'v'}, {0xD0, 'v'},  // ┴ ╩ ╧ ╨
    {0xC5, 'n'}, {0xCE, 'n'}, {0xD8, 'n'}, {0xD7, 'n'},  // ┼ ╬ ╪ ╫
    {0xB0, 'h'}, {0xB1, 'a'}, {0xB2, 'a'},               // ░ ▒ ▓
    {0xDB, '0'}, {0xFE, '0'},                            // █ ■
    {0x18, '-'}, {0x1E, '-'},                            // ↑ ▲
    {0x19, '.'}, {0x1F, '.'},                            // ↓ ▼
    {0x1A, '+'}, {0x10, '+'},                            // → ►
    {0x1B, ','}, {0x11, ','},                            // ← ◄
    {0x04, '`'},                                         // ♦
    {0xF8, 'f'}, {0xF1, 'g'},                            // ° ±
    {0x07, '~'}, {0xF9, '~'}, {0xFA, '~'},               // • ∙ ·
    {0xF3, 'y'}, {0xF2, 'z'},                            // ≤ ≥
    {0xE3, '{'}, {0x9C, '}'},                            // π £
};

constexpr std::array<char, 256> makeTable() {
  std::array<char, 256> table{};
  for (Entry entry : entries) table[entry.byte] = entry.letter;
  return table;
}

constexpr std::array<char, 256> table = makeTable();

}  // namespace

char lineDrawingLetter(std::uint8_t byte) { return table[byte]; }

}  // namespace piptub::terminal
