/*
 * Checks how DOS file names, patterns and error numbers are mapped onto a real folder of the host.
 * Each test builds its files in a temporary folder, passes DOS names to resolve, list, deleteFiles
 * or rename, and compares the outcome with the host's files. Drive A: is the start folder and C:
 * the host's tree, optionally cut off at a root folder. Names match without regard to case, though
 * the host may hold several variants of one name.
 */
#include "console/files/DosFileSystem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/TempFolder.h"

namespace piptub {
namespace {

namespace fs = std::filesystem;

// A temporary folder that is both the start folder (A:\) and the current
// directory on C:.
class DosFileSystemTest : public ::testing::Test {
 protected:
  TempFolder temp;
  fs::path root = temp.path();
  // Members are initialised in the order they are declared, so temp and root have to stand above
  // files.
  DosFileSystem files{root, root};

  void write(const std::string& name, const std::string& bytes = "x") { temp.write(name, bytes); }
  void makeFolder(const std::string& name) { fs::create_directories(root / name); }
  // Looks at the entry itself and does not follow links, so a link counts as present even when its
  // target is gone.
  bool exists(const std::string& name) const { return fs::exists(fs::symlink_status(root / name)); }

  // The temporary folder as DOS writes it: "\tmp\piptub-test-..."
  std::string dosRoot() const {
    std::string text = root.string();
    for (char& c : text)
      if (c == '/') c = '\\';
    return text;
  }
  // Puts the temporary folder in place of {T} (host form) and {TD} (DOS form).
  std::string expand(std::string text) const {
    // Neither token is part of the other, so the order of replacement does not matter. The inner
    // loop ends because the folder's path contains no token.
    for (auto [token, value] : {std::pair<std::string, std::string>{"{TD}", dosRoot()}, {"{T}", root.string()}})
      for (std::size_t at; (at = text.find(token)) != std::string::npos;) text.replace(at, token.size(), value);
    return text;
  }
};

TEST_F(DosFileSystemTest, ResolvesDosNamesToHostPaths) {
  write("JOBS.DAT");
  makeFolder("OLD");
  write("OLD/x.dat");
  write("Notes.txt");
  write("notes.TXT");
  write("CASE.DAT");
  write("case.dat");
  struct Case {
    const char* dosName;
    const char* hostPath;
  };
  // Each existing part of a path takes the host's spelling, while a part that does not exist keeps
  // the typed one: "old\New.Dat" becomes OLD/New.Dat. A missing file or folder is no error here,
  // since a name may be resolved in order to create it.
  const Case cases[] = {
      {"JOBS.DAT", "{T}/JOBS.DAT"},
      {"jobs.dat", "{T}/JOBS.DAT"},
      {"A:\\JOBS.DAT", "{T}/JOBS.DAT"},
      {"a:/jobs.dat", "{T}/JOBS.DAT"},
      {"A:JOBS.DAT", "{T}/JOBS.DAT"},
      {"A:\\OLD", "{T}/OLD"},
      {"A:\\old\\X.DAT", "{T}/OLD/x.dat"},
      {"a:OLD/X.DAT", "{T}/OLD/x.dat"},
      {"C:{TD}\\JOBS.DAT", "{T}/JOBS.DAT"},
      {"c:{T}/jobs.dat", "{T}/JOBS.DAT"},
      {"{T}/JOBS.DAT", "{T}/JOBS.DAT"},
      {"{TD}\\JOBS.DAT", "{T}/JOBS.DAT"},
      {"\\", "/"},
      {"C:\\", "/"},
      {"/", "/"},
      {"C:", "{T}"},
      {"A:", "{T}"},
      {"A:\\", "{T}"},
      {".", "{T}"},
      {"OLD\\..\\JOBS.DAT", "{T}/JOBS.DAT"},
      {".\\OLD\\\\.\\X.DAT", "{T}/OLD/x.dat"},
      {"A:\\..\\..\\JOBS.DAT", "{T}/JOBS.DAT"},  // ".." stops at A:'s root
      {"A:..", "{T}"},
      {"\\..\\..", "/"},
      {"NOTES.TXT", "{T}/Notes.txt"},  // two case variants: the first in byte order
      {"notes.TXT", "{T}/notes.TXT"},  // the exact name wins
      {"Case.Dat", "{T}/CASE.DAT"},
      {"case.dat", "{T}/case.dat"},
      {"NEW.DAT", "{T}/NEW.DAT"},
      {"old\\New.Dat", "{T}/OLD/New.Dat"},
      {"NOPE\\X.DAT", "{T}/NOPE/X.DAT"},
      {"NOPE\\..\\JOBS.DAT", "{T}/JOBS.DAT"},
  };
  for (const Case& item : cases) {
    auto resolved = files.resolve(expand(item.dosName));
    EXPECT_EQ(resolved.error, 0) << item.dosName;
    EXPECT_EQ(resolved.path.string(), expand(item.hostPath)) << item.dosName;
  }
}

TEST_F(DosFileSystemTest, RefusesOtherDrivesAndBadNames) {
  struct Case {
    std::string dosName;
    int error;
  };
  // A letter for a drive that is not there gives 71, a malformed name 52. The name with a NUL
  // inside needs its length given, or the string would end after "A".
  const Case cases[] = {
      {"B:X.DAT", 71},     {"z:\\", 71},     {"b:", 71},
      {"", 52},            {"1:X.DAT", 52},  {"::", 52},
      {std::string("A\0B", 3), 52},          {std::string(256, 'X'), 52},
      {"JOB*.DAT", 52},    {"O?D\\X.DAT", 52},
  };
  for (const Case& item : cases) {
    EXPECT_EQ(files.resolve(item.dosName).error, item.error) << item.dosName;
    if (!item.dosName.empty()) {  // "\*.*" is the root
      // The same names must fail alike when listed, so a bad drive or name is not reported as a
      // mere lack of matches.
      EXPECT_EQ(files.list(item.dosName + "\\*.*").error, item.error) << item.dosName;
    }
  }
  EXPECT_EQ(files.list("").error, 52);
  EXPECT_EQ(files.deleteFiles(""), 52);
  EXPECT_EQ(files.list("B:*.*").directoryLine, "");
}

TEST_F(DosFileSystemTest, CurrentDirectoryAndStartFolderApart) {
  write("JOBS.DAT");
  makeFolder("OLD");
  write("OLD/x.dat");
  DosFileSystem inOld(root, root / "OLD");
  EXPECT_EQ(inOld.resolve("X.DAT").path, root / "OLD" / "x.dat");
  // A plain name is looked for in the current directory only; that JOBS.DAT exists in the start
  // folder does not matter.
  EXPECT_EQ(inOld.resolve("JOBS.DAT").path, root / "OLD" / "JOBS.DAT");
  EXPECT_EQ(inOld.resolve("A:JOBS.DAT").path, root / "JOBS.DAT");
  EXPECT_EQ(inOld.resolve("C:..\\JOBS.DAT").path, root / "JOBS.DAT");
  EXPECT_EQ(inOld.list("*.*").directoryLine, "C:" + dosRoot() + "\\OLD");
  EXPECT_EQ(inOld.list("A:*.*").directoryLine, "A:\\");
  // At the root the backslash is already part of the path and must not be doubled.
  EXPECT_EQ(DosFileSystem(root, "/").list("\\*.*").directoryLine, "C:\\");
}

TEST_F(DosFileSystemTest, ARootFolderKeepsEveryNameOfDriveCInside) {
  makeFolder("OLD/start");
  // The third folder becomes the root of C:, so surplus ".." parts stop at OLD, while those on A:
  // still stop at the start folder.
  DosFileSystem boxed(root / "OLD" / "start", root / "OLD" / "start", root / "OLD");
  EXPECT_EQ(boxed.resolve("\\X.DAT").path, root / "OLD" / "X.DAT");
  EXPECT_EQ(boxed.resolve("C:\\..\\..\\X.DAT").path, root / "OLD" / "X.DAT");
  EXPECT_EQ(boxed.resolve("..\\..\\..\\X.DAT").path, root / "OLD" / "X.DAT");
  EXPECT_EQ(boxed.resolve("X.DAT").path, root / "OLD" / "start" / "X.DAT");
  EXPECT_EQ(boxed.resolve("A:..\\X.DAT").path, root / "OLD" / "start" / "X.DAT");
  EXPECT_EQ(boxed.list("*.*").directoryLine, "C:\\start");
  // The directory line names the drive's current directory, not the folder being listed.
  EXPECT_EQ(boxed.list("\\").directoryLine, "C:\\start");
}

TEST_F(DosFileSystemTest, ListsSlotsInNameOrder) {
  write("JOBS.DAT");
  write("readme");
  write("zeta.dat");
  write("Alpha.dat");
  write("verylongname.json");
  write("my notes.txt");
  write("caf\xc3\xa9.txt");
  write(".hidden");
  makeFolder("OLD");
  makeFolder(".git");
  write("OLD/x.dat");
  makeFolder("OLD/deep");

  auto listing = files.list("*.*");
  EXPECT_EQ(listing.error, 0);
  EXPECT_EQ(listing.directoryLine, "C:" + dosRoot());
  // A slot is 18 characters wide: eight for the name, four for the dot and extension, six for the
  // folder mark or blanks. Names that do not fit are cut to at most six characters plus "~1", and
  // the two bytes of the accented letter become two underscores. Order ignores case, and names
  // starting with a dot are left out.
  EXPECT_EQ(listing.slots, (std::vector<std::string>{
                               "ALPHA   .DAT      ",
                               "CAF__~1 .TXT      ",
                               "JOBS    .DAT      ",
                               "MY_NOT~1.TXT      ",
                               "OLD         <DIR> ",
                               "README            ",
                               "VERYLO~1.JSO      ",
                               "ZETA    .DAT      ",
                           }));
  EXPECT_GT(listing.bytesFree, 0u);

  struct Case {
    const char* pattern;
    std::vector<std::string> slots;
  };
  // "*" alone matches only names without an extension, unlike "*.*". A pattern that names a folder
  // lists what is in it, with or without the closing backslash.
  const Case cases[] = {
      {"*.DAT", {"ALPHA   .DAT      ", "JOBS    .DAT      ", "ZETA    .DAT      "}},
      {"A:*", {"OLD         <DIR> ", "README            "}},
      {"A:\\OLD\\", {"DEEP        <DIR> ", "X       .DAT      "}},
      {"old", {"DEEP        <DIR> ", "X       .DAT      "}},
      {"OLD\\*.D?T", {"X       .DAT      "}},
      {"OLD\\deep\\..\\X.DAT", {"X       .DAT      "}},
  };
  for (const Case& item : cases) {
    auto listed = files.list(item.pattern);
    EXPECT_EQ(listed.error, 0) << item.pattern;
    EXPECT_EQ(listed.slots, item.slots) << item.pattern;
  }
  EXPECT_EQ(files.list("A:*.*").directoryLine, "A:\\");
}

TEST_F(DosFileSystemTest, NoMatchKeepsTheDirectoryLine) {
  write("JOBS.DAT");
  write(".hidden.xyz");
  makeFolder("EMPTY");
  struct Case {
    const char* pattern;
    std::string directoryLine;
  };
  // An empty folder, a missing one and a pattern without matches all give 53, and the line still
  // shows the drive's current directory.
  const Case cases[] = {
      {"*.XYZ", "C:" + dosRoot()},
      {"A:EMPTY\\", "A:\\"},
      {"A:\\NOPE\\*.*", "A:\\"},
      {"NOPE\\", "C:" + dosRoot()},
  };
  for (const Case& item : cases) {
    auto listing = files.list(item.pattern);
    EXPECT_EQ(listing.error, 53) << item.pattern;
    EXPECT_EQ(listing.directoryLine, item.directoryLine) << item.pattern;
    EXPECT_TRUE(listing.slots.empty()) << item.pattern;
  }
}

TEST_F(DosFileSystemTest, DeletesMatchingFilesInOneFolderOnly) {
  TempFolder outside;
  outside.write("target.dat", "keep me");
  write("a.dat");
  write("B.DAT");
  write("c.txt");
  write(".hidden.dat");
  makeFolder("dir.dat");
  makeFolder("OLD");
  write("OLD/d.dat");
  // Deleting has to remove the link and leave its target alone. The link to a folder below counts
  // as a folder and stays.
  fs::create_symlink(outside.path() / "target.dat", root / "link.dat");
  fs::create_directory_symlink(root / "OLD", root / "linkdir.dat");

  EXPECT_EQ(files.deleteFiles("*.DAT"), 0);
  EXPECT_FALSE(exists("a.dat"));
  EXPECT_FALSE(exists("B.DAT"));
  EXPECT_FALSE(exists("link.dat"));
  EXPECT_EQ(outside.read("target.dat"), "keep me");
  for (const char* kept : {"c.txt", ".hidden.dat", "dir.dat", "OLD/d.dat", "linkdir.dat"})
    EXPECT_TRUE(exists(kept)) << kept;

  EXPECT_EQ(files.deleteFiles("*.DAT"), 53);  // only folders left
  EXPECT_EQ(files.deleteFiles("A:\\OLD"), 53);
  EXPECT_EQ(files.deleteFiles("NOPE\\*.*"), 53);
  // A name ending in a backslash names no file, hence 52; OLD without it is a folder and so no
  // match, 53.
  EXPECT_EQ(files.deleteFiles("OLD\\"), 52);
  EXPECT_EQ(files.deleteFiles("B:*.*"), 71);
  EXPECT_TRUE(exists("OLD/d.dat"));
}

TEST_F(DosFileSystemTest, PlainNameDeletesTheOneFileItResolvesTo) {
  write("CASE.DAT");
  write("case.dat");
  // With no exact match the first variant in byte order is taken, and capitals sort first, so
  // CASE.DAT goes. Once it is gone, the same name in capitals reaches case.dat.
  EXPECT_EQ(files.deleteFiles("Case.dat"), 0);
  EXPECT_FALSE(exists("CASE.DAT"));
  EXPECT_TRUE(exists("case.dat"));
  EXPECT_EQ(files.deleteFiles("A:\\CASE.DAT"), 0);
  EXPECT_FALSE(exists("case.dat"));
  EXPECT_EQ(files.deleteFiles("CASE.DAT"), 53);
}

TEST_F(DosFileSystemTest, RenamesWithinADrive) {
  write("jobs.dat", "jobs");
  makeFolder("OLD");
  // The folder is found without regard to case, but the new file name keeps the case typed, as the
  // read below confirms.
  EXPECT_EQ(files.rename("JOBS.DAT", "old\\New.Dat"), 0);
  EXPECT_FALSE(exists("jobs.dat"));
  EXPECT_EQ(temp.read("OLD/New.Dat"), "jobs");
  EXPECT_EQ(files.rename("A:\\OLD\\NEW.DAT", "A:BACK.DAT"), 0);
  EXPECT_EQ(temp.read("BACK.DAT"), "jobs");
}

TEST_F(DosFileSystemTest, RenameNeverReplaces) {
  write("a.dat", "one");
  write("B.DAT", "two");
  EXPECT_EQ(files.rename("A.DAT", "B.DAT"), 58);
  EXPECT_EQ(files.rename("A.DAT", "b.dat"), 58);  // a case variant is the same DOS name
  // Even a change of case alone is refused, because the new name already resolves to the file
  // being renamed.
  EXPECT_EQ(files.rename("a.dat", "A.DAT"), 58);
  EXPECT_EQ(temp.read("a.dat"), "one");
  EXPECT_EQ(temp.read("B.DAT"), "two");
}

TEST_F(DosFileSystemTest, RenameErrors) {
  write("a.dat");
  makeFolder("OLD");
  struct Case {
    const char* oldName;
    const char* newName;
    int error;
  };
  // A missing source gives 53, but a missing target folder gives 76. A: and C: count as different
  // drives, 74, although both lead to the same host folder here. Renaming a folder gives 75.
  const Case cases[] = {
      {"NOPE.DAT", "X.DAT", 53},       {"NOPE\\A.DAT", "X.DAT", 53}, {"A.DAT", "NOPE\\A.DAT", 76},
      {"A.DAT", "A:A2.DAT", 74},       {"A.DAT", "B:A.DAT", 71},     {"A.DAT", "*.DAT", 52},
      {"A.DAT", "OLD\\", 52},          {"OLD", "OLD2", 75},
  };
  for (const Case& item : cases)
    EXPECT_EQ(files.rename(item.oldName, item.newName), item.error) << item.oldName << " -> " << item.newName;
  // A refused rename must leave both the file and the folder where they were.
  EXPECT_TRUE(exists("a.dat"));
  EXPECT_TRUE(exists("OLD"));
}

}  // namespace
}  // namespace piptub
