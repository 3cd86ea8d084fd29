#pragma once

#include <sys/mount.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace piptub {

// A FAT16 image mounted through FUSE (fusefat) in a test's folder: a file
// system without Unix owners and modes, as a USB stick is. mount() is false
// where there is no FUSE device, no fusefat or no mkfs.fat, or the mount is
// refused (a sandbox); the test then skips. Unmounted at the end of the test.
class FatStick {
 public:
  FatStick() = default;
  FatStick(const FatStick&) = delete;
  FatStick& operator=(const FatStick&) = delete;
  ~FatStick() {
    if (!mounted_) return;
    if (!run("fusermount -u " + quoted(path_))) ::umount2(path_.c_str(), MNT_DETACH);
  }

  // Why a test skips when mount() is false.
  static constexpr const char* unavailable =
      "FUSE cannot be used here (it needs /dev/fuse open to this user, fusefat and mkfs.fat)";

  bool mount(const std::filesystem::path& folder) {
    if (::access("/dev/fuse", R_OK | W_OK) != 0) return false;
    const std::filesystem::path image = folder / "stick.img";
    path_ = folder / "stick";
    std::filesystem::create_directory(path_);
    if (!run("truncate -s 16M " + quoted(image)) || !run("mkfs.fat -F 16 " + quoted(image))) return false;
    if (!run("fusefat -o rw+ " + quoted(image) + " " + quoted(path_))) return false;
    struct statfs info {};
    mounted_ = ::statfs(path_.c_str(), &info) == 0 && info.f_type == fuseMagic;
    return mounted_;
  }

  const std::filesystem::path& path() const { return path_; }

 private:
  static constexpr long fuseMagic = 0x65735546;

  static std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }
  static bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

  std::filesystem::path path_;
  bool mounted_ = false;
};

}  // namespace piptub
