#include "commandline/IcalExport.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <tuple>

#include "calendar/DateArithmetic.h"
#include "commandline/LocaleText.h"
#include "console/Cp437.h"
#include "tasks/DueDates.h"
#include "tasks/TextPieces.h"

namespace piptub::commandline {
namespace {

constexpr const char* productId = "-//PIPTUB//piptub " PIPTUB_VERSION "//EN";

// Field text as calendar text: each byte its UTF-8 glyph, but the bytes
// below 32 (control keys typed into a field, line ends inside the quotes of
// a hand-made file) as spaces, as the printouts have them.
std::string calendarText(std::string_view cp437) {
  std::string text;
  text.reserve(cp437.size());
  for (char byte : cp437) {
    const auto value = static_cast<unsigned char>(byte);
    text += value < 32 ? std::string(" ") : cp437::glyphUtf8(value);
  }
  return text;
}

// FNV-1a, 64 bits: a hash that is the same on every machine and every run.
// Each piece is preceded by its length, so that "ab","c" and "a","bc" differ.
std::uint64_t stableHash(const std::vector<std::string_view>& pieces) {
  std::uint64_t hash = 0xcbf29ce484222325u;
  auto add = [&hash](unsigned char byte) {
    hash ^= byte;
    hash *= 0x100000001b3u;
  };
  for (std::string_view piece : pieces) {
    for (std::size_t size = piece.size(), count = 0; count < sizeof size; ++count, size >>= 8)
      add(static_cast<unsigned char>(size & 0xff));
    for (char c : piece) add(static_cast<unsigned char>(c));
  }
  return hash;
}

icaltimetype dateValue(CalendarDate date) {
  icaltimetype value{};
  value.year = date.year;
  value.month = date.month;
  value.day = date.day;
  value.is_date = 1;
  return value;
}

// The start of the day an entry was entered, in local time.
std::time_t startOfDay(CalendarDate date) {
  std::tm local{};
  local.tm_year = date.year - 1900;
  local.tm_mon = date.month - 1;
  local.tm_mday = date.day;
  local.tm_isdst = -1;
  return std::mktime(&local);
}

}  // namespace

std::optional<CalendarDate> enteredDateOf(std::string_view dated) {
  if (dated.size() != 10 || dated[2] != '-' || dated[5] != '-') return std::nullopt;
  const auto month = digitsValue(dated.substr(0, 2)), day = digitsValue(dated.substr(3, 2)),
             year = digitsValue(dated.substr(6, 4));
  if (!month || !day || !year || *year == 0) return std::nullopt;
  return calendarDate(*year, *month, *day);
}

std::string descriptionOf(const TaskEntry& entry) {
  std::vector<std::string> lines;
  for (const std::string& comment : entry.comments)
    if (!comment.empty()) lines.push_back(calendarText(comment));
  if (!entry.reference.empty()) lines.push_back("Reference: " + calendarText(entry.reference));
  if (!entry.due.empty() && !dueDateOf(entry.due)) lines.push_back("Due-Date: " + calendarText(entry.due));
  std::string text;
  for (const std::string& line : lines) {
    if (!text.empty()) text += '\n';
    text += line;
  }
  return text;
}

std::vector<std::string> uidsOf(std::string_view workFileName, const std::vector<TaskEntry>& entries) {
  std::vector<std::string> uids;
  std::map<std::tuple<std::string, std::string, std::string, std::string>, int> seen;
  for (const TaskEntry& entry : entries) {
    const int occurrence = ++seen[{entry.job, entry.dated, entry.due, entry.reference}];
    const std::uint64_t hash = stableHash({workFileName, entry.job, entry.dated, entry.due, entry.reference});
    char text[64];
    std::snprintf(text, sizeof text, "%016llx-%d@piptub", static_cast<unsigned long long>(hash), occurrence);
    uids.emplace_back(text);
  }
  return uids;
}

std::string icalendarText(const IcalLibrary& ical, std::string_view workFileName, const std::vector<TaskEntry>& entries,
                          std::time_t now) {
  icaltimezone* utc = ical.utcZone();
  icalcomponent* calendar = ical.newComponent(ICAL_VCALENDAR_COMPONENT);
  if (!calendar) return {};
  ical.addProperty(calendar, ical.newVersion("2.0"));
  ical.addProperty(calendar, ical.newProductId(productId));

  const icaltimetype stamp = ical.timeFromTimeT(now, 0, utc);
  const std::vector<std::string> uids = uidsOf(workFileName, entries);
  for (std::size_t row = 0; row < entries.size(); ++row) {
    const TaskEntry& entry = entries[row];
    icalcomponent* todo = ical.newComponent(ICAL_VTODO_COMPONENT);
    ical.addProperty(todo, ical.newUid(uids[row].c_str()));
    ical.addProperty(todo, ical.newTimeStamp(stamp));
    if (auto entered = enteredDateOf(entry.dated)) {
      // A date the system clock cannot hold (only a hand-made file has one) goes without.
      // Nor does libical write a time after the year 3000: it writes the null
      // time's text then, which a parser refuses along with the whole calendar.
      if (const std::time_t created = startOfDay(*entered); created != static_cast<std::time_t>(-1)) {
        if (const icaltimetype time = ical.timeFromTimeT(created, 0, utc); time.year >= 1 && time.year <= 3000)
          ical.addProperty(todo, ical.newCreated(time));
      }
    }
    if (!entry.job.empty()) ical.addProperty(todo, ical.newSummary(calendarText(entry.job).c_str()));
    if (std::string description = descriptionOf(entry); !description.empty())
      ical.addProperty(todo, ical.newDescription(description.c_str()));
    if (auto due = dueDateOf(entry.due)) ical.addProperty(todo, ical.newDue(dateValue(*due)));
    ical.addProperty(todo, ical.newStatus(ICAL_STATUS_NEEDSACTION));
    ical.addComponent(calendar, todo);
  }

  char* text = ical.asText(calendar);
  std::string result = text ? std::string(text) : std::string();
  if (text) ical.freeBuffer(text);
  ical.freeComponent(calendar);
  return result;
}

}  // namespace piptub::commandline
