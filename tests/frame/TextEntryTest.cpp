/*
 * Checks textEntry key by key: what it returns, what it echoes and when it beeps. The keys are
 * queued first; enter then sets the cursor and colours, which textEntry takes from the console,
 * and runs it. An extended key counts as one key and one cell although it adds two bytes to the
 * text.
 */
#include "frame/TextEntry.h"

#include "frame/FrameFixture.h"
#include "support/ShowsInColour.h"

namespace piptub {
namespace {

class TextEntryTest : public FrameFixture {
 protected:
  std::string enter(int row, int column) {
    console.locate(row, column);
    console.setColor(7, 1);
    std::string text;
    twin.run([&] { text = textEntry(console); });
    return text;
  }
};

TEST_F(TextEntryTest, EnterAtOnceGivesEmptyText) {
  device.type("\r");
  EXPECT_EQ(enter(9, 38), "");
  EXPECT_EQ(device.beeps(), 0);
}

TEST_F(TextEntryTest, BackspaceAtTheStartBeepsAndChangesNothing) {
  device.type("\b\r");
  EXPECT_EQ(enter(9, 38), "");
  EXPECT_EQ(device.beeps(), 1);
  EXPECT_EQ(twin.text(9, 38, 1), " ");
}

TEST_F(TextEntryTest, BackspaceTakesTheLastKeyBackAndLeavesAnUnderscore) {
  device.type("ABC\bD\r");
  // D is written over the underscore that Backspace left in column 40.
  EXPECT_EQ(enter(9, 38), "ABD");
  // After ABC, Backspace, D: the screen shows the same three letters.
  EXPECT_TRUE(showsInColour(twin, 9, 38, "ABD", 7, 1));
  device.type("XY\b\r");
  EXPECT_EQ(enter(10, 38), "X");
  EXPECT_EQ(twin.text(10, 38, 1), "X");
  // The underscore is drawn in 3 on 1, and the console must be back at 7 on 1 afterwards for the
  // next key's echo.
  EXPECT_TRUE(showsInColour(twin, 10, 39, "_", 3, 1));
  EXPECT_EQ(console.foreground(), 7);
  EXPECT_EQ(console.background(), 1);
}

TEST_F(TextEntryTest, The37thKeyEndsTheEntryAndIsLost) {
  // 36 keys fill columns 5 to 40. The y ends the entry without Enter and is neither stored nor
  // shown.
  device.type(std::string(36, 'x') + "yz\r");
  EXPECT_EQ(enter(9, 5), std::string(36, 'x'));
  EXPECT_EQ(twin.text(9, 41, 1), " ");
  // The key after the lost one is still waiting.
  EXPECT_EQ(console.readKey(), "z");
}

TEST_F(TextEntryTest, EscArrowsAndTabAreTakenAsCells) {
  device.type("\x1B").key(keys::up).type("\tA\r");
  // Four keys give five bytes, the arrow being a NUL and its scan code, and stand in columns 38 to
  // 41.
  EXPECT_EQ(enter(9, 38), std::string("\x1B") + keys::up + "\tA");
  EXPECT_EQ(twin.text(9, 38, 1), "\x1B");
  EXPECT_EQ(twin.text(9, 39, 1), std::string(1, '\0'));  // the arrow's NUL; its scan code is written over
  EXPECT_EQ(twin.text(9, 40, 2), "\tA");
}

TEST_F(TextEntryTest, AnExtendedKeyInColumn80StaysOnItsRow) {
  device.key(keys::up).type("\r");
  EXPECT_EQ(enter(24, 80), keys::up);
  EXPECT_EQ(twin.text(24, 80, 1), std::string(1, '\0'));
  // The second byte must neither wrap to row 25 nor push the NUL up a row.
  EXPECT_EQ(twin.rowText(23), std::string(80, ' '));  // nothing scrolled
  EXPECT_EQ(twin.text(25, 1, 1), " ");
}

TEST_F(TextEntryTest, BackspaceRemovesAnExtendedKeyWhole) {
  device.key(keys::left).type("\bQ\r");
  // A Backspace that took one byte would leave the arrow's NUL before the Q.
  EXPECT_EQ(enter(9, 38), "Q");
}

TEST_F(TextEntryTest, DoubleQuoteAndCtrlZAreRefusedWithABeep) {
  // The literal is split because B would count as a digit of the hex escape. Neither refused key
  // takes up a cell.
  device.type("A\"\x1A" "B\r");
  EXPECT_EQ(enter(9, 38), "AB");
  EXPECT_EQ(device.beeps(), 2);
  EXPECT_EQ(twin.text(9, 38, 2), "AB");
}

TEST_F(TextEntryTest, EchoPastColumn80RaisesFiveAt1605) {
  // Columns 55 to 80 hold 26 characters, so the 27th is the one that fails. textEntry is called
  // directly here, so the Failure reaches the catch below.
  device.type(std::string(27, 'N'));
  console.locate(20, 55);
  try {
    textEntry(console);
    ADD_FAILURE() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.errorCode(), 5);
    EXPECT_EQ(failure.failureLocation(), 1605);
  }
  EXPECT_EQ(twin.text(20, 55, 26), std::string(26, 'N'));
}

}  // namespace
}  // namespace piptub
