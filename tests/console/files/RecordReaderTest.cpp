/*
 * Checks RecordReader, which splits bytes into comma-separated fields, and recordLine, which
 * writes them. Two parameterized suites cover single fields and the agreement of atEnd() with
 * readField(); later tests group fields into records, round-trip random bytes and feed in megabyte
 * inputs. Records are counted in fields, not lines, so one missing or extra field shifts all that
 * follow. Blank lines count as empty fields to readField() but are skipped where a record begins.
 */
#include "console/files/RecordReader.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace piptub {
namespace {

using Fields = std::vector<std::string>;
using namespace std::string_literals;

// Reads until readField() gives no value, then expects atEnd() to say the same.
Fields readAll(std::string bytes) {
  RecordReader reader(std::move(bytes));
  Fields fields;
  while (auto field = reader.readField()) fields.push_back(std::move(*field));
  EXPECT_TRUE(reader.atEnd());
  return fields;
}

// The tag and index make each value distinct, so a shifted field shows up as a mismatch: tag "b"
// gives b-0 to b-9.
Fields tenFields(const std::string& tag) {
  Fields fields;
  for (int i = 0; i < 10; ++i) fields.push_back(tag + "-" + std::to_string(i));
  return fields;
}

struct FieldCase {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* what;
  // A std::string and not a char pointer, because some cases contain a zero byte; their literals
  // need the s suffix to keep what follows it.
  std::string bytes;
  Fields fields;
};

class RecordReaderFields : public testing::TestWithParam<FieldCase> {};

TEST_P(RecordReaderFields, YieldsTheFieldsInOrder) { EXPECT_EQ(readAll(GetParam().bytes), GetParam().fields); }

// Each comma or line end closes one field, so ",,\r\n" gives three empty ones. A closing quote
// also ends its field, which is why "ab"cd yields ab and then cd. The literal with Ctrl-Z before b
// is split in two, as b would otherwise be read as another hex digit of the escape.
INSTANTIATE_TEST_SUITE_P(
    Bytes, RecordReaderFields,
    testing::Values(
        FieldCase{"comma_in_quotes", "\"Dept:7, Room 2\",\"x\"\r\n", {"Dept:7, Room 2", "x"}},
        FieldCase{"unquoted_blanks_trimmed", "  abc  ,  d e  \r\n", {"abc", "d e"}},
        FieldCase{"quoted_keeps_blanks", "  \"  abc  \"  ,\"x\"", {"  abc  ", "x"}},
        FieldCase{"line_end_in_quotes", "\"a\r\nb\",c", {"a\r\nb", "c"}},
        FieldCase{"crlf_lines", "a,b\r\nc,d\r\n", {"a", "b", "c", "d"}},
        FieldCase{"cr_only_lines", "a,b\rc,d\r", {"a", "b", "c", "d"}},
        FieldCase{"second_cr_is_an_empty_field", "a\r\r\nb", {"a", "", "b"}},
        FieldCase{"quoted_lf_only_lines", "\"a\",\"b\"\n\"c\",\"d\"\n", {"a", "b", "c", "d"}},
        // A lone LF is no line end: inside an unquoted value it is dropped.
        FieldCase{"unquoted_lf_only_lines", "a,b\nc,d\n", {"a", "bc", "d"}},
        FieldCase{"lone_lf_before_field", "a,\n\n  b", {"a", "b"}},
        FieldCase{"lf_and_blanks_after_quote", "\"a\" \n ,b", {"a", "b"}},
        FieldCase{"byte_after_closing_quote", "\"ab\"cd,e", {"ab", "cd", "e"}},
        FieldCase{"quote_after_closing_quote", "\"ab\" \"cd\"", {"ab", "cd"}},
        FieldCase{"quote_inside_unquoted", "ab\"c,d", {"ab\"c", "d"}},
        FieldCase{"missing_closing_quote", "x,\"ab,cd\r\nef", {"x", "ab,cd\r\nef"}},
        FieldCase{"empty_fields", ",,\r\n", {"", "", ""}},
        FieldCase{"ctrl_z_ends_data", "a,b\x1a,c", {"a", "b"}},
        FieldCase{"ctrl_z_inside_quotes_ends_data", "\"a\x1a" "b\",c", {"a"}},
        FieldCase{"control_and_high_bytes", "a\0b,\x01\x7f\xff\xdb"s, {"a\0b"s, "\x01\x7f\xff\xdb"}},
        FieldCase{"tab_is_not_a_blank", "\tx\t,y", {"\tx\t", "y"}},
        FieldCase{"nothing", "", {}},
        FieldCase{"only_blanks_and_lone_lfs", "  \n \n", {}}),
    [](const testing::TestParamInfo<FieldCase>& info) { return std::string(info.param.what); });

struct EndCase {
  const char* what;
  std::string bytes;
  // How many fields to read before asking atEnd(), which places the question in mid-data.
  int fieldsFirst;
  bool atEnd;
};

class RecordReaderEnd : public testing::TestWithParam<EndCase> {};

TEST_P(RecordReaderEnd, AtEndAgreesWithReadField) {
  RecordReader reader(GetParam().bytes);
  // Stops the test if a field is missing, since the checks below would then be made at the wrong
  // place.
  for (int i = 0; i < GetParam().fieldsFirst; ++i) ASSERT_TRUE(reader.readField()) << i;
  EXPECT_EQ(reader.atEnd(), GetParam().atEnd);
  // Asked after atEnd(), so this also shows that atEnd() does not use up a field.
  EXPECT_EQ(reader.readField().has_value(), !GetParam().atEnd);
}

// A comma closes the field before it and opens none, so "a," is at its end after one field. A
// blank line is still a field here, even as the last thing in the data.
INSTANTIATE_TEST_SUITE_P(
    Bytes, RecordReaderEnd,
    testing::Values(EndCase{"empty", "", 0, true}, EndCase{"ctrl_z_only", "\x1a", 0, true},
                    EndCase{"blanks_and_lfs", " \n ", 0, true}, EndCase{"after_last_field", "a", 1, true},
                    EndCase{"after_trailing_comma", "a,", 1, true},
                    EndCase{"crlf_then_ctrl_z", "a\r\n\x1a", 1, true},
                    EndCase{"blank_line_at_end", "a\r\n\r\n", 1, false},
                    EndCase{"blank_before_ctrl_z", "a\r\n \x1a", 1, true}),
    [](const testing::TestParamInfo<EndCase>& info) { return std::string(info.param.what); });

TEST(RecordReader, RecordsTakeTheNextTenFieldsWhateverTheLines) {
  // Eleven fields on the first line: the eleventh opens the next record.
  Fields first = tenFields("a");
  Fields eleven = first;
  eleven.push_back("extra");
  RecordReader overlong(recordLine(eleven) + recordLine(tenFields("b")));
  for (const std::string& expected : first) EXPECT_EQ(overlong.readField(), expected);
  EXPECT_EQ(overlong.readField(), "extra");
  // With "extra" in front, b-0 to b-8 fill the second record of ten, and b-9 is left over.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(overlong.readField(), "b-" + std::to_string(i));
  EXPECT_FALSE(overlong.atEnd());

  // Nine fields: the tenth comes from the next line.
  Fields nine(first.begin(), first.end() - 1);
  RecordReader short_(recordLine(nine) + recordLine(tenFields("b")));
  for (int i = 0; i < 9; ++i) EXPECT_EQ(short_.readField(), first[static_cast<std::size_t>(i)]);
  // Fields a-0 to a-8 make nine, so b-0 is taken as the tenth although it stands on another line.
  EXPECT_EQ(short_.readField(), "b-0");
}

TEST(RecordReader, WithinARecordABlankLineIsAnEmptyField) {
  RecordReader reader("a\r\n\r\nb");
  EXPECT_EQ(reader.readRecord(3), (Fields{"a", "", "b"}));
  // The blank line supplied the second of the three fields; skipping it would have left the record
  // one short.
  EXPECT_TRUE(reader.atEndOfRecords());
}

// Records of two fields: the blank lines where a record begins are skipped,
// and a byte order mark at the start; nothing else is.
TEST(RecordReader, RecordsSkipTheBlankLinesBeforeThem) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<Fields> records;
    bool broken;  // the data runs out inside a record after those
  };
  // In "a,b,\r\nc,d" the second record begins right after a comma, so the line end there closes an
  // empty field and is not a blank line. The records become a,b and an empty field with c, and d
  // is left alone: broken. In one_field_left the blank line falls inside the record and completes
  // it, so nothing is broken.
  const Case cases[] = {
      {"crlf_blank_lines", "\r\na,b\r\n\r\n\r\nc,d\r\n\r\n", {{"a", "b"}, {"c", "d"}}, false},
      {"blanks_on_blank_lines", "a,b\r\n   \r\n c,d\r\n  ", {{"a", "b"}, {"c", "d"}}, false},
      {"cr_blank_lines", "a,b\r\rc,d\r\r", {{"a", "b"}, {"c", "d"}}, false},
      {"lf_blank_lines", "\"a\",\"b\"\n\n\"c\",\"d\"\n\n", {{"a", "b"}, {"c", "d"}}, false},
      {"byte_order_mark", "\xEF\xBB\xBF" "a,b", {{"a", "b"}}, false},
      {"byte_order_mark_then_blank_line", "\xEF\xBB\xBF\r\na,b", {{"a", "b"}}, false},
      {"byte_order_mark_elsewhere_stays", "a\xEF\xBB\xBF,\xEF\xBB\xBF" "b", {{"a\xEF\xBB\xBF", "\xEF\xBB\xBF" "b"}}, false},
      {"blank_line_after_a_comma_is_a_field", "a,b,\r\nc,d\r\n", {{"a", "b"}, {"", "c"}}, true},
      {"tab_line_is_a_field", "a,b\r\n\t\r\nc,d", {{"a", "b"}, {"\t", "c"}}, true},
      {"one_field_left", "a,b\r\nc\r\n\r\n", {{"a", "b"}, {"c", ""}}, false},
      {"nothing_but_blank_lines", "\r\n \r\n\n\r", {}, false},
  };
  for (const Case& c : cases) {
    RecordReader reader(c.bytes);
    std::vector<Fields> records;
    bool broken = false;
    // atEndOfRecords() and not atEnd(), which would count trailing blank lines as fields still to
    // come.
    while (!reader.atEndOfRecords()) {
      auto record = reader.readRecord(2);
      // No value means the data ran out before the second field; the loop must stop, as there is
      // no record to store.
      if (!record) {
        broken = true;
        break;
      }
      records.push_back(std::move(*record));
    }
    EXPECT_EQ(records, c.records) << c.what;
    EXPECT_EQ(broken, c.broken) << c.what;
  }
}

