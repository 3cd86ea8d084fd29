#pragma once

#include <string>

#include "commandline/CommandLine.h"

namespace piptub::commandline {

// The check of the login file before anything goes to the server at `url`
// (--sync and --sync-list alike): refused when it is another user's; a
// warning on the error stream when others can read it, or when its password
// would go out over plain http. Empty, or why nothing must be sent.
std::string checkLoginFile(const std::string& url, Context& context);

}  // namespace piptub::commandline
