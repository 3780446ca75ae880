// The selection tools and line tools in the real main window: each item of the editor pop-up's
// Selection submenu changes the current document as one undo step, the frame's unchanged,
// right-to-left, read-only and empty-selection paths, Repeat Last's record and tip, Indent and
// Unindent with and without Use Tab Character, and the custom element's question.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMap>
#include <QSet>
#include <QTreeWidget>
#include <QtTest/QTest>

#include <algorithm>

#include "app/editoroptionsrecord.h"
#include "app/editorsettings.h"
#include "app/messagebox.h"
#include "document/document.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "document/selectedtext.h"
#include "editor/edit/editcommands.h"
#include "editor/inserters/insertercommands.h"
#include "editor/mainwindow.h"
#include "editor/tabs/windowtabs.h"
#include "editor/selection/selectioncommands.h"
#include "tests/editor/startedwindow.h"

namespace orvane::test {
namespace {

class ToolsWindow : public MainWindow {
 public:
  std::vector<std::pair<std::u16string, int>> statusTexts;
  int setStatusBarText(const char16_t* text, int flags) override {
    if (text) statusTexts.emplace_back(text, flags);
    return MainWindow::setStatusBarText(text, flags);
  }
};

// Answers the custom element's question with a text (or cancels) and records the boxes.
class AnsweringPresenter : public MessageBoxPresenter {
 public:
  std::vector<std::u16string> contents;
  std::vector<std::u16string> captions;
  std::u16string input;
  int answer = mb::kIdOk;
  std::u16string shownInput;
  AnsweringPresenter() { setMessageBoxPresenter(this); }
  ~AnsweringPresenter() override { setMessageBoxPresenter(nullptr); }
  int present(QWidget*, const char16_t* content, const char16_t* caption, unsigned, const char16_t*,
              MessageBoxRequest* request) override {
    contents.emplace_back(content ? content : u"");
    captions.emplace_back(caption ? caption : u"");
    if (request && request->inputText) {
      shownInput = request->inputText->toU16String();
      request->inputText->setString(input.c_str());
    }
    return answer;
  }
};

class SelectionToolsTest : public StartedWindowSuite<ToolsWindow> {
 protected:
  void SetUp() override {
    window->CloseALLFiles(0x2 | 0x8);
    window->statusTexts.clear();
    MainWindow::setTipPresenterForTesting([this](const char16_t* text, uint32_t*, uint32_t) {
      tips.emplace_back(text);
      return true;
    });
    IdlePass::setKeyboardModifiersForTesting([this] { return modifiers; });
    appSettings()->Flags40 &= ~0x20000000u;  // Use Tab Character off
    // The suite's new documents are saved with CR LF: the line-block tools write that line end.
    appEditorOptions()->SaveFileFormat = 1;
  }
  void TearDown() override {
    MainWindow::setTipPresenterForTesting({});
    IdlePass::setKeyboardModifiersForTesting({});
  }
  EditView* open(const char16_t* text) {
    NewFileTabRequest request;
    request.text = text;
    static_cast<MainWindow*>(window)->windowTabs().addNewFileTab(&request);
    window->activeEditView_ = window->primaryView;
    EditView* view = window->primaryView;
    view->editDocument()->clearUndo();
    view->editDocument()->setModified(false);
    return view;
  }
  std::u16string text() { return window->primaryView->editDocument()->text(); }
  QAction* item(const char* name) { return window->findChild<QAction*>(QString::fromLatin1(name)); }
  std::u16string lastStatus() { return window->statusTexts.empty() ? u"" : window->statusTexts.back().first; }
  std::vector<std::u16string> tips;
  Qt::KeyboardModifiers modifiers = Qt::NoModifier;
  RecordingPresenter boxes;
};

// Every tool from the pop-up's Selection submenu changes the current document; one undo gives
// the text back.
TEST_F(SelectionToolsTest, EachToolOfTheSelectionSubmenuChangesTheDocument) {
  struct Row {
    const char* item;
    const char16_t* before;
    const char16_t* after;
    const char16_t* status;
  };
  const Row rows[] = {
      {"EditorPopupCapitalize", u"hELLO wORLD", u"Hello World", u"Each word of the selected text was capitalized."},
      {"EditorPopupLowercase", u"Hello World", u"hello world", u"2 characters changed to lowercase."},
      {"EditorPopupUppercase", u"abc", u"ABC", u"3 characters changed to uppercase."},
      {"EditorPopupInvertCase", u"aB3", u"Ab3", u"2 characters inverted."},
      {"EditorPopupConvertToEntities", u"a<b", u"a&lt;b", u"1 character changed to entities."},
      {"ConvertNonASCIIToReferences", u"a\u00E9", u"a&#233;", u"1 character was changed to a character reference."},
      {"ConvertToReferences", u"ab", u"&#97;&#98;", u"2 characters were changed to character references."},
      {"EditorPopupChangeReferencesToChars", u"&lt;p&gt;", u"<p>", u"2 character references were changed to characters."},
      {"NormalizeUnicodeFormC", u"e\u0301", u"\u00E9", u"Normalization successful."},
      {"EditorPopupURLDecode", u"a%20b", u"a b", u"URL decode complete."},
      {"EditorPopupURLEncode", u"a b", u"a%20b", u"URL encode complete."},
      {"EditorPopupRemoveLineBreaks", u"a\r\nb", u"a b", u"1 line break removed (changed to spaces)."},
      {"EditorPopupRemoveEveryOtherLineBreak", u"a\r\n\r\nb", u"a\r\nb", u"1 blank line removed."},
      {"EditorPopupRemoveAllBlankLines", u"a\r\n\r\n\r\nb", u"a\r\nb", u"2 blank lines removed."},
      {"EditorPopupRemoveExtraBlankLines", u"a\r\n\r\n\r\nb", u"a\r\n\r\nb", u"1 blank line removed."},
      {"EditorPopupWhitespaceAtLineEnds", u"a \r\nb\t", u"a\r\nb", u"2 out of 2 lines affected."},
      {"EditorPopupWhitespaceAtLineStarts", u" a\r\nb", u"a\r\nb", u"1 out of 2 lines affected."},
      {"EditorPopupWhitespaceAtLineStartAndEnds", u" a \r\n b ", u"a\r\nb", u"2 out of 2 lines affected."},
      {"EditorPopupWhitespaceChars", u"a b\r\nc", u"abc", u"Whitespace characters removed."},
      {"EditorPopupRemoveDuplicateLines", u"a\r\nb\r\na", u"a\r\nb", u"1 duplicate line removed."},
      {"EditorPopupRemoveTags", u"<b>x</b>", u"x", u"2 tags removed."},
      // Sorting joins the lines with the document's own line break (a new document's is LF).
      {"EditPopupSortLinesCaseAscending", u"b\na\nB", u"B\na\nb", u"3 lines sorted."},
      {"EditPopupSortLinesCaseDescending", u"b\na\nB", u"b\na\nB", u"3 lines sorted."},
      {"EditPopupSortLinesNoCaseAscending", u"b\nA\nc", u"A\nb\nc", u"3 lines sorted."},
      {"EditPopupSortLinesNoCaseDescending", u"b\nA\nc", u"c\nb\nA", u"3 lines sorted."},
      {"EditorPopupEncloseInLI", u"a\r\nb", u"<li>a</li>\r\n<li>b</li>", u"2 out of 2 lines enclosed."},
      {"EditorPopupEncloseInP", u"a", u"<p>a</p>", u"1 out of 1 line enclosed."},
      {"EditorPopupEndInBR", u"a\r\nb", u"a<br>\r\nb<br>", u"2 out of 2 lines affected."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.item);
    EditView* view = open(row.before);
    view->selectAll();
    QAction* action = item(row.item);
    ASSERT_NE(action, nullptr);
    ASSERT_TRUE(action->isEnabled());
    action->trigger();
    EXPECT_EQ(text(), row.after);
    EXPECT_EQ(lastStatus(), row.status);
    EXPECT_EQ(view->selectedText16(), row.after);  // the new text stays selected
    if (std::u16string(row.before) != row.after) {
      EXPECT_TRUE(view->editDocument()->modified());
      view->editDocument()->undo();
      EXPECT_EQ(text(), row.before);
      EXPECT_FALSE(view->editDocument()->canUndo());
    }
    // Remembered for F4 (End Lines in <br> alone is not).
    if (std::string(row.item) != "EditorPopupEndInBR") EXPECT_EQ(window->inserterCommands().repeatLastItem.data(), action);
  }
}

// A document loaded with CR LF, LF or CR line ends keeps them through the line-block tools, also
// Indent with tab characters: no CR LF goes into an LF or a CR document.
TEST_F(SelectionToolsTest, TheLineBlockToolsWriteTheDocumentsOwnLineEnd) {
  appSettings()->Flags40 |= 0x20000000u;  // Use Tab Character: Indent goes through the line blocks
  const struct {
    const char* item;
    const char* before;  // "|" stands for the line end
    const char* after;
  } rows[] = {
      {"EditorPopupEncloseInLI", "a||b|", "<li>a</li>||<li>b</li>|"},
      {"EditorPopupEndInBR", "a|b", "a<br>|b<br>"},
      {"EditorPopupWhitespaceAtLineEnds", "a \t|b |", "a|b|"},
      {"EditorPopupWhitespaceAtLineStartAndEnds", " a |\tb", "a|b"},
      {"EditorPopupIndent", "a||b|", "\ta||\tb|"},
  };
  for (const char* lineEnd : {"\r\n", "\n", "\r"}) {
    for (const auto& row : rows) {
      auto withEnds = [lineEnd](const char* text) {
        std::u16string out;
        for (const char* c = text; *c; ++c) {
          if (*c == '|')
            for (const char* e = lineEnd; *e; ++e) out += char16_t(*e);
          else
            out += char16_t(*c);
        }
        return out;
      };
      SCOPED_TRACE(std::string(row.item) + (lineEnd[0] == '\n' ? " LF" : lineEnd[1] ? " CR LF" : " CR"));
      EditView* view = open(u"");
      const std::u16string before = withEnds(row.before);
      std::string bytes;
      for (char16_t c : before) bytes += char(c);
      ASSERT_TRUE(view->editDocument()->loadFromBytes(bytes, 1252, nullptr));
      view->selectAll();
      window->inserterCommands().repeatLastItem = nullptr;  // no F4 tip: that comes once per run, and has a test of its own
      item(row.item)->trigger();
      EXPECT_EQ(text(), withEnds(row.after));
    }
  }
  // A document not loaded from a file: the line end it is saved with (SaveFileFormat).
  const struct {
    int format;
    const char16_t* before;
    const char16_t* after;
  } fresh[] = {{2, u"a\nb\n", u"<li>a</li>\n<li>b</li>\n"}, {3, u"a\rb\r", u"<li>a</li>\r<li>b</li>\r"}};
  for (const auto& row : fresh) {
    appEditorOptions()->SaveFileFormat = row.format;
    open(row.before)->selectAll();
    window->inserterCommands().repeatLastItem = nullptr;
    item("EditorPopupEncloseInLI")->trigger();
    EXPECT_EQ(text(), row.after) << row.format;
  }
  appSettings()->Flags40 &= ~0x20000000u;
}

TEST_F(SelectionToolsTest, AnUnchangedSelectionLeavesNoUndoStepAndNoModifiedMark) {
  EditView* view = open(u"hello");
  view->selectAll();
  window->selectionCommands().lowercase(item("EditorPopupLowercase"));
  EXPECT_EQ(lastStatus(), u"No characters were changed to lowercase.");
  EXPECT_FALSE(view->editDocument()->canUndo());
  EXPECT_FALSE(view->editDocument()->modified());
}

TEST_F(SelectionToolsTest, ARightToLeftSelectionKeepsItsCaretAtTheStart) {
  EditView* view = open(u"xx Hello yy");
  view->setSelectionRange(8, 3);  // anchor after "Hello", caret before it
  window->selectionCommands().uppercase(item("EditorPopupUppercase"));
  EXPECT_EQ(text(), u"xx HELLO yy");
  EXPECT_EQ(view->selectedText16(), u"HELLO");
  EXPECT_EQ(view->cursorOffset(), 3);
  // A further tool applies at once to the result.
  window->selectionCommands().invertCase(item("EditorPopupInvertCase"));
  EXPECT_EQ(text(), u"xx hello yy");
  EXPECT_EQ(view->cursorOffset(), 3);
}

// What Change All to References writes for a text: every UTF-16 unit as a decimal reference.
std::u16string references(std::u16string_view text) {
  std::u16string out;
  for (const char16_t c : text) {
    const std::string n = std::to_string(unsigned(c));
    out += u"&#" + std::u16string(n.begin(), n.end()) + u";";
  }
  return out;
}

// A page's worth of lines (non-ASCII and a character outside the Basic Multilingual Plane among
// them) turned into one long line by the whole-text tools: the result is exact and stays selected,
// the caret where it was, the text before and after the selection stays, and one Undo gives the
// page back.
TEST_F(SelectionToolsTest, ToolsOverAWholePageWriteOneLongLineAsOneUndoStep) {
  std::u16string page;
  for (int i = 0; page.size() < 60000; ++i)
    page += u"<p class=\"n" + std::u16string(1, char16_t(u'0' + i % 10)) +
            u"\">caf\u00e9 \U0001F600 & more</p>\r\n";
  const struct {
    const char* item;
    bool rightToLeft;
  } rows[] = {{"ConvertToReferences", false}, {"ConvertToReferences", true}, {"EditorPopupURLEncode", false}};
  for (const auto& row : rows) {
    const std::u16string before = u"head\r\n" + page + u"tail";
    EditView* view = open(before.c_str());
    const int from = 6, to = 6 + int(page.size());
    if (row.rightToLeft)
      view->setSelectionRange(to, from);
    else
      view->setSelectionRange(from, to);
    window->inserterCommands().repeatLastItem = nullptr;  // no F4 tip: it is offered once per run of the program
    item(row.item)->trigger();
    const std::u16string selected = view->selectedText16();
    if (std::string(row.item) == "ConvertToReferences") {
      EXPECT_EQ(selected, references(page)) << row.item;
      const std::string count = std::to_string(page.size());
      EXPECT_EQ(lastStatus(), std::u16string(count.begin(), count.end()) +
                                  u" characters were changed to character references.");
    } else {
      EXPECT_EQ(selected.substr(0, 38), u"%3Cp%20class%3D%22n0%22%3Ecaf%C3%A9%20") << row.item;
      EXPECT_EQ(lastStatus(), u"URL encode complete.");
    }
    EXPECT_EQ(text(), u"head\r\n" + selected + u"tail") << row.item;
    EXPECT_EQ(view->editDocument()->linesCount(), 2) << row.item;
    EXPECT_EQ(view->cursorOffset(), row.rightToLeft ? from : from + int(selected.size())) << row.item;
    view->editDocument()->undo();
    EXPECT_EQ(text(), before) << row.item;
    EXPECT_FALSE(view->editDocument()->canUndo()) << row.item;
  }
}

// Change All to References over parts of lines of a CR LF page with non-ASCII characters and a
// surrogate pair: a selection from mid-line to mid-line, one ending at a line's start, one of a
// lone surrogate pair, and an empty one. The selected text is replaced by its references and stays
// selected, the rest of the page stands, and the window's Undo gives back the page; nothing
// selected changes nothing and leaves no undo step.
TEST_F(SelectionToolsTest, ChangeAllToReferencesOverPartsOfLines) {
  const std::u16string page = u"<p>caf\u00e9</p>\r\n<p>\U0001F600 x</p>\r\nlast \u00e8 line";
  const size_t emoji = page.find(u"\U0001F600");
  const struct {
    int from, to;
  } rows[] = {
      {3, int(page.find(u"x</p>"))},               // mid-line to mid-line, over a line break
      {0, int(page.find(u"<p>\U0001F600"))},       // to the start of a line
      {int(emoji), int(emoji) + 2},                 // a surrogate pair alone
      {int(page.find(u"last")), int(page.size())},  // the last line to the end
      {5, 5},                                       // nothing selected
  };
  for (const auto& row : rows) {
    EditView* view = open(page.c_str());
    view->setFocus();
    ASSERT_EQ(window->focusWidget(), view);
    view->setSelectionRange(row.from, row.to);
    window->inserterCommands().repeatLastItem = nullptr;
    item("ConvertToReferences")->trigger();
    const std::u16string selected = page.substr(size_t(row.from), size_t(row.to - row.from));
    if (selected.empty()) {
      EXPECT_EQ(text(), page) << row.from;
      EXPECT_FALSE(view->editDocument()->canUndo()) << row.from;
      continue;
    }
    const std::u16string written = references(selected);
    EXPECT_EQ(text(), page.substr(0, size_t(row.from)) + written + page.substr(size_t(row.to))) << row.from;
    EXPECT_EQ(view->selectedText16(), written) << row.from;
    EXPECT_EQ(view->cursorOffset(), row.from + int(written.size())) << row.from;
    window->editCommands().undo();
    EXPECT_EQ(text(), page) << row.from;
    EXPECT_FALSE(view->editDocument()->canUndo()) << row.from;
  }
}

// A page that an earlier tool made one long line, shown under word wrap: Change All to
// References, URL Encode and the XHTML Basic 1.0 declaration give the right text; the written text
// is selected with the caret at the end it stood at; one Undo gives back the text the page was
// opened with and nothing more is undone; a key typed on the long line afterwards lands where the
// caret is.
TEST_F(SelectionToolsTest, ToolsOnAPageOfOneLongLineUnderWordWrap) {
  std::u16string line;
  while (line.size() < 150000) line += u"<p class=\"x\">caf\u00e9 & more</p> ";
  const std::u16string declaration =
      u"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML Basic 1.0//EN\" "
      u"\"http://www.w3.org/TR/xhtml-basic/xhtml-basic10.dtd\">";
  const struct {
    const char* item;
    bool wholeText;
  } rows[] = {{"ConvertToReferences", true}, {"EditorPopupURLEncode", true}, {"TagsXHTMLBasic10", false}};
  for (const auto& row : rows) {
    EditView* view = open(line.c_str());
    view->setWrapMode(QsciScintilla::WrapWord);
    view->setFocus();
    ASSERT_EQ(window->focusWidget(), view) << row.item;
    if (row.wholeText)
      view->setSelectionRange(0, int(line.size()));
    else
      view->setCursorOffset(0);
    window->inserterCommands().repeatLastItem = nullptr;
    item(row.item)->trigger();
    const std::u16string now = text();
    if (std::string(row.item) == "ConvertToReferences") {
      std::u16string references;
      for (const char16_t c : line) {
        const std::string n = std::to_string(unsigned(c));
        references += u"&#" + std::u16string(n.begin(), n.end()) + u";";
      }
      EXPECT_TRUE(now == references) << row.item;
      EXPECT_EQ(view->selectedText16(), now) << row.item;
    } else if (std::string(row.item) == "EditorPopupURLEncode") {
      EXPECT_EQ(now.substr(0, 47), u"%3Cp%20class%3D%22x%22%3Ecaf%C3%A9%20%26%20more") << row.item;
      EXPECT_EQ(view->selectedText16(), now) << row.item;
    } else {
      // The declaration and a typed line break (the document's own) before the page.
      const size_t breakSize = now.size() - declaration.size() - line.size();
      EXPECT_TRUE(breakSize == 1 || breakSize == 2) << row.item;
      EXPECT_EQ(now.substr(0, declaration.size()), declaration) << row.item;
      EXPECT_TRUE(now.substr(declaration.size() + breakSize) == line) << row.item;
    }
    if (row.wholeText) EXPECT_EQ(view->cursorOffset(), int(now.size())) << row.item;
    EXPECT_EQ(view->editDocument()->linesCount(), row.wholeText ? 1 : 2) << row.item;
    // A key typed where the caret is.
    view->cancelSelection();
    const int caret = view->cursorOffset();
    QTest::keyClick(view, Qt::Key_Z);
    EXPECT_EQ(text(), now.substr(0, size_t(caret)) + u"z" + now.substr(size_t(caret))) << row.item;
    view->editDocument()->undo();
    EXPECT_EQ(text(), now) << row.item;
    view->editDocument()->undo();
    EXPECT_EQ(text(), line) << row.item;
    EXPECT_FALSE(view->editDocument()->canUndo()) << row.item;
    view->setWrapMode(QsciScintilla::WrapNone);
  }
}

TEST_F(SelectionToolsTest, ABlockSelectionGoesBackAsABlock) {
  EditView* view = open(u"ab cd\r\nef gh\r\n");
  using Base = QsciScintillaBase;
  view->SendScintilla(Base::SCI_SETRECTANGULARSELECTIONANCHOR, 0UL);
  view->SendScintilla(Base::SCI_SETRECTANGULARSELECTIONCARET, 9UL);  // line 2, column 2
  ASSERT_TRUE(view->SendScintilla(Base::SCI_SELECTIONISRECTANGLE));
  window->selectionCommands().uppercase(item("EditorPopupUppercase"));
  EXPECT_EQ(text(), u"AB cd\r\nEF gh\r\n");
  EXPECT_TRUE(view->SendScintilla(Base::SCI_SELECTIONISRECTANGLE));
  view->editDocument()->undo();
  EXPECT_EQ(text(), u"ab cd\r\nef gh\r\n");
}

TEST_F(SelectionToolsTest, AReadOnlyDocumentGivesOneReportAndNoStatus) {
  EditView* view = open(u"ABC");
  view->selectAll();
  view->editDocument()->setReadOnly(true);
  QAction* action = item("EditorPopupLowercase");
  window->inserterCommands().repeatLastItem = nullptr;
  action->trigger();
  view->editDocument()->setReadOnly(false);
  EXPECT_EQ(text(), u"ABC");
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].content, kSelectionReadOnlyError);
  EXPECT_TRUE(window->statusTexts.empty());
  EXPECT_EQ(window->inserterCommands().repeatLastItem.data(), action);  // F4 repeats it all the same
  // The line tools report it the same way, once.
  view->editDocument()->setReadOnly(true);
  item("EditorPopupEncloseInLI")->trigger();
  view->editDocument()->setReadOnly(false);
  EXPECT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(text(), u"ABC");
}

