// DOS names on the host's file system.

#include "console/files/DosFileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <system_error>
#include <tuple>
#include <utility>

#include "console/Failure.h"
#include "console/files/DosPattern.h"
#include "console/files/DosShortName.h"
#include "console/files/FileLock.h"
#include "console/files/HostErrors.h"
#include "console/files/MoveWithoutReplacing.h"

namespace piptub {

namespace {

// Classic BASIC's "Rename across disks": NAME cannot move a file to another
// drive.
constexpr int renameAcrossDisks = 74;
// The longest name a folder entry can have.
constexpr std::size_t longestComponent = 255;

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string upperCased(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = upper(c);
  return result;
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return upper(x) == upper(y); });
}

bool isSeparator(char c) { return c == '\\' || c == '/'; }

std::string hostPath(const std::vector<std::string>& components) {
  if (components.empty()) return "/";
  std::string path;
  for (const std::string& component : components) path += "/" + component;
  return path;
}

std::string inFolder(const std::string& folder, std::string_view name) {
  return folder == "/" ? "/" + std::string(name) : folder + "/" + std::string(name);
}

std::vector<std::string> componentsOf(const std::filesystem::path& folder) {
  std::error_code ignored;
  std::filesystem::path absolute = std::filesystem::absolute(folder, ignored).lexically_normal();
  std::vector<std::string> components;
  for (const auto& part : absolute.relative_path())
    if (!part.empty()) components.push_back(part.string());
  return components;
}

// The entry of a folder a name stands for: the exact name when it exists,
// else the first (in byte order) of the names that differ from it only in
// case; none when nothing matches.
std::optional<std::string> findEntry(const std::string& folder, std::string_view name) {
  struct stat info {};
  if (::lstat(inFolder(folder, name).c_str(), &info) == 0) return std::string(name);
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return std::nullopt;
  std::optional<std::string> best;
  while (const dirent* entry = ::readdir(dir)) {
    std::string_view candidate = entry->d_name;
    if (candidate == "." || candidate == "..") continue;
    if (sameIgnoringCase(candidate, name) && (!best || candidate < *best)) best = std::string(candidate);
  }
  ::closedir(dir);
  return best;
}

bool isFolder(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool isHidden(std::string_view name) { return !name.empty() && name.front() == '.'; }

// A name that only leads to a folder, never to a file in it.
bool namesFolderOnly(std::string_view last) { return last.empty() || last == "." || last == ".."; }

int renameFailure(int errnoValue) {
  if (errnoValue == EEXIST) return errors::fileAlreadyExists;
  if (errnoValue == ENOENT) return errors::fileNotFound;
  return errorCodeForErrno(errnoValue);
}

}  // namespace

struct DosFileSystem::Location {
  int error = 0;
  char drive = 'C';
  std::vector<std::string> folder;  // host components below "/"
  std::size_t floor = 0;            // how many of them are the drive's root
  // The first component that matched nothing; the folder is missing while it
  // is part of it.
  std::size_t missingFrom = std::string::npos;
  std::string last;  // empty when the name ends in a separator

  bool missing() const { return missingFrom != std::string::npos; }
  std::string path() const { return hostPath(folder); }

  // Steps into a component: "." stays, ".." goes up but not above the
  // drive's root, a name is case resolved while the folder exists and is
  // taken as typed once it does not.
  void enter(std::string_view component) {
    if (component.empty() || component == ".") return;
    if (component == "..") {
      if (folder.size() > floor) folder.pop_back();
      if (folder.size() <= missingFrom) missingFrom = std::string::npos;
      return;
    }
    if (!missing()) {
      if (auto found = findEntry(path(), component)) {
        folder.push_back(std::move(*found));
        return;
      }
      missingFrom = folder.size();
    }
    folder.emplace_back(component);
  }
};

DosFileSystem::DosFileSystem(std::filesystem::path startFolder, std::filesystem::path currentDirectory,
                             std::filesystem::path rootFolder)
    : startFolder_(componentsOf(startFolder)),
      currentDirectory_(componentsOf(currentDirectory)),
      rootFolder_(componentsOf(rootFolder)) {}

