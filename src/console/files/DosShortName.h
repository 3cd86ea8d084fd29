#pragma once

#include <string>
#include <vector>

namespace piptub {

// The 12 columns a DOS listing gives each name: the root upper-cased and
// padded to 8, then "." and the extension padded to 4 (4 blanks when there is
// none). A name that does not fit 8.3 (a longer root or extension, a second
// dot, a character a DOS name cannot hold) is shown as the first 6 characters
// of its root + "~N" and the first 3 of its extension, each character a DOS
// name cannot hold shown as "_"; N counts, in the order given, the shortened
// names sharing those 6 characters, skipping any form already shown.
// The names are given in listing order; the result is in the same order.
std::vector<std::string> dosDisplayNames(const std::vector<std::string>& names);

}  // namespace piptub