TEST_F(SelectionToolsTest, RepeatWithNothingSelectedChangesNothingAndKeepsTheCommand) {
  EditView* view = open(u"Abc");
  view->cancelSelection();
  QAction* remembered = item("EditorPopupRemoveTags");
  window->inserterCommands().repeatLastItem = remembered;
  // The repeat clicks a remembered item again; each tool finds nothing selected.
  for (const char* name : {"EditorPopupLowercase", "EditorPopupCapitalize", "NormalizeUnicodeFormC",
                           "EditorPopupRemoveLineBreaks", "EditorPopupWhitespaceChars", "EditorPopupRemoveTags",
                           "EditorPopupRemoveDuplicateLines", "EditorPopupEncloseInLI"}) {
    if (std::string(name) != "EditorPopupEncloseInLI") {
      item(name)->trigger();
      EXPECT_EQ(window->inserterCommands().repeatLastItem.data(), remembered) << name;
    }
  }
  EXPECT_TRUE(window->statusTexts.empty());
  EXPECT_EQ(text(), u"Abc");
  item("EditorPopupURLEncode")->trigger();
  EXPECT_EQ(lastStatus(), u"Nothing to URL encode.");
  item("EditorPopupURLDecode")->trigger();
  EXPECT_EQ(lastStatus(), u"Nothing to URL decode.");
  EXPECT_EQ(window->inserterCommands().repeatLastItem.data(), remembered);
  // The sort commands and the white-space trims are remembered even then, and change nothing.
  item("EditPopupSortLinesNoCaseDescending")->trigger();
  EXPECT_EQ(window->inserterCommands().repeatLastItem.data(), item("EditPopupSortLinesNoCaseDescending"));
  item("EditorPopupWhitespaceAtLineStarts")->trigger();
  EXPECT_EQ(window->inserterCommands().repeatLastItem.data(), item("EditorPopupWhitespaceAtLineStarts"));
  EXPECT_EQ(text(), u"Abc");
  EXPECT_FALSE(view->editDocument()->canUndo());
}

