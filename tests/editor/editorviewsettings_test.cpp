// The document views' switches on QScintilla: the new line that drops the blanks of the line it
// leaves in one undo step, and wrapping at the right-margin line on a wide and a narrow view.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>

#include "document/editdocument.h"
#include "document/editview.h"
#include "editor/editorviewsettings.h"
#include "tests/app/appfakes.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

void pressReturn(EditView* view) {
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
  QCoreApplication::sendEvent(view, &press);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
  QCoreApplication::sendEvent(view, &release);
  QCoreApplication::processEvents();
}

struct NewLineCase {
  const char* what;
  bool keepBlanks;
  bool readOnly;
  std::u16string firstLine;
  int lines;
};

TEST(EditorViewSettings, NewLineDropsTheBlanksOfTheLineItLeaves) {
  qtApp();
  const NewLineCase cases[] = {
      {"blanks dropped", false, false, u"abc", 2},
      {"blanks kept", true, false, u"abc \t ", 2},
      {"read-only view: nothing typed", false, true, u"abc \t ", 1},
  };
  for (const NewLineCase& c : cases) {
    EditDocument document;
    document.setText(u"abc \t ");
    EditView view;
    view.setEditDocument(&document);
    // Loaded text is not an edit of the user's.
    view.SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
    ViewSettingSet set;
    set.keepBlanks = c.keepBlanks;
    applyViewSettingSet(&view, set);
    view.setViewReadOnly(c.readOnly);
    view.setCursorOffset(6);
    pressReturn(&view);
    EXPECT_EQ(document.lineText(0), c.firstLine) << c.what;
    EXPECT_EQ(document.linesCount(), c.lines) << c.what;
    if (c.lines == 2) {
      // One undo takes back the line break and the dropped blanks together.
      view.undo();
      EXPECT_EQ(document.linesCount(), 1) << c.what;
      EXPECT_EQ(document.lineText(0), u"abc \t ") << c.what;
    }
  }
}

TEST(EditorViewSettings, LineSplitInsideKeepsTheTextAfterTheCaret) {
  qtApp();
  EditDocument document;
  document.setText(u"one  two");
  EditView view;
  view.setEditDocument(&document);
  applyViewSettingSet(&view, ViewSettingSet{.keepBlanks = false});
  view.setCursorOffset(5);
  pressReturn(&view);
  EXPECT_EQ(document.lineText(0), u"one");
  EXPECT_EQ(document.lineText(1), u"two");
}

TEST(EditorViewSettings, WrapAtTheMarginLineOnAWideAndANarrowView) {
  qtApp();
  EditDocument document;
  std::u16string line;
  for (int i = 0; i < 30; ++i) line += u"ab ";
  document.setText(line);
  EditView view;
  view.setEditDocument(&document);
  view.setEdgeColumn(20);
  view.resize(900, 300);
  view.show();
  QCoreApplication::processEvents();

  applyViewWrapMode(&view, ViewWrapMode::WrapToWindow);
  view.grab();
  EXPECT_EQ(view.SendScintilla(QsciScintillaBase::SCI_GETMARGINRIGHT), 0);
  EXPECT_EQ(view.SendScintilla(QsciScintillaBase::SCI_WRAPCOUNT, 0UL), 1);

  applyViewWrapMode(&view, ViewWrapMode::WrapToRuler);
  view.grab();
  const long margin = view.SendScintilla(QsciScintillaBase::SCI_GETMARGINRIGHT);
  EXPECT_GT(margin, 0);
  EXPECT_EQ(margin, wrapToRulerMargin(&view));
  // 90 characters wrapped at about 20 a line.
  EXPECT_GE(view.SendScintilla(QsciScintillaBase::SCI_WRAPCOUNT, 0UL), 4);

  // Narrower than the column: the window edge wraps; the margin follows the resize.
  view.resize(120, 300);
  QCoreApplication::processEvents();
  EXPECT_EQ(view.SendScintilla(QsciScintillaBase::SCI_GETMARGINRIGHT), 0);
  view.resize(900, 300);
  QCoreApplication::processEvents();
  EXPECT_EQ(view.SendScintilla(QsciScintillaBase::SCI_GETMARGINRIGHT), wrapToRulerMargin(&view));
  EXPECT_GT(wrapToRulerMargin(&view), 0);

  applyViewWrapMode(&view, ViewWrapMode::NoWrap);
  EXPECT_EQ(view.wrapMode(), QsciScintilla::WrapNone);
  EXPECT_EQ(view.SendScintilla(QsciScintillaBase::SCI_GETMARGINRIGHT), 0);
}

}  // namespace
}  // namespace orvane::test
