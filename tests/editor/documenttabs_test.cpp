// Document tabs offscreen: the tab list (selection after deleting, adding, modified marks), opening
// documents over fixture files and a scripted task dialog (one table of results), tab selection
// results, the previous-document command, the middle click, and closing with scripted answers.
#include <gtest/gtest.h>

#include <QTabBar>

#include <deque>
#include <filesystem>
#include <memory>

#include "app/deferredcommands.h"
#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/messagebox.h"
#include "app/runtimestate.h"
#include "app/splashwindow.h"
#include "document/document.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "document/webrequest.h"
#include "editor/documenttabbar.h"
#include "editor/documenttabs.h"
#include "editor/files/savecommands.h"
#include "editor/mainwindow.h"
#include "editor/tabs/windowtabs.h"
#include "editor/statusbar/statustext.h"
#include "editor/tabs/tabcommands.h"
#include "tests/app/appfakes.h"
#include "tests/editor/scriptedboxes.h"
#include "tests/editor/startedwindow.h"
#include "tests/support/fakeengine.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

// The window with a saving that records and answers from a script.
class TestWindow : public MainWindow {
 public:
  std::vector<std::u16string> saved;
  int saveAnswer = 0;
  int saveFileTab(QTabBar*, Document* document, const char16_t*, int) override {
    StrStoreW title(0, size_t(0));
    saved.push_back(document->getDocumentTitle(title, 0x10).toU16String());
    if (saveAnswer == 0) document->markSaved(true);
    return saveAnswer;
  }
};

class DocumentTabsTest : public StartedWindowSuite<TestWindow> {
 protected:
  void SetUp() override {
    window->CloseALLFiles(0x2 | 0x8);
    window->windowTabs().tabsReady = true;
    WindowTabs::tabSelectionDepth = 0;
    window->saved.clear();
    window->saveAnswer = 0;
    app->engineState->commandQueue.clear();
    StatusText::resetHoldForTesting();
  }

  // The test's boxes, answered from a script (every box of a test goes to it).
  ScriptedPresenter& freshBoxes() {
    presenter.boxes.clear();
    presenter.answers.clear();
    presenter.tickVerification = false;
    return presenter;
  }
  QTabBar* strip1() { return window->primaryTabs; }
  QTabBar* strip2() { return window->secondaryTabs; }
  Document* openText(const char16_t* text, const char16_t* name = nullptr) {
    NewFileTabRequest request;
    request.codePage = -1;
    request.text = text;
    if (name) {
      request.hasDocumentName = true;
      request.documentName = name;
    }
    EXPECT_EQ(window->windowTabs().addNewFileTab(&request), 0);
    if (name && request.newDocument) request.newDocument->filePath.setString(name);
    return request.newDocument;
  }
  int openFile(const std::filesystem::path& path, unsigned flags = 0, Document** out = nullptr) {
    NewFileTabRequest request;
    request.codePage = -1;
    request.flags = flags;
    request.hasFileName = true;
    request.fileName = path.u16string();
    const int rc = window->windowTabs().addNewFileTab(&request);
    if (out) *out = request.newDocument;
    return rc;
  }
  std::filesystem::path fixture(const std::string& name, const std::string& bytes) {
    const auto path = dir.path() / name;
    writeFileBytes(path, bytes);
    return path;
  }
  int documents() const { return int(app->engineState->openDocuments->inarray); }
  QString shown() const { return window->StatusTextStatusBarLabel->text(); }

  TempDir dir;
  ScriptedPresenter presenter;
};

