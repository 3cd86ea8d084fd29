/*
 * Makes a uniquely named folder under the system's temporary directory and deletes it with its
 * contents when the object goes. Every name passed in is resolved against that one path.
 */
#include "TempFolder.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace piptub::e2e {

namespace fs = std::filesystem;

TempFolder::TempFolder() {
  std::string pattern = (fs::temp_directory_path() / "piptub-e2e-XXXXXX").string();
  // mkdtemp replaces the six X in place, so the pattern has to be a writable string.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
  path_ = pattern;
}

TempFolder::~TempFolder() {
  // With an error code, remove_all reports a failure without throwing out of the destructor.
  std::error_code error;
  fs::remove_all(path_, error);
}

fs::path TempFolder::write(const std::string& name, const std::string& content, bool executable) const {
  fs::path file = path_ / name;
  {
    // The inner scope closes the stream, so the content is written out before the mode changes and
    // the path is returned.
    std::ofstream out(file, std::ios::binary);
    out << content;
  }
  if (executable)
    fs::permissions(file, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                    fs::perm_options::add);
  return file;
}

std::string TempFolder::read(const std::string& name) const {
  std::ifstream in(path_ / name, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

bool TempFolder::exists(const std::string& name) const { return fs::exists(path_ / name); }

}  // namespace piptub::e2e
