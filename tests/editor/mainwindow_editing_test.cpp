// Undo and redo over the focused control and the major-change copies, the clipboard commands with
// their retry and paste tip, the numbered bookmarks, the Edit menu's state, the document views'
// focus and the modified state of the active document, offscreen over a started main window.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>

#include <memory>
#include <string>
#include <vector>

#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/messagebox.h"
#include "app/runtimestate.h"
#include "core/exceptions.h"
#include "document/document.h"
#include "document/editadapter.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "editor/documenttabbar.h"
#include "editor/documenttabs.h"
#include "editor/edit/editcommands.h"
#include "editor/editingcommands.h"
#include "editor/mainwindow.h"
#include "editor/tabs/windowtabs.h"
#include "editor/statusbar/statustext.h"
#include "editor/tags/tagcommands.h"
#include "editor/tools/toolcommands.h"
#include "editor/view/viewcommands.h"
#include "tests/editor/startedwindow.h"
#include "tests/support/keyboardfocus.h"

namespace orvane::test {
namespace {

// The window recording its status texts and tips.
class EditingWindow : public MainWindow {
 public:
  std::vector<std::pair<std::u16string, int>> statusTexts;
  int setStatusBarText(const char16_t* text, int flags) override {
    statusTexts.emplace_back(text ? text : u"", flags);
    return MainWindow::setStatusBarText(text, flags);
  }
  bool hasStatus(const std::u16string& text) const {
    for (const auto& [shown, flags] : statusTexts)
      if (shown == text) return true;
    return false;
  }
};

// A combo box of a class of its own: Undo leaves it alone.
class DerivedCombo : public QComboBox {
  Q_OBJECT

 public:
  using QComboBox::QComboBox;
};

// A clipboard that is busy for a number of tries.
class BusyClipboard : public ClipboardPort {
 public:
  explicit BusyClipboard(int failures, bool text = true) : failures_(failures), text_(text) {}
  int tries = 0;
  void run(const std::function<void()>& step) override {
    ++tries;
    if (failures_ != 0) {
      if (failures_ > 0) --failures_;
      throw Exception(u"clipboard busy");
    }
    step();
  }
  bool holdsText() override { return text_; }

 private:
  int failures_;
  bool text_;
};

class MainWindowEditingTest : public StartedWindowSuite<EditingWindow> {
 protected:
  void SetUp() override {
    settings = appSettings();
    // Only the paste tip's bit: no other tip window takes the focus while keys are pressed.
    settings->TipFlags = 0x10000000;
    window->destroyTipWindow();
    MainWindow::setTipPresenterForTesting([this](const char16_t* text, uint32_t* flags, uint32_t bit) {
      tips.emplace_back(text);
      tipBits.push_back(bit);
      return true;
    });
    StatusText::setBeepForTesting([this] { ++beeps; });
    StatusText::resetHoldForTesting();
    setClipboardRetryPauseForTesting([this] { ++pauses; });
    window->CloseALLFiles(0x2 | 0x8);
    window->show();
    ASSERT_TRUE(waitForKeyboardIn(window));
    // The first idle pass makes the bookmark items.
    if (window->toggleBookmarkMenu()->actions().isEmpty()) window->idleTasks->buildBookmarkItems();
    app->engineState->startupFinished = 1;
    window->statusTexts.clear();
    boxes.reset();
  }
  void TearDown() override {
    setClipboardPort(nullptr);
    setClipboardRetryPauseForTesting({});
    MainWindow::setTipPresenterForTesting({});
    StatusText::setBeepForTesting({});
    app->engineState->startupFinished = 1;
    window->primaryView->setViewReadOnly(false);
  }
  Document* openText(const char16_t* text) {
    NewFileTabRequest request;
    request.codePage = -1;
    request.text = text;
    request.documentType = 1;
    EXPECT_EQ(window->windowTabs().addNewFileTab(&request), 0);
    return request.newDocument;
  }
  // What an engine tool leaves: a new document object with the output in the old one's place, the
  // old one its undo copy under the tool's name, marked modified.
  Document* runTool(const char16_t* name, const char16_t* output) {
    Document* live = window->currentDocument();
    auto* next = new Document(nullptr);
    next->assignFrom(live, 7);
    next->editDocument->setText(output);
    next->editDocument->clearUndo();
    next->setMajorChangeUndoCopy(live, name);
    AppOwnedList* documents = app->engineState->openDocuments;
    for (uint32_t i = 0; i < documents->inarray; ++i)
      if (documents->items[i] == live) documents->items[i] = next;
    DocumentTabs::updateForDocumentChange(app->engineState->tabSets, next, live, documents, 8);
    next->markSaved(false);
    window->selectTabWithIndex(nullptr, -1, 0);
    return next;
  }
  std::u16string shownText() { return window->primaryView->editDocument()->text(); }
  QAction* item(const char* name) { return window->findChild<QAction*>(QString::fromLatin1(name)); }
  QAction* bookmarkItem(QMenu* menu, int n) {
    for (QAction* a : menu->actions())
      if (a->data().toInt() == n) return a;
    return nullptr;
  }
  // Puts the focus on a control and presses a key there.
  void press(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    target->setFocus();
    QTest::keyClick(target, Qt::Key(key), modifiers);
    QApplication::processEvents();
  }

