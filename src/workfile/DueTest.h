#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "workfile/DateArithmetic.h"

namespace piptub {

// The date a due text names when it is six digits MMDDYY that form one, its
// year read through windowedYear(). Every teller of what is due (the task
// list, the start-up count, --due) and the export's DUE go by this date.
std::optional<CalendarDate> dueDateOf(std::string_view due);

// True when the due text names today or an earlier day; `today` is the
// clock's MM-DD-YYYY. A due text that is a date (dueDateOf) is compared as
// one. Any other non-empty text (short, not digits, a day the month does not
// have) is compared piece by piece as typed: its year (its last two
// characters), then its month (the first two), then its day (the third and
// fourth), each piece as text, except that a year of two digits is read
// through windowedYear() and compared with today's full year.
bool isDue(std::string_view due, std::string_view today);

// The display form of a due text, MM-DD-YY as typed; "--" when empty.
std::string formatDue(std::string_view due);

}  // namespace piptub