TEST_F(SelectionToolsTest, TheF4TipComesBeforeTheSecondRunOfTheSameTool) {
  EditView* view = open(u"Abc");
  view->selectAll();
  window->inserterCommands().repeatLastItem = nullptr;
  QAction* action = item("EditorPopupUppercase");
  action->trigger();
  EXPECT_TRUE(tips.empty());
  action->trigger();
  ASSERT_EQ(tips.size(), 1u);
  EXPECT_NE(tips[0].find(u"Did you know? You could have used F4."), std::u16string::npos);
  EXPECT_EQ(lastStatus(), u"No characters were changed to uppercase.");  // the second run went on
  action->trigger();
  EXPECT_EQ(tips.size(), 1u);  // once per run of the program
}

TEST_F(SelectionToolsTest, IndentAndUnindentWithAndWithoutTabCharacters) {
  EditView* view = open(u"a\r\n\r\nb\r\n");
  view->setFocus();
  appSettings()->Flags40 |= 0x20000000u;
  view->selectAll();
  window->selectionCommands().indent();
  EXPECT_EQ(text(), u"\ta\r\n\r\n\tb\r\n");
  EXPECT_EQ(lastStatus(), u"2 out of 3 lines affected.");
  view->selectAll();
  window->selectionCommands().unindent();
  EXPECT_EQ(text(), u"a\r\n\r\nb\r\n");
  // Without a selection the view's own indent runs on the caret line.
  view->cancelSelection();
  view->setCursorOffset(0);
  window->selectionCommands().indent();
  EXPECT_NE(text(), u"a\r\n\r\nb\r\n");
  EXPECT_EQ(text().substr(text().size() - 5), u"\r\nb\r\n");
  // Without Use Tab Character: the view's own indent over the selected lines, and back.
  appSettings()->Flags40 &= ~0x20000000u;
  open(u"x\r\ny\r\n");
  view->setFocus();
  view->selectAll();
  window->selectionCommands().indent();
  const std::u16string indented = text();
  EXPECT_NE(indented, u"x\r\ny\r\n");
  EXPECT_EQ(indented.find(u"x"), indented.find(u"\r\n") - 1);
  view->selectAll();
  window->selectionCommands().unindent();
  EXPECT_EQ(text(), u"x\r\ny\r\n");
  // Unindent only acts in a document view.
  window->OpenedListView->setFocus();
  view->selectAll();
  window->selectionCommands().indent();
  const std::u16string before = text();
  window->selectionCommands().unindent();
  EXPECT_EQ(text(), before);
}