TEST(RecordReader, WholeFilesOf500And501LinesAreRead) {
  for (int lines : {500, 501}) {
    std::string bytes;
    for (int line = 0; line < lines; ++line) bytes += recordLine(tenFields(std::to_string(line)));
    // A closing Ctrl-Z must end the data without adding a field, or the loop below would begin one
    // record too many.
    bytes += '\x1a';
    RecordReader reader(bytes);
    int records = 0;
    while (!reader.atEnd()) {
      // An exhausted reader gives an empty optional, which equals no string, so running short
      // fails here as well.
      for (const std::string& expected : tenFields(std::to_string(records))) ASSERT_EQ(reader.readField(), expected);
      ++records;
    }
    EXPECT_EQ(records, lines);
  }
}

TEST(RecordLine, QuotesEveryFieldAndEndsWithCrLf) {
  // Empty fields are quoted too, so ten of them give ten pairs of quotes and nine commas.
  EXPECT_EQ(recordLine(Fields(10)), "\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n");
  EXPECT_EQ(recordLine({" a ", "Dept:7, Room 2", "x\r\ny"}), "\" a \",\"Dept:7, Room 2\",\"x\r\ny\"\r\n");
}

TEST(RecordLine, ArbitraryBytesSurviveAWriteAndARead) {
  // Any byte but the double quote (which closes the field) and Ctrl-Z (which
  // ends the file) comes back as written, blanks and line ends included.
  std::string alphabet;
  for (int byte = 0; byte < 256; ++byte)
    if (byte != '"' && byte != 0x1a) alphabet += static_cast<char>(byte);
  // The fixed seed gives the same fields on every run, so a failure can be repeated.
  std::mt19937 random(437);
  std::vector<Fields> records;
  std::string bytes;
  for (int record = 0; record < 200; ++record) {
    Fields fields;
    for (int i = 0; i < 10; ++i) {
      std::string field;
      // Lengths run from 0 to 23, so empty fields occur too.
      for (auto length = random() % 24; length > 0; --length) field += alphabet[random() % alphabet.size()];
      fields.push_back(field);
    }
    // Puts the awkward bytes together at least once in each position: over 200 records every
    // column gets this value 20 times. The zero byte is appended separately because a plain
    // literal would end at it.
    fields[static_cast<std::size_t>(record % 10)] = " ,\r\n\n " + std::string(1, '\0');
    bytes += recordLine(fields);
    records.push_back(std::move(fields));
  }
  RecordReader reader(bytes);
  for (const Fields& fields : records)
    for (const std::string& expected : fields) ASSERT_EQ(reader.readField(), expected);
  // Nothing may be left over: a field split in two would shift the later ones and leave extra data
  // here.
  EXPECT_TRUE(reader.atEnd());
}

