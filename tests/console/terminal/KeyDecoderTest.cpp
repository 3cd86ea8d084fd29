#include "console/terminal/KeyDecoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/KeyText.h"

namespace piptub {
namespace {

using namespace std::chrono_literals;
using Keys = std::vector<std::string>;

const KeyDecoder::Clock::time_point t0{};

std::string ext(unsigned char scanCode) { return keys::extended(scanCode); }
std::string ch(unsigned char byte) { return std::string(1, static_cast<char>(byte)); }

Keys drain(KeyDecoder& decoder) {
  Keys keys;
  while (auto key = decoder.next()) keys.push_back(*key);
  return keys;
}

// Feeds the bytes in one read, then lets any pending sequence time out.
Keys decode(std::string_view bytes, bool utf8 = true) {
  KeyDecoder decoder{utf8};
  decoder.feed(bytes, t0);
  decoder.expire(t0 + KeyDecoder::escapeDelay);
  return drain(decoder);
}

struct Case {
  const char* input;
  Keys expected;
};

void checkAll(const std::vector<Case>& cases, bool utf8 = true) {
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.input)));
    EXPECT_EQ(decode(c.input, utf8), c.expected);
  }
}

TEST(KeyDecoderTest, OrdinaryAndControlBytes) {
  checkAll({
      {"aZ ~", {"a", "Z", " ", "~"}},
      {"\r", {ch(13)}},
      {"\n", {ch(10)}},  // LF alone is Ctrl+Enter
      {"\x7f\b", {ch(8), ch(8)}},
      {"\t\x03\x01\x1f", {ch(9), ch(3), ch(1), ch(31)}},
  });
  EXPECT_EQ(decode(std::string_view("\0x", 2)), (Keys{ext(3), "x"}));  // NUL is Ctrl+Space
}

TEST(KeyDecoderTest, NavigationAndFunctionKeysInEveryCommonForm) {
  checkAll({
      {"\x1b[A\x1b[B\x1b[D\x1b[C", {keys::up, keys::down, keys::left, keys::right}},
      {"\x1bOA\x1bOB\x1bOD\x1bOC", {keys::up, keys::down, keys::left, keys::right}},
      {"\x1b[H\x1bOH\x1b[1~\x1b[7~", {keys::home, keys::home, keys::home, keys::home}},
      {"\x1b[F\x1bOF\x1b[4~\x1b[8~", {keys::end, keys::end, keys::end, keys::end}},
      {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {keys::insert, keys::del, keys::pageUp, keys::pageDown}},
      {"\x1bOP\x1bOQ\x1bOR\x1bOS", {ext(59), ext(60), ext(61), ext(62)}},
      {"\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~", {ext(59), ext(60), ext(61), ext(62), ext(63)}},
      {"\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E", {ext(59), ext(60), ext(61), ext(62), ext(63)}},
      {"\x1b[P\x1b[Q\x1b[R\x1b[S", {ext(59), ext(60), ext(61), ext(62)}},
      {"\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~", {ext(64), ext(65), ext(66), ext(67), ext(68)}},
      {"\x1b[23~\x1b[24~", {ext(133), ext(134)}},
      {"\x1b[Z", {ext(15)}},
      // Keypad in application mode.
      {"\x1bOM\x1bOj\x1bOk\x1bOl\x1bOm\x1bOn\x1bOo", {ch(13), "*", "+", ",", "-", ".", "/"}},
      {"\x1bOp\x1bOt\x1bOy", {"0", "4", "9"}},
  });
}

TEST(KeyDecoderTest, ModifierParameters) {
  checkAll({
      // Shift gives the plain key, but for the function keys' own Shift codes.
      {"\x1b[1;2A\x1b[1;2H\x1b[3;2~\x1b[1;2Z", {keys::up, keys::home, keys::del, ext(15)}},
      {"\x1b[1;2P\x1b[15;2~\x1b[21;2~\x1b[23;2~\x1b[24;2~", {ext(84), ext(88), ext(93), ext(135), ext(136)}},
      // Ctrl gives the PC Ctrl codes.
      {"\x1b[1;5D\x1b[1;5C\x1b[1;5H\x1b[1;5F", {ext(115), ext(116), ext(119), ext(117)}},
      {"\x1b[5;5~\x1b[6;5~\x1b[1;5A\x1b[1;5B", {ext(132), ext(118), ext(141), ext(145)}},
      {"\x1bO5A\x1b[1;5P\x1b[24;5~", {ext(141), ext(94), ext(138)}},
      // Alt, Ctrl+Shift, Meta and Ctrl+Shift+Tab have no PC code here.
      {"\x1b[1;3A\x1b[1;6D\x1b[5;9~\x1b[1;5Z\x1b[1;3Px", {"x"}},
      // rxvt spells Shift and Ctrl its own way.
      {"\x1b[a\x1b[7$\x1bOd\x1b[5^", {keys::up, keys::home, ext(115), ext(132)}},
  });
}

