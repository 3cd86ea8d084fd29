/*
 * Checks how a WebDAV multistatus body becomes responses with their properties, using literal XML
 * in several server styles. The fixture loads libxml2 before each test, and the tests pass that
 * library to readMultistatus(), which gives an empty result for a body it refuses. The accepted
 * answers cover collection properties, calendar items and an item that is gone; the refused ones
 * cover other documents, broken XML and anything with a document type.
 */
#include "caldav/DavXml.h"

#include <gtest/gtest.h>

namespace piptub::caldav {
namespace {

// Each test gets its own XmlLibrary. The fatal assertion in SetUp() makes GoogleTest skip the test
// body, so `*xml` is not reached with a null pointer when the library cannot be loaded.
class DavXmlTest : public testing::Test {
 protected:
  void SetUp() override {
    xml = XmlLibrary::load();
    ASSERT_TRUE(xml) << "libxml2 cannot be loaded";
  }
  std::unique_ptr<XmlLibrary> xml;
};

// Servers choose their own prefixes, or none; what counts is the namespace.
TEST_F(DavXmlTest, ReadsTheCollectionsPropertiesWhateverThePrefixes) {
  // The same facts in two spellings: DAV: as the default namespace, then under the prefix d. The
  // second puts blanks around the sync token, which must be trimmed to "tok-1", while the quotes
  // of the ctag belong to its value and stay. One component set names VEVENT and VTODO, the other
  // VTODO alone, and both mean that to-dos are held.
  const char* answers[] = {
      R"(<?xml version="1.0"?><multistatus xmlns="DAV:" xmlns:C="urn:ietf:params:xml:ns:caldav"
           xmlns:CS="http://calendarserver.org/ns/"><response><href>/u/jobs/</href><propstat><prop>
           <resourcetype><C:calendar/><collection/></resourcetype><sync-token>tok-1</sync-token>
           <CS:getctag>"ctag-1"</CS:getctag><C:supported-calendar-component-set><C:comp name="VEVENT"/>
           <C:comp name="VTODO"/></C:supported-calendar-component-set></prop><status>HTTP/1.1 200 OK</status>
           </propstat></response></multistatus>)",
      R"(<d:multistatus xmlns:d="DAV:" xmlns:cal="urn:ietf:params:xml:ns:caldav" xmlns:x="http://calendarserver.org/ns/">
           <d:response><d:href>/u/jobs/</d:href><d:propstat><d:prop><d:resourcetype><d:collection/><cal:calendar/>
           </d:resourcetype><d:sync-token> tok-1 </d:sync-token><x:getctag>"ctag-1"</x:getctag>
           <cal:supported-calendar-component-set><cal:comp name="VTODO"/></cal:supported-calendar-component-set>
           </d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response></d:multistatus>)",
  };
  for (const char* answer : answers) {
    const auto multistatus = readMultistatus(*xml, answer);
    ASSERT_TRUE(multistatus);
    // Fatal, because the next line indexes the first response.
    ASSERT_EQ(multistatus->responses.size(), 1u);
    const DavResponse& self = multistatus->responses[0];
    EXPECT_TRUE(self.isCalendar);
    EXPECT_EQ(self.holdsTodos, true);
    EXPECT_EQ(self.syncToken, "tok-1");
    EXPECT_EQ(self.ctag, "\"ctag-1\"");
  }
}

// holdsTodos has three states: no value when the server gives no component set, false when the set
// names other kinds only, as VEVENT here, and true when VTODO is among them. A caller has to tell
// "not said" from "no".
TEST_F(DavXmlTest, TellsAPlainCollectionAndOneWithoutToDos) {
  const auto plain = readMultistatus(*xml, R"(<multistatus xmlns="DAV:"><response><href>/u/</href><propstat><prop>
      <resourcetype><collection/></resourcetype></prop><status>HTTP/1.1 200 OK</status></propstat>
      <propstat><prop><sync-token/></prop><status>HTTP/1.1 404 Not Found</status></propstat></response></multistatus>)");
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->responses[0].isCalendar);
  EXPECT_FALSE(plain->responses[0].holdsTodos.has_value());
  EXPECT_FALSE(plain->responses[0].syncToken.has_value()) << "a property in a 404 propstat is not there";
  const auto events = readMultistatus(*xml, R"(<multistatus xmlns="DAV:" xmlns:C="urn:ietf:params:xml:ns:caldav">
      <response><href>/u/e/</href><propstat><prop><C:supported-calendar-component-set><C:comp name="VEVENT"/>
      </C:supported-calendar-component-set></prop><status>HTTP/1.1 200 OK</status></propstat></response></multistatus>)");
  ASSERT_TRUE(events);
  EXPECT_EQ(events->responses[0].holdsTodos, false);
}