  EditorSettings* settings = nullptr;
  ScriptedPresenter boxes{mb::kIdYes};
  std::vector<std::u16string> tips;
  std::vector<uint32_t> tipBits;
  int beeps = 0;
  int pauses = 0;
};

// ---- Undo and redo ----

// Undo acts on the focused control: a document view's own history, an editable plain combo box's
// typing; a read-only view, a combo box of another class and a list get nothing, and nothing at all
// happens before start-up.
TEST_F(MainWindowEditingTest, UndoActsOnTheFocusedControlOnly) {
  Document* page = openText(u"<p>one</p>");
  EditDocument* text = page->editDocument;
  DerivedCombo derived(window);
  derived.setEditable(true);
  derived.show();
  QComboBox plain(window);
  plain.setEditable(true);
  plain.show();
  QTreeWidget* list = window->OpenedListView;
  struct Row {
    const char* what;
    std::function<QWidget*()> prepare;  // types into the control and gives the control to focus
    std::function<bool()> undone;       // whether the typing is gone after Undo
    bool expectUndone;
  };
  const std::vector<Row> rows = {
      {"document view",
       [&] {
         text->insert(0, u"x");
         return window->primaryView;
       },
       [&] { return text->text() == u"<p>one</p>"; }, true},
      {"read-only document view with a major-change copy",
       [&] {
         text->insert(0, u"y");
         window->primaryView->setViewReadOnly(true);
         return window->primaryView;
       },
       [&] { return text->text() == u"<p>one</p>"; }, false},
      {"editable combo box",
       [&] {
         plain.lineEdit()->insert(QStringLiteral("typed"));
         return &plain;
       },
       [&] { return plain.currentText().isEmpty(); }, true},
      {"combo box subclass",
       [&] {
         derived.lineEdit()->insert(QStringLiteral("typed"));
         return &derived;
       },
       [&] { return derived.currentText().isEmpty(); }, false},
      {"list", [&] { return list; }, [&] { return false; }, false},
  };
  // The browser's address box is such a plain editable combo box.
  ASSERT_STREQ(window->WBOpenCombo->metaObject()->className(), "QComboBox");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    window->primaryView->setViewReadOnly(false);
    QWidget* control = row.prepare();
    control->setFocus();
    ASSERT_EQ(window->focusWidget(), control);
    boxes.reset();
    window->editCommands().undo();
    EXPECT_EQ(row.undone(), row.expectUndone);
    EXPECT_TRUE(boxes.boxes.empty());
  }
  window->primaryView->setViewReadOnly(false);
  // Before start-up nothing is undone.
  const std::u16string before = text->text();
  text->insert(0, u"z");
  window->primaryView->setFocus();
  app->engineState->startupFinished = 0;
  window->editCommands().undo();
  EXPECT_EQ(text->text(), u"z" + before);
  app->engineState->startupFinished = 1;
  window->editCommands().undo();
  EXPECT_EQ(text->text(), before);
  // Redo brings the edit back.
  window->editCommands().redo();
  EXPECT_EQ(text->text(), u"z" + before);
}

// A memo has its own history too.
TEST_F(MainWindowEditingTest, UndoAndRedoInAMemo) {
  QPlainTextEdit memo(window);
  memo.show();
  memo.insertPlainText(QStringLiteral("note"));
  memo.setFocus();
  window->editCommands().undo();
  EXPECT_TRUE(memo.toPlainText().isEmpty());
  window->editCommands().redo();
  EXPECT_EQ(memo.toPlainText(), QStringLiteral("note"));
}

// Right after a tool Ctrl+Z asks with the tool's name, then about losing the tool's changes; Yes
// brings back the old object and text in the same tab; Redo brings back the tool's object, and its
// name shows again in the next question.
TEST_F(MainWindowEditingTest, MajorChangeUndoAndRedo) {
  Document* original = openText(u"<P>Before</P>");
  original->editDocument->setModified(false);
  Document* after = runTool(u"Lowercase", u"<p>before</p>");
  ASSERT_EQ(window->currentDocument(), after);
  const int tab = window->primaryTabs->currentIndex();
  window->editCommands().updateEditMenu();
  EXPECT_EQ(window->editCommands().EditUndoLastMajorChange->text(), QStringLiteral("Undo Lowercase"));
  EXPECT_TRUE(window->editCommands().EditUndoLastMajorChange->isEnabled());
  EXPECT_EQ(window->editCommands().EditRedoLastMajorChange->text(), QStringLiteral("Redo Major Change Or Tool"));
  EXPECT_FALSE(window->editCommands().EditRedoLastMajorChange->isEnabled());

  ASSERT_FALSE(editCanUndo(window->primaryView));
  window->primaryView->setFocus();
  window->idlePass().run();
  ASSERT_TRUE(item("EditUndo")->isEnabled());
  press(window->primaryView, Qt::Key_Z, Qt::ControlModifier);
  ASSERT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(boxes.boxes[0].content, u"Are you sure you want to undo \"Lowercase\"?");
  EXPECT_EQ(boxes.boxes[0].caption, u"Orvane: Undo?");
  EXPECT_EQ(boxes.boxes[0].instruction, u"Undo the last major change or tool?");
  EXPECT_EQ(boxes.boxes[0].type, 0x10024u);
  EXPECT_EQ(boxes.boxes[1].instruction, u"Undo and lose changes?");
  EXPECT_EQ(boxes.boxes[1].content, u"You will lose your changes if you undo. Do you still want to undo?");
  EXPECT_EQ(boxes.boxes[1].footer, u"You will lose your changes if you undo.");
  EXPECT_EQ(window->currentDocument(), original);
  EXPECT_EQ(window->primaryTabs->currentIndex(), tab);
  EXPECT_EQ(shownText(), u"<P>Before</P>");
  EXPECT_TRUE(original->editDocument->modified());  // a restored document is always modified
  EXPECT_EQ(original->redoCopy, after);
  EXPECT_EQ(app->engineState->openDocuments->at(0), original);

  boxes.reset();
  window->editCommands().updateEditMenu();
  EXPECT_EQ(window->editCommands().EditRedoLastMajorChange->text(), QStringLiteral("Redo Lowercase"));
  press(window->primaryView, Qt::Key_Y, Qt::ControlModifier);
  ASSERT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(boxes.boxes[0].content, u"Are you sure you want to redo \"Lowercase\"?");
  EXPECT_EQ(boxes.boxes[1].instruction, u"Redo and lose changes?");
  EXPECT_EQ(window->currentDocument(), after);
  EXPECT_EQ(shownText(), u"<p>before</p>");
  // The name is the undo copy's again.
  boxes.reset();
  boxes.answers = {mb::kIdNo};
  window->primaryView->setFocus();
  window->editCommands().undo();
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].content, u"Are you sure you want to undo \"Lowercase\"?");
  EXPECT_EQ(window->currentDocument(), after);
}