TEST(KeyDecoderTest, AltCombinations) {
  checkAll({
      {"\x1bq\x1bw\x1b" "a\x1bz\x1bm\x1bp\x1bo", {ext(16), ext(17), ext(30), ext(44), ext(50), ext(25), ext(24)}},
      {"\x1bX\x1bL", {ext(45), ext(38)}},  // Alt+Shift+letter is the same key
      {"\x1b" "1\x1b" "9\x1b" "0", {ext(120), ext(128), ext(129)}},
      // Alt with anything else is dropped, the character with it.
      {"\x1b-\x1b=\x1b\r\x1b\x7f\x1b\xc3\xa9x", {"x"}},
      {"\x1b\x1b", {ch(27), ch(27)}},
      {"\x1b\x1b[A", {ch(27), keys::up}},
      // A bare ESC O times out as Alt+O; a bare ESC [ as nothing.
      {"\x1bO", {ext(24)}},
      {"\x1bO\r", {ext(24), ch(13)}},
      {"\x1b[", {}},
      {"\x1b[1;", {}},
      {"\x1bP", {ext(25)}},
  });
}

TEST(KeyDecoderTest, SwallowsSequencesThatAreNotKeys) {
  checkAll({
      {"\x1b[99~x", {"x"}},                    // unknown number
      {"\x1b[1;5Xx", {"x"}},                   // unknown final
      {"\x1b[2Ax", {"x"}},                     // cursor movement, not a key
      {"\x1b[12;40Rx", {"x"}},                 // cursor position report, not F3
      {"\x1b[M !!x", {"x"}},                   // X10 mouse report
      {"\x1b[M\xff\xc3\x80x", {"x"}},          // ... with raw high coordinates
      {"\x1b[<0;12;5Mx\x1b[<0;12;5m", {"x"}},  // SGR mouse press and release
      {"\x1b[Ix\x1b[O", {"x"}},                // focus in and out
      {"\x1b[200~hi\x1b[201~", {"h", "i"}},    // paste markers go, the text stays
      {"\x1b]0;title\x07x", {"x"}},            // OSC ended by BEL
      {"\x1b]11;rgb:0000/0000/0000\x1b\\x", {"x"}},
      {"\x1bP1$r0m\x1b\\x", {"x"}},            // DCS ended by ST
      {"\x1b[?1;2cx", {"x"}},                  // device attributes
      {"\x1b[27;5;9~x", {"x"}},                // modifyOtherKeys
      {"\x1b[97;5ux", {"x"}},                  // CSI u
      {"\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18;19;20Ax", {"x"}},  // overlong
      {"\x1b[1;5\rx", {ch(13), "x"}},          // broken off by a control byte
      {"\x1b[1\x1b[Bx", {keys::down, "x"}},    // broken off by a new sequence
      {"\x1b[[Zx", {"x"}},
      {"\x1bO5jx\x1bOzx", {"x", "x"}},
  });
}

TEST(KeyDecoderTest, Utf8BecomesCp437) {
  checkAll({
      {"\xc3\xa9\xc3\xb1\xc2\xa3\xc2\xbd\xc3\xbc\xc3\x9f", {ch(0x82), ch(0xA4), ch(0x9C), ch(0xAB), ch(0x81), ch(0xE1)}},
      {"\xe2\x94\x80\xe2\x95\x94\xe2\x96\x88", {ch(0xC4), ch(0xC9), ch(0xDB)}},  // box drawing, block
      {"\xe2\x82\xac\xf0\x9f\x98\x80x", {"x"}},  // euro and emoji have no CP437 form
      {"\xe2\x8c\x82x", {"x"}},                  // the house glyph would read as DEL
      {"\xc0\xaf\xe0\x80\xafx", {"x"}},          // overlong
      {"\xed\xa0\x80\xf4\x90\x80\x80x", {"x"}},  // surrogate, above U+10FFFF
      {"\xc3x\xe2\x94y", {"x", "y"}},            // truncated: the ASCII after survives
      {"\x80\xbf\xfe\xff\xc3\xa9", {ch(0x82)}},  // stray bytes resync at the next lead
      {"\xe2\x94\x1b[A", {keys::up}},
      {"\xc3", {}},
  });
}

TEST(KeyDecoderTest, Latin1WhenNotUtf8) {
  checkAll({
      {"\xe9\xf1\xa3\xbd\xfc\xdf", {ch(0x82), ch(0xA4), ch(0x9C), ch(0xAB), ch(0x81), ch(0xE1)}},
      {"\x80\x9f\xa4x", {"x"}},  // C1 controls, and the currency sign CP437 lacks
      {"\xc4\xa9", {ch(0x8E)}},  // not taken as UTF-8: A-umlaut, then a copyright sign CP437 lacks
      {"\x1b\xe9x", {"x"}},
  }, false);
}

