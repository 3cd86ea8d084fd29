#include "tasks/DeleteTask.h"
#include "tasks/TaskScreenFixture.h"
#include "tasks/ViewComments.h"
#include "tasks/ViewTasks.h"

namespace piptub {
namespace {

using MissingWorkFileTest = TaskScreenFixture;

// The operations that read the work file report a missing one and continue
// at the file-maintenance menu, showing nothing of their own and writing
// nothing.
TEST_F(MissingWorkFileTest, ReadingOperationsShowFileNotFoundThenTheFileMenu) {
  const Screen operations[] = {viewTasks, deleteTasks, viewComments};
  for (const Screen& operation : operations) {
    HeadlessConsole fresh;
    Program p{fresh.console};
    fresh.console.useFolders(folder.path(), folder.path());
    p.workFileName = "NONE.DAT";
    fresh.device.check([&] {
      EXPECT_EQ(fresh.text(22, 31, 15), "FILE NOT FOUND!");
      EXPECT_EQ(fresh.rowText(1), std::string(80, ' '));  // no statistics line, no entry screen
      EXPECT_EQ(fresh.rowText(14), std::string(80, ' '));
    });
    fresh.device.type("\r");
    fresh.device.check([&] { EXPECT_EQ(fresh.text(7, 31, 21), "1 = Display Directory"); });
    EXPECT_TRUE(fresh.run([&] { runScreens(p, Next{operation}); }));
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "NONE.DAT"));
  }
}

}  // namespace
}  // namespace piptub
