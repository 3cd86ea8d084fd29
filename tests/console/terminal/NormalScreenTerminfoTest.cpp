/*
 * Builds small compiled terminfo entries in memory and checks how dropAlternateScreen edits them
 * in place. compiled() lays out the sections in order and records where the string offsets begin,
 * so that a test can read them back with offsetAt(). The cases cover good entries, input that must
 * be refused, and an entry whose strings end before the two in question.
 */
#include "console/terminal/NormalScreenTerminfo.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace piptub::terminal {
namespace {

// Positions in terminfo's fixed order of string capabilities; the standard part of a compiled
// entry holds no capability names, so the index alone tells which string is meant.
constexpr int smcup = 28;
constexpr int rmcup = 40;

void put16(std::string& bytes, int value) {
  bytes.push_back(static_cast<char>(value & 0xFF));
  bytes.push_back(static_cast<char>((value >> 8) & 0xFF));
}

int offsetAt(const std::string& bytes, std::size_t at) {
  return static_cast<unsigned char>(bytes[at]) | (static_cast<unsigned char>(bytes[at + 1]) << 8);
}

// A compiled entry with string i at offset i (so each is recognisable).
struct Entry {
  std::string bytes;
  std::size_t offsets;  // where the string offsets start
};
Entry compiled(int magic, const std::string& names, int booleans, int numbers, int strings) {
  Entry entry;
  std::string& b = entry.bytes;
  put16(b, magic);
  put16(b, static_cast<int>(names.size() + 1));
  put16(b, booleans);
  put16(b, numbers);
  put16(b, strings);
  // The size of the string table equals the count, because each string here is the single byte
  // appended at the end.
  put16(b, strings);
  b += names;
  b.push_back('\0');
  b.append(static_cast<std::size_t>(booleans), '\1');
  // The numbers must start at an even offset: 12 header bytes, 17 for the names with their NUL and
  // 38 booleans make 67, so a pad byte follows; with 37 booleans the sum is 66 and none does.
  if (b.size() % 2) b.push_back('\0');
  int numberSize = magic == 01036 ? 4 : 2;
  b.append(static_cast<std::size_t>(numbers * numberSize), '\x50');
  entry.offsets = b.size();
  for (int i = 0; i < strings; ++i) put16(b, i);
  b.append(static_cast<std::size_t>(strings), 'x');
  return entry;
}

TEST(NormalScreenTerminfo, MarksOnlyTheAlternateScreenStringsAbsent) {
  struct Case {
    int magic;
    std::string names;
    int booleans;
  } cases[] = {
      {0432, "xt|test terminal", 38},   // odd names + booleans: a pad byte before the numbers
      {0432, "xt|test terminal", 37},   // even: no pad byte
      {01036, "xt|test terminal", 38},  // 32-bit numbers
  };
  for (const auto& c : cases) {
    Entry entry = compiled(c.magic, c.names, c.booleans, 15, 60);
    std::string original = entry.bytes;
    ASSERT_TRUE(dropAlternateScreen(entry.bytes));
    for (int i = 0; i < 60; ++i) {
      // 0xFFFF is -1 in 16 bits, terminfo's mark for an absent string.
      int expected = (i == smcup || i == rmcup) ? 0xFFFF : i;
      EXPECT_EQ(offsetAt(entry.bytes, entry.offsets + 2 * i), expected) << "string " << i << ", magic " << c.magic
                                                                          << ", booleans " << c.booleans;
    }
    EXPECT_EQ(entry.bytes.substr(0, entry.offsets), original.substr(0, entry.offsets));
  }
}

TEST(NormalScreenTerminfo, RefusesWhatIsNoCompiledEntry) {
  std::string text = "xterm|xterm terminal emulator,\n\tsmcup=\\E[?1049h,\n";
  EXPECT_FALSE(dropAlternateScreen(text));
  Entry truncated = compiled(0432, "xt", 10, 5, 60);
  // Leaves room for 10 of the 60 offsets that the header still announces.
  truncated.bytes.resize(truncated.offsets + 20);
  EXPECT_FALSE(dropAlternateScreen(truncated.bytes));
  // Read low byte first this is 0432, a valid magic number, but the header ends right after it.
  std::string tiny = "\x1a\x01";
  EXPECT_FALSE(dropAlternateScreen(tiny));
}

TEST(NormalScreenTerminfo, ShortStringSectionIsLeftAsItIs) {
  Entry entry = compiled(0432, "xt", 10, 5, 20);  // ends before smcup
  std::string original = entry.bytes;
  EXPECT_TRUE(dropAlternateScreen(entry.bytes));
  EXPECT_EQ(entry.bytes, original);
}

}  // namespace
}  // namespace piptub::terminal