TEST_F(SelectionToolsTest, UnindentWithTabCharactersRemovesOneLevelPerLine) {
  appSettings()->Flags40 |= 0x20000000u;
  appEditorOptions()->TabWidth = 4;
  EditView* view = open(u"\t\tx\r\n      y\r\n  z\r\nw\r\n");
  view->setFocus();
  view->selectAll();
  window->selectionCommands().unindent();
  EXPECT_EQ(text(), u"\tx\r\n  y\r\nz\r\nw\r\n");
  EXPECT_EQ(lastStatus(), u"3 out of 4 lines affected.");
}

TEST_F(SelectionToolsTest, TheCustomElementIsAskedCancelledAndReused) {
  EditView* view = open(u"a\r\nb");
  window->inserterCommands().repeatLastItem = nullptr;
  QAction* action = item("EditorPopupEncloseInCustomElement");
  {
    AnsweringPresenter presenter;
    presenter.answer = mb::kIdCancel;
    presenter.input = u"em";
    view->selectAll();
    action->trigger();
    EXPECT_EQ(lastStatus(), u"Canceled.");
    EXPECT_EQ(text(), u"a\r\nb");
    EXPECT_EQ(window->inserterCommands().repeatLastItem.data(), nullptr);
    EXPECT_NE(window->selectionCommands().customElementText.type, VariableStore::typeString);
    ASSERT_EQ(presenter.captions.size(), 1u);
    EXPECT_EQ(presenter.captions[0], u"Orvane: Specify Element Name");
    EXPECT_NE(presenter.contents[0].find(u"Do not enter the '<' and '>' characters."), std::u16string::npos);
  }
  {
    AnsweringPresenter presenter;
    presenter.input = u" span class=\"c\" ";
    view->selectAll();
    action->trigger();
    EXPECT_EQ(text(), u"<span class=\"c\">a</span>\r\n<span class=\"c\">b</span>");
    EXPECT_EQ(window->inserterCommands().repeatLastItem.data(), action);
  }
  {
    // Shift held with a remembered text: no question.
    AnsweringPresenter presenter;
    modifiers = Qt::ShiftModifier;
    open(u"z");
    view->selectAll();
    action->trigger();
    modifiers = Qt::NoModifier;
    EXPECT_TRUE(presenter.contents.empty());
    EXPECT_EQ(text(), u"<span class=\"c\">z</span>");
    // Without Shift it asks again, showing the remembered text.
    presenter.input = u"em";
    open(u"q");
    view->selectAll();
    action->trigger();
    EXPECT_EQ(presenter.shownInput, u" span class=\"c\" ");
    EXPECT_EQ(text(), u"<em>q</em>");
  }
}

