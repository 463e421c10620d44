// Input limits and the digit rule: they hold what the user types or pastes, never what the
// program sets, and count bytes of the UTF-8 text without splitting a character.
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include "platform/ui/dialog.h"
#include "platform/ui/edit_limit.h"
#include "platform/ui/tests/sample_templates.h"
#include "platform/ui/tests/ui_fixture.h"

using namespace platform::ui;
using namespace sample;

namespace {

// Works on plain strings, without a widget: the rule compares the text before and after an edit
// and gives back what may stand and where the cursor goes.
TEST(EditRuleTest, ClipsUserEdits) {
  struct Case {
    const char* what;
    QString before, after;
    EditRule rule;
    QString expected;
    int cursor;
  };
  // The values are the byte limit, digits only, and line breaks counted as two bytes. A limit of 0
  // sets no bound, as the digits-only rows below rely on.
  const EditRule limit5{5, false, false};
  // In the paste of two kana, "ab" takes 2 bytes and each kana 3: the first brings the text to 5,
  // the second would make 8 and is dropped whole. In the last row "abc" and the line break already
  // make 5, so "d" is refused.
  const Case cases[] = {
      {"typing within the limit stands", "abc", "abcd", limit5, "abcd", 4},
      {"typing into a full field is refused", "abcde", "abcdef", limit5, "abcde", 5},
      {"typing in the middle of a full field is refused", "abcde", "abXcde", limit5, "abcde", 2},
      {"a paste is cut to what fits", "ab", "ab12345", limit5, "ab123", 5},
      {"a paste never splits a character", "ab", "abあい", limit5, "abあ", 3},
      {"deleting from an over-long program text stands", "abcdefg", "abcdef", limit5, "abcdef", 6},
      {"replacing a selection counts what is removed", "abcde", "aXYZe", limit5, "aXYZe", 4},
      {"digits only refuses a letter", "12", "12a", {0, true, false}, "12", 2},
      {"digits only refuses a paste holding a letter", "1", "12b3", {0, true, false}, "1", 1},
      {"digits only takes digits", "1", "123", {0, true, false}, "123", 3},
      {"a newline of a multi-line edit counts as CR LF",
       "abc",
       "abc\nd",
       {5, false, true},
       "abc\n",
       4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ClippedEdit out = clip_user_edit(c.before, c.after, c.rule);
    // An edit that stands is reported only by the flag, so the row's own "after" text has to equal
    // the expected one; text and cursor are checked only for a clipped edit.
    if (out.changed) {
      EXPECT_EQ(out.text, c.expected);
      EXPECT_EQ(out.cursor, c.cursor);
    } else {
      EXPECT_EQ(c.after, c.expected);
    }
  }
  // 1 byte for the letter, 3 for the kana, 2 for the line break.
  EXPECT_EQ(edit_byte_length("aあ\n", true), 6);
}

using EditLimitTest = UiTest;

TEST_F(EditLimitTest, LimitStopsTypingAndPastingButNotProgramText) {
  Dialog page(kPageEnglish);
  ASSERT_TRUE(page.create(nullptr));
  page.show_window(true);
  page.set_limit(kHost, 8);
  auto* host = qobject_cast<QLineEdit*>(page.control(kHost));

  QTest::keyClicks(host, "abcdefghij");
  EXPECT_EQ(page.get_text(kHost), "abcdefgh");

  page.set_text(kHost, "");
  QTest::keyClicks(host, "ab");
  QApplication::clipboard()->setText("ホスト");  // 9 bytes; 6 fit
  host->paste();
  EXPECT_EQ(page.get_text(kHost), "abホス");

  // 23 characters against a limit of 8: set_text bypasses the limit. The Backspace after it leaves
  // 22, still too long, and must not be clipped to 8 or undone.
  page.set_text(kHost, "a-much-longer-host-name");
  EXPECT_EQ(page.get_text(kHost), "a-much-longer-host-name");
  QTest::keyClick(host, Qt::Key_Backspace);
  EXPECT_EQ(page.get_text(kHost), "a-much-longer-host-nam") << "shortening stays possible";
}

TEST_F(EditLimitTest, DigitsOnlyEditTakesOnlyTypedDigits) {
  Dialog page(kPageEnglish);
  ASSERT_TRUE(page.create(nullptr));
  page.show_window(true);
  page.set_limit(kPort, 5);
  // The digit rule comes from ES_NUMBER in the template, the limit from set_limit. Refused
  // characters use up no room: 6, 2, 3, 4 and 5 fill the field, then 6 and 7 are turned away.
  QTest::keyClicks(page.control(kPort), "6a2-3x4567");
  EXPECT_EQ(page.get_text(kPort), "62345");
  page.set_text(kPort, "n/a");
  EXPECT_EQ(page.get_text(kPort), "n/a") << "the program may set anything";
}

TEST_F(EditLimitTest, MultiLineEditCountsLineBreaksAsTwoBytes) {
  Dialog page(kPageEnglish);
  ASSERT_TRUE(page.create(nullptr));
  page.show_window(true);
  // "ab", the line break and "cd" take 2 bytes each and reach the limit of 6, so "e" and "f" are
  // refused.
  page.set_limit(kNotes, 6);
  auto* notes = qobject_cast<QPlainTextEdit*>(page.control(kNotes));
  QTest::keyClicks(notes, "ab");
  QTest::keyClick(notes, Qt::Key_Return);
  QTest::keyClicks(notes, "cdef");
  EXPECT_EQ(page.get_text(kNotes), "ab\r\ncd");
  page.set_text(kNotes, "10.0.0.1,\r\n10.0.0.2");
  EXPECT_EQ(page.get_text(kNotes), "10.0.0.1,\r\n10.0.0.2");
}

}  // namespace
