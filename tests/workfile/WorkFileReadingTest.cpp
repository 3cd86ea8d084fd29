/*
 * Checks how a name given as an argument becomes a work-file name, and how readWorkFile turns a
 * file into entries or into a failure. A good read carries entries and an error code of 0; a
 * failed one carries no entries, but a code and the location of the step that failed. The reading
 * tests each write their files to a TempFolder of their own.
 */
#include "workfile/WorkFileReading.h"

#include <gtest/gtest.h>

#include "support/TempFolder.h"
#include "support/WorkFileShapes.h"

namespace piptub {
namespace {

// The job goes between the quotes unescaped, so it must not hold a quote itself.
std::string record(const std::string& job) { return "\"" + job + "\",\"12-01-2026\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n"; }

TEST(WorkFileReadingTest, NamesAreTakenAsTheFileDialogsTakeThem) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "JOB.DAT"},
      {"WORK", "WORK.DAT"},
      {"work", "work.DAT"},
      {"ABCDEFGH", "ABCDEFGH.DAT"},
      {"ABCDEFGHI", "ABCDEFGHI"},  // no root: a file of that name
      {"JOB.DAT", "JOB.DAT"},
      {"job.dat", "job.dat"},
      {"NOTES.TXT", "NOTES.TXT"},
      {"/home/me/jobs/WORK", "/home/me/jobs/WORK.DAT"},
      {"A:\\OLD\\JOB", "A:\\OLD\\JOB.DAT"},
      {"A:JOB", "A:JOB.DAT"},
      {"old/", "old/"},
  };
  // The extension goes to the part after the last slash, backslash or colon: A:JOB gives
  // A:JOB.DAT, while old/ has nothing there and stays as it is.
  for (const auto& [argument, name] : cases) EXPECT_EQ(workFileNameFor(argument), name) << argument;
  EXPECT_EQ(bareName("/home/me/jobs/WORK.DAT"), "WORK.DAT");
  EXPECT_EQ(bareName("A:\\OLD\\JOB.DAT"), "JOB.DAT");
  EXPECT_EQ(bareName("A:JOB.DAT"), "JOB.DAT");
  EXPECT_EQ(bareName("JOB.DAT"), "JOB.DAT");
}

TEST(WorkFileReadingTest, ReadsEveryRecordAndFindsANameThatDiffersInCase) {
  TempFolder folder;
  std::string data;
  for (int entry = 1; entry <= 501; ++entry) data += record("task " + std::to_string(entry));
  folder.write("work.dat", data);
  // The screens hold a file with more entries than they let it grow to
  // whole; so does the command line.
  WorkFileContents contents = readWorkFile((folder / "WORK.DAT").string());
  ASSERT_EQ(contents.errorCode, 0);
  ASSERT_EQ(contents.entries.size(), 501u);
  EXPECT_EQ(contents.entries[500].job, "task 501");
  EXPECT_EQ(contents.entries[0].dated, "12-01-2026");
  // The path carries the name as it stands in the folder, not as it was asked for.
  EXPECT_EQ(contents.path.filename(), "work.dat");
}

TEST(WorkFileReadingTest, FailuresCarryTheCodeAndStepOfTheProgramsReader) {
  TempFolder folder;
  // The second record stops after two fields; the complete first one is not handed out either,
  // since a failed read leaves entries empty.
  folder.write("SHORT.DAT", record("one") + "\"two\",\"12-01-2026\"\r\n");
  std::filesystem::create_directory(folder / "FOLDER.DAT");
  struct Case {
    std::string name;
    int code, location;
  };
  const Case cases[] = {
      {(folder / "MISSING.DAT").string(), 53, 800},
      {(folder / "FOLDER.DAT").string(), 75, 800},
      {(folder / "SHORT.DAT").string(), 62, 815},
      {(folder / "NO" / "JOB.DAT").string(), 53, 800},  // a missing folder on the way
      {"Q:JOB.DAT", 71, 800},
      {(folder / "*.DAT").string(), 52, 800},
  };
  for (const Case& c : cases) {
    WorkFileContents contents = readWorkFile(c.name);
    EXPECT_EQ(contents.errorCode, c.code) << c.name;
    EXPECT_EQ(contents.failureLocation, c.location) << c.name;
    EXPECT_TRUE(contents.entries.empty()) << c.name;
  }
}

TEST(WorkFileReadingTest, EveryShapeOfFileReadsToItsEntriesOrTo62At815) {
  TempFolder folder;
  for (const WorkFileShape& shape : workFileShapes()) {
    folder.write("JOB.DAT", shape.bytes);
    const WorkFileContents contents = readWorkFile((folder / "JOB.DAT").string());
    std::vector<std::string> jobs;
    for (const TaskEntry& entry : contents.entries) jobs.push_back(entry.job);
    EXPECT_EQ(jobs, shape.jobs) << shape.what;
    // A shape that lists no jobs stands for a file that must fail to read.
    EXPECT_EQ(contents.errorCode, shape.jobs.empty() ? 62 : 0) << shape.what;
    EXPECT_EQ(contents.failureLocation, shape.jobs.empty() ? 815 : 0) << shape.what;
  }
}

}  // namespace
}  // namespace piptub