TEST_F(DocumentTabsTest, SelectionAfterDelete) {
  struct Case {
    const char* name;
    int count, selected, deleted;
    unsigned flags;
    int selectedAfter;  // -1: none
    int documentAfter;  // the index (before deleting) of the document selected after, -1: none
  };
  const Case cases[] = {
      {"selected middle", 4, 1, 1, 1, 1, 2},
      {"selected last", 4, 3, 3, 1, 2, 2},
      {"left of the selected", 4, 2, 0, 1, 1, 2},
      {"only tab", 1, 0, 0, 1, -1, -1},
      {"flag 2, selected last", 3, 2, 2, 3, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window->CloseALLFiles(0x2 | 0x8);
    std::vector<Document*> docs;
    for (int i = 0; i < c.count; ++i) docs.push_back(openText(u"text"));
    window->windowTabs().selectTab(strip1(), docs[size_t(c.selected)], 0);
    strip2()->setCurrentIndex(c.selected);
    DocumentTabs::DeleteTab(app->engineState->tabSets, docs[size_t(c.deleted)], app->engineState->openDocuments,
                            c.flags);
    EXPECT_EQ(documents(), c.count - 1);
    for (QTabBar* tabs : {strip1(), strip2()}) {
      EXPECT_EQ(tabs->count(), c.count - 1);
      EXPECT_EQ(tabs->currentIndex(), c.selectedAfter);
      if (c.documentAfter >= 0) {
        EXPECT_EQ(tabDocument(tabs, -1), docs[size_t(c.documentAfter)]);
      }
    }
    EXPECT_TRUE(window->windowTabs().tabsReady);
  }
}

TEST_F(DocumentTabsTest, AddSelectsOnlyWhenNothingIsSelected) {
  Document* first = openText(u"one");
  EXPECT_EQ(tabDocument(strip2(), -1), first);
  strip1()->setCurrentIndex(0);
  auto* second = new Document(strip1());
  app->engineState->openDocuments->add(second);
  ASSERT_EQ(DocumentTabs::AddNewTabNew(app->engineState->tabSets, app->engineState->openDocuments, second), 0);
  EXPECT_EQ(tabDocument(strip1(), -1), first);
  EXPECT_EQ(strip1()->count(), 2);
  EXPECT_EQ(DocumentTabs::AddNewTabNew(nullptr, app->engineState->openDocuments, second), -2);
}

TEST_F(DocumentTabsTest, ModifiedMarksInBothStrips) {
  Document* document = openText(u"text", u"/site/page.html");
  window->windowTabs().setFileChanged(document);
  window->updateTabCaption(document, nullptr, 0);
  for (auto* tabs : {window->primaryTabs, window->secondaryTabs}) {
    EXPECT_TRUE(tabs->tabText(0).endsWith(QStringLiteral("**"))) << tabs->tabText(0).toStdString();
    EXPECT_EQ(tabs->tabImageIndex(0), DocumentTabs::kModifiedImage);
    EXPECT_EQ(tabs->tabToolTip(0), QStringLiteral("/site/page.html"));
  }
  window->windowTabs().setFileSaved(document);
  window->updateTabCaption(document, nullptr, 0);
  for (auto* tabs : {window->primaryTabs, window->secondaryTabs}) {
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("page.html"));
    EXPECT_EQ(tabs->tabImageIndex(0), -1);
  }
  EXPECT_EQ(DocumentTabs::updateTabCaption(app->engineState->tabSets, nullptr, app->engineState->openDocuments, 1), 1);
  EXPECT_EQ(DocumentTabs::updateTabCaption(app->engineState->tabSets, nullptr, app->engineState->openDocuments, 0), -4);
}

