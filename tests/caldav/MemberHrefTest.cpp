/*
 * Checks the rule that decides whether an href from a server names an item directly inside a
 * collection. memberHref() takes the server's origin, the collection's path and the href, and
 * gives back one normalized path, or no value when the href leads elsewhere or can be read in two
 * ways. The last tests cover default ports, the comparison of paths and the resolving of dot
 * segments.
 */
#include "caldav/MemberHref.h"

#include <gtest/gtest.h>

namespace piptub::caldav {
namespace {

// The origin ends without a "/" and the collection's path begins and ends with one, so the two
// join into a URL as they stand.
const std::string origin = "http://127.0.0.1:5232";
const std::string collection = "/jobs/work/";

TEST(MemberHrefTest, MembersOfTheCollectionInEachSpelling) {
  // Each href with the path it must become; a null member means that it must be refused. Needless
  // escapes are undone, so %77 becomes w and %2E becomes a dot, while %20 and %40 stay as they
  // are. Different spellings of one item thus end up as the same string.
  const struct {
    const char* href;
    const char* member;
  } cases[] = {
      {"/jobs/work/a.ics", "/jobs/work/a.ics"},
      {"a.ics", "/jobs/work/a.ics"},
      {"http://127.0.0.1:5232/jobs/work/a.ics", "/jobs/work/a.ics"},
      {"HTTP://127.0.0.1:5232/jobs/work/a.ics", "/jobs/work/a.ics"},
      {"/jobs/other/../work/./a.ics", "/jobs/work/a.ics"},
      {"/jobs/%77ork/a%2Eics", "/jobs/work/a.ics"},
      {"/jobs/work/a%20b%40c.ics", "/jobs/work/a%20b%40c.ics"},
      {"/jobs/work/a%2fb.ics", nullptr},  // an escaped "/" a server may read as one
  };
  for (const auto& c : cases) {
    const std::optional<std::string> member = memberHref(origin, collection, c.href);
    if (c.member) {
      EXPECT_EQ(member, std::optional<std::string>(c.member)) << c.href;
    } else {
      EXPECT_FALSE(member) << c.href << " -> " << member.value_or("");
    }
  }
}

TEST(MemberHrefTest, NothingOutsideTheCollection) {
  // These climb out with dot segments, plain or escaped, use an escaped slash or backslash, name a
  // subfolder's item or the collection itself, or differ in host, port or scheme. Others carry a
  // login, a query, a fragment, an escaped control character, a broken escape or a bare space.
  for (const char* href : {
           "/victim/secret.ics",
           "/jobs/work/../../other/b.ics",
           "/jobs/work/%2e%2e/%2E%2E/other/b.ics",
           "/jobs/work/..%2f..%2fother/b.ics",
           "/jobs/work/..%5c..%5cother%5cb.ics",
           "../other/b.ics",
           "/jobs/work/sub/c.ics",
           "/jobs/workshop/a.ics",
           "/jobs/work/",
           "/jobs/work",
           "/jobs/work/.",
           "http://evil.example/jobs/work/a.ics",
           "http://127.0.0.1:5233/jobs/work/a.ics",
           "https://127.0.0.1:5232/jobs/work/a.ics",
           "http://jobs:pw@127.0.0.1:5232/jobs/work/a.ics",
           "//evil.example/jobs/work/a.ics",
           "file:///etc/passwd",
           "file:///jobs/work/a.ics",
           "javascript:alert(1)",
           "/jobs/work/a.ics?x=/victim",
           "/jobs/work/a.ics#frag",
           "/jobs/work/a%00.ics",
           "/jobs/work/a%0d%0aHost:%20evil.ics",
           "/jobs/work/a%zz.ics",
           "/jobs/work/a%2",
           "/jobs/work/a b.ics",
           "",
       }) {
    EXPECT_FALSE(memberHref(origin, collection, href)) << href;
  }
}

TEST(MemberHrefTest, TheDefaultPortIsThePortNamed) {
  // 443 for https and 80 for http are the same whether written or left out, and the case of the
  // host does not matter. Port 8080 against an origin without a port is another server.
  EXPECT_TRUE(memberHref("https://cal.example.org", collection, "https://CAL.example.org:443/jobs/work/a.ics"));
  EXPECT_TRUE(memberHref("http://cal.example.org:80", collection, "http://cal.example.org/jobs/work/a.ics"));
  EXPECT_FALSE(memberHref("http://cal.example.org", collection, "http://cal.example.org:8080/jobs/work/a.ics"));
}

TEST(MemberHrefTest, PathsAreTheSameWhateverTheirEscapes) {
  // %40 is an escaped "@", so both spellings name one path.
  EXPECT_TRUE(samePath("/me%40example.org/jobs/", "/me@example.org/jobs/"));
  EXPECT_FALSE(samePath("/me%40example.org/jobs/", "/victim/"));
  // The first two ".." take away b and a; the third finds nothing left above the root and is
  // dropped, which leaves /c.
  EXPECT_EQ(pathOnServer(origin, "/", "/a/b/../../../c"), std::optional<std::string>("/c"));
}

}  // namespace
}  // namespace piptub::caldav
