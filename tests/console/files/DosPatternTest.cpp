/*
 * Table-driven checks of two DOS naming helpers. matchesDosPattern compares one name with a
 * wildcard pattern, ignoring case; dosDisplayNames turns a list of names into padded 8.3 form. The
 * last test passes many names in one call, because the number a shortened name gets depends on the
 * rest of the list.
 */
#include "console/files/DosPattern.h"

#include <gtest/gtest.h>

#include "console/files/DosShortName.h"

namespace piptub {
namespace {

TEST(DosPattern, WildcardsMatchRootAndExtensionApart) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  };
  // A name splits at its last dot, so "*.GZ" takes a.tar.gz and "*.TAR" does not. A pattern
  // without a dot wants an empty extension. A "?" matches nothing only where the name's part has
  // run out: in "J?B" against JB it takes the B, leaving none for the pattern's B.
  const Case cases[] = {
      {"*.*", "JOBS.DAT", true},      {"*.*", "readme", true},         {"*.*", "a.tar.gz", true},
      {"*", "readme", true},          {"*", "JOBS.DAT", false},        {"*.", "readme", true},
      {"*.DAT", "jobs.dat", true},    {"*.DAT", "Jobs.Dat", true},     {"*.DAT", "jobs.data", false},
      {"*.DAT", "dat", false},        {"*.GZ", "a.tar.gz", true},      {"*.TAR", "a.tar.gz", false},
      {"JOB?.DAT", "JOB.DAT", true},  {"JOB?.DAT", "JOB1.DAT", true},  {"JOB?.DAT", "JOB12.DAT", false},
      {"J?B.DAT", "JB.DAT", false},   {"J?B.DAT", "JOB.DAT", true},    {"JOB??", "JOB", true},
      {"JOB?*", "JOB", true},         {"*.D?T", "x.dt", false},         {"*.?AT", "x.at", false},
      {"J*S.DAT", "JOBX.DAT", true},  // what follows "*" in a part is never looked at
      {"JOBS.DAT", "jobs.dat", true}, {"JOBS.DAT", "jobs.da", false},  {"JOBS", "JOBS.DAT", false},
      {"JOBS.*", "jobs", true},       {"??", "A", true},               {"A", "AA", false},
  };
  for (const Case& item : cases)
    EXPECT_EQ(matchesDosPattern(item.pattern, item.name), item.matches) << item.pattern << " / " << item.name;
}

TEST(DosShortName, FitsOrShortensToTwelveColumns) {
  struct Case {
    const char* name;
    const char* shown;
  };
  // Any loss brings a number, even when the stem fits: data.json only loses its N. Replacement
  // works by byte, so the two-byte é gives two underscores.
  const Case cases[] = {
      {"JOBS.DAT", "JOBS    .DAT"},     {"jobs.dat", "JOBS    .DAT"},   {"readme", "README      "},
      {"ABCDEFGH.XYZ", "ABCDEFGH.XYZ"}, {"abc.", "ABC         "},      {"a-b_c~1!.{}@", "A-B_C~1!.{}@"},
      {"verylongname", "VERYLO~1    "}, {"data.json", "DATA~1  .JSO"},  {"a.tar.gz", "A_TAR~1 .GZ "},
      {"my notes.txt", "MY_NOT~1.TXT"}, {"caf\xc3\xa9.txt", "CAF__~1 .TXT"}, {"x+y.txt", "X_Y~1   .TXT"},
  };
  for (const Case& item : cases) {
    auto shown = dosDisplayNames({item.name});
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], item.shown) << item.name;
  }
}

TEST(DosShortName, ShortenedNamesSharingAStemAreNumberedApart) {
  std::vector<std::string> names = {"report-april.txt", "REPORT~2.TXT", "report-june.txt", "report-may.doc"};
  // These eight take ~5 to ~12, as the count runs on across extensions.
  for (int extra = 0; extra < 8; ++extra) names.push_back("reportxx" + std::to_string(extra) + ".txt");
  auto shown = dosDisplayNames(names);
  EXPECT_EQ(shown[0], "REPORT~1.TXT");
  EXPECT_EQ(shown[1], "REPORT~2.TXT");  // a real 8.3 name keeps its form
  EXPECT_EQ(shown[2], "REPORT~3.TXT");  // and the shortened ones step over it
  EXPECT_EQ(shown[3], "REPORT~4.DOC");
  EXPECT_EQ(shown.back(), "REPOR~12.TXT");  // the stem gives way to a longer number
  for (const std::string& text : shown) EXPECT_EQ(text.size(), 12u) << text;
}

}  // namespace
}  // namespace piptub