TEST_F(SelectionToolsTest, TheXhtmlDoctypeOnTheSecondLineEndsLinesInAClosedBr) {
  const char16_t* doctype = u"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\">";
  EditView* view = open((std::u16string(u"<?xml version=\"1.0\"?>\r\n") + doctype + u"\r\na\r\nb").c_str());
  view->setSelectionRange(static_cast<int>(text().size()) - 4, static_cast<int>(text().size()));
  item("EditorPopupEndInBR")->trigger();
  EXPECT_EQ(text().substr(text().size() - 16), u"a<br />\r\nb<br />");
  view = open((std::u16string(u"x\r\ny\r\n") + doctype + u"\r\na").c_str());
  view->setSelectionRange(static_cast<int>(text().size()) - 1, static_cast<int>(text().size()));
  item("EditorPopupEndInBR")->trigger();
  EXPECT_EQ(text().substr(text().size() - 5), u"a<br>");
}

// The keys of Indent and Unindent, pressed in a document view of the shown window.
TEST_F(SelectionToolsTest, TheIndentKeysRunTheLineBlockWithTabCharacters) {
  appSettings()->Flags40 |= 0x20000000u;
  appSettings()->TipFlags = 0;
  window->show();
  QApplication::setActiveWindow(window);
  EditView* view = open(u"a\r\nb\r\n");
  view->setFocus();
  QApplication::processEvents();
  window->idlePass().run();  // enables the unindent key while a document view has the focus
  view->selectAll();
  QTest::keyClick(view, Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
  QApplication::processEvents();
  EXPECT_EQ(text(), u"\ta\r\n\tb\r\n");
  view->selectAll();
  window->statusTexts.clear();
  QTest::keyClick(view, Qt::Key_Backtab, Qt::ShiftModifier);
  QApplication::processEvents();
  EXPECT_EQ(text(), u"a\r\nb\r\n");
  // The window's second idle stage may post its own text once the run has lasted long enough.
  EXPECT_TRUE(std::any_of(window->statusTexts.begin(), window->statusTexts.end(),
                          [](const auto& shown) { return shown.first == u"2 out of 2 lines affected."; }));
  view->selectAll();
  QTest::keyClick(view, Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
  view->selectAll();
  QTest::keyClick(view, Qt::Key_U, Qt::ControlModifier | Qt::ShiftModifier);
  QApplication::processEvents();
  EXPECT_EQ(text(), u"a\r\nb\r\n");
  window->hide();
}

TEST_F(SelectionToolsTest, NoItemOrShortcutTwice) {
  QSet<QString> names;
  QMap<QString, int> keys;
  for (QAction* action : window->findChildren<QAction*>()) {
    const QString name = action->objectName();
    if (name.startsWith(QLatin1String("EditorPopup")) || name.startsWith(QLatin1String("EditPopupSort")) ||
        name.startsWith(QLatin1String("Convert")) || name == QLatin1String("NormalizeUnicodeFormC")) {
      EXPECT_FALSE(names.contains(name)) << name.toStdString();
      names.insert(name);
    }
    for (const QKeySequence& key : action->shortcuts()) ++keys[key.toString()];
  }
  for (const char* key : {"Ctrl+Shift+I", "Ctrl+Shift+U", "Shift+Backtab"})
    EXPECT_EQ(keys.value(QString::fromLatin1(key)), 1) << key;
  // The Edit menu's Selection submenu shows the same items.
  QMenu* editSelection = window->findChild<QMenu*>(QStringLiteral("EditSelection"));
  ASSERT_NE(editSelection, nullptr);
  emit editSelection->aboutToShow();
  EXPECT_TRUE(editSelection->actions().contains(item("EditorPopupConvertToEntities")));
}

}  // namespace
}  // namespace orvane::test