TEST(RecordReader, HostileDataIsReadInFull) {
  const std::size_t megabyte = 1 << 20;
  // The quote is never closed, so the field runs to the end of the data.
  EXPECT_EQ(readAll("\"" + std::string(megabyte, 'x')), Fields{std::string(megabyte, 'x')});
  // The blanks are trimmed only because nothing follows them; blanks between letters would be
  // kept.
  EXPECT_EQ(readAll(std::string(megabyte, 'x') + std::string(megabyte, ' ')), Fields{std::string(megabyte, 'x')});
  // Lone line feeds inside an unquoted value are dropped, which joins a and b.
  EXPECT_EQ(readAll("a" + std::string(megabyte, '\n') + "b"), Fields{"ab"});
  EXPECT_EQ(readAll(std::string(megabyte, ' ')), Fields{});
  // One empty field per comma, 1,048,576 in all, with none after the last.
  EXPECT_EQ(readAll(std::string(megabyte, ',')).size(), megabyte);
  // Zero bytes are ordinary data, neither blanks nor an end mark.
  EXPECT_EQ(readAll(std::string(megabyte, '\0')), Fields{std::string(megabyte, '\0')});
  // Quotes pairing off into empty fields.
  EXPECT_EQ(readAll(std::string(megabyte, '"')), Fields(megabyte / 2));
}

}  // namespace
}  // namespace piptub
