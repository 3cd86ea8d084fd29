// Replacing a work file only by a complete new version of it.
//
// The new version is written to a hidden temporary file in the same folder
// (so the final rename stays within one file system and is atomic), flushed
// to the disk, given the old file's permissions and only then renamed over
// the old file. Until that rename the old file is never touched, so a full
// disk, a read-only folder or a crash leaves it byte for byte as it was.

#include "console/files/ReplacementFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <fstream>

#include "console/Failure.h"
#include "console/files/HostErrors.h"

namespace piptub {

namespace {

// What is buffered before it is written out.
constexpr std::size_t bufferLimit = 64 * 1024;
// Symbolic links followed before giving up on a loop, as the kernel does.
constexpr int maxLinkHops = 40;
// The longest name a folder entry can have.
constexpr std::size_t maxNameLength = NAME_MAX;
// ".<name>.XXXXXX" must fit in a folder entry too, so a long name is cut.
constexpr std::size_t suffixLength = 7;

struct Target {
  int error = 0;
  std::filesystem::path path;
};

// The file that is to be replaced: the target itself, or the file a chain of
// symbolic links ends at, so that the link stays a link and its file gets
// the new contents. A link to a file that does not exist yet ends at the
// name that will be created.
Target followLinks(const std::filesystem::path& target) {
  std::filesystem::path path = target;
  for (int hops = 0;; ++hops) {
    struct stat info {};
    // A missing file is to be created; any other failure shows again, with
    // its proper cause, when the temporary file is made.
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return {0, path};
    if (hops == maxLinkHops) return {errorCodeForErrno(ELOOP), {}};
    std::string link(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : PATH_MAX), '\0');
    for (;;) {
      ssize_t got = ::readlink(path.c_str(), link.data(), link.size());
      if (got < 0) return {errorCodeForErrno(errno), {}};
      if (static_cast<std::size_t>(got) < link.size()) {
        link.resize(static_cast<std::size_t>(got));
        break;
      }
      link.resize(link.size() * 2);  // the link grew since lstat()
    }
    std::filesystem::path next(link);
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
}

// The permission bits a newly created file gets: 0666 less the umask. The
// umask is read from /proc, which leaves it alone; only where that fails is
// it set and put back.
mode_t newFileMode() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) {
      char* end = nullptr;
      unsigned long mask = std::strtoul(line.c_str() + 6, &end, 8);
      if (end != line.c_str() + 6) return static_cast<mode_t>(0666 & ~mask);
    }
  }
  mode_t mask = ::umask(022);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

ReplacementFile::~ReplacementFile() { discard(); }

bool ReplacementFile::isOpen() const { return fd_ >= 0; }

int ReplacementFile::open(const std::filesystem::path& target) {
  discard();

  Target resolved = followLinks(target);
  if (resolved.error) return failure_ = resolved.error;

  struct stat info {};
  if (::stat(resolved.path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    // A folder, a device or a pipe is never replaced by a plain file.
    return failure_ = errors::pathFileAccess;
  }
  // Replacing a file must not get round its protection: one the user may not
  // write to stays as it is, as if it had been opened for writing.
  if (::faccessat(AT_FDCWD, resolved.path.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT)
    return failure_ = errorCodeForErrno(errno);

  std::string name = resolved.path.filename().string();
  if (name.empty()) return failure_ = errorCodeForErrno(EISDIR);
  if (name.size() > maxNameLength) return failure_ = errorCodeForErrno(ENAMETOOLONG);

  std::filesystem::path folder = resolved.path.parent_path();
  if (folder.empty()) folder = ".";
  std::string pattern =
      (folder / ("." + name.substr(0, maxNameLength - 1 - suffixLength) + ".XXXXXX")).string();
  int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return failure_ = errorCodeForErrno(errno);

  fd_ = fd;
  target_ = resolved.path;
  temporary_ = pattern;
  buffer_.reserve(bufferLimit);
  return 0;
}

int ReplacementFile::write(std::string_view bytes) {
  if (!isOpen()) return failure_ ? failure_ : errors::pathFileAccess;
  buffer_.append(bytes);
  if (buffer_.size() >= bufferLimit)
    if (int code = flush()) return fail(code);
  return 0;
}

int ReplacementFile::flush() {
  std::size_t done = 0;
  while (done < buffer_.size()) {
    ssize_t wrote = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return errorCodeForErrno(errno);
    }
    if (wrote == 0) return errorCodeForErrno(ENOSPC);
    done += static_cast<std::size_t>(wrote);
  }
  buffer_.clear();
  return 0;
}

int ReplacementFile::commit() {
  if (!isOpen()) return failure_ ? failure_ : errors::pathFileAccess;
  if (int code = flush()) return fail(code);

  // The old file's owner and permissions, or a new file's usual ones. The
  // owner is set first, since changing it may clear set-id bits; failing to
  // set it (not root, say) leaves the file ours, as when it is created anew.
  struct stat old {};
  mode_t mode = 0;
  if (::stat(target_.c_str(), &old) == 0) {
    // When the owner cannot be given, the group alone may still be allowed.
    if (::fchown(fd_, old.st_uid, old.st_gid) != 0) (void)!::fchown(fd_, static_cast<uid_t>(-1), old.st_gid);
    mode = old.st_mode & 07777;
  } else if (errno == ENOENT) {
    mode = newFileMode();
  } else {
    return fail(errorCodeForErrno(errno));
  }
  if (::fchmod(fd_, mode) != 0) return fail(errorCodeForErrno(errno));

  // Everything on the disk before the name points at it: a crash after the
  // rename must not leave an empty or partial file under the old name.
  if (::fsync(fd_) != 0) return fail(errorCodeForErrno(errno));
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) return fail(errorCodeForErrno(errno));

  if (::rename(temporary_.c_str(), target_.c_str()) != 0) return fail(errorCodeForErrno(errno));
  temporary_.clear();

  // Make the rename itself durable. Some file systems cannot sync a folder
  // and say so; only a failing disk is worth reporting now that the new
  // version is in place.
  std::filesystem::path folder = target_.parent_path();
  if (folder.empty()) folder = ".";
  int code = 0;
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    if (::fsync(dir) != 0 && errno == EIO) code = errorCodeForErrno(EIO);
    ::close(dir);
  }
  discard();
  return code;
}

void ReplacementFile::discard() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temporary_.empty()) {
    ::unlink(temporary_.c_str());
    temporary_.clear();
  }
  target_.clear();
  buffer_.clear();
  failure_ = 0;
}

int ReplacementFile::fail(int code) {
  discard();
  failure_ = code;
  return code;
}

}  // namespace piptub
