// Replacing a work file only by a complete new version of it.
//
// The new version is written to a temporary file in the same folder (so the
// final rename stays within one file system and is atomic), flushed to the
// disk, given the old file's owner and permissions where its file system
// keeps them (OwnerAndMode.h) and only then renamed over the old file. Until that rename the old file is never touched, so a full disk, a
// read-only folder or a crash leaves it byte for byte as it was.
//
// The temporary file has no name while it is written (O_TMPFILE): a kill
// then leaves nothing in the folder. It is linked under a hidden name
// ".<name>.XXXXXX" only once it is complete and synced, just before the
// rename. A kill in that instant leaves a complete copy under the hidden
// name; where the file system has no unnamed files, the hidden name is there
// from the start. Such leftovers are removed by the next replacement of the
// same file. Every replacement holds a lock on its own temporary file for as
// long as it lives, so a leftover is told from the temporary of another copy
// saving at the same moment by whether it can be locked.

#include "console/files/ReplacementFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>  // rename
#include <cstdlib>
#include <fstream>
#include <random>
#include <string_view>
#include <vector>

#include "console/Failure.h"
#include "console/files/FileLock.h"
#include "console/files/HostErrors.h"
#include "console/files/MoveWithoutReplacing.h"

namespace piptub {

namespace {

// What is buffered before it is written out.
constexpr std::size_t bufferLimit = 64 * 1024;
// Symbolic links followed before giving up on a loop, as the kernel does.
constexpr int maxLinkHops = 40;
// The longest name a folder entry can have.
constexpr std::size_t maxNameLength = NAME_MAX;
// The random end of a temporary name, from the letters mkstemp uses.
constexpr std::size_t randomLength = 6;
constexpr std::string_view randomLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// ".<name>.XXXXXX" must fit in a folder entry too, so a long name is cut.
constexpr std::size_t suffixLength = 1 + randomLength;
// Tries at a free temporary name before the folder counts as full of them.
constexpr int nameAttempts = 100;
// createUnnamed(): the file system has no unnamed files.
constexpr int noUnnamedFiles = -1;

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

std::string randomEnd() {
  std::random_device random;
  std::uniform_int_distribution<std::size_t> letter(0, randomLetters.size() - 1);
  std::string end;
  for (std::size_t i = 0; i < randomLength; ++i) end += randomLetters[letter(random)];
  return end;
}

// Whether a folder entry has the form of a temporary of the file whose
// temporaries start with `prefix`.
bool isTemporaryName(std::string_view entry, std::string_view prefix) {
  if (entry.size() != prefix.size() + randomLength || entry.substr(0, prefix.size()) != prefix) return false;
  std::string_view end = entry.substr(prefix.size());
  return std::all_of(end.begin(), end.end(), [](char c) { return randomLetters.find(c) != std::string_view::npos; });
}

// The unnamed file as a path that linkat() can give a name; the other way,
// AT_EMPTY_PATH, needs a privilege.
std::string descriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether `path` still names the file open on `fd`.
bool stillNamed(int fd, const std::string& path) {
  struct stat opened {}, named {};
  return ::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 && sameFile(opened, named);
}

// Removes the temporaries of earlier replacements that were killed before
// they finished, keeping those a running replacement holds locked. Where
// the file system keeps no locks, nothing can be told apart and everything
// is kept.
void removeLeftovers(const std::filesystem::path& folder, std::string_view prefix) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir))
    if (isTemporaryName(entry->d_name, prefix)) names.emplace_back(entry->d_name);
  const int folderFd = ::dirfd(dir);
  for (const std::string& name : names) {
    int fd = ::openat(folderFd, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) continue;
    struct stat opened {}, named {};
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && tryExclusiveLock(fd) == LockOutcome::held &&
        ::fstatat(folderFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(opened, named))
      ::unlinkat(folderFd, name.c_str(), 0);
    ::close(fd);
  }
  ::closedir(dir);
}

}  // namespace

ReplacementFile::~ReplacementFile() { discard(); }

bool ReplacementFile::isOpen() const { return fd_ >= 0; }

void ReplacementFile::reach(Stage stage) const {
  if (options_.reached) options_.reached(stage);
}

int ReplacementFile::open(const std::filesystem::path& target, Existing existing) {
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

  folder_ = resolved.path.parent_path();
  if (folder_.empty()) folder_ = ".";
  prefix_ = "." + name.substr(0, maxNameLength - 1 - suffixLength) + ".";
  removeLeftovers(folder_, prefix_);

  int code = options_.unnamedTemporary ? createUnnamed() : noUnnamedFiles;
  if (code == noUnnamedFiles) code = createNamed();
  if (code) return fail(code);
  target_ = resolved.path;
  existing_ = existing;
  buffer_.reserve(bufferLimit);
  reach(Stage::created);
  return 0;
}

