/*
 * Keeps small files in one folder that must belong to the user and be writable by nobody else.
 * open() checks the folder and holds a descriptor to it; read() and write() then name files
 * relative to that descriptor, so open() must have succeeded first, and a later change of the path
 * does not lead them elsewhere. Files are judged by the same ownership rule when read, and are
 * replaced whole by renaming a finished temporary file.
 */
#include "sync/PrivateFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "console/files/HostErrors.h"
#include "console/files/WholeFile.h"

namespace piptub::sync {
namespace {

// Why a folder or file found there must not be used; empty when it may.
std::string ownershipProblem(const struct stat& status, const std::string& what, bool folder) {
  const std::string fix = folder ? "chmod 700 " + what : "chmod 600 " + what;
  if (status.st_uid != ::geteuid())
    return what + " belongs to another user (uid " + std::to_string(status.st_uid) +
           "), so it is not used: whoever owns it could read or replace what the sync keeps there";
  // Only write permission counts here: mode 0644 passes, while 0664 is refused for its group write
  // bit.
  if (status.st_mode & (S_IWGRP | S_IWOTH))
    return what + " can be written by other users, so it is not used: they could replace what the sync keeps "
                  "there; " + fix;
  return {};
}

int closeKeepingErrno(int fd) {
  // close() may change errno, so the earlier failure's value is put back afterwards.
  const int saved = errno;
  ::close(fd);
  errno = saved;
  return -1;
}

}  // namespace

PrivateFolder::~PrivateFolder() {
  if (fd_ >= 0) ::close(fd_);
}

std::string PrivateFolder::open(const std::filesystem::path& path) {
  path_ = path;
  const std::string name = path.string();
  struct stat status {};
  // lstat() reports a link itself, not its target, so a link is refused below instead of followed.
  if (::lstat(name.c_str(), &status) != 0) {
    if (errno != ENOENT) return name + ": " + std::strerror(errno);
    std::filesystem::path part;
    // Makes each missing level in turn: for /a/b/c it tries /, /a, /a/b and /a/b/c. Levels that
    // exist answer EEXIST and keep their permissions.
    for (const auto& piece : path) {
      part /= piece;
      if (::mkdir(part.c_str(), 0700) == 0) {
        // mkdir() took the umask off 0700; a strict umask may have left
        // less than the owner needs to go on.
        if (::chmod(part.c_str(), 0700) != 0) return name + ": " + std::strerror(errno);
      } else if (errno != EEXIST) {
        return name + ": the folder cannot be made: " + std::strerror(errno);
      }
    }
  } else if (S_ISLNK(status.st_mode)) {
    return name + " is a symbolic link, so it is not used: the sync keeps its state only in a folder of the "
                  "user's own, where nobody else can point it elsewhere";
  }
  // The name may have changed since lstat(), so the open refuses a link in the last part once
  // more.
  fd_ = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd_ < 0) {
    if (errno == ELOOP || errno == ENOTDIR)
      return name + " is no folder of the user's own (a symbolic link or a file), so it is not used";
    return name + ": " + std::strerror(errno);
  }
  // Asks the descriptor, not the name, so the check covers the very folder that later calls use.
  if (::fstat(fd_, &status) != 0) return name + ": " + std::strerror(errno);
  if (std::string problem = ownershipProblem(status, name, true); !problem.empty()) return problem;
  return {};
}

// A missing file is told apart without setting a problem. Refused means that what was found must
// not be used; failed means that a system call or the reading went wrong.
PrivateFolder::Read PrivateFolder::read(const std::string& name, std::string& data, std::string& problem) const {
  data.clear();
  const std::string what = (path_ / name).string();
  // No waiting on a pipe put in the file's place: O_NONBLOCK, then only a regular file is read.
  const int fd = ::openat(fd_, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return Read::missing;
    if (errno == ELOOP) {
      problem = what + " is a symbolic link, so it is not used: the sync reads and writes its state only in a "
                       "file of the user's own";
      return Read::refused;
    }
    problem = what + ": " + std::strerror(errno);
    return Read::failed;
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    problem = what + ": " + std::strerror(errno);
    ::close(fd);
    return Read::failed;
  }
  if (!S_ISREG(status.st_mode)) {
    problem = what + " is no regular file, so it is not used";
    ::close(fd);
    return Read::refused;
  }
  if (problem = ownershipProblem(status, what, false); !problem.empty()) {
    ::close(fd);
    return Read::refused;
  }
  const int code = readRestOfFile(fd, data);
  ::close(fd);
  if (code) {
    problem = what + ": it cannot be read (error " + std::to_string(code) + ")";
    return Read::failed;
  }
  return Read::read;
}

int PrivateFolder::write(const std::string& name, std::string_view data) const {
  // One temporary name per file: two syncs of one work file never run at
  // once (the work file is held), and one a kill left behind is dropped.
  const std::string temporary = "." + name + ".new";
  ::unlinkat(fd_, temporary.c_str(), 0);
  int fd = ::openat(fd_, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return errorCodeForErrno(errno);
  // Takes the error code first, because closing and unlinking may change errno. The temporary file
  // goes and the file under the real name stays as it was.
  auto fail = [&] {
    const int code = errorCodeForErrno(errno);
    if (fd >= 0) closeKeepingErrno(fd);
    ::unlinkat(fd_, temporary.c_str(), 0);
    return code;
  };
  // 0600 whatever the umask took off (or left on).
  if (::fchmod(fd, 0600) != 0) return fail();
  // write() may take only part of the data: if 4 of 10 bytes went, the next pass sends the other 6
  // from offset 4.
  for (std::size_t done = 0; done < data.size();) {
    const ssize_t wrote = ::write(fd, data.data() + done, data.size() - done);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return fail();
    }
    done += static_cast<std::size_t>(wrote);
  }
  // The data must reach the disk before the rename, or a crash could leave the real name on an
  // incomplete file.
  if (::fsync(fd) != 0) return fail();
  if (::close(fd) != 0) {
    // After a failed close() the descriptor must not be closed again, so fail() is told that there
    // is none.
    fd = -1;
    return fail();
  }
  fd = -1;
  // The rename replaces the old file in one step, so a reader finds either the old contents or the
  // new, never a mixture.
  if (::renameat(fd_, temporary.c_str(), fd_, name.c_str()) != 0) return fail();
  ::fsync(fd_);
  return 0;
}

}  // namespace piptub::sync
