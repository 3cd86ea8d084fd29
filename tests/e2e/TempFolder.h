#pragma once

#include <filesystem>
#include <string>

namespace piptub::e2e {

// A folder of its own for one test, removed with everything in it at the end.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  // Writes a file (made executable when asked) and returns its path.
  std::filesystem::path write(const std::string& name, const std::string& content, bool executable = false) const;
  // The file's content, or empty text when it does not exist (yet).
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

}  // namespace piptub::e2e
