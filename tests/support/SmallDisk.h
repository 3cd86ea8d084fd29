#pragma once

#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace piptub {

// A small file system of its own, mounted in a test's folder, for saves that
// must fail: full, or read-only. Mounting needs root; without it the test
// skips. Unmounted at the end of the test.
class SmallDisk {
 public:
  SmallDisk() = default;
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  ~SmallDisk() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }

  // Mounts a tmpfs with these options (e.g. "size=64k") at folder/disk.
  bool mount(const std::filesystem::path& folder, const std::string& options) {
    if (::geteuid() != 0) return false;
    path_ = folder / "disk";
    std::filesystem::create_directory(path_);
    mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) == 0;
    return mounted_;
  }
  void remountReadOnly() { ::mount("tmpfs", path_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr); }
  void remountWritable() { ::mount("tmpfs", path_.c_str(), "tmpfs", MS_REMOUNT, nullptr); }

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  bool mounted_ = false;
};

}  // namespace piptub
