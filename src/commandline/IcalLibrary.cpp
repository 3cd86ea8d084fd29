/*
 * Opens libical through the dynamic loader and fills a table of function pointers by symbol name,
 * so that a caller gets either a complete table or a null pointer, never a partly filled one.
 */
#include "commandline/IcalLibrary.h"

#include <dlfcn.h>

#include "console/LibrarySymbol.h"

namespace piptub::commandline {

std::unique_ptr<IcalLibrary> IcalLibrary::load(const char* libraryName) {
  // RTLD_NOW resolves the library's function references here, so one with an unmet dependency
  // gives a null handle now instead of failing at a later call.
  void* library = dlopen(libraryName, RTLD_NOW | RTLD_LOCAL);
  if (!library) return nullptr;
  auto ical = std::make_unique<IcalLibrary>();
  // The && chain stops at the first name that is not found and leaves the later pointers unfilled.
  const bool complete = lookUp(library, "icalcomponent_new", ical->newComponent) &&
                        lookUp(library, "icalcomponent_add_component", ical->addComponent) &&
                        lookUp(library, "icalcomponent_add_property", ical->addProperty) &&
                        lookUp(library, "icalcomponent_as_ical_string_r", ical->asText) &&
                        lookUp(library, "icalcomponent_free", ical->freeComponent) &&
                        lookUp(library, "icalmemory_free_buffer", ical->freeBuffer) &&
                        lookUp(library, "icalproperty_new_version", ical->newVersion) &&
                        lookUp(library, "icalproperty_new_prodid", ical->newProductId) &&
                        lookUp(library, "icalproperty_new_uid", ical->newUid) &&
                        lookUp(library, "icalproperty_new_dtstamp", ical->newTimeStamp) &&
                        lookUp(library, "icalproperty_new_created", ical->newCreated) &&
                        lookUp(library, "icalproperty_new_summary", ical->newSummary) &&
                        lookUp(library, "icalproperty_new_description", ical->newDescription) &&
                        lookUp(library, "icalproperty_new_due", ical->newDue) &&
                        lookUp(library, "icalproperty_new_status", ical->newStatus) &&
                        lookUp(library, "icaltimezone_get_utc_timezone", ical->utcZone) &&
                        lookUp(library, "icaltime_from_timet_with_zone", ical->timeFromTimeT);
  if (!complete) {
    dlclose(library);
    return nullptr;
  }
  // The handle is dropped without dlclose, so the pointers stay valid even in copies that outlive
  // the struct.
  return ical;
}

}  // namespace piptub::commandline
