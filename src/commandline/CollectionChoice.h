#pragma once

#include <optional>
#include <string>

#include "caldav/CalendarCollection.h"
#include "commandline/CommandLine.h"

namespace piptub::commandline {

// The collection `piptub --sync URL` syncs with, its facts read: the one
// the last sync from URL used (`remembered`, one PROPFIND as before), URL
// itself when it is a calendar collection, else the one collection for
// to-dos of the user's calendar home found from URL, or the one that
// --sync-make names (made when the home has none of that name). None when
// the home has no such collection or several (listed on the output stream,
// display name and URL, one a line) or the server said no; each is told on
// the error stream and `status` is the exit status. A collection that is
// no calendar or holds no to-dos is refused the same way.
std::optional<caldav::CalendarCollection> chooseCollection(caldav::HttpSession& http, const caldav::XmlLibrary& xml,
                                                           const Request& request, const std::string& remembered,
                                                           caldav::CollectionFacts& facts, Context& context,
                                                           int& status);

// piptub --sync-list URL: the collections for to-dos of the calendar home
// found from URL, each with its display name, URL and number of to-dos, one
// a line; nothing is written. 0, or 2 when the server could not say.
int listTodoCollections(const Request& request, Context& context);

}  // namespace piptub::commandline
