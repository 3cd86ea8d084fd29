#pragma once

#include <string_view>

namespace piptub {

// Whether a root name typed in file maintenance names a file of the
// maintenance folder itself. A folder separator ("\" or "/") or a drive
// (":") would take the name into another folder, and a leading dot makes a
// hidden name that no listing shows or, as "..", the folder above. Such a
// name is refused as a bad name; wildcards are no concern of this test.
bool namesFileInFolder(std::string_view root);

// Whether a rename may give a file this new root name: one that names a
// file of the folder and that the work-file dialogs open, so neither empty
// nor longer than they take.
bool isNewRootName(std::string_view root);

}  // namespace piptub
