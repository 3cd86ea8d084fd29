/*
 * Checks the XML side of finding a user's calendars: reading the answers that name the principal,
 * the calendar homes and the members of a home, and building the body that makes a new to-do
 * calendar. readDiscoveryAnswer() gives one resource for each response that has an href, or an
 * empty result for a body it refuses. Properties a server does not have stay without a value
 * instead of turning into empty text or false. The body for a new calendar is checked as text and
 * then parsed with libxml2 itself.
 */
#include "caldav/DiscoveryXml.h"

#include <gtest/gtest.h>

#include "caldav/DavXml.h"

namespace piptub::caldav {
namespace {

// Loads libxml2 anew for each test; when that fails, the fatal assertion in SetUp() keeps the test
// body from running with a null `xml`.
class DiscoveryXmlTest : public testing::Test {
 protected:
  void SetUp() override {
    xml = XmlLibrary::load();
    ASSERT_TRUE(xml) << "libxml2 cannot be loaded";
  }
  std::unique_ptr<XmlLibrary> xml;
};

// The answers of two servers to the PROPFIND of the server's root and of
// the principal, with their own prefixes and the properties they lack in a
// propstat of 404.
TEST_F(DiscoveryXmlTest, ReadsThePrincipalAndTheCalendarHome) {
  // What one answer must yield. A principal of nullopt means that the server named none, and empty
  // homes mean that it gave no calendar home.
  struct Case {
    const char* answer;
    std::optional<std::string> principal;
    std::vector<std::string> homes;
  };
  // The first answer has its calendar-home-set in a 404 propstat, so it yields a principal but no
  // home. The second puts the status before the prop, which must not matter, and gives two homes:
  // both are kept in their order, the blanks around the first are trimmed, and the one on another
  // host is passed on as it stands, since reading does not judge where an href leads.
  const Case cases[] = {
      {R"(<?xml version='1.0' encoding='utf-8'?>
<multistatus xmlns="DAV:" xmlns:C="urn:ietf:params:xml:ns:caldav"><response><href>/</href><propstat><prop>)"
       R"(<resourcetype><collection /></resourcetype><current-user-principal><href>/jobs/</href>)"
       R"(</current-user-principal></prop><status>HTTP/1.1 200 OK</status></propstat><propstat><prop>)"
       R"(<C:calendar-home-set /></prop><status>HTTP/1.1 404 Not Found</status></propstat></response></multistatus>)",
       "/jobs/", {}},
      {R"(<ns0:multistatus xmlns:ns0="DAV:" xmlns:ns1="urn:ietf:params:xml:ns:caldav"><ns0:response>)"
       R"(<ns0:href>/user/</ns0:href><ns0:propstat><ns0:status>HTTP/1.1 200 OK</ns0:status><ns0:prop>)"
       R"(<ns0:resourcetype><ns0:principal /></ns0:resourcetype><ns0:current-user-principal>)"
       R"(<ns0:href>/user/</ns0:href></ns0:current-user-principal><ns1:calendar-home-set>)"
       R"(<ns0:href> /user/calendars/ </ns0:href><ns0:href>https://other.example/u/</ns0:href>)"
       R"(</ns1:calendar-home-set></ns0:prop></ns0:propstat></ns0:response></ns0:multistatus>)",
       "/user/", {"/user/calendars/", "https://other.example/u/"}},
      // A server that does not know the user: no href in the principal.
      {R"(<d:multistatus xmlns:d="DAV:"><d:response><d:href>/</d:href><d:propstat><d:prop>)"
       R"(<d:current-user-principal><d:unauthenticated/></d:current-user-principal></d:prop>)"
       R"(<d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response></d:multistatus>)",
       std::nullopt, {}},
  };
  for (const Case& c : cases) {
    const auto resources = readDiscoveryAnswer(*xml, c.answer);
    ASSERT_TRUE(resources);
    // Fatal, because front() on an empty list is undefined.
    ASSERT_EQ(resources->size(), 1u);
    EXPECT_EQ(resources->front().principal, c.principal);
    EXPECT_EQ(resources->front().calendarHomes, c.homes);
    // None of these resources has a calendar element in its resourcetype, so a principal or a root
    // must not pass for a calendar.
    EXPECT_FALSE(resources->front().isCalendar);
  }
}

TEST_F(DiscoveryXmlTest, TellsWhichMembersOfAHomeAreCalendarsAndWhichTakeToDos) {
  // Five responses: the home itself, a calendar for to-dos, one for events, one whose component
  // set is in a 404 propstat, and one without an href.
  const auto members = readDiscoveryAnswer(*xml, R"(<multistatus xmlns="DAV:" xmlns:C="urn:ietf:params:xml:ns:caldav">
    <response><href>/u/</href><propstat><prop><resourcetype><collection/></resourcetype></prop>
      <status>HTTP/1.1 200 OK</status></propstat></response>
    <response><href>/u/jobs/</href><propstat><prop><resourcetype><C:calendar/><collection/></resourcetype>
      <displayname>Jobs &amp; more</displayname><C:supported-calendar-component-set><C:comp name="VTODO"/>
      </C:supported-calendar-component-set></prop><status>HTTP/1.1 200 OK</status></propstat></response>
    <response><href>/u/meetings/</href><propstat><prop><resourcetype><C:calendar/><collection/></resourcetype>
      <C:supported-calendar-component-set><C:comp name="VEVENT"/></C:supported-calendar-component-set></prop>
      <status>HTTP/1.1 200 OK</status></propstat><propstat><prop><displayname/></prop>
      <status>HTTP/1.1 404 Not Found</status></propstat></response>
    <response><href>/u/old/</href><propstat><prop><resourcetype><C:calendar/><collection/></resourcetype>
      <displayname>Old</displayname></prop><status>HTTP/1.1 200 OK</status></propstat>
      <propstat><prop><C:supported-calendar-component-set/></prop><status>HTTP/1.1 404 Not Found</status></propstat>
    </response>
    <response><propstat><prop><displayname>no href</displayname></prop><status>HTTP/1.1 200 OK</status></propstat>
    </response></multistatus>)");
  ASSERT_TRUE(members);
  ASSERT_EQ(members->size(), 4u) << "a response without an href is left out";
  // Resources keep the order of the responses, and the one left out stands last, so these
  // positions match the document. The size check above must come first, as the indexing is
  // unchecked.
  const DiscoveredResource &home = (*members)[0], &jobs = (*members)[1], &meetings = (*members)[2],
                           &old = (*members)[3];
  EXPECT_FALSE(home.isCalendar);
  EXPECT_TRUE(jobs.isCalendar);
  EXPECT_EQ(jobs.displayName, "Jobs & more");
  // Read from the component set: VTODO gives true, VEVENT alone gives false, and a set found only
  // in a 404 propstat gives no value. A caller that treats no value as false would pass over
  // calendars that do take to-dos.
  EXPECT_EQ(jobs.holdsTodos, true);
  EXPECT_EQ(meetings.holdsTodos, false);
  EXPECT_FALSE(meetings.displayName.has_value()) << "a property in a 404 propstat is not there";
  EXPECT_FALSE(old.holdsTodos.has_value()) << "no component set: a calendar for every kind of item";
}

TEST_F(DiscoveryXmlTest, WhatIsNoMultistatusIsNone) {
  // The third body has the right namespace but is cut off; the fourth is well-formed but its
  // elements are in no namespace, so the name multistatus alone is not enough.
  for (const char* body : {"", "<html><body>Welcome</body></html>", "<multistatus xmlns=\"DAV:\"><response>",
                           "<multistatus><response/></multistatus>"})
    EXPECT_FALSE(readDiscoveryAnswer(*xml, body)) << body;
}

// A server's answer that declares entities is not read: one entity of
// 10 kB named 10 000 times would be 100 MB of display name.
TEST_F(DiscoveryXmlTest, AnAnswerWithADocumentTypeIsNotRead) {
  std::string references;
  for (int i = 0; i < 10000; ++i) references += "&a;";
  // Apart from its document type this is an ordinary answer with a principal. The entity is
  // declared and the XML is well-formed, so the document type and the expansion it leads to are
  // the only grounds for refusal.
  const std::string body = R"(<?xml version="1.0"?><!DOCTYPE d:multistatus [<!ENTITY a ")" + std::string(10000, 'x') +
                           R"(">]><d:multistatus xmlns:d="DAV:"><d:response><d:href>/</d:href><d:propstat><d:prop>)"
                           "<d:displayname>" + references + "</d:displayname>"
                           R"(<d:current-user-principal><d:href>/p/</d:href></d:current-user-principal></d:prop>)"
                           R"(<d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response></d:multistatus>)";
  EXPECT_FALSE(readDiscoveryAnswer(*xml, body));
  // A document type that declares nothing is refused as well: the rule goes by its presence, not
  // by the number or size of its entities.
  const std::string declared = R"(<?xml version="1.0"?><!DOCTYPE d:multistatus []>)"
                               R"(<d:multistatus xmlns:d="DAV:"><d:response><d:href>/</d:href></d:response>)"
                               R"(</d:multistatus>)";
  EXPECT_FALSE(readDiscoveryAnswer(*xml, declared));
  // The same text from its root element on is read. The search includes the "<", so it passes over
  // the name in the DOCTYPE and finds the element itself.
  EXPECT_TRUE(readDiscoveryAnswer(*xml, declared.substr(declared.find("<d:multistatus"))));
}

