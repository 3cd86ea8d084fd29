/*
 * Works on the text of a name alone, without looking at the disk, to cut off its folders or
 * complete it with an extension.
 */
#include "workfile/WorkFileName.h"

namespace piptub {

std::string_view bareName(std::string_view name) {
  // The last slash takes any drive before it along; the colon matters only without one, as in
  // "C:JOB", which gives "JOB".
  if (std::size_t slash = name.find_last_of("\\/"); slash != std::string_view::npos)
    name.remove_prefix(slash + 1);
  else if (name.size() >= 2 && name[1] == ':')
    name.remove_prefix(2);
  return name;
}

std::string workFileNameFor(std::string_view argument) {
  if (argument.empty()) return "JOB.DAT";
  const std::string_view last = bareName(argument);
  std::string name(argument);
  if (!last.empty() && last.size() <= maximumRootLength && last.find('.') == std::string_view::npos) name += ".DAT";
  return name;
}

}  // namespace piptub
