// Closing and replacing documents through the started main window: both tab strips of the split
// view hold only open documents after text tools replaced a document and its undo copies went;
// the second view types into the document its tab names, so a save writes what it shows; a
// document closed while its own close question is up is not touched again; Close All with a Save
// and a Cancel and drops over the placeholder leave every tab on an open document.
#include <gtest/gtest.h>

#include <QAction>
#include <QDropEvent>
#include <QMimeData>
#include <QTabBar>
#include <QTest>
#include <QUrl>

#include <functional>
#include <set>
#include <string>

#include "app/appservices.h"
#include "app/editorsettings.h"
#include "app/enginebinding.h"
#include "app/messagebox.h"
#include "app/runtimestate.h"
#include "document/document.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "editor/documenttabbar.h"
#include "editor/files/savecommands.h"
#include "editor/mainwindow.h"
#include "editor/tabs/windowtabs.h"
#include "editor/view/viewcommands.h"
#include "tests/editor/scriptedboxes.h"
#include "tests/editor/startedwindow.h"

namespace orvane::test {
namespace {

// Boxes answered from the script, with an action run while a box is up (as the event loop of a
// real box lets other commands run).
class ReentrantBoxes : public ScriptedPresenter {
 public:
  std::function<void()> whileUp;
  int present(QWidget* parent, const char16_t* content, const char16_t* caption, unsigned type,
              const char16_t* instruction, MessageBoxRequest* request) override {
    if (whileUp) {
      auto act = std::move(whileUp);
      whileUp = nullptr;
      act();
    }
    return ScriptedPresenter::present(parent, content, caption, type, instruction, request);
  }
};

constexpr int kSave = 100;
constexpr int kDontSave = 101;

class ClosingTest : public StartedWindowSuite<MainWindow> {
 protected:
  void SetUp() override {
    window->CloseALLFiles(0x2 | 0x8);
    window->windowTabs().tabsReady = true;
    WindowTabs::tabSelectionDepth = 0;
    appSettings()->Flags2V45 &= ~0x2u;  // no validation on opening
    boxes.reset();
  }
  void TearDown() override {
    boxes.whileUp = nullptr;
    window->CloseALLFiles(0x2 | 0x8);
  }

  Document* open(const std::string& name, const std::string& bytes) {
    return openFileInNewTab(*window, dir.path() / name, bytes);
  }
  AppOwnedList* openDocuments() { return app->engineState->openDocuments; }
  bool isOpen(const Document* document) {
    for (uint32_t i = 0; i < openDocuments()->inarray; ++i)
      if (openDocuments()->items[i] == document) return true;
    return false;
  }
  // Every tab of both strips names an open document, each open document has one tab in each
  // strip, and each view shows an open document's text or none.
  void expectTabsOnOpenDocumentsOnly() {
    for (QTabBar* tabs : {static_cast<QTabBar*>(window->primaryTabs), static_cast<QTabBar*>(window->secondaryTabs)}) {
      SCOPED_TRACE(tabs->objectName().toStdString());
      ASSERT_EQ(uint32_t(tabs->count()), openDocuments()->inarray);
      std::set<Document*> seen;
      for (int i = 0; i < tabs->count(); ++i) {
        Document* document = tabDocument(tabs, i);
        ASSERT_NE(document, nullptr) << "tab " << i;
        EXPECT_TRUE(isOpen(document)) << "tab " << i;
        seen.insert(document);
      }
      EXPECT_EQ(seen.size(), openDocuments()->inarray);
    }
    for (EditView* view : {window->primaryView, window->secondaryView}) {
      EditDocument* shown = view->editDocument();
      if (!shown || shown == window->MasterEditDocument) continue;
      bool owned = false;
      for (uint32_t i = 0; i < openDocuments()->inarray; ++i)
        if (auto* document = dynamic_cast<Document*>(openDocuments()->items[i]); document && document->editDocument == shown)
          owned = true;
      EXPECT_TRUE(owned) << view->objectName().toStdString() << " shows a text no open document owns";
    }
  }
  // Runs Tools > Lowercase on the current document; the engine answers the lines given.
  void runLowercase(const std::u16string& output) {
    FakeEngine& engine = *started->engine;
    app->engineState->editorJobHandle = 9;
    engine.answerOnly("QELGetNewHandle", FakeEngine::kAny, 4);
    engine.answerOnly("QELSetInteger", FakeEngine::kAny, 0);
    engine.answerOnly("QELSetStringW", FakeEngine::kAny, 0);
    engine.answerOnly("QELSetFlag", FakeEngine::kAny, 0);
    engine.answerOnly("QELFreeHandle", FakeEngine::kAny, 0);
    engine.answerOnly("QELRunJob", FakeEngine::kAny, 6);
    engine.forgetAnswers("QELGetFlag", qel::kFlagsToolOutput);
    engine.answer("QELGetFlag", qel::kFlagsToolOutput, 0);  // to be applied
    engine.answer("QELGetFlag", qel::kFlagsToolOutput, 0);  // changed
    engine.answerOnly("QELGetFlag", qel::kFlagsToolStatus, 0);
    engine.answerOnly("QELGetIntegerEZ", 6002, 1);
    engine.answerOnly("QELGetIntegerEZ", 6023, -1);
    engine.forgetAnswers("QELGetString2W", 12000);
    engine.answerText("QELGetString2W", 12000, output);
    Document* before = window->currentDocument();
    action("ToolsLowercase")->trigger();
    ASSERT_NE(window->currentDocument(), before) << "the tool made no new document";
  }
  QAction* action(const char* name) {
    auto* item = window->findChild<QAction*>(QString::fromLatin1(name));
    EXPECT_NE(item, nullptr) << name;
    return item;
  }
  void setSplitView(bool on) {
    if (bool(appSettings()->Flags40 & 0x8000) != on) window->viewCommands().toggleSplitView();
  }
  void drop(const std::vector<std::filesystem::path>& files) {
    QMimeData data;
    QList<QUrl> urls;
    for (const auto& file : files) urls.push_back(QUrl::fromLocalFile(QString::fromStdString(file.string())));
    data.setUrls(urls);
    window->setAcceptDrops(true);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &enter);
    QDropEvent event(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &event);
  }

