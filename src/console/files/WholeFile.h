#pragma once

#include <filesystem>
#include <string>

namespace piptub {

// Reads what is left of an open file into `data`; 0 or an error code.
int readRestOfFile(int fd, std::string& data);

// Reads a whole regular file into `data`; 0 or an error code: 53 when it does
// not exist, 75 when the name is no regular file (a folder, a device or a
// pipe, which is never waited for), another code for any other failure.
int readWholeFile(const std::filesystem::path& path, std::string& data);

}  // namespace piptub