TEST_F(DocumentTabsTest, OpeningResults) {
  const auto html = fixture("a.html", "<!DOCTYPE html><title>a</title>");
  const auto upper = fixture("A.html", "<!DOCTYPE html><title>A</title>");
  const auto list = fixture("my \"list\".LST", "<QELBATCHWIZARDTARGETLIST>\n");
  const auto exe = fixture("tool.exe", "MZ");
  const auto binary = fixture("data.xyz", std::string("\x01\x02\0\0\xff\xfe binary", 13));
  const auto unknown = fixture("notes.xyz", "plain words");
  const auto own = fixture("~orv_copy.html", "<p>copy</p>");
  setWebDocumentDownloader([](WebRequest* options) { return options->url.isEmpty() ? -1 : 0; });

  struct Case {
    const char* name;
    std::filesystem::path path;
    unsigned flags;
    std::vector<int> answers;
    bool tick;
    int result;
    int documentsAdded;
  };
  const Case cases[] = {
      {"own temporary file, No", own, 0, {mb::kIdNo}, false, 4, 0},
      {"own temporary file, Yes", own, 0, {mb::kIdYes}, false, 0, 1},
      {"target list, Yes", list, 0, {mb::kIdYes}, false, 3, 0},
      {"target list, No, then not in the editor", list, 0, {mb::kIdNo, mb::kIdNo}, false, 1, 0},
      {"target list, backed out", list, 0, {mb::kIdCancel}, false, 1, 0},
      {"listed binary extension", exe, 0, {}, false, 1, 0},
      {"binary content", binary, 0, {}, false, 1, 0},
      {"unknown type, No", unknown, 0, {mb::kIdNo}, true, 1, 0},
      {"unknown type, Yes", unknown, 0, {mb::kIdYes}, false, 0, 1},
      {"html", html, 0, {}, false, 0, 1},
      {"already open", html, 0, {}, false, 0, 0},
      {"another case is another file", upper, 0, {}, false, 0, 1},
      {"missing, give up", dir.path() / "gone.html", 0, {mb::kIdCancel}, false, -6, 0},
      {"missing, cancel all", dir.path() / "gone.html", 0x10000, {101}, false, 5, 0},
      {"missing, try again then give up", dir.path() / "gone.html", 0, {100, mb::kIdCancel}, false, -6, 0},
      {"https with 0x10", "https://example.org/page.html", 0x10, {}, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedPresenter& boxes = freshBoxes();
    boxes.answers.assign(c.answers.begin(), c.answers.end());
    boxes.tickVerification = c.tick;
    app->engineState->commandQueue.clear();
    const int before = documents();
    EXPECT_EQ(openFile(c.path, c.flags), c.result);
    EXPECT_EQ(documents() - before, c.documentsAdded);
    const std::string name = c.name;
    if (name == "target list, Yes") {
      ASSERT_EQ(app->engineState->commandQueue.inarray, 1u);
      std::u16string_view command = app->engineState->commandQueue.items[0]->text.view();
      EXPECT_EQ(takeCommandWord(command), u"-b0x");
      EXPECT_EQ(takeCommandWord(command), list.u16string());
    }
    if (name == "target list, No, then not in the editor") {
      ASSERT_EQ(boxes.boxes.size(), 2u);
      EXPECT_EQ(boxes.boxes[1].instruction, u"Open in editor?");
      EXPECT_EQ(boxes.boxes[1].content, u"Would you like to open this file in the editor anyway?");
      EXPECT_EQ(boxes.boxes[1].footer, u"");
    }
    if (name == "target list, backed out") {
      // Nothing else is asked and nothing is posted: the file is opened nowhere.
      EXPECT_EQ(boxes.boxes.size(), 1u);
      EXPECT_EQ(app->engineState->commandQueue.inarray, 0u);
    }
    if (name == "unknown type, No") {
      ASSERT_EQ(boxes.boxes.size(), 1u);
      EXPECT_NE(boxes.boxes[0].content.find(u"does not have a recognizable file type"), std::u16string::npos);
      ASSERT_EQ(app->engineState->commandQueue.inarray, 1u);
      EXPECT_EQ(app->engineState->commandQueue.items[0]->text.view(), u"-EditorOptionsOpenFileTypesPage");
    }
    if (name == "listed binary extension") {
      ASSERT_EQ(boxes.boxes.size(), 1u);
      EXPECT_EQ(boxes.boxes[0].instruction, u"Cannot open files of type \"exe\" in the editor.");
    }
    if (name == "binary content") {
      ASSERT_EQ(boxes.boxes.size(), 1u);
      EXPECT_EQ(boxes.boxes[0].instruction, u"Cannot open binary files in the editor.");
    }
    if (name == "already open") {
      EXPECT_TRUE(boxes.boxes.empty());
      EXPECT_TRUE(shown().startsWith(QStringLiteral("Already opened: "))) << shown().toStdString();
    }
    if (name == "missing, cancel all") {
      ASSERT_EQ(boxes.boxes.size(), 1u);
      EXPECT_EQ(boxes.boxes[0].buttons,
                (std::vector<std::u16string>{u"&Try Again", u"Cancel Opening &All", u"&Cancel Opening This"}));
      EXPECT_EQ(shown(), QStringLiteral("Canceled opening all documents."));
    }
    if (name == "missing, try again then give up") {
      EXPECT_EQ(boxes.boxes.size(), 2u);
    }
    StatusText::resetHoldForTesting();
  }
  setWebDocumentDownloader({});
}

TEST_F(DocumentTabsTest, UnreadableNameWithBackslashNAndTheRecentList) {
  ScriptedPresenter& boxes = freshBoxes();
  const std::filesystem::path missing = dir.path() / "new\\name.html";
  const std::u16string missingText = missing.u16string();
  appSettings()->Reopen.clear();  // the files opened before are remembered
  appSettings()->Reopen.addStringEx2(missingText.c_str(), StringArrayStoreW::kPtrText, nullptr,
                                     StringArrayStoreW::kAddAtEnd);
  boxes.answers = {101};  // "&Remove from List"
  EXPECT_EQ(openFile(missing, 0x8000), -6);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].instruction, u"Can't open document from the recent files list.");
  EXPECT_NE(displayText(boxes.boxes[0].content).find(u"new\\name.html"), std::u16string::npos);
  EXPECT_EQ(appSettings()->Reopen.inarray, 0u);
}