TEST_F(DavXmlTest, ReadsAReportWithItemsAndOneThatIsGone) {
  // The &#13; references bring the carriage returns into the text, since an XML parser turns a
  // literal CR LF into a bare LF. With the line break that follows each reference, the item must
  // come out with the CR LF line ends that iCalendar uses, and &amp; as a plain &.
  const auto report = readMultistatus(*xml, R"(<?xml version="1.0"?>
      <multistatus xmlns="DAV:" xmlns:C="urn:ietf:params:xml:ns:caldav"><sync-token>tok-2</sync-token>
      <response><href>/u/jobs/a.ics</href><propstat><prop><getetag>"e1"</getetag>
      <C:calendar-data>BEGIN:VCALENDAR&#13;
SUMMARY:a &amp; b&#13;
END:VCALENDAR&#13;
</C:calendar-data></prop><status>HTTP/1.1 200 OK</status></propstat></response>
      <response><href>http://host/u/jobs/b.ics</href><status>HTTP/1.1 404 Not Found</status></response>
      </multistatus>)");
  ASSERT_TRUE(report);
  ASSERT_EQ(report->responses.size(), 2u);
  EXPECT_EQ(report->responses[0].etag, "\"e1\"");
  EXPECT_EQ(report->responses[0].calendarData, "BEGIN:VCALENDAR\r\nSUMMARY:a & b\r\nEND:VCALENDAR\r\n");
  // This response has a status of its own and no propstat, which is how a deleted item is
  // reported. Its href stays an absolute URL as sent; reading the XML does not reduce it to a
  // path.
  EXPECT_EQ(report->responses[1].status, 404);
  EXPECT_EQ(report->responses[1].href, "http://host/u/jobs/b.ics");
}

TEST_F(DavXmlTest, RefusesWhatIsNoMultistatus) {
  // In turn: nothing at all, plain text, a login page in place of an answer, elements that are cut
  // off and in no namespace, and a document type with an external entity that names a local file.
  for (const char* body : {"", "not xml", "<html><body>Login</body></html>", "<multistatus><response>",
                           R"(<!DOCTYPE m [<!ENTITY x SYSTEM "file:///etc/passwd">]><m>&x;</m>)"})
    EXPECT_FALSE(readMultistatus(*xml, body)) << body;
}

// A listing that declares entities is not read: one entity of 10 kB named
// 10 000 times would be 100 MB of calendar data from a 100 kB answer.
TEST_F(DavXmlTest, RefusesAListingWithADocumentType) {
  std::string references;
  for (int i = 0; i < 10000; ++i) references += "&a;";
  // The listing is complete apart from the entity it uses: &a; is declared in the document type
  // put before it below, so the first reading has a declaration for each reference.
  const std::string listing = R"(<multistatus xmlns="DAV:" xmlns:C="urn:ietf:params:xml:ns:caldav">)"
                              R"(<response><href>/u/jobs/a.ics</href><propstat><prop><getetag>"e1"</getetag>)"
                              "<C:calendar-data>" + references + "</C:calendar-data></prop>"
                              R"(<status>HTTP/1.1 200 OK</status></propstat></response></multistatus>)";
  EXPECT_FALSE(readMultistatus(*xml, R"(<?xml version="1.0"?><!DOCTYPE multistatus [<!ENTITY a ")" +
                                         std::string(10000, 'x') + R"(">]>)" + listing));
  // The counter-check: the same listing without its calendar-data element is read, so its
  // remaining markup is not what gets it refused. The cut has to take out the references too, as
  // &a; is undeclared without the document type. 18 is the length of the closing tag
  // </C:calendar-data>.
  EXPECT_TRUE(readMultistatus(*xml, listing.substr(0, listing.find("<C:calendar-data>")) +
                                        listing.substr(listing.find("</C:calendar-data>") + 18)));
}

}  // namespace
}  // namespace piptub::caldav
