// The dialog spell check of the spell-check component over Debian's en_US dictionary: the words
// shown at their UTF-16 places in their line, Change as one undo step, Change All, Ignore All, Add,
// editing in place, Cancel and the end message with the number of words; markup skipped in HTML
// views; the selection only.
#include <gtest/gtest.h>

#include <Qsci/qscilexerhtml.h>
#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>

#include <functional>
#include <string>
#include <vector>

#include "editor/spellcheckcomponent.h"
#include "editor/spellcheckdialog.h"
#include "tests/app/appfakes.h"
#include "tests/editor/scriptedboxes.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

// One word the dialog showed: the word, its line as shown, where the word starts in it, the
// view's selection then (UTF-16 units from the start of the text) and the suggestions.
struct Shown {
  std::u16string word, line;
  int at = 0;
  int selectionFrom = 0, selectionTo = 0;
  std::vector<std::u16string> suggestions;
};

int units(QsciScintilla& view, long bytePos) {
  QByteArray bytes = view.bytes(0, int(bytePos));
  bytes.truncate(int(bytePos));
  return int(QString::fromUtf8(bytes).size());
}

class SpellDialogTest : public ::testing::Test {
 protected:
  void SetUp() override { qtApp(); }
  ScopedXdgHome home;
  ScriptedPresenter boxes{mb::kIdOk};
  std::string userFolder() const { return (home.root() / "data").string(); }

  // Runs a check of the view; each shown word is recorded and answered by the next step.
  std::vector<Shown> check(SpellCheckComponent& component, QsciScintilla& view,
                           std::vector<std::function<void(SpellCheckDialog&)>> steps,
                           DialogSpellChecker::CheckType type = DialogSpellChecker::ctSmart) {
    std::vector<Shown> shown;
    size_t next = 0;
    component.dialogRunner = [&](SpellCheckDialog& dialog) {
      Shown s;
      s.word = dialog.word();
      s.line = dialog.lineEdit()->toPlainText().toStdU16String();
      s.at = dialog.contextBefore();
      s.selectionFrom = units(view, view.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART));
      s.selectionTo = units(view, view.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND));
      for (int i = 0; i < dialog.suggestionList()->count(); ++i)
        s.suggestions.push_back(dialog.suggestionList()->item(i)->text().toStdU16String());
      shown.push_back(s);
      if (next < steps.size()) steps[next++](dialog);
      else dialog.button(SpellCheckDialog::Ignore)->click();
    };
    component.CheckWinControl(&view, type);
    component.dialogRunner = nullptr;
    return shown;
  }
};

std::u16string text(QsciScintilla& view) { return view.text().toStdU16String(); }

// Chooses a suggestion and clicks a button.
std::function<void(SpellCheckDialog&)> choose(const char16_t* suggestion, SpellCheckDialog::Action action) {
  return [suggestion, action](SpellCheckDialog& dialog) {
    const auto found = dialog.suggestionList()->findItems(QString::fromStdU16String(suggestion), Qt::MatchExactly);
    ASSERT_FALSE(found.isEmpty());
    dialog.suggestionList()->setCurrentItem(found.front());
    dialog.button(action)->click();
  };
}

std::function<void(SpellCheckDialog&)> click(SpellCheckDialog::Action action) {
  return [action](SpellCheckDialog& dialog) { dialog.button(action)->click(); };
}

TEST_F(SpellDialogTest, WordsAtTheirPlacesChangeAsOneUndoStepIgnoreAllAndTheEndMessage) {
  SpellCheckComponent component(userFolder(), userFolder());
  QsciScintilla view;
  view.setText(QString::fromUtf8("\t\xF0\x9F\x98\x80 Thiss is a tset\nsecond line"));
  const auto shown = check(component, view, {choose(u"This", SpellCheckDialog::Change), click(SpellCheckDialog::IgnoreAll)});
  ASSERT_EQ(shown.size(), 2u);
  // After the tab and the emoji (two units): "Thiss" at 4, then "tset" at 14 of the changed line.
  EXPECT_EQ(shown[0].word, u"Thiss");
  EXPECT_EQ(shown[0].line, u"\t\U0001F600 Thiss is a tset");
  EXPECT_EQ(shown[0].at, 4);
  EXPECT_EQ(shown[0].selectionFrom, 4);
  EXPECT_EQ(shown[0].selectionTo, 9);
  EXPECT_FALSE(shown[0].suggestions.empty());
  EXPECT_EQ(shown[1].word, u"tset");
  EXPECT_EQ(shown[1].at, 14);
  EXPECT_EQ(shown[1].selectionFrom, 14);
  EXPECT_NE(std::find(shown[1].suggestions.begin(), shown[1].suggestions.end(), u"test"), shown[1].suggestions.end());
  EXPECT_EQ(text(view), u"\t\U0001F600 This is a tset\nsecond line");
  EXPECT_FALSE(component.Checking());
  EXPECT_FALSE(component.Canceled());
  EXPECT_EQ(component.wordsChecked(), 6);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].instruction, u"The spell check is complete.");
  EXPECT_EQ(boxes.boxes[0].content, u"6 words checked.");
  // Ignore All: the word passes for the rest of the run.
  EXPECT_TRUE(component.checker().postCheckIgnore(u"tset"));
  EXPECT_EQ(check(component, view, {}).size(), 0u);
  view.undo();
  EXPECT_EQ(text(view), u"\t\U0001F600 Thiss is a tset\nsecond line");
}

