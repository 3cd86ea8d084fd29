#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace piptub {

// The longest root name a work file's name may have; the file dialogs refuse a
// longer one.
inline constexpr std::size_t maximumRootLength = 8;

// The work file a FILE argument names, as the file dialogs take a name: a
// root of up to 8 characters (no extension, after any drive and folders)
// gets ".DAT"; anything else is a name or path as it stands; no argument at
// all means JOB.DAT.
std::string workFileNameFor(std::string_view argument);

// The name without its drive and folders, as the heading of the list shows it.
std::string_view bareName(std::string_view name);

}  // namespace piptub
