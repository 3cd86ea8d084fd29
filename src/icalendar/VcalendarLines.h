#pragma once

#include <string>

// The older vCalendar 1.0 (as phones and organisers export it) made
// iCalendar text, line by line: quoted-printable values in their own
// character set, and the words and names it has for what iCalendar says
// otherwise.
namespace piptub::icalendar {

// A vCalendar 1.0 content line as iCalendar: a quoted-printable value
// decoded, a value in another character set (CHARSET) made UTF-8 and both
// escaped as iCalendar text, without those parameters; "NEEDS ACTION" as
// STATUS NEEDS-ACTION; DCREATED (the time it was made) as CREATED. Other
// lines as they are. Sets `unreadable` when a value names no character set
// the C library knows, or is not in it.
std::string fromVcalendar(const std::string& line, bool& unreadable);

}  // namespace piptub::icalendar