  TempDir dir;
  ReentrantBoxes boxes;
};

// Four tools in a row free the oldest copy of the document; the second strip held that copy's tab
// and its view that copy's text.
TEST_F(ClosingTest, ToolsInTheSplitViewLeaveNoTabOnAFreedDocument) {
  setSplitView(true);
  const auto pagePath = dir.path() / "page.html";
  open("other.html", "<p>other</p>");
  open("page.html", "<P>ONE</P>");
  for (const char16_t* output : {u"<p>one</p>", u"<p>two</p>", u"<p>three</p>", u"<p>four</p>"}) {
    runLowercase(output);
    expectTabsOnOpenDocumentsOnly();
  }
  // Every tab of the second strip can be selected and shows its document.
  QTabBar* second = window->secondaryTabs;
  for (int i = 0; i < second->count(); ++i) {
    window->selectTabWithIndex(second, i, 0);
    EXPECT_EQ(window->secondaryView->editDocument(), tabDocument(second, i)->editDocument);
  }
  // Typed into the second view, the text is saved by File > Close with Save.
  Document* page = window->findOpenDocumentByPath(StrStoreW(pagePath.u16string().c_str()), nullptr);
  ASSERT_NE(page, nullptr);
  window->selectTabWithIndex(second, tabIndexOfDocument(second, page), 0);
  window->secondaryView->setFocus();
  window->secondaryView->setCursorPosition(0, 0);
  QTest::keyClicks(window->secondaryView, QStringLiteral("typed "));
  ASSERT_EQ(page->editDocument->text(), u"typed <p>four</p>");
  boxes.reset({kSave});
  window->saveCommands().closeDocument(second, page, 0);
  EXPECT_EQ(readFileBytes(pagePath), "typed <p>four</p>");
  EXPECT_EQ(window->findOpenDocumentByPath(StrStoreW(pagePath.u16string().c_str()), nullptr), nullptr);
  expectTabsOnOpenDocumentsOnly();
  setSplitView(false);
}

// A command that runs while the close question is up closes the document: the answer, Save or
// Don't Save, does not reach the freed document, and the tabs stay on open documents.
TEST_F(ClosingTest, ADocumentClosedWhileItsCloseQuestionIsUpIsNotTouchedAgain) {
  for (int answer : {kSave, kDontSave}) {
    SCOPED_TRACE(answer);
    open("keep.html", "<p>keep</p>");
    Document* doomed = open("doomed.html", "<p>doomed</p>");
    doomed->editDocument->insert(0, u"x");
    QTabBar* tabs = window->primaryTabs;
    boxes.reset({answer});
    boxes.whileUp = [&] { window->saveCommands().closeDocument(tabs, doomed, 0x2); };  // closed without asking
    EXPECT_EQ(window->saveCommands().closeDocument(tabs, doomed, 0), 0);
    EXPECT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(readFileBytes(dir.path() / "doomed.html"), "<p>doomed</p>");
    expectTabsOnOpenDocumentsOnly();
    window->CloseALLFiles(0x2 | 0x8);
  }
}

// Close All over two changed documents: Save for the last, Cancel for the first; a drop of an open
// file and a new one then replaces nothing twice and leaves the tabs on open documents.
TEST_F(ClosingTest, CloseAllWithSaveThenCancelAndDropsOverThePlaceholder) {
  setSplitView(true);
  Document* first = open("first.html", "<p>1</p>");
  open("second.html", "<p>2</p>");
  runLowercase(u"<p>two</p>");
  first->editDocument->insert(0, u"a");
  boxes.reset({kSave, mb::kIdCancel});
  EXPECT_EQ(window->CloseALLFiles(0), 1);
  EXPECT_EQ(readFileBytes(dir.path() / "second.html"), "<p>two</p>");
  ASSERT_EQ(openDocuments()->inarray, 1u);
  EXPECT_EQ(openDocuments()->items[0], first);
  expectTabsOnOpenDocumentsOnly();

  // The placeholder a new window start leaves, replaced by dropped files, one of them open already.
  boxes.reset({kDontSave});
  EXPECT_EQ(window->CloseALLFiles(0), 0);
  EXPECT_FALSE(isOpen(first));
  if (openDocuments()->inarray == 0) {
    NewFileTabRequest placeholder;
    placeholder.codePage = -1;
    placeholder.flags = 0x2000;
    ASSERT_EQ(window->windowTabs().addNewFileTab(&placeholder), 0);
  }
  ASSERT_EQ(openDocuments()->inarray, 1u);
  runLowercase(u"<p>untitled</p>");
  window->currentDocument()->markSaved(true);
  const auto dropped = dir.path() / "dropped.html";
  writeFileBytes(dropped, "<p>dropped</p>");
  open("again.html", "<p>again</p>");
  drop({dropped, dir.path() / "again.html", dropped});
  expectTabsOnOpenDocumentsOnly();
  for (int i = 0; i < window->secondaryTabs->count(); ++i) window->selectTabWithIndex(window->secondaryTabs, i, 0);
  expectTabsOnOpenDocumentsOnly();
  setSplitView(false);
}

}  // namespace
}  // namespace orvane::test