int ReplacementFile::createUnnamed() {
  int fd = ::open(folder_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, createdMode);
  if (fd < 0) {
    // EISDIR: a kernel that does not know O_TMPFILE; the others: a file
    // system without unnamed files.
    if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) return noUnnamedFiles;
    return errorCodeForErrno(errno);
  }
  if (::access(descriptorPath(fd).c_str(), F_OK) != 0) {
    // No /proc: it could never be given a name.
    ::close(fd);
    return noUnnamedFiles;
  }
  // Nobody can see the file yet; the lock guards it once it has a name.
  (void)tryExclusiveLock(fd);
  fd_ = fd;
  return 0;
}

int ReplacementFile::createNamed() {
  for (int attempt = 0; attempt < nameAttempts; ++attempt) {
    std::string pattern = (folder_ / (prefix_ + std::string(randomLength, 'X'))).string();
    // Made with createdMode, as mkostemp always does.
    int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return errorCodeForErrno(errno);
    // Between its creation and its lock the file looks like a leftover, and
    // another copy clearing leftovers may take it away: then it is made anew.
    const LockOutcome lock = tryExclusiveLock(fd);
    if (lock == LockOutcome::heldElsewhere || (lock == LockOutcome::held && !stillNamed(fd, pattern))) {
      ::close(fd);
      continue;
    }
    fd_ = fd;
    temporary_ = pattern;
    return 0;
  }
  return errorCodeForErrno(EEXIST);
}

int ReplacementFile::name() {
  const std::string source = descriptorPath(fd_);
  for (int attempt = 0; attempt < nameAttempts; ++attempt) {
    std::string path = (folder_ / (prefix_ + randomEnd())).string();
    if (::linkat(AT_FDCWD, source.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      temporary_ = path;
      return 0;
    }
    if (errno != EEXIST) return errorCodeForErrno(errno);
  }
  return errorCodeForErrno(EEXIST);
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
      const int error = errno;
      if (error == EINTR) continue;
      if (error == EPERM && writeRefusedForSpace(fd_, options_.ownerAndMode)) return errors::diskFull;
      return errorCodeForErrno(error);
    }
    if (wrote == 0) return errorCodeForErrno(ENOSPC);
    done += static_cast<std::size_t>(wrote);
    reach(Stage::writing);
  }
  buffer_.clear();
  return 0;
}

int ReplacementFile::commit() {
  if (!isOpen()) return failure_ ? failure_ : errors::pathFileAccess;
  if (int code = flush()) return fail(code);

  // The old file's owner and permissions, or a new file's usual ones, as
  // far as the file system keeps them.
  struct stat old {};
  mode_t mode = 0;
  const bool replacing = ::stat(target_.c_str(), &old) == 0;
  if (replacing) {
    mode = old.st_mode & 07777;
  } else if (errno == ENOENT) {
    mode = newFileMode();
  } else {
    return fail(errorCodeForErrno(errno));
  }
  if (int refused = giveOwnerAndMode(fd_, replacing ? &old : nullptr, mode, options_.ownerAndMode))
    return fail(errorCodeForErrno(refused));

  // Everything on the disk before a name points at it: a crash after the
  // rename must not leave an empty or partial file under the old name.
  if (::fsync(fd_) != 0) return fail(errorCodeForErrno(errno));
  reach(Stage::synced);
  if (temporary_.empty())
    if (int code = name()) return fail(code);
  reach(Stage::named);

  // The descriptor, and with it the lock on the temporary, is kept until the
  // temporary name is gone, so no other copy takes it for a leftover.
  const int moved = existing_ == Existing::replace ? (::rename(temporary_.c_str(), target_.c_str()) == 0 ? 0 : errno)
                                                    : moveWithoutReplacing(AT_FDCWD, temporary_.c_str(), AT_FDCWD,
                                                                           target_.c_str());
  if (moved) return fail(errorCodeForErrno(moved));
  temporary_.clear();
  reach(Stage::renamed);

  // Make the rename itself durable. Some file systems cannot sync a folder
  // and say so; only a failing disk is worth reporting now that the new
  // version is in place.
  int code = 0;
  int dir = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    if (::fsync(dir) != 0 && errno == EIO) code = errorCodeForErrno(EIO);
    ::close(dir);
  }
  discard();
  return code;
}

void ReplacementFile::discard() {
  // The name goes before the descriptor and its lock.
  if (!temporary_.empty()) {
    ::unlink(temporary_.c_str());
    temporary_.clear();
  }
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  existing_ = Existing::replace;
  target_.clear();
  folder_.clear();
  prefix_.clear();
  buffer_.clear();
  failure_ = 0;
}

int ReplacementFile::fail(int code) {
  discard();
  failure_ = code;
  return code;
}

}  // namespace piptub
