#pragma once

#include <libical/ical.h>

#include <memory>
#include <string>
#include <string_view>

namespace piptub::icalendar {

// The functions of libical that the iCalendar commands use, looked up in the
// shared library loaded at run time. The program is not linked with libical:
// the library and the ICU libraries it pulls in (some 35 MB) would be loaded
// at every start of the screen program, though only the iCalendar commands
// need them. Only the header's types are used at build time.
struct IcalLibrary {
  // Components.
  decltype(&::icalcomponent_new) newComponent;
  decltype(&::icalcomponent_add_component) addComponent;
  decltype(&::icalcomponent_remove_component) removeComponent;
  decltype(&::icalcomponent_add_property) addProperty;
  decltype(&::icalcomponent_remove_property) removeProperty;
  decltype(&::icalcomponent_as_ical_string_r) asText;
  decltype(&::icalcomponent_free) freeComponent;
  decltype(&::icalcomponent_isa) kindOf;
  decltype(&::icalcomponent_get_first_component) firstComponent;
  decltype(&::icalcomponent_get_next_component) nextComponent;
  decltype(&::icalcomponent_get_first_property) firstProperty;
  decltype(&::icalcomponent_get_next_property) nextProperty;
  decltype(&::icalcomponent_get_due) dueOf;
  decltype(&::icalcomponent_get_dtstamp) timeStampOf;
  decltype(&::icalcomponent_get_status) statusOf;
  decltype(&::icalmemory_free_buffer) freeBuffer;
  decltype(&::icalparser_parse_string) parse;

  // Properties.
  decltype(&::icalproperty_free) freeProperty;
  decltype(&::icalproperty_new_version) newVersion;
  decltype(&::icalproperty_new_prodid) newProductId;
  decltype(&::icalproperty_new_uid) newUid;
  decltype(&::icalproperty_new_dtstamp) newTimeStamp;
  decltype(&::icalproperty_new_created) newCreated;
  decltype(&::icalproperty_new_lastmodified) newLastModified;
  decltype(&::icalproperty_new_summary) newSummary;
  decltype(&::icalproperty_new_description) newDescription;
  decltype(&::icalproperty_new_due) newDue;
  decltype(&::icalproperty_new_status) newStatus;
  decltype(&::icalproperty_get_summary) summaryOf;
  decltype(&::icalproperty_get_description) descriptionOf;
  decltype(&::icalproperty_get_created) createdOf;
  decltype(&::icalproperty_get_uid) uidOf;
  decltype(&::icalproperty_get_xlicerror) errorTextOf;
  decltype(&::icalproperty_set_summary) setSummary;
  decltype(&::icalproperty_set_description) setDescription;
  decltype(&::icalproperty_new_x) newX;
  decltype(&::icalproperty_get_x) xValueOf;
  decltype(&::icalproperty_set_x) setX;
  decltype(&::icalproperty_get_x_name) xNameOf;
  decltype(&::icalproperty_set_x_name) setXName;

  // Times.
  decltype(&::icaltimezone_get_utc_timezone) utcZone;
  decltype(&::icaltime_from_timet_with_zone) timeFromTimeT;
  decltype(&::icaltime_as_timet_with_zone) timeTOf;

  // The library's name as the dynamic loader finds it.
  static constexpr const char* name = "libical.so.3";

  // Loads the library and looks up every function; empty when the library
  // or one of its functions is missing. It stays loaded for the rest of the run.
  static std::unique_ptr<IcalLibrary> load(const char* libraryName = name);
};

// A component of libical's that frees itself with the library's own call.
struct ComponentFree {
  decltype(&::icalcomponent_free) free = nullptr;
  void operator()(icalcomponent* component) const {
    if (component && free) free(component);
  }
};
using Component = std::unique_ptr<icalcomponent, ComponentFree>;
inline Component ownedComponent(const IcalLibrary& ical, icalcomponent* component) {
  return Component(component, ComponentFree{ical.freeComponent});
}

// The first X- property of a component with this name; null when it has none.
icalproperty* xPropertyOf(const IcalLibrary& ical, icalcomponent* component, std::string_view name);

// The text libical writes for a component: CR LF line ends, UTF-8, text
// escaped, lines folded at 75 octets. Empty when libical fails.
std::string textOf(const IcalLibrary& ical, icalcomponent* component);

}  // namespace piptub::icalendar
