#include "frame/LineEditor.h"

#include "frame/FrameFixture.h"
#include "support/ShowsInColour.h"

namespace piptub {
namespace {

class LineEditorTest : public FrameFixture {
 protected:
  LineEditorTest() {
    program.table.entryCount = 1;
    program.commentLineNumber = 1;
  }

  // The field has 51 cells, columns 15 to 65. The colour goes back to 7 on 1 because the tests
  // expect the mark in it, while the underscores stay 3 on 1.
  void drawField(int row) {
    console.locate(row, 15);
    console.setColor(3, 1);
    console.putText(std::string(51, '_'));
    console.setColor(7, 1);
  }

  LineOutcome edit(int row) {
    drawField(row);
    LineOutcome outcome{};
    // run gives true when the script is used up and the editor still wants a key; outcome then
    // holds nothing but its initial value.
    EXPECT_FALSE(twin.run([&] { outcome = lineEditor(program, row); })) << "the editor still waits";
    return outcome;
  }

  // Lines count from 1 and the array from 0, so line must be 1 to 5.
  const std::string& comment(int line) { return program.table.row(1).comments[line - 1]; }
};

TEST_F(LineEditorTest, EnterAtOnceStoresNothingAndMovesToTheNextLine) {
  program.table.row(1).comments[0] = "kept";
  device.type("\r");
  EXPECT_EQ(edit(16), LineOutcome::finished);
  EXPECT_EQ(comment(1), "kept");
  EXPECT_EQ(program.commentLineNumber, 2);
  // The mark stood in column 15 and has to leave the underscore behind in its own colours.
  EXPECT_TRUE(showsInColour(twin, 16, 15, "_", 3, 1));
}

TEST_F(LineEditorTest, TypedTextIsStoredAndTheMarkFollowsTheCursor) {
  device.check([&] {
    EXPECT_TRUE(showsInColour(twin, 16, 15, "\xDC", 7, 1));
  });
  // Seven characters less two leave "Call " with its blank; Bob then fills up to column 22 and the
  // mark stands in 23.
  device.type("Call ab\b\bBob");
  device.check([&] { EXPECT_EQ(twin.text(16, 15, 10), "Call Bob\xDC_"); });
  device.type("\r");
  EXPECT_EQ(edit(16), LineOutcome::finished);
  EXPECT_EQ(comment(1), "Call Bob");
  EXPECT_EQ(twin.text(16, 15, 10), "Call Bob__");
}

TEST_F(LineEditorTest, FiftyCharactersFillTheRowWithAHyphen) {
  // No Enter follows: the 50th character, in column 64, ends the row by itself, and the hyphen
  // goes into column 65 and into the stored text.
  device.type(std::string(50, 'a'));
  EXPECT_EQ(edit(16), LineOutcome::finished);
  EXPECT_EQ(comment(1), std::string(50, 'a') + "-");
  EXPECT_EQ(twin.text(16, 65, 1), "-");
  EXPECT_EQ(program.commentLineNumber, 2);
  EXPECT_EQ(device.beeps(), 0);
}

TEST_F(LineEditorTest, SpacePastColumn60EndsTheRowUnstored) {
  // A space in column 26 is an ordinary character.
  device.type(std::string(11, 'w') + " " + std::string(34, 'x') + " ");
  EXPECT_EQ(edit(16), LineOutcome::finished);
  // 11 + 1 + 34 characters fill columns 15 to 60; the space lands in column 61.
  EXPECT_EQ(comment(1), std::string(11, 'w') + " " + std::string(34, 'x'));
  EXPECT_EQ(twin.text(16, 61, 1), "_");
}

TEST_F(LineEditorTest, LastLineBeepsPastColumn61AndKeepsTheCursorInColumn65) {
  program.commentLineNumber = 5;
  device.type(std::string(47, 'q'));  // columns 15 to 61
  device.check([&] { EXPECT_EQ(device.beeps(), 1); });
  device.type("rstu");  // columns 62 to 65
  device.type("v");     // replaces the character in column 65
  device.check([&] {
    EXPECT_EQ(twin.text(20, 65, 1), "\xDC");
    // One beep for column 61, four for columns 62 to 65 and one for the replacement make 6.
    EXPECT_EQ(device.beeps(), 6);
  });
  device.type("\r");
  EXPECT_EQ(edit(20), LineOutcome::finished);
  EXPECT_EQ(comment(5), std::string(47, 'q') + "rstv");
  EXPECT_EQ(program.commentLineNumber, 6);
}

TEST_F(LineEditorTest, OnTheLastLineOnlyTypedCharactersBeep) {
  program.commentLineNumber = 5;
  device.type(std::string(48, 'q'));  // columns 15 to 62: beeps after 61 and 62
  device.key(keys::left).type("\t\"").key(keys::functionKey(2));
  device.check([&] { EXPECT_EQ(device.beeps(), 3); });  // the refused double quote beeps itself
  // Backspace takes the 48th character back without a beep, although the mark stands past column
  // 61.
  device.type("\b\r");
  EXPECT_EQ(edit(20), LineOutcome::finished);
  EXPECT_EQ(device.beeps(), 3);
  EXPECT_EQ(comment(5), std::string(47, 'q'));
}

TEST_F(LineEditorTest, BackspaceInColumn65OfTheLastLineTakesItsCharacterBack) {
  program.commentLineNumber = 5;
  device.type(std::string(51, 'q'));  // the 51st stands in column 65 under the mark
  device.type("\b");                  // takes the 51st back, the mark stays in column 65
  device.check([&] { EXPECT_EQ(twin.text(20, 65, 1), "\xDC"); });
  device.type("\b");  // now column 64 is taken back
  device.type("\r");
  EXPECT_EQ(edit(20), LineOutcome::finished);
  // 51 characters less the two taken back.
  EXPECT_EQ(comment(5), std::string(49, 'q'));
}

TEST_F(LineEditorTest, EscEmptiesAllFiveLinesOfTheEntry) {
  program.table.row(1).comments = {"one", "two", "three", "four", "five"};
  program.commentLineNumber = 4;
  device.type("ab\x1B");
  EXPECT_EQ(edit(19), LineOutcome::escaped);
  for (int line = 1; line <= 5; ++line) EXPECT_EQ(comment(line), "") << line;
}

TEST_F(LineEditorTest, IgnoredKeysAndHighCharacters) {
  device.type("\b").key(keys::left).type("\t").key(keys::functionKey(3));
  device.type("\x82\xE1\"z\r");
  EXPECT_EQ(edit(16), LineOutcome::finished);
  EXPECT_EQ(comment(1), "\x82\xE1z");
  EXPECT_EQ(device.beeps(), 1);  // the double quote
  EXPECT_EQ(twin.text(16, 15, 3), "\x82\xE1z");
}

TEST_F(LineEditorTest, InViewCommentsModeTheCurrentEntryIsTheTarget) {
  program.table.entryCount = 3;
  program.currentEntry = 2;
  program.commentEditMode = 1;
  device.type("hi\r");
  EXPECT_EQ(edit(16), LineOutcome::finished);
  EXPECT_EQ(program.table.row(2).comments[0], "hi");
  EXPECT_EQ(program.table.row(3).comments[0], "");
}

}  // namespace
}  // namespace piptub