TEST_F(DiscoveryXmlTest, TheMakingBodyAsksForToDosOnlyAndEscapesTheName) {
  const std::string body = makeTodoCalendarBody("Jobs <home> & \"more\"");
  // In element text < and & must be escaped, and > is escaped with them. Double quotes need it
  // only inside attribute values, so they stay as typed.
  EXPECT_NE(body.find("<d:displayname>Jobs &lt;home&gt; &amp; \"more\"</d:displayname>"), std::string::npos) << body;
  EXPECT_NE(body.find(R"(<c:supported-calendar-component-set><c:comp name="VTODO"/>)"
                      R"(</c:supported-calendar-component-set>)"),
            std::string::npos);
  // It is well-formed XML, as a server reads it.
  EXPECT_FALSE(readMultistatus(*xml, body)) << "a mkcalendar body is no multistatus";
  // The refusal above would also come from broken XML, so the body is parsed directly here.
  // Without a recovery option libxml2 returns null for a document that is not well-formed, and
  // XML_PARSE_NONET keeps it off the network.
  xmlDoc* document = xml->readMemory(body.data(), static_cast<int>(body.size()), nullptr, nullptr, XML_PARSE_NONET);
  ASSERT_NE(document, nullptr);
  // The parsed tree belongs to the caller and is freed through the same loaded library.
  xml->freeDocument(document);
}

}  // namespace
}  // namespace piptub::caldav