TEST_F(DocumentTabsTest, SelectionResults) {
  Document* a = openText(u"a");
  Document* b = openText(u"b");
  EXPECT_EQ(window->windowTabs().selectTabWork(strip1(), b, 2), 2);  // already selected
  EXPECT_EQ(window->windowTabs().selectTabWork(strip1(), a, 0), 0);
  EXPECT_EQ(tabDocument(strip1(), -1), a);
  EXPECT_EQ(window->primaryView->editDocument(), a->editDocument);
  EXPECT_EQ(window->windowTabs().selectTabWork(strip1(), nullptr, 0) < 0, true);
  WindowTabs::tabSelectionDepth = 1;
  EXPECT_EQ(window->windowTabs().selectTab(strip1(), b, 0), 5);
  EXPECT_EQ(window->windowTabs().selectTab(strip1(), b, 0x8000), 0);
  WindowTabs::tabSelectionDepth = 0;
  window->windowTabs().tabsReady = false;
  EXPECT_EQ(window->windowTabs().selectTab(strip1(), a, 0), 6);
  EXPECT_EQ(window->windowTabs().selectTabWork(strip1(), a, 0), 6);
  window->windowTabs().tabsReady = true;
  // 0x4000 hides the tab; the view keeps its document.
  EXPECT_EQ(window->windowTabs().selectTabWork(strip1(), a, 0x4000), 0);
  EXPECT_FALSE(strip1()->isTabVisible(tabIndexOfDocument(strip1(), a)));
  EXPECT_EQ(window->primaryView->editDocument(), b->editDocument);
  app->engineState->shuttingDown = 1;
  EXPECT_EQ(window->windowTabs().selectTabWork(strip1(), a, 0), 3);
  app->engineState->shuttingDown = 0;
}

TEST_F(DocumentTabsTest, PreviousOnTheFirstSelectsTheLast) {
  Document* a = openText(u"a");
  openText(u"b");
  Document* c = openText(u"c");
  window->windowTabs().selectTab(strip1(), a, 0);
  window->tabCommands().showPreviousDocument();
  EXPECT_EQ(tabDocument(strip1(), -1), c);
  window->tabCommands().showNextDocument();
  EXPECT_EQ(tabDocument(strip1(), -1), a);
}

TEST_F(DocumentTabsTest, MiddleClickClosesTheTabUnderTheMouse) {
  window->show();
  Document* a = openText(u"a");
  Document* b = openText(u"b");
  window->windowTabs().selectTab(strip1(), b, 0);
  const int index = tabIndexOfDocument(strip1(), a);
  window->tabCommands().closeTabOnMiddleClick(strip1(), Qt::MiddleButton, strip1()->tabRect(index).center());
  EXPECT_EQ(documents(), 1);
  EXPECT_EQ(tabDocument(strip1(), -1), b);
  // The empty part of the strip and the other buttons do nothing.
  window->tabCommands().closeTabOnMiddleClick(strip1(), Qt::MiddleButton, QPoint(strip1()->width() - 2, 2));
  window->tabCommands().closeTabOnMiddleClick(strip1(), Qt::LeftButton, strip1()->tabRect(0).center());
  EXPECT_EQ(documents(), 1);
}