DosFileSystem::Location DosFileSystem::locate(std::string_view dosName) const {
  Location location;
  if (dosName.empty() || dosName.find('\0') != std::string_view::npos) {
    location.error = errors::badFileName;
    return location;
  }
  std::string_view rest = dosName;
  if (dosName.size() >= 2 && dosName[1] == ':') {
    char letter = upper(dosName[0]);
    if (letter < 'A' || letter > 'Z') {
      location.error = errors::badFileName;
      return location;
    }
    if (letter != 'A' && letter != 'C') {
      location.error = errors::diskNotReady;
      return location;
    }
    location.drive = letter;
    rest.remove_prefix(2);
  }
  if (location.drive == 'A') {
    // A's current directory is always its root.
    location.folder = startFolder_;
    location.floor = startFolder_.size();
  } else {
    location.folder = rest.empty() || !isSeparator(rest.front()) ? currentDirectory_ : rootFolder_;
    location.floor = rootFolder_.size();
  }

  std::vector<std::string_view> components;
  std::size_t start = 0;
  for (std::size_t at = 0; at <= rest.size(); ++at) {
    if (at == rest.size() || isSeparator(rest[at])) {
      components.push_back(rest.substr(start, at - start));
      start = at + 1;
    }
  }
  for (std::string_view component : components) {
    if (component.size() > longestComponent) {
      location.error = errors::badFileName;
      return location;
    }
  }
  for (std::size_t index = 0; index + 1 < components.size(); ++index) {
    if (hasDosWildcards(components[index])) {
      location.error = errors::badFileName;
      return location;
    }
    location.enter(components[index]);
  }
  location.last = std::string(components.back());
  return location;
}

DosFileSystem::Resolved DosFileSystem::resolve(std::string_view dosName) const {
  Location location = locate(dosName);
  if (location.error) return {location.error, {}};
  if (hasDosWildcards(location.last)) return {errors::badFileName, {}};
  location.enter(location.last);
  return {0, location.path()};
}

DosFileSystem::Listing DosFileSystem::list(std::string_view pattern) const {
  Listing listing;
  Location location = locate(pattern);
  if (location.error) {
    listing.error = location.error;
    return listing;
  }
  if (location.drive == 'A') {
    listing.directoryLine = "A:\\";
  } else {
    listing.directoryLine = "C:";
    for (std::size_t index = rootFolder_.size(); index < currentDirectory_.size(); ++index)
      listing.directoryLine += "\\" + currentDirectory_[index];
    if (currentDirectory_.size() <= rootFolder_.size()) listing.directoryLine += "\\";
  }

  // A name that stands for a folder lists all of it.
  std::string wanted = location.last;
  if (namesFolderOnly(wanted)) {
    location.enter(wanted);
    wanted = "*.*";
  } else if (!hasDosWildcards(wanted) && !location.missing()) {
    auto found = findEntry(location.path(), wanted);
    if (found && isFolder(inFolder(location.path(), *found))) {
      location.folder.push_back(std::move(*found));
      wanted = "*.*";
    }
  }

  listing.error = errors::fileNotFound;
  if (location.missing()) return listing;
  std::string folder = location.path();
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return listing;
  struct Entry {
    std::string key;  // upper-cased, the listing's order
    std::string name;
    bool folder;
  };
  std::vector<Entry> entries;
  while (const dirent* entry = ::readdir(dir)) {
    std::string_view name = entry->d_name;
    if (isHidden(name) || !matchesDosPattern(wanted, name)) continue;
    struct stat info {};
    bool isDir = ::fstatat(::dirfd(dir), entry->d_name, &info, 0) == 0 && S_ISDIR(info.st_mode);
    entries.push_back({upperCased(name), std::string(name), isDir});
  }
  ::closedir(dir);
  if (entries.empty()) return listing;

  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return std::tie(a.key, a.name) < std::tie(b.key, b.name);
  });
  std::vector<std::string> names;
  for (const Entry& entry : entries) names.push_back(entry.name);
  std::vector<std::string> shown = dosDisplayNames(names);
  for (std::size_t index = 0; index < entries.size(); ++index)
    listing.slots.push_back(shown[index] + (entries[index].folder ? "<DIR> " : "      "));

  struct statvfs space {};
  if (::statvfs(folder.c_str(), &space) == 0)
    listing.bytesFree = static_cast<std::uintmax_t>(space.f_bavail) * space.f_frsize;
  listing.error = 0;
  return listing;
}

