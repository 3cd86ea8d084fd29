#pragma once

#include <string>

#include "commandline/CommandLine.h"

namespace piptub::commandline {

// The text of --help.
std::string usageText(ProgramKind program);

// The text of --version: the name and the version of the build.
std::string versionText(ProgramKind program);

// The line after a complaint about the arguments.
std::string usageHint(ProgramKind program);

}  // namespace piptub::commandline
