#pragma once

#include <string>
#include <vector>

namespace piptub {

// Work files in the shapes text editors and other programs leave them, for
// the tests of both readers, the screens' and the command line's: each reads
// either to the entries with these task texts or to the error of a file
// that ends inside an entry (62 at step 815).
struct WorkFileShape {
  const char* what;
  std::string bytes;
  std::vector<std::string> jobs;  // empty: the file is refused
};

namespace work_file_shapes {

// An entry of `fields` quoted fields, the task first, ended by `lineEnd`.
inline std::string entry(const std::string& job, int fields = 10, const std::string& lineEnd = "\r\n") {
  std::string text = "\"" + job + "\"";
  for (int field = 2; field <= fields; ++field) text += field == 2 ? ",\"12-01-2026\"" : ",\"\"";
  return text + lineEnd;
}

inline const std::string byteOrderMark = "\xEF\xBB\xBF";

}  // namespace work_file_shapes

inline std::vector<WorkFileShape> workFileShapes() {
  using work_file_shapes::byteOrderMark;
  using work_file_shapes::entry;
  const std::vector<std::string> ab{"a", "b"};
  return {
      {"whole", entry("a") + entry("b"), ab},
      {"blank_line_at_the_end", entry("a") + entry("b") + "\r\n", ab},
      {"blank_lines_between", entry("a") + "\r\n\r\n" + entry("b"), ab},
      {"blanks_on_a_line_between", entry("a") + "   \r\n" + entry("b") + "  \r\n", ab},
      {"blank_line_first", "\r\n" + entry("a") + entry("b"), ab},
      {"lf_line_ends_with_blank_lines", entry("a", 10, "\n") + "\n" + entry("b", 10, "\n") + "\n\n", ab},
      {"cr_line_ends_with_blank_lines", entry("a", 10, "\r") + "\r" + entry("b", 10, "\r") + "\r", ab},
      {"byte_order_mark", byteOrderMark + entry("a") + entry("b"), ab},
      {"byte_order_mark_and_blank_line", byteOrderMark + "\r\n" + entry("a") + "\r\n" + entry("b") + "\r\n", ab},
      {"blank_line_then_ctrl_z", entry("a") + entry("b") + "\r\n\x1a", ab},
      {"lone_cr_between", entry("a") + "\r" + entry("b"), ab},
      // What only looks like a blank line stays part of its entry.
      {"empty_task", entry("") + entry("b"), {"", "b"}},
      {"unquoted_empty_task", ",\"12-01-2026\",,,,,,,,\r\n" + entry("b"), {"", "b"}},
      {"blank_line_inside_quotes", entry("a\r\n   \r\n") + entry("b"), {"a\r\n   \r\n", "b"}},
      {"byte_order_mark_not_at_the_start", "\r\n" + byteOrderMark + entry("a") + entry("b"),
       {byteOrderMark + "\"a\"", "b"}},
      // Every other shape that does not make whole entries stays refused.
      {"nine_fields_last", entry("a") + entry("b", 9), {}},
      {"nine_fields_between", entry("a") + entry("b", 9) + entry("c"), {}},
      {"two_fields_last", entry("a") + entry("b", 2), {}},
      {"comma_before_the_line_end", entry("a", 10, ",\r\n") + entry("b"), {}},
      {"tab_on_a_line_between", entry("a") + "\t\r\n" + entry("b"), {}},
  };
}

}  // namespace piptub