TEST_F(DocumentTabsTest, ClosingWithScriptedAnswers) {
  // Cancel on the third of five (closing from the last) leaves three open.
  for (int i = 0; i < 5; ++i) window->windowTabs().setFileChanged(openText(u"x"));
  {
    ScriptedPresenter& boxes = freshBoxes();
    boxes.answers = {101, 101, mb::kIdCancel};
    EXPECT_EQ(window->saveCommands().closeAllInStrip(strip1(), 0), 1);
    EXPECT_EQ(documents(), 3);
    ASSERT_EQ(boxes.boxes.size(), 3u);
    EXPECT_EQ(boxes.boxes[0].caption, u"Orvane: Save Changes?");
    EXPECT_EQ(boxes.boxes[0].buttons, std::vector<std::u16string>{u"Save &All"});
    EXPECT_EQ(boxes.boxes[0].requestFlags & 0x600, 0x200u);
  }
  // "Save &All" once saves the rest without asking.
  {
    ScriptedPresenter& boxes = freshBoxes();
    boxes.answers = {102};
    EXPECT_EQ(window->saveCommands().closeAllInStrip(strip1(), 0x1), 0);
    EXPECT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(window->saved.size(), 3u);
  }
  window->UpdateTabControls();
  // One document: no "Save &All".
  window->CloseALLFiles(0x2 | 0x8);
  window->windowTabs().setFileChanged(openText(u"one"));
  {
    ScriptedPresenter& boxes = freshBoxes();
    boxes.answers = {mb::kIdCancel};
    EXPECT_EQ(window->CloseALLFiles(0), 1);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_TRUE(boxes.boxes[0].buttons.empty());
  }
  // 0x10000 with "Don't Save" keeps the document.
  {
    ScriptedPresenter& boxes = freshBoxes();
    boxes.answers = {101};
    Document* document = tabDocument(strip1(), -1);
    EXPECT_EQ(window->saveCommands().closeDocument(strip1(), document, 0x10001), 0);
    EXPECT_EQ(documents(), 1);
    EXPECT_TRUE(document->editDocument->modified());
  }
  // A canceled save keeps the document open.
  {
    ScriptedPresenter& boxes = freshBoxes();
    boxes.answers = {100};
    window->saveAnswer = 1;
    EXPECT_EQ(window->saveCommands().closeDocument(strip1(), tabDocument(strip1(), -1), 0x1), 1);
    EXPECT_EQ(documents(), 1);
  }
}

TEST_F(DocumentTabsTest, ClosedStatusText) {
  struct Case {
    unsigned flags;
    bool shown;
  };
  for (const Case& c : {Case{0, true}, Case{0x4, false}, Case{0x1000, false}}) {
    window->setStatusBarText(u"before", 0);
    Document* document = openText(u"text", u"/site/index.html");
    StatusText::resetHoldForTesting();
    window->setStatusBarText(u"before", 0);
    EXPECT_EQ(window->saveCommands().closeDocument(strip1(), document, c.flags), 0);
    EXPECT_EQ(shown() == QStringLiteral("Closed \"index.html\"."), c.shown) << c.flags << " " << shown().toStdString();
    StatusText::resetHoldForTesting();
  }
}

TEST_F(DocumentTabsTest, PlaceholderGivesWayToTheFirstDocument) {
  ASSERT_EQ(window->UpdateTabControls(), 0);
  ASSERT_EQ(strip1()->count(), 1);
  auto* placeholder = tabDocument(strip1(), 0);
  ASSERT_TRUE(placeholder && (placeholder->flags & Document::kPlaceholder));
  const auto html = fixture("b.html", "<!DOCTYPE html><title>b</title>");
  Document* opened = nullptr;
  EXPECT_EQ(openFile(html, 0, &opened), 0);
  EXPECT_EQ(strip1()->count(), 1);
  EXPECT_EQ(tabDocument(strip1(), 0), opened);
  EXPECT_EQ(window->UpdateTabControls(), 0);
  EXPECT_EQ(strip1()->count(), 1);
}

}  // namespace
}  // namespace orvane::test