TEST_F(SpellDialogTest, AddKeepsTheWordForANewCheckAndChangeAllChangesTheRest) {
  {
    SpellCheckComponent component(userFolder(), userFolder());
    QsciScintilla view;
    view.setText(QStringLiteral("Thiss is a tset, tset and Thiss"));
    auto shown = check(component, view, {choose(u"This", SpellCheckDialog::ChangeAll), click(SpellCheckDialog::Add)});
    ASSERT_EQ(shown.size(), 2u) << "the changed word and the added one are not asked again";
    EXPECT_EQ(text(view), u"This is a tset, tset and This");
    EXPECT_EQ(readFileBytes(home.root() / "data/Dictionary/autocorrect.adu"), "tset\n");
    shown = check(component, view, {});
    EXPECT_TRUE(shown.empty());
  }
  // A later run knows it from the user's list.
  SpellCheckComponent again(userFolder(), userFolder());
  EXPECT_TRUE(again.checker().checkWord(u"tset"));
}

TEST_F(SpellDialogTest, TheWordEditedInPlaceAndItsLine) {
  SpellCheckComponent component(userFolder(), userFolder());
  QsciScintilla view;
  view.setText(QStringLiteral("one Thiss two\nthree tset four"));
  const auto typeOver = [](SpellCheckDialog& dialog) {
    // The user selects the red word and types over it.
    QTextCursor cursor = dialog.lineEdit()->textCursor();
    cursor.setPosition(dialog.contextBefore());
    cursor.setPosition(dialog.contextBefore() + 5, QTextCursor::KeepAnchor);
    cursor.insertText(QStringLiteral("Thus"));
    EXPECT_FALSE(dialog.replacesContext());
    EXPECT_EQ(dialog.replacement(), u"Thus");
    dialog.button(SpellCheckDialog::Change)->click();
  };
  const auto editLine = [](SpellCheckDialog& dialog) {
    // The user edits beyond the word: the shown line is replaced.
    dialog.lineEdit()->setPlainText(QStringLiteral("three test 4"));
    EXPECT_TRUE(dialog.replacesContext());
    EXPECT_FALSE(dialog.button(SpellCheckDialog::ChangeAll)->isEnabled());
    dialog.button(SpellCheckDialog::Change)->click();
  };
  check(component, view, {typeOver, editLine});
  EXPECT_EQ(text(view), u"one Thus two\nthree test 4");
}

TEST_F(SpellDialogTest, CancelAndStopEndTheCheck) {
  SpellCheckComponent component(userFolder(), userFolder());
  QsciScintilla view;
  view.setText(QStringLiteral("Thiss is a tset"));
  EXPECT_EQ(check(component, view, {click(SpellCheckDialog::Cancel)}).size(), 1u);
  EXPECT_TRUE(component.Canceled());
  EXPECT_EQ(text(view), u"Thiss is a tset");
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].instruction, u"The spell check was canceled.");
  EXPECT_EQ(boxes.boxes[0].content, u"1 word checked.");
  // Stopped from outside while a word is shown, without the end message.
  boxes.reset();
  component.EndMessage = DialogSpellChecker::emNever;
  const auto stop = [&](SpellCheckDialog&) { component.StopCheck(false); };
  EXPECT_EQ(check(component, view, {stop}).size(), 1u);
  EXPECT_FALSE(component.Canceled());
  EXPECT_FALSE(component.Checking());
  EXPECT_TRUE(boxes.boxes.empty());
  // The text replaced meanwhile (a reload): the answer is not applied to it and the check ends.
  const auto reload = [&](SpellCheckDialog& dialog) {
    view.setText(QStringLiteral("Other tset text"));
    dialog.suggestionList()->setCurrentRow(0);
    dialog.button(SpellCheckDialog::Change)->click();
  };
  EXPECT_EQ(check(component, view, {reload}).size(), 1u);
  EXPECT_EQ(text(view), u"Other tset text");
}

TEST_F(SpellDialogTest, MarkupScriptsAndStylesAreSkippedAndTheSelectionAlone) {
  SpellCheckComponent component(userFolder(), userFolder());
  QsciScintilla view;
  QsciLexerHTML lexer;
  view.setLexer(&lexer);
  view.setText(QStringLiteral("<p class=\"qqzx\">Thiss &nbsp;</p><SCRIPT type=x>var wwzq;</script>\n"
                              "<style>p { colr: red }</style><scripts>tset</scripts>"));
  auto shown = check(component, view, {});
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].word, u"Thiss");
  EXPECT_EQ(shown[1].word, u"tset");
  // The selection only; no selection, nothing.
  const int from = int(view.text().indexOf(QStringLiteral("tset")));
  view.SendScintilla(QsciScintillaBase::SCI_SETSEL, from, from + 4);
  shown = check(component, view, {}, DialogSpellChecker::ctSelected);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].word, u"tset");
  view.SendScintilla(QsciScintillaBase::SCI_SETSEL, 3, 3);
  boxes.reset();
  EXPECT_TRUE(check(component, view, {}, DialogSpellChecker::ctSelected).empty());
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].content, u"0 words checked.");
}

// A long line is shown around its word only, and a long text checks in time linear in it.
TEST_F(SpellDialogTest, ALongLineShowsTheWordsSurroundings) {
  SpellCheckComponent component(userFolder(), userFolder());
  QsciScintilla view;
  std::u16string line;
  for (int i = 0; i < 20000; ++i) line += u"well ";
  line += u"Thiss";
  for (int i = 0; i < 20000; ++i) line += u" well";
  view.setText(QString::fromStdU16String(line));
  const auto shown = check(component, view, {choose(u"This", SpellCheckDialog::Change)});
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].at, SpellCheckDialog::kContextUnits);
  EXPECT_EQ(shown[0].line.size(), size_t(2 * SpellCheckDialog::kContextUnits + 5));
  EXPECT_EQ(component.wordsChecked(), 40001);
  EXPECT_EQ(text(view).substr(100000, 4), u"This");
}

}  // namespace
}  // namespace orvane::test
