/*
 * Loads libical at run time and fills the table of its functions, through which the other calls
 * here reach it. load comes first and gives either a complete table or none, so its users need not
 * test single pointers. The two helpers below work on components their caller keeps: one searches
 * the X- properties, the other turns libical's text buffer into a string.
 */
#include "icalendar/IcalLibrary.h"

#include <dlfcn.h>

#include "console/LibrarySymbol.h"

namespace piptub::icalendar {

std::unique_ptr<IcalLibrary> IcalLibrary::load(const char* libraryName) {
  // RTLD_NOW resolves what the library itself needs at once, so a missing dependency shows here as
  // a null handle and not in the middle of a later call. RTLD_LOCAL keeps its symbols out of the
  // lookups of libraries loaded afterwards.
  void* library = dlopen(libraryName, RTLD_NOW | RTLD_LOCAL);
  if (!library) return nullptr;
  auto ical = std::make_unique<IcalLibrary>();
  // The chain stops at the first name not found and leaves the pointers after it unset, which is
  // why an incomplete table is never handed out. A function added to the struct needs its line
  // here too, or its pointer stays null.
  const bool complete = lookUp(library, "icalcomponent_new", ical->newComponent) &&
                        lookUp(library, "icalcomponent_add_component", ical->addComponent) &&
                        lookUp(library, "icalcomponent_remove_component", ical->removeComponent) &&
                        lookUp(library, "icalcomponent_add_property", ical->addProperty) &&
                        lookUp(library, "icalcomponent_remove_property", ical->removeProperty) &&
                        lookUp(library, "icalcomponent_as_ical_string_r", ical->asText) &&
                        lookUp(library, "icalcomponent_free", ical->freeComponent) &&
                        lookUp(library, "icalcomponent_isa", ical->kindOf) &&
                        lookUp(library, "icalcomponent_get_first_component", ical->firstComponent) &&
                        lookUp(library, "icalcomponent_get_next_component", ical->nextComponent) &&
                        lookUp(library, "icalcomponent_get_first_property", ical->firstProperty) &&
                        lookUp(library, "icalcomponent_get_next_property", ical->nextProperty) &&
                        lookUp(library, "icalcomponent_get_due", ical->dueOf) &&
                        lookUp(library, "icalcomponent_get_dtstamp", ical->timeStampOf) &&
                        lookUp(library, "icalcomponent_get_status", ical->statusOf) &&
                        lookUp(library, "icalmemory_free_buffer", ical->freeBuffer) &&
                        lookUp(library, "icalparser_parse_string", ical->parse) &&
                        lookUp(library, "icalproperty_free", ical->freeProperty) &&
                        lookUp(library, "icalproperty_new_version", ical->newVersion) &&
                        lookUp(library, "icalproperty_new_prodid", ical->newProductId) &&
                        lookUp(library, "icalproperty_new_uid", ical->newUid) &&
                        lookUp(library, "icalproperty_new_dtstamp", ical->newTimeStamp) &&
                        lookUp(library, "icalproperty_new_created", ical->newCreated) &&
                        lookUp(library, "icalproperty_new_lastmodified", ical->newLastModified) &&
                        lookUp(library, "icalproperty_new_summary", ical->newSummary) &&
                        lookUp(library, "icalproperty_new_description", ical->newDescription) &&
                        lookUp(library, "icalproperty_new_due", ical->newDue) &&
                        lookUp(library, "icalproperty_new_status", ical->newStatus) &&
                        lookUp(library, "icalproperty_get_summary", ical->summaryOf) &&
                        lookUp(library, "icalproperty_get_description", ical->descriptionOf) &&
                        lookUp(library, "icalproperty_get_created", ical->createdOf) &&
                        lookUp(library, "icalproperty_get_uid", ical->uidOf) &&
                        lookUp(library, "icalproperty_get_xlicerror", ical->errorTextOf) &&
                        lookUp(library, "icalproperty_set_summary", ical->setSummary) &&
                        lookUp(library, "icalproperty_set_description", ical->setDescription) &&
                        lookUp(library, "icalproperty_new_x", ical->newX) &&
                        lookUp(library, "icalproperty_get_x", ical->xValueOf) &&
                        lookUp(library, "icalproperty_set_x", ical->setX) &&
                        lookUp(library, "icalproperty_get_x_name", ical->xNameOf) &&
                        lookUp(library, "icalproperty_set_x_name", ical->setXName) &&
                        lookUp(library, "icaltimezone_get_utc_timezone", ical->utcZone) &&
                        lookUp(library, "icaltime_from_timet_with_zone", ical->timeFromTimeT) &&
                        lookUp(library, "icaltime_as_timet_with_zone", ical->timeTOf);
  // Closing is possible only here, where no pointer into the library has left this function; the
  // half-filled table goes with it.
  if (!complete) {
    dlclose(library);
    return nullptr;
  }
  // The handle is let go on purpose without dlclose: the pointers, and the copy of freeComponent
  // that each Component carries, must stay valid even after this object is gone.
  return ical;
}

// The property found still belongs to the component. To delete it, a caller must take it out with
// removeProperty before freeProperty, as setMarks does.
icalproperty* xPropertyOf(const IcalLibrary& ical, icalcomponent* component, std::string_view name) {
  // libical files all X- properties under one kind, so they are told apart by name, with upper and
  // lower case distinct. The walk uses the component's own cursor: calling this inside another
  // walk over the same component's properties would lose that walk's place.
  for (icalproperty* property = ical.firstProperty(component, ICAL_X_PROPERTY); property;
       property = ical.nextProperty(component, ICAL_X_PROPERTY))
    if (const char* own = ical.xNameOf(property); own && own == name) return property;
  return nullptr;
}

std::string textOf(const IcalLibrary& ical, icalcomponent* component) {
  // This variant of the call gives the caller a buffer to free, where the one without "_r" keeps
  // it in libical's own ring of buffers.
  char* text = ical.asText(component);
  // A std::string must not be made from a null pointer, so a failure becomes the empty string
  // here.
  std::string result = text ? std::string(text) : std::string();
  // Freed only after the copy above, and by libical's own function, which matches the way the
  // buffer was allocated.
  if (text) ical.freeBuffer(text);
  return result;
}

}  // namespace piptub::icalendar
