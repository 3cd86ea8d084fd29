#pragma once

#include <libical/ical.h>

#include <memory>

namespace piptub::commandline {

// The functions of libical that the iCalendar export uses, looked up in the
// shared library loaded at run time. The program is not linked with libical:
// the library and the ICU libraries it pulls in (some 35 MB) would be loaded
// at every start of the screen program, though only the export needs them.
// Only the header's types are used at build time.
struct IcalLibrary {
  decltype(&::icalcomponent_new) newComponent;
  decltype(&::icalcomponent_add_component) addComponent;
  decltype(&::icalcomponent_add_property) addProperty;
  decltype(&::icalcomponent_as_ical_string_r) asText;
  decltype(&::icalcomponent_free) freeComponent;
  decltype(&::icalmemory_free_buffer) freeBuffer;
  decltype(&::icalproperty_new_version) newVersion;
  decltype(&::icalproperty_new_prodid) newProductId;
  decltype(&::icalproperty_new_uid) newUid;
  decltype(&::icalproperty_new_dtstamp) newTimeStamp;
  decltype(&::icalproperty_new_created) newCreated;
  decltype(&::icalproperty_new_summary) newSummary;
  decltype(&::icalproperty_new_description) newDescription;
  decltype(&::icalproperty_new_due) newDue;
  decltype(&::icalproperty_new_status) newStatus;
  decltype(&::icaltimezone_get_utc_timezone) utcZone;
  decltype(&::icaltime_from_timet_with_zone) timeFromTimeT;

  // The library's name as the dynamic loader finds it.
  static constexpr const char* name = "libical.so.3";

  // Loads the library and looks up every function; empty when the library
  // or one of its functions is missing. It stays loaded for the rest of the run.
  static std::unique_ptr<IcalLibrary> load(const char* libraryName = name);
};

}  // namespace piptub::commandline
