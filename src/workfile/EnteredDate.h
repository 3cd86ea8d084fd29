#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "workfile/DateArithmetic.h"

namespace piptub {

// The date entered of an entry is its day as MM-DD-YYYY, the clock's date
// text on the day the entry was made. These read and write that form for
// everything that carries the date entered elsewhere (the iCalendar mapping,
// the sync).

// The date an entry was entered, from its MM-DD-YYYY text; nothing for any
// other text (another separator, a two-digit year, a day the month lacks).
std::optional<CalendarDate> enteredDateOf(std::string_view dated);

// The MM-DD-YYYY text of a date entered.
std::string enteredDateText(CalendarDate date);

}  // namespace piptub
