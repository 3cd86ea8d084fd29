#pragma once

#include <gtest/gtest.h>

#include "TmuxSession.h"

namespace piptub::e2e {

// The start-up dialog answered with Enter three times (an existing file,
// JOB.DAT, the name confirmed), up to the main menu with its clock drawn.
// Call it inside ASSERT_NO_FATAL_FAILURE.
inline void openJobDat(TmuxSession& tmux) {
  ASSERT_TRUE(tmux.waitForText("USE EXISTING WORK FILE")) << testing::PrintToString(tmux.screen());
  tmux.sendKeys({"Enter"});
  ASSERT_TRUE(tmux.waitForText("ENTER NAME OF FILE YOU WANT TO USE:"));
  tmux.sendKeys({"Enter"});
  ASSERT_TRUE(tmux.waitForText("IS THIS THE CORRECT FILE-NAME?  JOB.DAT"));
  tmux.sendKeys({"Enter"});
  ASSERT_TRUE(tmux.waitForText("TIME :  ")) << testing::PrintToString(tmux.screen());
}

}  // namespace piptub::e2e
