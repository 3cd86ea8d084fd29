/*
 * Judges typed root names by their characters alone, without looking at the disk; the rename test
 * adds length limits.
 */
#include "maintenance/RootName.h"

#include "workfile/WorkFileName.h"

namespace piptub {

bool namesFileInFolder(std::string_view root) {
  if (!root.empty() && root.front() == '.') return false;
  return root.find_first_of("\\/:") == std::string_view::npos;
}

bool isNewRootName(std::string_view root) {
  return !root.empty() && root.size() <= maximumRootLength && namesFileInFolder(root);
}

}  // namespace piptub
