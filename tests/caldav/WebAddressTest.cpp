/*
 * Checks how URLs are resolved and compared while a user's calendars are looked for, and how a new
 * collection gets the last part of its path. WebAddresses turns a base and a reference into an
 * absolute URL with its parts, and sameServer() compares two such results to decide whether
 * discovery may follow a link. newCollectionSegment() needs no library, so its test runs without
 * the fixture.
 */
#include "caldav/WebAddress.h"

#include <gtest/gtest.h>

#include "caldav/CollectionDiscovery.h"

namespace piptub::caldav {
namespace {

// Loads the URL parser for each test and stops before the test body if that fails.
class WebAddressTest : public testing::Test {
 protected:
  void SetUp() override {
    addresses = WebAddresses::load();
    ASSERT_TRUE(addresses) << "libcurl's URL parser cannot be loaded";
  }
  std::unique_ptr<WebAddresses> addresses;
};

TEST_F(WebAddressTest, ResolvesWhatServersGiveAgainstTheURLAsked) {
  struct Case {
    const char* base;
    const char* reference;
    const char* url;
  };
  // A relative reference replaces what follows the last "/" of the base, so "../c/" against /a/b/
  // gives /a/c/. One that begins with "//" takes over only the scheme, and so leads to another
  // host. An empty one gives the base back.
  const Case cases[] = {
      {"http://127.0.0.1:5232/.well-known/caldav", "/", "http://127.0.0.1:5232/"},
      {"https://Cloud.Example.org/.well-known/caldav", "/remote.php/dav/", "https://Cloud.Example.org/remote.php/dav/"},
      {"https://cloud.example.org/dav/", "principals/me/", "https://cloud.example.org/dav/principals/me/"},
      {"https://cloud.example.org/a/b/", "../c/", "https://cloud.example.org/a/c/"},
      {"http://cloud.example.org/x", "https://cloud.example.org:8443/dav/", "https://cloud.example.org:8443/dav/"},
      {"https://cloud.example.org/x", "//evil.example/dav/", "https://evil.example/dav/"},
      {"https://cloud.example.org/dav/", "", "https://cloud.example.org/dav/"},
  };
  for (const Case& c : cases) {
    const auto address = addresses->resolve(c.base, c.reference);
    ASSERT_TRUE(address) << c.base << " " << c.reference;
    EXPECT_EQ(address->url, c.url);
  }
  const auto parts = addresses->resolve("HTTPS://Cloud.Example.org/dav/");
  ASSERT_TRUE(parts);
  EXPECT_EQ(parts->scheme, "https");
  // The host is put in lower case for comparing, although the url keeps the spelling it was given,
  // as the Cloud.Example.org case above shows.
  EXPECT_EQ(parts->host, "cloud.example.org");
  // Filled in from the scheme, since the URL names no port.
  EXPECT_EQ(parts->port, "443");
  EXPECT_EQ(parts->path, "/dav/");
  // Only http and https are accepted, and a URL without a host is no address.
  for (const char* reference : {"ftp://cloud.example.org/", "file:///etc/passwd", "http://"})
    EXPECT_FALSE(addresses->resolve("https://cloud.example.org/", reference)) << reference;
  EXPECT_FALSE(addresses->resolve("cloud.example.org/dav/")) << "a URL without its scheme";
}

TEST_F(WebAddressTest, DiscoveryStaysOnTheHostAndNeverLeavesHttps) {
  struct Case {
    const char* from;
    const char* to;
    bool followed;
  };
  const Case cases[] = {
      {"http://cal.example.org/.well-known/caldav", "http://cal.example.org/dav/", true},
      {"http://cal.example.org/", "http://cal.example.org:8080/dav/", true},
      {"http://cal.example.org/", "https://cal.example.org/dav/", true},
      {"https://cal.example.org/", "https://CAL.example.org/dav/", true},
      {"https://cal.example.org/", "http://cal.example.org/dav/", false},
      {"http://cal.example.org/", "http://other.example.org/dav/", false},
      {"http://127.0.0.1:5232/", "http://localhost:5232/", false},
      {"https://cal.example.org/", "https://cal.example.org.evil.example/", false},
  };
  for (const Case& c : cases) {
    const auto from = addresses->resolve(c.from);
    const auto to = addresses->resolve(c.to);
    ASSERT_TRUE(from && to);
    EXPECT_EQ(sameServer(*from, *to), c.followed) << c.from << " -> " << c.to;
  }
}

TEST(NewCollectionSegmentTest, ANewCollectionIsNamedAfterItsDisplayNameWhereThatIsFree) {
  struct Case {
    const char* displayName;
    std::vector<std::string> taken;
    const char* segment;
  };
  const Case cases[] = {
      {"Jobs", {}, "jobs"},
      {"  Job list & more!", {}, "job-list-more"},
      {"Aufgaben für März", {}, "aufgaben-f-r-m-rz"},
      {"ジョブ", {}, "todos"},
      {"Jobs", {"/u/jobs/", "/u/jobs-2/", "/u/other/"}, "jobs-3"},
      {"Jobs", {"/elsewhere/jobs/"}, "jobs"},
      {"A very long name that goes on and on and on beyond forty letters", {},
       "a-very-long-name-that-goes-on-and-on-and"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(newCollectionSegment(c.displayName, "/u/", c.taken), c.segment) << c.displayName;
}

}  // namespace
}  // namespace piptub::caldav