// No at the second question changes nothing; Redo without anything to redo asks nothing.
TEST_F(MainWindowEditingTest, NoAtTheLoseChangesQuestionKeepsTheDocument) {
  openText(u"a");
  Document* after = runTool(u"Tidy", u"b");
  boxes.reset({mb::kIdYes, mb::kIdNo});
  window->primaryView->setFocus();
  window->editCommands().undo();
  EXPECT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(window->currentDocument(), after);
  EXPECT_EQ(shownText(), u"b");
  boxes.reset();
  window->editCommands().redo();
  EXPECT_TRUE(boxes.boxes.empty());
}

// Four tools in a row leave three copies: three undos, then nothing more to undo.
TEST_F(MainWindowEditingTest, FourToolsAllowThreeUndos) {
  openText(u"0");
  for (const char16_t* output : {u"1", u"2", u"3", u"4"}) runTool(u"Tool", output);
  for (const char16_t* expected : {u"3", u"2", u"1"}) {
    window->editCommands().undoLastMajorChange();
    EXPECT_EQ(shownText(), expected);
  }
  boxes.reset();
  window->editCommands().undoLastMajorChange();
  EXPECT_EQ(shownText(), u"1");
  EXPECT_TRUE(boxes.boxes.empty());
}

// A document missing from its list is reported and nothing is swapped.
TEST_F(MainWindowEditingTest, ADocumentOutsideItsListIsReported) {
  openText(u"a");
  Document* after = runTool(u"Tool", u"b");
  AppOwnedList* documents = app->engineState->openDocuments;
  documents->items[0] = nullptr;
  boxes.reset({mb::kIdYes, mb::kIdOk});
  window->editCommands().undoLastMajorChange();
  documents->items[0] = after;
  ASSERT_FALSE(boxes.boxes.empty());
  EXPECT_NE(boxes.boxes.back().content.find(u"could not get ficindex"), std::u16string::npos);
  EXPECT_EQ(window->currentDocument(), after);
  EXPECT_EQ(shownText(), u"b");
}

