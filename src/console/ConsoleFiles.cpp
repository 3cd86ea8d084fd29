// The text-file and directory operations of the console layer.

#include <optional>
#include <system_error>

#include "console/ConsoleScreen.h"
#include "console/files/FileLock.h"
#include "console/files/RecordReader.h"
#include "console/files/ReplacementFile.h"
#include "console/files/WholeFile.h"

namespace piptub {

struct ConsoleScreen::OpenFiles {
  std::optional<RecordReader> input;
  // What the last openInput() read, for holdUnchanged().
  std::filesystem::path readPath;
  std::string readBytes;
  std::unique_ptr<ReplacementFile> output = std::make_unique<ReplacementFile>();
  std::filesystem::path outputPath;
  // The file being changed, held against other copies from its reading to
  // its new version's commit.
  FileLock change;
  std::filesystem::path changing;
  bool changingNewFile = false;  // it did not exist when the change began
};

namespace {

constexpr int slotWidth = 18;
constexpr int badFileNumber = 52;

std::filesystem::path workingDirectory() {
  std::error_code error;
  auto path = std::filesystem::current_path(error);
  return error ? std::filesystem::path("/") : path;
}

}  // namespace

ConsoleScreen::ConsoleScreen(ConsoleDevice& device)
    : device_(device),
      fileSystem_(std::make_unique<DosFileSystem>(workingDirectory(), workingDirectory())),
      files_(std::make_unique<OpenFiles>()) {}

ConsoleScreen::~ConsoleScreen() = default;

void ConsoleScreen::useFolders(const std::filesystem::path& startFolder,
                               const std::filesystem::path& currentDirectory,
                               const std::filesystem::path& rootFolder) {
  fileSystem_ = std::make_unique<DosFileSystem>(startFolder, currentDirectory, rootFolder);
}

void ConsoleScreen::openInput(std::string_view name) {
  abandonFiles();
  auto resolved = fileSystem_->resolve(name);
  if (resolved.error) raise(resolved.error);
  std::string data;
  if (int code = readWholeFile(resolved.path, data)) raise(code);
  files_->readPath = resolved.path;
  files_->readBytes = data;
  files_->input.emplace(std::move(data));
}

void ConsoleScreen::holdUnchanged(std::string_view name) {
  abandonFiles();
  endChange();
  auto resolved = fileSystem_->resolve(name);
  if (resolved.error) raise(resolved.error);
  if (int code = files_->change.acquire(resolved.path)) raise(code);
  // Compared through the locked descriptor: what is held is what was read.
  std::string data;
  int code = readRestOfFile(files_->change.descriptor(), data);
  if (!code && (resolved.path != files_->readPath || data != files_->readBytes)) code = errors::permissionDenied;
  if (code) {
    endChange();
    raise(code);
  }
  files_->changing = resolved.path;
}

void ConsoleScreen::openInputForChange(std::string_view name) {
  abandonFiles();
  endChange();
  auto resolved = fileSystem_->resolve(name);
  if (resolved.error) raise(resolved.error);
  if (int code = files_->change.acquire(resolved.path)) {
    if (code == errors::fileNotFound) {
      files_->changing = resolved.path;
      files_->changingNewFile = true;
    }
    raise(code);
  }
  files_->changing = resolved.path;
  // Read through the locked descriptor: what is read is the file that is held.
  std::string data;
  if (int code = readRestOfFile(files_->change.descriptor(), data)) {
    endChange();
    raise(code);
  }
  files_->input.emplace(std::move(data));
}

void ConsoleScreen::useOwnerAndMode(OwnerAndModeCalls calls) {
  ReplacementFile::Options options;
  options.ownerAndMode = std::move(calls);
  files_->output = std::make_unique<ReplacementFile>(std::move(options));
}

void ConsoleScreen::endChange() {
  files_->change.release();
  files_->changing.clear();
  files_->changingNewFile = false;
}

void ConsoleScreen::openOutput(std::string_view name) {
  abandonFiles();
  auto resolved = fileSystem_->resolve(name);
  if (resolved.error) raise(resolved.error);
  // A new file must not replace one that another copy made meanwhile.
  const bool newFile = files_->changingNewFile && files_->changing == resolved.path;
  if (int code = files_->output->open(resolved.path, newFile ? ReplacementFile::Existing::keep
                                                             : ReplacementFile::Existing::replace))
    raise(code);
  files_->outputPath = resolved.path;
}

bool ConsoleScreen::atEndOfFile() const { return !files_->input || files_->input->atEndOfRecords(); }

std::vector<std::string> ConsoleScreen::readRecordFields(int count) {
  if (!files_->input) raise(badFileNumber);
  auto fields = files_->input->readRecord(count);
  if (!fields) raise(errors::inputPastEnd);
  return std::move(*fields);
}

void ConsoleScreen::writeRecordFields(const std::vector<std::string>& fields) {
  if (!files_->output->isOpen()) raise(badFileNumber);
  if (int code = files_->output->write(recordLine(fields))) raise(code);
}

void ConsoleScreen::closeFiles() {
  files_->input.reset();
  if (files_->output->isOpen()) {
    if (int code = files_->output->commit()) raise(code);
    // A change is complete once its new version is in place.
    if (files_->outputPath == files_->changing) endChange();
  }
}

void ConsoleScreen::abandonFiles() {
  files_->input.reset();
  files_->output->discard();
}

void ConsoleScreen::listDirectory(std::string_view pattern) {
  DosFileSystem::Listing listing = fileSystem_->list(pattern);
  // A pattern that names no folder (a drive not ready, a bad name) fails
  // before anything is written; one that matches nothing after its line.
  if (listing.error && listing.directoryLine.empty()) raise(listing.error);
  putLine(listing.directoryLine);
  if (listing.error) raise(listing.error);
  for (const std::string& slot : listing.slots) {
    if (screen_.cursorColumn() + slotWidth - 1 > ScreenBuffer::columns) lineEnd();
    putText(slot);
  }
  lineEnd();
  putNumber(static_cast<long long>(listing.bytesFree));
  putText("Bytes free");
}

void ConsoleScreen::deleteFiles(std::string_view pattern) {
  if (int code = fileSystem_->deleteFiles(pattern)) raise(code);
}

void ConsoleScreen::renameFile(std::string_view oldName, std::string_view newName) {
  if (int code = fileSystem_->rename(oldName, newName)) raise(code);
}

}  // namespace piptub
