#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace piptub::icalendar {

// Field text (code page 437 bytes) as calendar text (UTF-8): each byte its
// glyph, but the bytes below 32 (control keys typed into a field, line ends
// inside the quotes of a hand-made file) as spaces, as the printouts have them.
std::string calendarTextOf(std::string_view cp437);

// Field text as the export's own X-PIPTUB- properties hold it: as
// calendarTextOf makes it, but each byte below 32 (a Tab or an Esc typed
// into the task) as its picture, U+2400 to U+241F, so that it comes back.
std::string markTextOf(std::string_view cp437);

// The text of such a property made field text again: as fieldTextOf makes
// it, but each of those pictures its byte.
std::string fieldTextOfMark(std::string_view utf8);

// What the rest of a to-do keeps of field text: its bytes below 32 as spaces.
std::string withControlsAsSpaces(std::string cp437);

// Calendar text made into field text, with where each byte came from.
struct FieldText {
  std::string bytes;  // code page 437
  // For each byte, the offset in the calendar text of the character it
  // stands for, so that the text after any byte can be found there again.
  std::vector<std::size_t> from;
};

// Calendar text (UTF-8, one line: no line breaks are looked for) as field
// text: a character code page 437 has is its byte; one it lacks is the
// nearest letter without accent (ő o, ł l, ’ ', … ...) where there is one,
// else "?". Accents written as combining marks after their letter are left
// out; control characters become spaces, and double quotes, which a work
// file cannot hold, apostrophes. Bytes that are not UTF-8 are "?".
FieldText fieldTextOf(std::string_view utf8);

// Whether text is well-formed UTF-8 throughout.
bool isUtf8(std::string_view text);

// Calendar text as a message can show it on a terminal: control characters
// (which could move the cursor or change colours there) and bytes that are
// not UTF-8 as "?", and no more than `longest` characters, the rest "...".
std::string printableText(std::string_view utf8, std::size_t longest);

}  // namespace piptub::icalendar