// However the bytes are split across reads, the same keys come out.
TEST(KeyDecoderTest, SplitReadsGiveTheSameKeys) {
  const std::string input =
      "a\x1b[1;5A\x1bOP\x1b[[E\x1b[15~\xc3\xa9\xe2\x94\x80\x1bq\x1b\x1b[M !!\x1b]0;t\x1b\\"
      "\x1b[<0;1;2M\x1bO5A\r\x7f";
  const Keys whole = decode(input);
  ASSERT_EQ(whole.size(), 12u);
  {
    KeyDecoder decoder;
    for (char byte : input) decoder.feed(std::string_view(&byte, 1), t0);
    decoder.expire(t0 + KeyDecoder::escapeDelay);
    EXPECT_EQ(drain(decoder), whole);
  }
  for (std::size_t cut = 1; cut < input.size(); ++cut) {
    KeyDecoder decoder;
    decoder.feed(std::string_view(input).substr(0, cut), t0);
    decoder.feed(std::string_view(input).substr(cut), t0 + 1ms);
    decoder.expire(t0 + 1ms + KeyDecoder::escapeDelay);
    EXPECT_EQ(drain(decoder), whole) << "cut at " << cut;
  }
}

TEST(KeyDecoderTest, LoneEscWaitsForTheDelay) {
  KeyDecoder decoder;
  EXPECT_EQ(decoder.timeToExpiry(t0), std::nullopt);
  decoder.feed("\x1b", t0);
  EXPECT_EQ(decoder.timeToExpiry(t0), KeyDecoder::escapeDelay);
  EXPECT_EQ(decoder.timeToExpiry(t0 + 10ms), 15ms);
  EXPECT_EQ(decoder.timeToExpiry(t0 + 24ms + 500us), 1ms);  // rounded up, never early
  decoder.expire(t0 + 24ms);
  EXPECT_EQ(decoder.next(), std::nullopt);
  decoder.expire(t0 + 25ms);
  EXPECT_EQ(drain(decoder), Keys{ch(27)});
  EXPECT_EQ(decoder.timeToExpiry(t0 + 25ms), std::nullopt);
}

TEST(KeyDecoderTest, TimingDecidesWhatFollowsEsc) {
  struct Timed {
    const char* name;
    std::vector<std::pair<std::chrono::milliseconds, std::string>> reads;
    Keys expected;
  };
  const std::vector<Timed> cases = {
      {"sequence bytes 5 ms apart", {{0ms, "\x1b"}, {5ms, "["}, {10ms, "A"}}, {keys::up}},
      {"delay counts from the last byte", {{0ms, "\x1b["}, {20ms, "1;5"}, {40ms, "C"}}, {ext(116)}},
      {"letter within the delay is Alt", {{0ms, "\x1b"}, {24ms, "x"}}, {ext(45)}},
      {"letter after the delay", {{0ms, "\x1b"}, {25ms, "x"}}, {ch(27), "x"}},
      {"late rest of a sequence", {{0ms, "\x1b["}, {30ms, "A"}}, {"A"}},
      {"ESC O then late letter", {{0ms, "\x1bO"}, {30ms, "A"}}, {ext(24), "A"}},
      {"late UTF-8 continuation", {{0ms, "\xc3"}, {30ms, "\xa9z"}}, {"z"}},
      {"DCS body that never ends", {{0ms, "\x1bPabc"}, {30ms, "q"}}, {"q"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KeyDecoder decoder;
    for (const auto& [at, bytes] : c.reads) decoder.feed(bytes, t0 + at);
    decoder.expire(t0 + 1s);
    EXPECT_EQ(drain(decoder), c.expected);
  }
}

// While the printer waits, an Esc typed after other keys is the one that
// counts: the keys before it are dropped, the Esc stays next. A lone Esc is
// a key only once its delay is up, and an arrow key is no Esc.
TEST(KeyDecoderTest, SkipToAnEscDropsTheKeysBeforeIt) {
  KeyDecoder decoder;
  decoder.feed("ab\x1B[A\x1B", t0);
  EXPECT_FALSE(decoder.skipTo("\x1B"));
  decoder.expire(t0 + KeyDecoder::escapeDelay);
  ASSERT_TRUE(decoder.skipTo("\x1B"));
  EXPECT_EQ(drain(decoder), (Keys{"\x1B"}));

  decoder.feed("xy", t0);
  EXPECT_FALSE(decoder.skipTo("\x1B"));
  EXPECT_EQ(drain(decoder), (Keys{"x", "y"}));
}

}  // namespace
}  // namespace piptub
