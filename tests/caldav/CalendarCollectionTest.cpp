#include "caldav/CalendarCollection.h"

#include <gtest/gtest.h>

#include "support/LoopbackServers.h"

namespace piptub::caldav {
namespace {

bool never() { return false; }

// An item the server named no version tag for is never written over or
// deleted: the request would go out without If-Match.
TEST(CalendarCollectionTest, NoWriteOverAnItemWithoutVersionTag) {
  const std::unique_ptr<CurlLibrary> curl = CurlLibrary::load();
  const std::unique_ptr<XmlLibrary> xml = XmlLibrary::load();
  ASSERT_TRUE(curl && xml);
  HttpSession http(*curl, never, 1);
  CalendarCollection collection(http, *xml, "http://127.0.0.1:9/jobs/");
  std::string etag;
  EXPECT_EQ(collection.replace("/jobs/a.ics", "BEGIN:VCALENDAR", etag).kind, ServerOutcome::Kind::refused);
  EXPECT_EQ(collection.remove("/jobs/a.ics", "").kind, ServerOutcome::Kind::refused);
  EXPECT_EQ(http.requestCount(), 0);
}

// Nothing goes out for an href that is no member of the collection, what
// ever asks for it: not the login, not a request.
TEST(CalendarCollectionTest, NothingGoesOutForAnHrefOutsideTheCollection) {
  const std::unique_ptr<CurlLibrary> curl = CurlLibrary::load();
  const std::unique_ptr<XmlLibrary> xml = XmlLibrary::load();
  ASSERT_TRUE(curl && xml);
  HttpSession http(*curl, never, 1);
  CalendarCollection collection(http, *xml, "http://127.0.0.1:9/jobs/");
  for (const std::string href : {"/victim/secret.ics", "/jobs/../other/b.ics", "http://evil.example/jobs/a.ics",
                                 "file:///etc/passwd", "/jobs/%2e%2e/other/b.ics"}) {
    std::string data, etag = "\"1\"";
    EXPECT_FALSE(collection.holds(href)) << href;
    EXPECT_EQ(collection.get(href, data, etag).kind, ServerOutcome::Kind::refused) << href;
    EXPECT_EQ(collection.create(href, "x", etag).kind, ServerOutcome::Kind::refused) << href;
    EXPECT_EQ(collection.replace(href, "x", etag).kind, ServerOutcome::Kind::refused) << href;
    EXPECT_EQ(collection.remove(href, etag).kind, ServerOutcome::Kind::refused) << href;
    CollectionListing listing;
    EXPECT_EQ(collection.fetch({"/jobs/a.ics", href}, listing).kind, ServerOutcome::Kind::refused) << href;
  }
  EXPECT_TRUE(collection.holds("/jobs/a.ics"));
  EXPECT_EQ(http.requestCount(), 0);
}

// New items are named under the collection's path as the server spells it,
// so that the next listing gives the same hrefs.
TEST(CalendarCollectionTest, NewItemsGoUnderThePathAsTheServerSpellsIt) {
  const std::unique_ptr<CurlLibrary> curl = CurlLibrary::load();
  const std::unique_ptr<XmlLibrary> xml = XmlLibrary::load();
  ASSERT_TRUE(curl && xml);
  const std::string body =
      R"(<?xml version="1.0"?><d:multistatus xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:caldav">)"
      R"(<d:response><d:href>/me%40example.org/jobs/</d:href><d:propstat><d:prop>)"
      R"(<d:resourcetype><d:collection/><c:calendar/></d:resourcetype>)"
      R"(</d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response></d:multistatus>)";
  TalkingServer server("HTTP/1.1 207 Multi-Status\r\nContent-Type: application/xml\r\nContent-Length: " +
                           std::to_string(body.size()) + "\r\n\r\n" + body,
                       [] { return std::string(); });
  HttpSession http(*curl, never, 5);
  const std::string url = server.url();  // http://127.0.0.1:PORT/c/
  CalendarCollection collection(http, *xml, url.substr(0, url.size() - 2) + "me@example.org/jobs");
  EXPECT_EQ(collection.hrefFor("a.ics"), "/me@example.org/jobs/a.ics");
  CollectionFacts facts;
  ASSERT_TRUE(collection.facts(facts).ok());
  EXPECT_TRUE(facts.isCalendar);
  EXPECT_EQ(collection.hrefFor("a.ics"), "/me%40example.org/jobs/a.ics");
}

}  // namespace
}  // namespace piptub::caldav
