#include "commandline/caldav/CalendarCollection.h"

#include <gtest/gtest.h>

namespace piptub::commandline {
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

}  // namespace
}  // namespace piptub::commandline
