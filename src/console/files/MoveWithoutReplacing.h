#pragma once

namespace piptub {

// Moves a folder entry to a new name unless that name exists: 0 or an errno
// value, EEXIST when it exists. Names are relative to the folders open on
// fromFolder and toFolder (AT_FDCWD for the current directory). Where the file
// system refuses RENAME_NOREPLACE, a hard link under the new name (which
// fails when the name exists) and then removing the old one does the same;
// when the old one cannot be removed, the new link goes again, so the entry
// never ends up under both names.
int moveWithoutReplacing(int fromFolder, const char* from, int toFolder, const char* to);

}  // namespace piptub