// A failing undo or redo step is told in the status bar with its message, or without one.
TEST_F(MainWindowEditingTest, AFailingStepIsReported) {
  EXPECT_FALSE(window->editCommands().runGuardedEditStep(u"Redo", [] { throw Exception(u"stuck"); }));
  EXPECT_TRUE(window->hasStatus(u"Redo failed: stuck"));
  EXPECT_EQ(window->statusTexts.back().second, 18);
  EXPECT_FALSE(window->editCommands().runGuardedEditStep(u"Undo", [] { throw 7; }));
  EXPECT_TRUE(window->hasStatus(u"Undo failed."));
  EXPECT_TRUE(window->editCommands().runGuardedEditStep(u"Redo", [] {}));
}

// ---- The clipboard ----

TEST_F(MainWindowEditingTest, ABusyClipboardIsTriedAgain) {
  Document* page = openText(u"<p>cut me</p>");
  window->primaryView->setSelectionRange(0, 3);
  window->primaryView->setFocus();
  auto busy = std::make_unique<BusyClipboard>(3);
  BusyClipboard* port = busy.get();
  setClipboardPort(std::move(busy));
  window->editCommands().cut(item("EditCut"));
  EXPECT_EQ(port->tries, 4);
  EXPECT_EQ(pauses, 3);
  EXPECT_EQ(page->editDocument->text(), u"cut me</p>");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("<p>"));
  EXPECT_TRUE(boxes.boxes.empty());

  // One that stays busy: eleven tries, then one box.
  auto locked = std::make_unique<BusyClipboard>(-1);
  port = locked.get();
  setClipboardPort(std::move(locked));
  pauses = 0;
  boxes.reset({mb::kIdOk});
  window->editCommands().copy(item("EditCopy"));
  EXPECT_EQ(port->tries, 11);
  EXPECT_EQ(pauses, 10);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].instruction, u"There's a problem with the clipboard.");
  EXPECT_EQ(boxes.boxes[0].caption, u"Error");
  EXPECT_EQ(boxes.boxes[0].content,
            u"Failed. The clipboard may be locked or temporarily unavailable. Please try again later.");
}

// Paste tells about a clipboard without text on the first three pastes of a run only, and pastes
// all the same; the generic pop-up menu's items act on the control it was opened over.
TEST_F(MainWindowEditingTest, PasteTipAndThePopupsControl) {
  openText(u"");
  window->editCommands().pasteCheckCount = 0;
  auto* image = new QMimeData;
  image->setImageData(QImage(4, 4, QImage::Format_RGB32));
  QGuiApplication::clipboard()->setMimeData(image);
  window->primaryView->setFocus();
  for (int i = 0; i < 4; ++i) window->editCommands().paste(item("EditPaste"));
  EXPECT_EQ(tips.size(), 3u);
  ASSERT_FALSE(tips.empty());
  EXPECT_EQ(tipBits[0], 0x10000000u);
  EXPECT_EQ(tips[0].rfind(u"You've tried to paste from the clipboard but the clipboard contains no text.\n\n", 0), 0u);
  EXPECT_EQ(window->editCommands().pasteCheckCount, 3);

  QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
  QLineEdit field(window);
  field.show();
  window->GenericEditPopup->setProperty("popupControl", QVariant::fromValue<QObject*>(&field));
  window->primaryView->setFocus();
  window->editCommands().paste(item("GenericMemoPopupPaste"));
  EXPECT_EQ(field.text(), QStringLiteral("pasted"));
  EXPECT_EQ(window->primaryView->editDocument()->text(), u"");
  window->GenericEditPopup->setProperty("popupControl", QVariant());
}

