// The started main window's text insertion: every Tags item in an HTML and an XHTML document and
// with the upper-case option, each insertion one undo step (a declaration one per line); Ctrl+B and
// Ctrl+I following the strong/em option; Ctrl+U inserting <u> in a document view; Repeat Last (F4)
// with its one-time tip; a read-only document and the focus off the editor; the Advanced line
// commands and the document views' keys; the guarded tab selection entries and First Document; no
// item or shortcut of the window twice.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMap>
#include <QMenu>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>
#include <Qsci/qsciscintillabase.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/editoroptionsrecord.h"
#include "app/editorsettings.h"
#include "app/messagebox.h"
#include "core/exceptions.h"
#include "document/document.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "editor/documenttabbar.h"
#include "editor/inserters/insertercommands.h"
#include "editor/files/savecommands.h"
#include "editor/mainwindow.h"
#include "editor/tabs/windowtabs.h"
#include "editor/statusbar/statustext.h"
#include "editor/tabs/tabcommands.h"
#include "editor/tagsmenu.h"
#include "tests/editor/startedwindow.h"
#include "tests/support/keyboardfocus.h"

namespace orvane::test {
namespace {

constexpr const char16_t* kXhtmlLine =
    u"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" \"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">\n";

std::u16string lineFeeds(std::u16string text) {
  for (size_t at; (at = text.find(u"\r\n")) != std::u16string::npos;) text.erase(at, 1);
  return text;
}

std::u16string upper(std::u16string text) {
  for (char16_t& c : text)
    if (c >= u'a' && c <= u'z') c = char16_t(c - u'a' + u'A');
  return text;
}

// What an item inserts at the caret of an empty line, in an HTML and in an XHTML document ("\n" a
// typed line break); keepsCase: the upper-case option does not apply.
struct ExpectedOutput {
  const char* item;
  const char16_t* html;
  const char16_t* xhtml;
  bool keepsCase = false;
};

const ExpectedOutput kOthers[] = {
    {"TagsStartTag", u"<>", u"<>"},
    {"TagsEndTag", u"</>", u"</>"},
    {"TagsComment", u"<!--  -->", u"<!--  -->"},
    {"TagsA", u"<a href=\"\"></a>", u"<a href=\"\"></a>"},
    {"TagsFormsFORM", u"<form action=\"\"></form>", u"<form action=\"\"></form>"},
    {"TagsFormsINPUT", u"<input type=\"\"></input>", u"<input type=\"\"></input>"},
    {"TagsTextFONT", u"<font ></font>", u"<font ></font>"},
    {"TagsBreak", u"<br>", u"<br />"},
    {"TagsBreakAndNewline", u"<br>\n", u"<br />\n"},
    {"TagsHorizontalRule", u"<hr>", u"<hr />"},
    {"TagsFramesFRAME", u"<frame src=\"\">", u"<frame src=\"\" />"},
    {"TagsMediaIMG", u"<img src=\"\" alt=\"\">", u"<img src=\"\" alt=\"\" />"},
    {"TagsMetaAuthor", u"<meta name=\"author\" content=\"\">", u"<meta name=\"author\" content=\"\" />"},
    {"TagsMetaCopyright", u"<meta name=\"copyright\" content=\"\">", u"<meta name=\"copyright\" content=\"\" />"},
    {"TagsMetaDescription", u"<meta name=\"description\" content=\"\">",
     u"<meta name=\"description\" content=\"\" />"},
    {"TagsMetaKeywords", u"<meta name=\"keywords\" content=\"\">", u"<meta name=\"keywords\" content=\"\" />"},
    {"TagsMetaCSS1", u"<meta http-equiv=\"Content-Style-Type\" content=\"text/css\">\n",
     u"<meta http-equiv=\"Content-Style-Type\" content=\"text/css\" />\n"},
    {"TagsEntitiesSpace", u"&nbsp;", u"&nbsp;", true},
    {"TagsEntitiesDoubleQuote", u"&quot;", u"&quot;", true},
    {"TagsEntitiesLessThan", u"&lt;", u"&lt;", true},
    {"TagsEntitiesGreaterThan", u"&gt;", u"&gt;", true},
    {"TagsEntitiesAmpersand", u"&amp;", u"&amp;", true},
    {"TagsEntitiesCopyright", u"&copy;", u"&copy;", true},
    {"TagsEntitiesTrademark", u"&#8482;", u"&#8482;", true},
    {"TagsHTML5", u"<!DOCTYPE html>\n", u"<!DOCTYPE html>\n", true},
    {"TagsHTML401Strict",
     u"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"http://www.w3.org/TR/html4/strict.dtd\">\n", nullptr,
     true},
    {"TagsHTML401Transitional",
     u"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" \"http://www.w3.org/TR/html4/loose.dtd\">\n",
     nullptr, true},
    {"TagsHTML401Frameset",
     u"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Frameset//EN\" \"http://www.w3.org/TR/html4/frameset.dtd\">\n",
     nullptr, true},
    {"TagsXHTML10Strict",
     u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
     u"\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">\n<html xmlns=\"http://www.w3.org/1999/xhtml\" "
     u"xml:lang=\"en\" lang=\"en\">\n",
     nullptr, true},
    {"TagsXHTML10Transitional",
     u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
     u"\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\n<html xmlns=\"http://www.w3.org/1999/xhtml\" "
     u"xml:lang=\"en\" lang=\"en\">\n",
     nullptr, true},
    {"TagsXHTML10Frameset",
     u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Frameset//EN\" "
     u"\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-frameset.dtd\">\n<html xmlns=\"http://www.w3.org/1999/xhtml\" "
     u"xml:lang=\"en\" lang=\"en\">\n",
     nullptr, true},
    {"TagsXHTMLBasic10",
     u"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML Basic 1.0//EN\" "
     u"\"http://www.w3.org/TR/xhtml-basic/xhtml-basic10.dtd\">\n",
     nullptr, true},
    {"TagsXHTMLBasic11",
     u"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML Basic 1.1//EN\" "
     u"\"http://www.w3.org/TR/xhtml-basic/xhtml-basic11.dtd\">\n",
     nullptr, true},
    {"XHTML111",
     u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" "
     u"\"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">\n<html xmlns=\"http://www.w3.org/1999/xhtml\" "
     u"xml:lang=\"en\">\n",
     nullptr, true},
    {"TagsXMLDeclaration", u"<?xml version=\"1.0\"?>\n", nullptr, true},
    {"TagsXMLUTF8Declaration", u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", nullptr, true},
    {"TagsWMLPrologue",
     u"<?xml version=\"1.0\"?>\n<!DOCTYPE wml PUBLIC \"-//WAPFORUM//DTD WML 1.2//EN\" "
     u"\"http://www.wapforum.org/DTD/wml12.dtd\">\n",
     nullptr, true},
};

// The element items: "<e></e>" in both kinds of document.
const std::pair<const char*, const char16_t*> kElements[] = {
    {"TagsBold", u"b"}, {"TagsItalic", u"i"}, {"TagsUnderline", u"u"}, {"TagsBlockquote", u"blockquote"},
    {"TagsParagraph", u"p"}, {"TagsFormsOPTION", u"option"}, {"TagsFormsSELECT", u"select"},
    {"TagsFormsTEXTAREA", u"textarea"}, {"TagsFramesIFRAME", u"iframe"}, {"TagsFramesFRAMESET", u"frameset"},
    {"TagsFramesNOFRAMES", u"noframes"}, {"TagsHeadingsH1", u"h1"}, {"TagsHeadingsH2", u"h2"},
    {"TagsHeadingsH3", u"h3"}, {"TagsHeadingsH4", u"h4"}, {"TagsHeadingsH5", u"h5"}, {"TagsHeadingsH6", u"h6"},
    {"TagsListsOL", u"ol"}, {"TagsListsUL", u"ul"}, {"TagsListsLI", u"li"}, {"TagsListsDD", u"dd"},
    {"TagsListsDT", u"dt"}, {"TagsListsMENU", u"menu"}, {"TagsMediaAPPLET", u"applet"},
    {"TagsMediaEMBED", u"embed"}, {"TagsMediaOBJECT", u"object"}, {"TagsTablesTABLE", u"table"},
    {"TagsTablesTR", u"tr"}, {"TagsTablesTH", u"th"}, {"TagsTablesTD", u"td"}, {"TagsTablesCAPTION", u"caption"},
    {"TagsTablesTHEAD", u"thead"}, {"TagsTablesTBODY", u"tbody"}, {"TagsTablesTFOOT", u"tfoot"},
    {"TagsTextACRONYM", u"acronym"}, {"TagsTextCITE", u"cite"}, {"TagsTextCODE", u"code"},
    {"TagsTextDEL", u"del"}, {"TagsTextDFN", u"dfn"}, {"TagsTextEM", u"em"}, {"TagsTextINS", u"ins"},
    {"TagsTextKBD", u"kbd"}, {"TagsTextQ", u"q"}, {"TagsTextS", u"s"}, {"TagsTextSAMP", u"samp"},
    {"TagsTextSMALL", u"small"}, {"TagsTextSTRIKE", u"strike"}, {"TagsTextSTRONG", u"strong"},
    {"TagsTextSUB", u"sub"}, {"TagsTextSUP", u"sup"}, {"TagsTextTT", u"tt"}, {"TagsTextVAR", u"var"},
};

constexpr uint32_t kTipBit = 0x4000000;

class InsertionTest : public StartedWindowSuite<MainWindow> {
 protected:
  void SetUp() override {
    MainWindow::setTipPresenterForTesting([this](const char16_t*, uint32_t* flags, uint32_t bit) {
      // Shown only while the tip's bit is set, as the tip window does.
      if (!(*flags & bit)) return false;
      ++tipsShown;
      return true;
    });
    window->show();
    ASSERT_TRUE(waitForKeyboardIn(window));
    if (!document) {
      NewFileTabRequest request;
      request.codePage = -1;
      request.text = u"";
      ASSERT_EQ(window->windowTabs().addNewFileTab(&request), 0);
      document = request.newDocument;
    }
    window->windowTabs().selectTab(window->primaryTabs, document, 0);
    StatusText::resetHoldForTesting();
  }
  void TearDown() override {
    MainWindow::setTipPresenterForTesting({});
    if (document && document->editDocument) document->editDocument->setReadOnly(false);
  }
  EditDocument* text() { return document->editDocument; }
  // The document's text and the caret at its end, the focus in the first document view.
  void setText(const std::u16string& content, EditView* view = nullptr) {
    if (!view) view = window->primaryView;
    view->setEditDocument(text());
    text()->setText(content);
    text()->clearUndo();
    view->setFocus();
    ASSERT_EQ(window->focusWidget(), view);
    view->setCursorOffset(text()->charsCount());
  }
  QAction* item(const char* name) {
    auto* found = window->findChild<QAction*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  void press(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    target->setFocus();
    QTest::keyClick(target, Qt::Key(key), modifiers);
    QApplication::processEvents();
  }
  QString status() { return window->StatusTextStatusBarLabel->text(); }
  // Chooses an item with the prefix in front and answers what it inserted (line feeds for breaks)
  // and how many undo steps take it back.
  std::pair<std::u16string, int> insertedBy(const char* name, const std::u16string& prefix) {
    setText(prefix);
    QAction* chosen = item(name);
    if (!chosen) return {};
    chosen->trigger();
    const std::u16string all = lineFeeds(text()->text());
    std::u16string inserted = all.substr(0, prefix.size()) == prefix ? all.substr(prefix.size()) : u"(prefix lost)";
    int steps = 0;
    while (text()->text() != prefix && text()->canUndo() && steps < 10) {
      text()->undo();
      ++steps;
    }
    if (text()->text() != prefix) steps = -1;
    return {inserted, steps};
  }
  static int lineBreaks(const std::u16string& text) { return int(std::count(text.begin(), text.end(), u'\n')); }

  static inline Document* document = nullptr;
  int tipsShown = 0;
};

TEST_F(InsertionTest, EveryTagsItemInHtmlXhtmlAndUpperCaseEachAnUndoStepPerText) {
  EditorOptionsRecord* options = appEditorOptions();
  for (bool upperCase : {false, true}) {
    if (upperCase)
      options->Flags40 |= EditorOptionsRecord::kUppercaseTags;
    else
      options->Flags40 &= ~EditorOptionsRecord::kUppercaseTags;
    for (const ExpectedOutput& row : kOthers) {
      std::u16string html = row.html;
      if (upperCase && !row.keepsCase) html = upper(html);
      const auto [htmlOut, htmlSteps] = insertedBy(row.item, u"");
      EXPECT_EQ(htmlOut, html) << row.item << (upperCase ? " upper case" : "");
      // A declaration is one undo step per text, every other item one.
      EXPECT_EQ(htmlSteps, findTagsMenuRow(QString::fromLatin1(row.item).toStdU16String()) &&
                                   findTagsMenuRow(QString::fromLatin1(row.item).toStdU16String())->kind ==
                                       TagsRowKind::Declaration
                               ? lineBreaks(html)
                               : 1)
          << row.item;
      // The XHTML forms keep their case.
      const auto [xhtmlOut, xhtmlSteps] = insertedBy(row.item, kXhtmlLine);
      EXPECT_EQ(xhtmlOut, std::u16string(row.xhtml ? row.xhtml : row.html)) << row.item << " in XHTML";
      EXPECT_GE(xhtmlSteps, 1) << row.item;
    }
    for (const auto& [name, element] : kElements) {
      const std::u16string tags = u"<" + std::u16string(element) + u"></" + element + u">";
      const auto [htmlOut, htmlSteps] = insertedBy(name, u"");
      EXPECT_EQ(htmlOut, upperCase ? upper(tags) : tags) << name;
      EXPECT_EQ(htmlSteps, 1) << name;
      EXPECT_EQ(insertedBy(name, kXhtmlLine).first, tags) << name << " in XHTML";
    }
  }
  options->Flags40 &= ~EditorOptionsRecord::kUppercaseTags;
}

TEST_F(InsertionTest, XhtmlStrictOnAnEmptyDocumentIsThreeLinesAndThreeUndoSteps) {
  setText(u"");
  item("TagsXHTML10Strict")->trigger();
  ASSERT_EQ(text()->linesCount(), 4);
  EXPECT_EQ(text()->lineText(0), u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  EXPECT_EQ(text()->lineText(3), u"");
  EXPECT_EQ(window->primaryView->cursorOffset(), text()->charsCount());
  for (int breaks : {2, 1, 0}) {
    text()->undo();
    EXPECT_EQ(lineBreaks(lineFeeds(text()->text())), breaks);
  }
  EXPECT_EQ(text()->text(), u"");
}

TEST_F(InsertionTest, BoldAroundASelectionInTheWindowAndTheCaretBetweenWithout) {
  setText(u"say abc now");
  window->primaryView->setSelectionRange(4, 7);
  item("TagsBold")->trigger();
  EXPECT_EQ(text()->text(), u"say <b>abc</b> now");
  EXPECT_EQ(window->primaryView->selectedText16(), u"abc");
  EXPECT_EQ(window->primaryView->cursorOffset(), 10);
  text()->undo();
  EXPECT_EQ(text()->text(), u"say abc now");
}

TEST_F(InsertionTest, CtrlBFollowsTheStrongAndEmOptionAndCtrlUInsertsU) {
  EditorSettings* settings = appSettings();
  settings->Flags3 |= 0x4000000;
  window->updateInterface(0x40000);
  setText(u"");
  press(window->primaryView, Qt::Key_B, Qt::ControlModifier);
  EXPECT_EQ(text()->text(), u"<strong></strong>");
  setText(u"");
  press(window->primaryView, Qt::Key_I, Qt::ControlModifier);
  EXPECT_EQ(text()->text(), u"<em></em>");
  settings->Flags3 &= ~0x4000000u;
  window->updateInterface(0x40000);
  setText(u"");
  press(window->primaryView, Qt::Key_B, Qt::ControlModifier);
  EXPECT_EQ(text()->text(), u"<b></b>");
  settings->Flags3 |= 0x4000000;
  window->updateInterface(0x40000);
  // Not the editor's own lower-casing.
  setText(u"ABC");
  window->primaryView->setSelectionRange(0, 3);
  press(window->primaryView, Qt::Key_U, Qt::ControlModifier);
  EXPECT_EQ(text()->text(), u"<u>ABC</u>");
}

TEST_F(InsertionTest, RepeatLastTipOncePerRunNeverAfterF4AndNotForAFirstDeclaration) {
  EditorSettings* settings = appSettings();
  settings->TipFlags |= kTipBit;
  InserterCommands::repeatLastTipOffered = false;
  window->inserterCommands().repeatLastItem = nullptr;
  window->inserterCommands().repeatLastKind = -1;
  setText(u"");
  item("TagsBold")->trigger();
  EXPECT_EQ(tipsShown, 0);
  // A first declaration after another item: no tip.
  item("TagsXHTML10Strict")->trigger();
  EXPECT_EQ(tipsShown, 0);
  item("TagsBold")->trigger();
  item("TagsBold")->trigger();
  EXPECT_EQ(tipsShown, 1);
  EXPECT_EQ(window->inserterCommands().repeatLastItem.data(), item("TagsBold"));
  EXPECT_EQ(window->inserterCommands().repeatLastKind, 1);
  // F4 repeats the item at the caret and switches the tip off for good.
  setText(u"");
  item("TagsBold")->trigger();
  press(window->primaryView, Qt::Key_F4);
  EXPECT_EQ(text()->text(), u"<b><b></b></b>");
  EXPECT_FALSE(settings->TipFlags & kTipBit);
  // The next run (the flag starts clear again) never shows it.
  InserterCommands::repeatLastTipOffered = false;
  item("TagsItalic")->trigger();
  item("TagsItalic")->trigger();
  EXPECT_EQ(tipsShown, 1);
  // Shift+F4 runs the same.
  setText(u"");
  press(window->primaryView, Qt::Key_F4, Qt::ShiftModifier);
  EXPECT_EQ(text()->text(), u"<i></i>");
  settings->TipFlags |= kTipBit;
}

TEST_F(InsertionTest, F4WithNothingOrADeletedItemSaysSo) {
  EditorSettings* settings = appSettings();
  settings->TipFlags |= kTipBit;
  window->inserterCommands().repeatLastItem = nullptr;
  window->inserterCommands().repeatLastKind = -1;
  setText(u"x");
  window->inserterCommands().repeatLast();
  EXPECT_EQ(status(), QStringLiteral("The repeat last text insertion command is not currently available."));
  EXPECT_TRUE(settings->TipFlags & kTipBit);
  auto* gone = new QAction(QStringLiteral("gone"), window);
  window->inserterCommands().rememberForRepeatLast(gone);
  EXPECT_EQ(window->inserterCommands().repeatLastKind, 1);
  delete gone;
  StatusText::resetHoldForTesting();
  window->setStatusBarText(u"", 0);
  item("TagsRepeatLast")->trigger();
  EXPECT_EQ(status(), QStringLiteral("The repeat last text insertion command is not currently available."));
  EXPECT_EQ(text()->text(), u"x");
  // The edit views as sender change nothing.
  window->inserterCommands().rememberForRepeatLast(window->primaryView);
  EXPECT_EQ(window->inserterCommands().repeatLastItem.data(), nullptr);
}

TEST_F(InsertionTest, ReadOnlyDocumentGetsTheBoxAndIsStillRemembered) {
  RecordingPresenter boxes;
  setText(u"abc");
  text()->setReadOnly(true);
  const long unindents = window->primaryView->SendScintilla(QsciScintillaBase::SCI_GETBACKSPACEUNINDENTS);
  window->inserterCommands().repeatLastItem = nullptr;
  item("TagsBold")->trigger();
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].content, u"Document is read only. Cannot insert text.");
  EXPECT_EQ(boxes.boxes[0].caption, u"Orvane: Read Only");
  EXPECT_EQ(boxes.boxes[0].instruction, u"Can't insert text.");
  EXPECT_EQ(boxes.boxes[0].type, unsigned(mb::kErrorBox));
  EXPECT_EQ(status(), QStringLiteral("Document is read only. Cannot insert text."));
  EXPECT_EQ(text()->text(), u"abc");
  EXPECT_FALSE(text()->canUndo());
  EXPECT_EQ(window->primaryView->SendScintilla(QsciScintillaBase::SCI_GETBACKSPACEUNINDENTS), unindents);
  EXPECT_EQ(window->inserterCommands().repeatLastItem.data(), item("TagsBold"));
  // F4 meets the same refusal.
  window->inserterCommands().repeatLast();
  EXPECT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(text()->text(), u"abc");
}

TEST_F(InsertionTest, FocusOnTheResultsListInsertsNothingButArmsF4) {
  RecordingPresenter boxes;
  // The results window is shown, so that its message list can take the focus.
  appSettings()->Flags40 |= EditorSettings::kResultsWindow;
  window->applyViewSettings(0);
  QApplication::processEvents();
  setText(u"");
  // The list takes the place of its hint panel, as it does once it holds messages.
  window->ResultsPageControl->setCurrentWidget(window->MessagesSheet);
  window->MessagesPanel->hide();
  window->ResultsListView->show();
  QApplication::processEvents();
  window->ResultsListView->setFocus();
  ASSERT_EQ(window->focusWidget(), window->ResultsListView);
  item("TagsItalic")->trigger();
  EXPECT_EQ(text()->text(), u"");
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_EQ(window->inserterCommands().repeatLastItem.data(), item("TagsItalic"));
  // Line commands change nothing there either.
  window->inserterCommands().duplicateLine();
  window->inserterCommands().deleteLine();
  EXPECT_EQ(text()->text(), u"");
  setText(u"");
  press(window->primaryView, Qt::Key_F4);
  EXPECT_EQ(text()->text(), u"<i></i>");
  window->ResultsListView->hide();
  window->MessagesPanel->show();
}

TEST_F(InsertionTest, LineCommandsThroughTheirKeys) {
  // Ctrl+D on an empty line, and on a last line without a break: the copy goes in above.
  setText(u"a\n\nb");
  window->primaryView->setCursorOffset(2);
  press(window->primaryView, Qt::Key_D, Qt::ControlModifier);
  EXPECT_EQ(lineFeeds(text()->text()), u"a\n\n\nb");
  text()->undo();
  EXPECT_EQ(text()->text(), u"a\n\nb");
  setText(u"a\nlast");
  press(window->primaryView, Qt::Key_D, Qt::ControlModifier);
  EXPECT_EQ(lineFeeds(text()->text()), u"a\nlast\nlast");
  // Shift+Enter types a line break with auto-indent, like Enter.
  setText(u"  x");
  press(window->primaryView, Qt::Key_Return, Qt::ShiftModifier);
  EXPECT_EQ(lineFeeds(text()->text()), u"  x\n  ");
  // Delete to end of line and the two word deletions.
  setText(u"one two three");
  window->primaryView->setCursorOffset(4);
  press(window->primaryView, Qt::Key_Delete, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(text()->text(), u"one ");
  press(window->primaryView, Qt::Key_Backspace, Qt::ControlModifier);
  EXPECT_EQ(text()->text(), u"");
  // Ctrl+Shift+Y deletes the line, in the second view through the menu item.
  appSettings()->Flags40 |= 0x8000;
  window->applyViewSettings(0);
  QApplication::processEvents();
  setText(u"keep\ngone\n", window->secondaryView);
  window->secondaryView->setCursorOffset(6);
  press(window->secondaryView, Qt::Key_Y, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(lineFeeds(text()->text()), u"keep\n");
  window->secondaryView->setEditDocument(window->masterEditDocument());
  appSettings()->Flags40 &= ~0x8000u;
  window->applyViewSettings(0);
  // F4 afterwards repeats the last insertion, not a line command.
  setText(u"");
  item("TagsParagraph")->trigger();
  setText(u"a");
  press(window->primaryView, Qt::Key_D, Qt::ControlModifier);
  press(window->primaryView, Qt::Key_F4);
  EXPECT_EQ(lineFeeds(text()->text()), u"a\na<p></p>");
}

TEST_F(InsertionTest, TabSelectionGuardsClampAndFirstDocument) {
  RecordingPresenter boxes;
  window->CloseALLFiles(0x2 | 0x8);
  document = nullptr;
  std::vector<Document*> documents;
  for (const char16_t* content : {u"one", u"two", u"three", u"four"}) {
    NewFileTabRequest request;
    request.codePage = -1;
    request.text = content;
    ASSERT_EQ(window->windowTabs().addNewFileTab(&request), 0);
    documents.push_back(request.newDocument);
  }
  QTabBar* tabs = window->primaryTabs;
  ASSERT_EQ(tabs->count(), 4);
  window->saveCommands().closeDocument(tabs, documents[3], 0x1);
  ASSERT_EQ(tabs->count(), 3);
  // Before the strips are ready; inside another selection, unless 0x8000.
  window->windowTabs().tabsReady = false;
  EXPECT_EQ(window->selectTabWithIndex(tabs, 0, 0), 6);
  window->windowTabs().tabsReady = true;
  window->selectTabWithIndex(tabs, 1, 0);
  WindowTabs::tabSelectionDepth = 1;
  EXPECT_EQ(window->selectTabWithIndex(tabs, 0, 0), 5);
  EXPECT_EQ(tabs->currentIndex(), 1);
  EXPECT_GE(window->selectTabWithIndex(tabs, 0, 0x8000), 0);
  EXPECT_EQ(tabs->currentIndex(), 0);
  WindowTabs::tabSelectionDepth = 0;
  // Index 10 of three is the third; -1 is the selected one (2 with flag 2).
  window->selectTabWithIndex(tabs, 10, 0);
  EXPECT_EQ(tabs->currentIndex(), 2);
  EXPECT_EQ(window->selectTabWithIndex(tabs, -1, 2), 2);
  // Next wraps to the first.
  window->tabCommands().showNextDocument();
  EXPECT_EQ(tabs->currentIndex(), 0);
  window->tabCommands().showNextDocument();
  EXPECT_EQ(tabs->currentIndex(), 1);
  // A strip without tabs.
  QTabBar empty;
  EXPECT_EQ(window->selectTabWithIndex(&empty, 0, 0), 4);
  // No strip at all: both error boxes.
  EXPECT_TRUE(boxes.boxes.empty());
  DocumentTabBar* first = window->primaryTabs;
  const QVariant tag = window->primaryView->property("tag");
  window->primaryView->setProperty("tag", QVariant());
  window->primaryTabs = nullptr;
  EXPECT_EQ(window->selectTabWithIndex(nullptr, 0, 0), -5);
  window->primaryTabs = first;
  window->primaryView->setProperty("tag", tag);
  ASSERT_EQ(boxes.boxes.size(), 2u);
  EXPECT_NE(boxes.boxes[0].content.find(u"getCurrentTabControl"), std::u16string::npos);
  EXPECT_NE(boxes.boxes[1].content.find(u"selectTabWithIndex"), std::u16string::npos);
  // First Document: the first visible tab, or the last when every other is hidden.
  NewFileTabRequest request;
  request.codePage = -1;
  request.text = u"four";
  ASSERT_EQ(window->windowTabs().addNewFileTab(&request), 0);
  ASSERT_EQ(tabs->count(), 4);
  tabs->setTabVisible(0, false);
  tabs->setTabVisible(1, false);
  window->tabCommands().showFirstDocument();
  EXPECT_EQ(tabs->currentIndex(), 2);
  tabs->setTabVisible(2, false);
  window->selectTabWithIndex(tabs, 2, 0x4000);
  window->tabCommands().showFirstDocument();
  EXPECT_EQ(tabs->currentIndex(), 3);
  for (int i = 0; i < 4; ++i) tabs->setTabVisible(i, true);
  // The toolbar's First Document button runs the same.
  window->tabCommands().updateFirstLastButtons(tabs);
  window->tabCommands().FirstTabBtn->trigger();
  EXPECT_EQ(tabs->currentIndex(), 0);
  window->CloseALLFiles(0x2 | 0x8);
}

TEST_F(InsertionTest, WhatTheEditLayerRaisesIsReportedNotUnwound) {
  RecordingPresenter boxes;
  bool after = false;
  runCommandGuarded([] { throw Exception(u"2017010906"); });
  after = true;
  EXPECT_TRUE(after);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].content, u"2017010906");
  EXPECT_EQ(boxes.boxes[0].type, unsigned(mb::kErrorBox));
}

TEST_F(InsertionTest, NoItemOrShortcutTwice) {
  std::map<QString, int> names;
  std::map<QString, QStringList> shortcuts;
  for (QAction* action : window->findChildren<QAction*>()) {
    if (action->objectName().startsWith(QLatin1String("qt_"))) continue;
    if (!action->objectName().isEmpty()) ++names[action->objectName()];
    for (const QKeySequence& keys : action->shortcuts())
      if (!keys.isEmpty()) shortcuts[keys.toString()] << action->objectName();
  }
  for (QMenu* menu : window->findChildren<QMenu*>())
    if (!menu->objectName().isEmpty() && !menu->menuAction()->objectName().isEmpty()) --names[menu->objectName()];
  for (QMenu* menu : window->findChildren<QMenu*>())
    if (!menu->objectName().isEmpty()) ++names[menu->objectName()];
  std::vector<QString> mine;
  for (const TagsMenuRow& row : tagsMenuRows())
    if (*row.name) mine.push_back(QString::fromLatin1(row.name));
  for (const char* name : {"EditAdvanced", "EditDeleteLine", "EditDeleteToEndOfLine", "EditDeleteWordToLeft",
                           "EditDeleteWordToRight", "EditDuplicateLine", "EditHiddenShiftPlusEnter"})
    mine.push_back(QString::fromLatin1(name));
  for (const QString& name : mine) {
    EXPECT_EQ(names[name], 1) << name.toStdString();
    auto* action = window->findChild<QAction*>(name);
    if (!action) continue;
    for (const QKeySequence& keys : action->shortcuts()) {
      const QStringList& owners = shortcuts[keys.toString()];
      EXPECT_EQ(owners.size(), 1) << keys.toString().toStdString() << ": " << owners.join(QLatin1Char(' ')).toStdString();
    }
  }
}

}  // namespace
}  // namespace orvane::test