int DosFileSystem::deleteFiles(std::string_view pattern) const {
  Location location = locate(pattern);
  if (location.error) return location.error;
  if (location.last.empty()) return errors::badFileName;
  if (location.missing() || namesFolderOnly(location.last)) return errors::fileNotFound;
  std::string folder = location.path();

  // A plain name deletes the one file it resolves to; a pattern every
  // visible name it matches.
  std::vector<std::string> names;
  if (!hasDosWildcards(location.last)) {
    if (auto found = findEntry(folder, location.last)) names.push_back(std::move(*found));
  }
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return errno == ENOENT || errno == ENOTDIR ? errors::fileNotFound : errorCodeForErrno(errno);
  if (hasDosWildcards(location.last)) {
    while (const dirent* entry = ::readdir(dir)) {
      std::string_view name = entry->d_name;
      if (!isHidden(name) && matchesDosPattern(location.last, name)) names.emplace_back(name);
    }
  }

  // Entries are removed relative to the open folder, and unlinkat without
  // AT_REMOVEDIR never removes a folder, nor what a symbolic link points at.
  int folderFd = ::dirfd(dir);
  std::vector<std::string> files;
  for (const std::string& name : names) {
    struct stat info {};
    if (::fstatat(folderFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISLNK(info.st_mode)) {
      // A link to a folder is listed as a folder, so it stays like one.
      struct stat target {};
      if (::fstatat(folderFd, name.c_str(), &target, 0) == 0 && S_ISDIR(target.st_mode)) continue;
    } else if (!S_ISREG(info.st_mode)) {
      continue;
    }
    files.push_back(name);
  }

  // A file that another copy of the program is changing would come back
  // with that copy's save: while another copy holds any of the files, none
  // of them is deleted. They are held here until they are gone, so that no
  // copy begins to change one in between.
  std::vector<std::unique_ptr<FileLock>> holds;
  for (const std::string& name : files) {
    auto hold = std::make_unique<FileLock>();
    if (hold->acquire(inFolder(folder, name)) != 0 && hold->refusedByHolder()) {
      ::closedir(dir);
      return errors::permissionDenied;
    }
    holds.push_back(std::move(hold));
  }

  int failure = 0;
  const bool matched = !files.empty();
  for (const std::string& name : files) {
    if (::unlinkat(folderFd, name.c_str(), 0) != 0 && errno != ENOENT && !failure)
      failure = errorCodeForErrno(errno);
  }
  ::closedir(dir);
  return matched ? failure : errors::fileNotFound;
}

int DosFileSystem::rename(std::string_view oldName, std::string_view newName) const {
  Location from = locate(oldName);
  if (from.error) return from.error;
  Location to = locate(newName);
  if (to.error) return to.error;
  if (from.drive != to.drive) return renameAcrossDisks;
  for (const Location* location : {&from, &to})
    if (namesFolderOnly(location->last) || hasDosWildcards(location->last)) return errors::badFileName;

  if (from.missing()) return errors::fileNotFound;
  auto oldEntry = findEntry(from.path(), from.last);
  if (!oldEntry) return errors::fileNotFound;
  struct stat info {};
  if (::lstat(inFolder(from.path(), *oldEntry).c_str(), &info) == 0 && S_ISDIR(info.st_mode))
    return errors::pathFileAccess;
  if (to.missing()) return errors::pathNotFound;
  // DOS names ignore case, so any case variant of the new name is taken.
  if (findEntry(to.path(), to.last)) return errors::fileAlreadyExists;
  // A file that another copy of the program is changing keeps its name:
  // that copy's save would make a new file under it, and the entries would
  // be split over the two. Held here until it is renamed, so that no copy
  // begins to change it in between.
  FileLock hold;
  if (hold.acquire(inFolder(from.path(), *oldEntry)) != 0 && hold.refusedByHolder())
    return errors::permissionDenied;

  int fromFd = ::open(from.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fromFd < 0) return errno == ENOENT || errno == ENOTDIR ? errors::fileNotFound : errorCodeForErrno(errno);
  int toFd = ::open(to.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (toFd < 0) {
    int failure = errno;
    ::close(fromFd);
    return failure == ENOENT || failure == ENOTDIR ? errors::pathNotFound : errorCodeForErrno(failure);
  }
  const int moved = moveWithoutReplacing(fromFd, oldEntry->c_str(), toFd, to.last.c_str());
  const int result = moved ? renameFailure(moved) : 0;
  ::close(fromFd);
  ::close(toFd);
  return result;
}

}  // namespace piptub