// Copy File Path: a saved document's path, a web document's address, nothing for an untitled one.
TEST_F(MainWindowEditingTest, CopyFilePath) {
  Document* saved = openText(u"a");
  saved->filePath.setString(u"/tmp/orvane page.html");
  saved->hasFilePath = true;
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  item("FileCopyPathToClipboard")->trigger();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("/tmp/orvane page.html"));
  EXPECT_TRUE(window->hasStatus(u"Path copied."));
  Document* web = openText(u"b");
  web->setWebBrowserSource(u"https://example.org/page.html");
  window->toolCommands().copyDocumentPath();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("https://example.org/page.html"));
  openText(u"c");
  StatusText::resetHoldForTesting();
  window->toolCommands().copyDocumentPath();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("https://example.org/page.html"));
  EXPECT_TRUE(window->hasStatus(u"Path NOT copied. Is a full path available?"));
}

// ---- Bookmarks ----

TEST_F(MainWindowEditingTest, NumberedBookmarks) {
  Document* first = openText(u"line 0\nline 1\nline 2\nline 3\nline 4\nline 5\nline 6\nline 7");
  EditView* view = window->primaryView;
  QMenu* toggle = window->editCommands().EditToggleBookmark;
  QMenu* go = window->editCommands().EditGotoBookmark;
  ASSERT_EQ(toggle->actions().size(), 10);
  // Ctrl+Shift+3 sets bookmark 3 silently, a second time moves it with a notice.
  view->setCursorOffset(7);  // line 1
  press(view, Qt::Key_3, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_FALSE(window->hasStatus(u"Deleted old bookmark."));
  view->setCursorOffset(21);  // line 3
  press(view, Qt::Key_3, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_TRUE(window->hasStatus(u"Deleted old bookmark."));
  EXPECT_EQ(numberedBookmarkOffset(first->editDocument, 3), 21);
  // The gutter shows it on its line.
  EXPECT_TRUE(first->editDocument->send(QsciScintillaBase::SCI_MARKERGET, 3) & (1 << (kBookmarkFirstMarker + 3)));

  // Bookmarks 1 and 7: the submenus check and enable exactly those.
  window->editCommands().toggleBookmark(1);
  view->setCursorOffset(0);
  window->editCommands().toggleBookmark(7);
  window->editCommands().toggleBookmark(3);
  emit toggle->aboutToShow();
  emit go->aboutToShow();
  for (int n = 0; n < 10; ++n) {
    SCOPED_TRACE(n);
    const bool set = n == 1 || n == 3 || n == 7;
    EXPECT_EQ(bookmarkItem(toggle, n)->isChecked(), set);
    EXPECT_EQ(bookmarkItem(go, n)->isEnabled(), set);
  }
  emit toggle->aboutToHide();
  emit go->aboutToHide();
  // Ctrl+5 without bookmark 5 leaves the caret; Ctrl+1 goes to bookmark 1.
  view->setCursorOffset(30);
  press(view, Qt::Key_5, Qt::ControlModifier);
  EXPECT_EQ(view->cursorOffset(), 30);
  press(view, Qt::Key_1, Qt::ControlModifier);
  EXPECT_EQ(view->cursorOffset(), 21);

  // Three lines inserted above move the bookmark down with its line.
  first->editDocument->insert(0, u"a\nb\nc\n");
  window->editCommands().goToBookmark(1);
  EXPECT_EQ(view->cursorOffset(), 27);
  EXPECT_TRUE(first->editDocument->send(QsciScintillaBase::SCI_MARKERGET, 6) & (1 << (kBookmarkFirstMarker + 1)));

  // They belong to the document: another tab shows none.
  openText(u"other");
  emit go->aboutToShow();
  for (int n = 0; n < 10; ++n) EXPECT_FALSE(bookmarkItem(go, n)->isEnabled()) << n;
}

// ---- The Edit menu and the document views' focus ----

TEST_F(MainWindowEditingTest, FoldFollowsTheFocus) {
  openText(u"<div>\n<p>text</p>\n</div>");
  window->scratchPadView1->setFocus();
  window->viewCommands().updateFoldMenu();
  EXPECT_FALSE(window->viewCommands().FoldSubmenu->isEnabled());
  QLineEdit elsewhere(window);  // a control that is no edit view, as the results list
  elsewhere.show();
  elsewhere.setFocus();
  window->viewCommands().updateFoldMenu();
  EXPECT_TRUE(window->viewCommands().FoldSubmenu->isEnabled());
  openText(u"   \n  ");
  elsewhere.setFocus();
  window->viewCommands().updateFoldMenu();
  EXPECT_FALSE(window->viewCommands().FoldSubmenu->isEnabled());
}

// With the split view on, the second view's focus makes its document current for the caption, the
// counts and the commands; the same view again refreshes without forgetting the typing.
TEST_F(MainWindowEditingTest, TheFocusedDocumentViewBecomesActive) {
  settings->Flags40 |= 0x8000;
  window->applyViewSettings(0);
  Document* one = openText(u"one");
  one->filePath.setString(u"/tmp/first-one.html");
  one->hasFilePath = true;
  window->selectTabWithIndex(window->secondaryTabs, 0, 0);
  openText(u"two");
  window->secondaryTabs->setCurrentIndex(0);
  window->primaryView->setFocus();
  QApplication::processEvents();
  window->tagCommands().typedCharacters = u"<p";
  window->EditEnter(window->primaryView);
  EXPECT_EQ(window->tagCommands().typedCharacters, u"<p");
  window->secondaryView->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(window->activeEditView(), window->secondaryView);
  EXPECT_TRUE(window->tagCommands().typedCharacters.empty());
  EXPECT_EQ(window->currentDocument(), one);
  EXPECT_NE(window->windowTitle().indexOf(QStringLiteral("first-one")), -1) << window->windowTitle().toStdString();
  one->editDocument->insert(0, u"x");
  window->editCommands().undo();
  EXPECT_EQ(one->editDocument->text(), u"one");
  // While the program shuts down focus changes do nothing.
  app->engineState->shuttingDown = true;
  window->EditEnter(window->primaryView);
  EXPECT_EQ(window->activeEditView(), window->secondaryView);
  app->engineState->shuttingDown = false;
  window->primaryView->setFocus();
  QApplication::processEvents();
  settings->Flags40 &= ~0x8000;
  window->applyViewSettings(0);
}

// ---- The modified state ----

TEST_F(MainWindowEditingTest, TheFirstTypedCharacterMarksTheDocument) {
  Document* other = openText(u"other");
  Document* page = openText(u"page");
  page->editDocument->setModified(false);
  other->editDocument->setModified(false);
  page->flags |= Document::kPlaceholder;
  window->primaryView->setCursorOffset(0);
  press(window->primaryView, Qt::Key_A);
  EXPECT_EQ(window->DocModifiedStatusBarLabel->text(), QStringLiteral("CHANGED"));
  EXPECT_EQ(window->primaryTabs->tabImageIndex(window->primaryTabs->currentIndex()),
            DocumentTabs::kModifiedImage);
  EXPECT_TRUE(window->windowTitle().startsWith(QStringLiteral("*")) || window->windowTitle().contains(QStringLiteral("*")))
      << window->windowTitle().toStdString();
  EXPECT_FALSE(page->flags & Document::kPlaceholder);
  // Another document's change leaves the panel and caption as they are.
  page->editDocument->setModified(false);
  const QString caption = window->windowTitle();
  other->editDocument->insert(0, u"z");
  EXPECT_EQ(window->DocModifiedStatusBarLabel->text(), QStringLiteral("UNCHANGED"));
  EXPECT_EQ(window->windowTitle(), caption);
}

}  // namespace
}  // namespace orvane::test

#include "mainwindow_editing_test.moc"
