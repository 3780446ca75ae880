// The main window's caption, dropped files, back/forward and small commands; changes on disk and
// reloading (tables of settings, files touched or deleted and scripted answers); the recent files
// and folders; the preview over a recording fake browser; and Open From Web over a fake download.
// Offscreen, in temporary folders, with a fake clock for the changed-on-disk throttle.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QTabBar>

#include <filesystem>
#include <memory>

#include "app/editoroptionsrecord.h"
#include "app/editorsettings.h"
#include "app/runtimestate.h"
#include "app/waits.h"
#include "core/registrykeychain.h"
#include "document/document.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "document/webrequest.h"
#include "editor/documenttabbar.h"
#include "editor/files/filecommands.h"
#include "editor/links/linkcommands.h"
#include "editor/mainwindow.h"
#include "editor/tabs/windowtabs.h"
#include "editor/statusbar/statustext.h"
#include "editor/tabs/tabcommands.h"
#include "tests/editor/scriptedboxes.h"
#include "tests/editor/startedwindow.h"

namespace orvane::test {
namespace {

// A browser that records what it is asked and answers from its fields.
class FakeBrowser : public WebBrowserControl {
 public:
  std::vector<QString> navigations;
  int refreshes = 0, backs = 0, forwards = 0;
  QUrl shown;
  bool isBusy() const override { return false; }
  void stop() override {}
  bool isPageComplete() const override { return true; }
  void navigate(const QString& address) override {
    navigations.push_back(address);
    shown = address.startsWith(QLatin1Char('/')) ? QUrl::fromLocalFile(address) : QUrl(address);
  }
  void refresh() override { ++refreshes; }
  void goBack() override { ++backs; }
  void goForward() override { ++forwards; }
  QUrl location() const override { return shown; }
};

class TestWindow : public MainWindow {
 public:
  std::vector<int> validations;  // the frame's validate flags
  std::vector<std::u16string> saves;
  int copyAnswer = 0;            // what the preview copy's writer answers
  std::filesystem::path copyFolder;
  bool programIsActiveApplication() const override { return true; }
  int validate(QObject*, Document*, int, int flags, ValidationDone then) override {
    validations.push_back(flags);
    if (then) then(0);
    return 0;
  }
  int saveFileTab(QTabBar*, Document*, const char16_t* folder, int flags) override {
    saves.push_back(std::u16string(folder ? folder : u"") + u"|" + std::u16string(1, char16_t(u'0' + flags)));
    return 0;
  }
  // The same name for every copy of a document, as the document's writer keeps it.
  int writePreviewCopy(Document* document) override {
    if (copyAnswer < 0) return copyAnswer;
    const auto path = copyFolder / ("~orv_wb_" + std::to_string(reinterpret_cast<uintptr_t>(document)) + ".html");
    writeFileBytes(path, "<title>copy</title>");
    document->previewCopyPath.setString(path.u16string().c_str());
    return copyAnswer;
  }
};

class FilesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    started = new StartedWindow<TestWindow>;
    window = started->window;
    // The start-up idle passes run first, so that none runs inside a test's waits.
    waitForStartUp(*window);
    setDocumentTickSource([] { return tick; });
  }
  static void TearDownTestSuite() {
    setDocumentTickSource(nullptr);
    BrowserPreview::setWebBrowserFactory({});
    IdlePass::setKeyboardModifiersForTesting({});
    delete started;
    started = nullptr;
  }
  void SetUp() override {
    window->CloseALLFiles(0x2 | 0x8);
    window->windowTabs().tabsReady = true;
    WindowTabs::tabSelectionDepth = 0;
    window->validations.clear();
    window->saves.clear();
    window->copyAnswer = 0;
    window->copyFolder = dir.path();
    settings()->Flags5 &= ~EditorSettings::kOutOfDate;
    settings()->Flags5 |= 0x8000;
    settings()->Flags2V45 |= 0x20000000;
    settings()->Flags2V45 &= ~EditorSettings::kBrowserPreviewMode;
    settings()->Reopen.clear();
    settings()->ReopenFolders.clear();
    appEditorOptions()->DocChangeAction = 1;
    started->app->engineState->commandQueue.clear();
    started->engine->clearCalls();
    StatusText::resetHoldForTesting();
    IdlePass::setKeyboardModifiersForTesting([] { return Qt::KeyboardModifiers(); });
    tick += 10000;
  }
  static EditorSettings* settings() { return appSettings(); }
  std::filesystem::path fixture(const std::string& name, const std::string& bytes) {
    const auto path = dir.path() / name;
    std::filesystem::create_directories(path.parent_path());
    writeFileBytes(path, bytes);
    return path;
  }
  Document* openFile(const std::filesystem::path& path, int codePage = -1) {
    NewFileTabRequest request;
    request.codePage = codePage;
    request.hasFileName = true;
    request.fileName = path.u16string();
    EXPECT_EQ(window->windowTabs().addNewFileTab(&request), 0);
    return request.newDocument;
  }
  Document* openText(const char16_t* text) {
    NewFileTabRequest request;
    request.codePage = -1;
    request.text = text;
    EXPECT_EQ(window->windowTabs().addNewFileTab(&request), 0);
    return request.newDocument;
  }
  // A change on disk the next test sees (another size), past the throttle.
  void touch(const std::filesystem::path& path, const std::string& bytes) {
    writeFileBytes(path, bytes);
    tick += 1000;
  }
  static std::u16string text(Document* document) { return document->editDocument->text(); }
  QTabBar* strip() { return window->primaryTabs; }
  Document* current() { return window->currentDocument(); }
  QString status() { return window->StatusTextStatusBarLabel->text(); }

  static inline StartedWindow<TestWindow>* started = nullptr;
  static inline TestWindow* window = nullptr;
  static inline uint64_t tick = 100000;
  TempDir dir;
  ScriptedPresenter boxes;
};

// ---- Caption ----

TEST_F(FilesTest, CaptionTable) {
  const auto path = fixture("site/page.html", "<p>x</p>");
  Document* file = openFile(path);
  const std::u16string name = path.u16string();
  file->editDocument->setModified(true);
  file->editDocument->setReadOnly(true);
  EXPECT_EQ(window->updateMainCaption(nullptr, nullptr)->toU16String(), name + u"** [READ-ONLY] - Orvane 2018");
  settings()->Flags5 |= EditorSettings::kOutOfDate;
  EXPECT_EQ(window->updateMainCaption(nullptr, file)->toU16String(),
            name + u"** [READ-ONLY] - Orvane 2018 (out-of-date)");
  EXPECT_EQ(window->windowTitle().toStdU16String(), name + u"** [READ-ONLY] - Orvane 2018 (out-of-date)");
  settings()->Flags5 &= ~EditorSettings::kOutOfDate;

  Document* untitled = openText(u"<p>new</p>");
  EXPECT_EQ(window->updateMainCaption(nullptr, nullptr)->toU16String(), u"[Untitled] - Orvane 2018");
  // A document that is not the strip's current one changes nothing.
  EXPECT_EQ(window->updateMainCaption(nullptr, file), nullptr);
  EXPECT_EQ(window->windowTitle().toStdU16String(), u"[Untitled] - Orvane 2018");

  auto options = std::make_unique<WebRequest>();
  options->setUrl(u"https://example.org/a.html");
  untitled->setWebOptions(std::move(options), 0);
  EXPECT_EQ(window->updateMainCaption(nullptr, nullptr)->toU16String(), u"https://example.org/a.html - Orvane 2018");

  started->app->engineState->shuttingDown = 1;
  EXPECT_EQ(window->updateMainCaption(nullptr, nullptr)->toU16String(), u"[shutting down]");
  started->app->engineState->shuttingDown = 0;
  file->editDocument->setReadOnly(false);
  file->editDocument->setModified(false);
}

// ---- Dropped files ----

void drop(QWidget* target, const QList<QUrl>& urls) {
  auto* mime = new QMimeData;
  mime->setUrls(urls);
  // As a drag delivers it: the drop goes to the widget that accepted the drag's entry.
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &enter);
  QDropEvent event(QPointF(10, 10), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &event);
  delete mime;
}

// A drop is taken as a copy whatever the source proposes (a file manager that honours a move
// would delete the user's file); a source that offers no copy is refused. On the window and on
// the text alike.
TEST_F(FilesTest, DroppedFilesAreTakenAsACopyNeverAMove) {
  const auto file = fixture("dropcopy/kept.html", "<p>kept</p>");
  window->setAcceptDrops(true);
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(file.string()))});
  for (QWidget* target : {static_cast<QWidget*>(window), window->primaryView->viewport()}) {
    SCOPED_TRACE(target->objectName().toStdString());
    // Shift asks the source for a move.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::ShiftModifier);
    ASSERT_EQ(enter.proposedAction(), Qt::MoveAction);
    QCoreApplication::sendEvent(target, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::ShiftModifier);
    QCoreApplication::sendEvent(target, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
    EXPECT_NE(window->findOpenDocumentByPath(StrStoreW(file.u16string().c_str()), nullptr), nullptr);
    window->CloseALLFiles(0x2 | 0x8);
    // A move and nothing else: refused, nothing opened.
    QDropEvent moveOnly(QPointF(10, 10), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &moveOnly);
    EXPECT_FALSE(moveOnly.isAccepted());
    EXPECT_EQ(window->findOpenDocumentByPath(StrStoreW(file.u16string().c_str()), nullptr), nullptr);
  }
  EXPECT_TRUE(std::filesystem::exists(file));
}

TEST_F(FilesTest, DroppedFiles) {
  const auto a = fixture("drop/a.html", "<p>a</p>");
  const auto b = fixture("drop/b.html", "<p>b</p>");
  const auto c = fixture("drop/c.html", "<p>c</p>");
  window->setAcceptDrops(true);  // as the start-up wiring sets it
  std::vector<QString> titles;
  QObject watch;  // the recording ends with the test
  QObject::connect(window, &QWidget::windowTitleChanged, &watch, [&](const QString& t) { titles.push_back(t); });
  drop(window, {QUrl::fromLocalFile(QString::fromStdString(a.string())), QUrl::fromLocalFile(QString::fromStdString(b.string())),
                QUrl::fromLocalFile(QString::fromStdString(c.string()))});
  ASSERT_GE(titles.size(), 3u);
  const std::vector<QString> progress(titles.begin(), titles.begin() + 3);
  EXPECT_EQ(progress, (std::vector<QString>{"[1<>3] a.html", "[2<>3] b.html", "[3<>3] c.html"}));
  ASSERT_NE(current(), nullptr);
  EXPECT_EQ(current()->filePath.toU16String(), c.u16string());  // only the last one is made current

  // Two files and a folder last: both open, the count reads 3, the current tab stays.
  Document* before = current();
  titles.clear();
  const auto d = fixture("drop2/d.html", "<p>d</p>");
  const auto e = fixture("drop2/e.html", "<p>e</p>");
  drop(window, {QUrl::fromLocalFile(QString::fromStdString(d.string())), QUrl::fromLocalFile(QString::fromStdString(e.string())),
                QUrl::fromLocalFile(QString::fromStdString((dir.path() / "drop").string()))});
  ASSERT_GE(titles.size(), 2u);
  EXPECT_EQ(titles.at(0), "[1<>3] d.html");
  EXPECT_EQ(titles.at(1), "[2<>3] e.html");
  EXPECT_EQ(current(), before);
  EXPECT_NE(window->findOpenDocumentByPath(StrStoreW(d.u16string().c_str()), nullptr), nullptr);
  EXPECT_NE(window->findOpenDocumentByPath(StrStoreW(e.u16string().c_str()), nullptr), nullptr);

  // A 300-character path opens whole (a cut name would be another file).
  std::string deep = "long";
  while (deep.size() < 300) deep += "/" + std::string(40, 'x');
  const auto longPath = fixture(deep + "/page.html", "<p>long</p>");
  ASSERT_GT(longPath.u16string().size(), 300u);
  drop(window, {QUrl::fromLocalFile(QString::fromStdString(longPath.string()))});
  EXPECT_EQ(current()->filePath.toU16String(), longPath.u16string());
  EXPECT_TRUE(boxes.boxes.empty());
}

// ---- Back and forward, Last Document, Reset Link Cache ----

TEST_F(FilesTest, BackForwardLastDocumentAndLinkCache) {
  Document* first = openText(u"1");
  openText(u"2");
  Document* third = openText(u"3");
  auto* browser = new FakeBrowser;
  window->browserPreview().webBrowser = browser;

  // Browse mode: the browser's history; 2 does nothing.
  window->browserPreview().handleBackForward(0);
  window->browserPreview().handleBackForward(1);
  window->browserPreview().handleBackForward(2);
  EXPECT_EQ(browser->backs, 1);
  EXPECT_EQ(browser->forwards, 1);
  EXPECT_EQ(current(), third);

  // Preview mode: the document tabs, wrapping; the browser is not asked.
  settings()->Flags2V45 |= EditorSettings::kBrowserPreviewMode;
  window->browserPreview().handleBackForward(1);
  EXPECT_EQ(current(), first);
  window->browserPreview().goBackInBrowser(nullptr);  // Back on the first tab: the last document
  EXPECT_EQ(current(), third);
  EXPECT_EQ(browser->backs, 1);
  window->browserPreview().webBrowser = nullptr;
  delete browser;

  // Last Document skips hidden tabs at the end; with only hidden tabs after the first, the first.
  window->selectTabWithIndex(strip(), 0, 0);
  strip()->setTabVisible(strip()->count() - 1, false);
  window->tabCommands().showLastDocument();
  EXPECT_EQ(strip()->currentIndex(), strip()->count() - 2);
  window->selectTabWithIndex(strip(), 0, 0);
  for (int i = 1; i < strip()->count(); ++i) strip()->setTabVisible(i, false);
  window->tabCommands().showLastDocument();
  EXPECT_EQ(strip()->currentIndex(), 0);
  for (int i = 1; i < strip()->count(); ++i) strip()->setTabVisible(i, true);

  window->linkCommands().resetLinkCheckCache();
  EXPECT_EQ(started->engine->callsOf("QELSetInteger3"), std::vector<std::string>{"QELSetInteger3(16001, 0)"});
}

// ---- Changes on disk and reloading ----

TEST_F(FilesTest, CheckAllWithThreeChangedDocumentsAndNoPrompts) {
  const auto a = fixture("r/a.html", "a1");
  const auto b = fixture("r/b.html", "b1");
  const auto c = fixture("r/c.html", "c1");
  Document* da = openFile(a);
  Document* db = openFile(b);
  Document* dc = openFile(c);
  Document* untitled = openText(u"untitled");
  touch(a, "a-22");
  touch(b, "b-22");
  touch(c, "c-22");
  boxes.reset({mb::kIdFirstCustom + 2});  // "Reload All (No &Prompts)"
  // The deferred command's flags: check all, offer the no-prompts pass and run it here.
  EXPECT_EQ(window->checkFilesChangedOnDisk(0x64, nullptr), 2);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].buttons, (std::vector<std::u16string>{u"&Yes", u"&No", u"Reload All (No &Prompts)"}));
  EXPECT_TRUE(boxes.boxes[0].requestFlags & MessageBoxRequest::kAddCancel);
  EXPECT_EQ(boxes.boxes[0].content, u"Document \"a.html\" has changed on disk. Reload?");
  EXPECT_EQ(text(da), u"a-22");
  EXPECT_EQ(text(db), u"b-22");
  EXPECT_EQ(text(dc), u"c-22");
  EXPECT_EQ(status(), "3 documents reloaded.");
  EXPECT_EQ(current(), untitled);  // the tab shown for the question is given back
}

TEST_F(FilesTest, ReloadQuestionAnswers) {
  const auto path = fixture("q/page.html", "one");
  Document* document = openFile(path);
  struct Case {
    const char* name;
    int setting;
    int answer;
    const char* content;      // expected text after the check
    size_t boxCount;
    bool askedAgain;          // the same change is asked about at the next check
  };
  const Case cases[] = {
      {"yes", 1, mb::kIdFirstCustom, "two!", 1, false},
      {"no", 1, mb::kIdFirstCustom + 1, "one", 1, false},
      {"cancel", 1, mb::kIdCancel, "one", 1, true},
      {"automatic", 2, 0, "two!", 0, false},
      {"neither", 3, 0, "one", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeFileBytes(path, "one");
    document->editDocument->setText(u"one");
    document->setFileTime(path.u16string().c_str());
    document->markSaved(true);
    appEditorOptions()->DocChangeAction = c.setting;
    touch(path, "two!");
    boxes.reset({c.answer});
    window->checkFilesChangedOnDisk(0x04 | 0x20, nullptr);
    EXPECT_EQ(text(document), QString::fromUtf8(c.content).toStdU16String());
    ASSERT_EQ(boxes.boxes.size(), c.boxCount);
    if (c.boxCount) {
      // The check-all setting off: only the current document, all four buttons, no Cancel.
      EXPECT_EQ(boxes.boxes[0].buttons,
                (std::vector<std::u16string>{u"&Yes", u"&No", u"Reload &All", u"Reload All (No &Prompts)"}));
      EXPECT_FALSE(boxes.boxes[0].requestFlags & MessageBoxRequest::kAddCancel);
    }
    tick += 1000;
    boxes.reset({mb::kIdFirstCustom + 1});
    window->checkFilesChangedOnDisk(0x04 | 0x20, nullptr);
    EXPECT_EQ(!boxes.boxes.empty(), c.askedAgain);
  }
  // After "&No", a later change is asked about again.
  appEditorOptions()->DocChangeAction = 1;
  touch(path, "three!");
  boxes.reset({mb::kIdFirstCustom + 1});
  window->checkFilesChangedOnDisk(0x04, nullptr);
  EXPECT_EQ(boxes.boxes.size(), 1u);
}

TEST_F(FilesTest, DeletedFileIsWarnedOnce) {
  const auto path = fixture("gone/page.html", "here");
  Document* document = openFile(path);
  std::filesystem::remove(path);
  tick += 1000;
  EXPECT_EQ(window->checkFilesChangedOnDisk(0x64, nullptr), 0);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].instruction, u"Warning! Document gone.");
  EXPECT_EQ(boxes.boxes[0].caption, u"Orvane: Warning");
  EXPECT_TRUE(document->editDocument->modified());
  tick += 1000;
  window->checkFilesChangedOnDisk(0x64, nullptr);
  EXPECT_EQ(boxes.boxes.size(), 1u);
}

TEST_F(FilesTest, ReloadCommandBoxesAndRevalidation) {
  Document* untitled = openText(u"never saved");
  window->fileCommands().reload();
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].content, u"This document cannot be reloaded.");
  EXPECT_EQ(untitled->editDocument->text(), u"never saved");

  const auto path = fixture("m/page.html", "disk");
  Document* document = openFile(path);
  document->editDocument->setText(u"edited");
  document->editDocument->setModified(true);
  struct Case {
    int answer;
    int result;
    const char* text;
  };
  for (const Case& c : {Case{mb::kIdFirstCustom + 1, 3, "edited"}, Case{mb::kIdCancel, 4, "edited"},
                        Case{mb::kIdFirstCustom, 0, "disk"}}) {
    boxes.reset({c.answer});
    EXPECT_EQ(window->fileCommands().reloadDocument(document, 0x01), c.result);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].buttons, (std::vector<std::u16string>{u"&Reload", u"Do&n't Reload"}));
    EXPECT_TRUE(boxes.boxes[0].requestFlags & MessageBoxRequest::kAddCancel);
    EXPECT_EQ(boxes.boxes[0].footer, u"The changes will be lost if the document is reloaded.");
    EXPECT_EQ(boxes.boxes[0].content, u"Lose changes and reload \"page.html\"?");
    EXPECT_EQ(text(document), QString::fromUtf8(c.text).toStdU16String());
  }
  // A document with results is validated again after the reload.
  window->validations.clear();
  document->resultHandle = 7;
  started->engine->answer("QELFreeHandle", FakeEngine::kAny, 0);
  boxes.reset();
  EXPECT_EQ(window->fileCommands().reloadDocument(document, 0x08), 0);
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_EQ(window->validations, std::vector<int>{2 | 0x08});
  EXPECT_TRUE(status().startsWith("Reloaded \"page.html\"")) << status().toStdString();

  // A file that went away: the failure is reported and the caption still rebuilt.
  std::filesystem::remove(path);
  boxes.reset();
  EXPECT_EQ(window->fileCommands().reloadDocument(document, 0), 0);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].content, u"Error reloading \"page.html\". The document may have been renamed, deleted, or moved.");
}

TEST_F(FilesTest, ReloadAllCountsAndPromptsWithinTheThrottle) {
  const auto a = fixture("all/a.html", "a");
  const auto b = fixture("all/b.html", "b");
  const auto c = fixture("all/c.html", "c");
  Document* da = openFile(a);
  Document* db = openFile(b);
  openFile(c);
  openText(u"untitled 1");
  openText(u"untitled 2");
  window->fileCommands().reloadAll();
  EXPECT_EQ(status(), "3 documents reloaded.");

  // The prompting pass: each changed document is tested and then asked about at once, inside the
  // 500 ms of its first test.
  writeFileBytes(a, "a-changed");
  writeFileBytes(b, "b-changed");
  tick += 1000;
  boxes.reset({mb::kIdFirstCustom});  // "&Yes" to each
  window->fileCommands().reloadAllDocuments(0x01 | 0x04);
  ASSERT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(boxes.boxes[1].buttons, (std::vector<std::u16string>{u"&Yes", u"&No", u"Reload All (No &Prompts)"}));
  EXPECT_TRUE(boxes.boxes[1].requestFlags & MessageBoxRequest::kAddCancel);
  EXPECT_EQ(text(da), u"a-changed");
  EXPECT_EQ(text(db), u"b-changed");
  EXPECT_EQ(status(), "2 documents reloaded.");

  // Cancel ends the pass.
  writeFileBytes(a, "a-again!");
  writeFileBytes(b, "b-again!");
  tick += 1000;
  boxes.reset({mb::kIdFirstCustom, mb::kIdCancel});
  window->fileCommands().reloadAllDocuments(0x01 | 0x04);
  EXPECT_EQ(status(), "1 document reloaded. Operation canceled by user.");
  EXPECT_FALSE(window->fileCommands().reloadAllInProgress);
}

// ---- Recent files and folders ----

TEST_F(FilesTest, RecentFilesList) {
  std::vector<std::filesystem::path> files;
  for (int i = 0; i < 16; ++i) files.push_back(fixture("recent/f" + std::to_string(i) + ".html", "<p></p>"));
  for (const auto& f : files) window->rememberRecentFile(f.u16string().c_str(), 0);
  ASSERT_EQ(settings()->Reopen.inarray, 15u);
  EXPECT_EQ(settings()->Reopen.items[0]->text.toU16String(), files[15].u16string());
  EXPECT_EQ(settings()->Reopen.items[14]->text.toU16String(), files[1].u16string());  // the oldest went
  EXPECT_EQ(window->fileCommands().FileRecentFiles->actions().size(), 17);  // 15, separator, clear
  EXPECT_EQ(window->fileCommands().FileOpenBtnMenu->actions().size(), 2 + 17);
  EXPECT_EQ(window->fileCommands().FileRecentFiles->actions()[0]->statusTip().toStdU16String(), u"Open \"" + files[15].u16string() + u"\".");

  // Names differing only in case are two files; a path remembered again moves to the top.
  const auto lower = fixture("case/a.html", "a");
  const auto upper = fixture("case/A.html", "A");
  window->rememberRecentFile(lower.u16string().c_str(), 0);
  window->rememberRecentFile(upper.u16string().c_str(), 65001);
  EXPECT_EQ(settings()->Reopen.items[1]->text.toU16String(), lower.u16string());
  window->rememberRecentFile(files[15].u16string().c_str(), 0);
  EXPECT_EQ(settings()->Reopen.items[0]->text.toU16String(), files[15].u16string());
  EXPECT_EQ(settings()->Reopen.inarray, 15u);

  // The code page travels to the reopening; Shift shows the encoding dialog instead.
  QAction* upperItem = window->fileCommands().FileRecentFiles->actions()[1];
  window->fileCommands().openRecentFile(upperItem);
  ASSERT_NE(current(), nullptr);
  EXPECT_EQ(current()->filePath.toU16String(), upper.u16string());
  EXPECT_EQ(current()->codePage, 65001);

  struct RecordingEncodings : EncodingChooser {
    std::u16string file;
    int codePage = 0;
    bool executeForOpen(const FileDialogSetup& setup, int page, FileDialogAnswer&, int&) override {
      file = setup.fileName;
      codePage = page;
      return false;
    }
    bool executeForSave(const std::u16string&, const FileDialogSetup&, std::u16string&, int&, bool&) override {
      return false;
    }
  };
  auto* encodings = new RecordingEncodings;
  window->windowTabs().encodingChooser.reset(encodings);
  IdlePass::setKeyboardModifiersForTesting([] { return Qt::KeyboardModifiers(Qt::ShiftModifier); });
  const uint32_t before = started->app->engineState->openDocuments->inarray;
  upperItem = window->fileCommands().FileRecentFiles->actions()[0];  // the reopening moved it to the top
  window->fileCommands().openRecentFile(upperItem);
  EXPECT_EQ(encodings->file, upper.u16string());
  EXPECT_EQ(encodings->codePage, 65001);
  EXPECT_EQ(started->app->engineState->openDocuments->inarray, before);

  // Clearing: declined, then done; the menus are left without entries and without clear items.
  boxes.reset({mb::kIdNo});
  window->fileCommands().clearRecentFiles();
  EXPECT_EQ(status(), "Clear canceled.");
  EXPECT_EQ(settings()->Reopen.inarray, 15u);
  boxes.reset({mb::kIdYes});
  window->fileCommands().clearRecentFiles();
  EXPECT_EQ(status(), "Recent files list cleared.");
  EXPECT_EQ(boxes.boxes[0].content, u"Are you sure you want to clear the recent files list?");
  EXPECT_TRUE(window->fileCommands().FileRecentFiles->actions().isEmpty());
  EXPECT_EQ(window->fileCommands().FileOpenBtnMenu->actions().size(), 2);
  EXPECT_FALSE(settings()->ReopenFolders.inarray == 0);  // the folders stay
}

TEST_F(FilesTest, RecentFolders) {
  struct Case {
    const char16_t* path;
    const char16_t* folder;
  };
  for (const Case& c : {Case{u"/srv/www/index.html", u"/srv/www"}, Case{u"/index.html", u"/"},
                        Case{u"page.html", u"page.html"}, Case{u"/srv/www/", u"/srv"}})
    EXPECT_EQ(FileCommands::recentFolderOf(c.path), c.folder);

  for (const char16_t* path : {u"/data/b/x.html", u"/data/C/y.html", u"/data/a/z.html", u"/data/B/w.html"})
    window->rememberRecentFile(path, 0);
  // The folder menus list alphabetically without regard to case, whatever the order of use.
  emit window->fileCommands().FileOpenFromRecentFolder->aboutToShow();
  QStringList shown;
  for (QAction* item : window->fileCommands().FileOpenFromRecentFolder->actions()) shown << item->text();
  EXPECT_EQ(shown, (QStringList{"/data/a", "/data/B", "/data/b", "/data/C", "", "Clear Recent Folders List"}));
  EXPECT_EQ(window->fileCommands().FileOpenFromRecentFolder->actions()[0]->statusTip(), "Open from folder \"/data/a\".");
  EXPECT_EQ(settings()->ReopenFolders.items[0]->text.toU16String(), u"/data/B");  // the list keeps its order

  emit window->fileCommands().FileSaveAsToRecentFolder->aboutToShow();
  window->fileCommands().FileSaveAsToRecentFolder->actions()[3]->trigger();
  EXPECT_EQ(window->saves, std::vector<std::u16string>{u"/data/C|1"});

  boxes.reset({mb::kIdYes});
  window->fileCommands().clearRecentFolders();
  EXPECT_EQ(status(), "Recent folder list cleared.");
  emit window->fileCommands().FileOpenFromRecentFolder->aboutToShow();
  emit window->fileCommands().FileSaveAsToRecentFolder->aboutToShow();
  EXPECT_TRUE(window->fileCommands().FileOpenFromRecentFolder->actions().isEmpty());
  EXPECT_TRUE(window->fileCommands().FileSaveAsToRecentFolder->actions().isEmpty());
  EXPECT_EQ(settings()->Reopen.inarray, 4u);  // the recent files are not touched
}

TEST_F(FilesTest, RecentListsRegistryForm) {
  RegistryKeyChain* registry = started->app->registry;
  const char16_t* key = u"Software\\Kestrune\\Tarnwick v4\\Editor\\Reopen";
  settings()->Reopen.clear();
  window->rememberRecentFile(u"/p", 65001);
  window->rememberRecentFile(u"/q", 0);
  ASSERT_TRUE(settings()->Reopen.saveToRegistry(registry, HKEY_CURRENT_USER, key, 15, 0));
  ASSERT_TRUE(registry->openKey(key, true));
  StrStoreW stored(0, size_t(0));
  ASSERT_TRUE(registry->readString(u"String1", &stored, 0));
  EXPECT_EQ(stored.toU16String(), u"::1,65001::/p");
  // Slot 2 empty, slot 3 missing, slot 4 holds a path: it becomes the third entry.
  registry->writeStringW(u"String2", u"", 0);
  registry->deleteValue(u"String3");
  registry->writeStringW(u"String4", u"/r", 0);
  registry->closeKey();
  StringArrayStoreW loaded;
  loaded.maxCount = 15;
  ASSERT_TRUE(loaded.loadFromRegistry(registry, HKEY_CURRENT_USER, key, 15, 0));
  ASSERT_EQ(loaded.inarray, 3u);
  EXPECT_EQ(loaded.items[1]->text.toU16String(), u"/p");
  EXPECT_EQ(loaded.getItemInt(1, 0), 65001);
  EXPECT_EQ(loaded.items[2]->text.toU16String(), u"/r");
  window->fileCommands().buildRecentFilesMenu(loaded);
  EXPECT_EQ(window->fileCommands().FileRecentFiles->actions()[2]->text(), "/r");
}

// ---- The browser and the preview ----

class BrowserTest : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    BrowserPreview::setWebBrowserFactory([this](QWidget*) {
      browser = new FakeBrowser;
      return browser;
    });
  }
  void TearDown() override {
    settings()->Flags40 &= ~0x100000u;
    window->browserPreview().updateWebBrowserPanel(0);
    delete window->browserPreview().webBrowser;
    window->browserPreview().webBrowser = nullptr;
    BrowserPreview::setWebBrowserFactory({});
  }
  FakeBrowser* browser = nullptr;
};

TEST_F(BrowserTest, WhatCanBePreviewed) {
  const auto html = fixture("p/page.HTML", "<p></p>");
  const auto css = fixture("p/style.css", "p{}");
  Document* page = openFile(html);
  Document* sheet = openFile(css);
  Document* unsaved = openText(u"<p>new</p>");
  EXPECT_TRUE(window->browserPreview().canPreviewDocument(page, 0x05));
  EXPECT_FALSE(window->browserPreview().canPreviewDocument(sheet, 0x01));
  EXPECT_TRUE(window->browserPreview().canPreviewDocument(unsaved, 0x05));  // no file: no extension test
  EXPECT_FALSE(window->browserPreview().canPreviewDocument(page, 0x02));
  struct Case {
    const char16_t* address;
    bool previewable;
  };
  for (const Case& c : {Case{u"https://example.org/style.css", true}, Case{u"https://example.org/", true},
                        Case{u"/srv/page.php", true}, Case{u"/srv/style.css", false}, Case{u"/srv/README", false},
                        Case{u"page.css", true}, Case{u"https://example.org/a.htm?x=1.css", true}}) {
    SCOPED_TRACE(QString::fromUtf16(c.address).toStdString());
    EXPECT_EQ(window->browserPreview().canPreviewAddress(c.address), c.previewable);
  }
}

TEST_F(BrowserTest, PreviewOfTheCurrentDocument) {
  settings()->Flags2V45 |= EditorSettings::kBrowserPreviewMode;
  settings()->Flags5 &= ~0xC00u;  // no path mapping
  Document* unsaved = openText(u"<p>unsaved</p>");
  // Preview mode: the browser is made, its panel shown, and the document's copy shown.
  settings()->Flags40 |= 0x100000;
  window->browserPreview().updateWebBrowserPanel(0);
  ASSERT_NE(browser, nullptr);
  EXPECT_TRUE(settings()->Flags40 & 0x100000);
  EXPECT_FALSE(window->browserDock->isHidden());
  ASSERT_EQ(browser->navigations.size(), 1u);
  EXPECT_EQ(browser->navigations[0].toStdU16String(), unsaved->previewCopyPath.toU16String());
  EXPECT_EQ(window->browserPreview().previewedDocument, unsaved);
  EXPECT_EQ(window->WBBackBtn->text(), "Preview Previous Document");

  // Refresh while the copy is shown: a new copy under the same name, 3, and the page refreshed.
  EXPECT_EQ(window->updatePreview(nullptr, 0x10f), 3);
  window->browserPreview().reloadBrowserPage(nullptr);
  EXPECT_EQ(browser->navigations.size(), 1u);
  EXPECT_EQ(browser->refreshes, 1);
  // The copy still in use: 3, nothing navigated.
  window->copyAnswer = 1;
  browser->shown = QUrl();
  EXPECT_EQ(window->updatePreview(nullptr, 0x10f), 3);
  EXPECT_EQ(browser->navigations.size(), 1u);
  // No copy could be written: nothing to show.
  window->copyAnswer = -1;
  EXPECT_EQ(window->updatePreview(nullptr, 0x0f), -1);
  EXPECT_EQ(window->browserPreview().previewedDocument, nullptr);

  // A document made current is previewed in its turn; a style sheet is not.
  window->copyAnswer = 0;
  Document* other = openText(u"<p>other</p>");
  ASSERT_EQ(browser->navigations.size(), 2u);
  EXPECT_EQ(browser->navigations[1].toStdU16String(), other->previewCopyPath.toU16String());
  openFile(fixture("p/style.css", "p{}"));
  EXPECT_EQ(browser->navigations.size(), 2u);
  window->selectTabWithIndex(strip(), tabIndexOfDocument(strip(), unsaved), 0);
  EXPECT_EQ(browser->navigations.size(), 3u);

  // The automatic refresh holds back while an engine dialog is open.
  window->copyAnswer = 0;
  settings()->Flags2V45 |= EditorSettings::kBrowserAutoRefresh;
  const int refreshes = browser->refreshes;  // the copy is shown: a refresh reloads it
  ++mainWindowServices()->engineDialogCount();
  window->browserPreview().onWebBrowserRefreshTick();
  EXPECT_EQ(browser->refreshes, refreshes);
  --mainWindowServices()->engineDialogCount();
  window->browserPreview().onWebBrowserRefreshTick();
  EXPECT_EQ(browser->refreshes, refreshes + 1);
  settings()->Flags2V45 &= ~EditorSettings::kBrowserAutoRefresh;
}

TEST_F(BrowserTest, TypedAddressesAndTheAddressList) {
  settings()->OpenInWebBrowser.clear();
  ASSERT_TRUE(window->browserPreview().createWebBrowser());
  // An empty address list gets one entry, which is also the address box's text.
  EXPECT_EQ(settings()->OpenInWebBrowser.inarray, 1u);
  EXPECT_EQ(window->WBOpenCombo->currentText().toStdU16String(), settings()->OpenInWebBrowser.items[0]->text.toU16String());
  EXPECT_EQ(window->WBBackBtn->text(), "Back");
  struct Case {
    const char* typed;
    bool shown;
  };
  for (const Case& c : {Case{"https://example.org/style.css", true}, Case{"/srv/site/style.css", false},
                        Case{"/srv/site/index.html", true}}) {
    SCOPED_TRACE(c.typed);
    browser->navigations.clear();
    window->WBOpenCombo->setEditText(QString::fromLatin1(c.typed));
    window->updatePreview(nullptr, 0x11);
    EXPECT_EQ(browser->navigations.size(), c.shown ? 1u : 0u);
  }
}

TEST_F(BrowserTest, NoBrowserCanBeMade) {
  BrowserPreview::setWebBrowserFactory({});
  settings()->Flags40 |= 0x100000;
  window->browserPreview().updateWebBrowserPanel(0x8);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].content, u"Could not create browser object. This feature requires Qt WebEngine.");
  EXPECT_EQ(boxes.boxes[0].caption, u"Orvane: Can't Create Web Browser Object");
  EXPECT_FALSE(settings()->Flags40 & 0x100000);
  EXPECT_EQ(window->browserPreview().webBrowser, nullptr);
  EXPECT_TRUE(window->browserDock->isHidden());
}

// ---- Open From Web ----

TEST_F(FilesTest, OpenFromWeb) {
  std::vector<WebRequest*> downloads;
  std::string body;
  setWebDocumentDownloader([&](WebRequest* options) {
    downloads.push_back(options);
    writeFileBytes(std::filesystem::path(options->downloadFile.toU16String()), body);
    return 0;
  });
  auto request = [](const char16_t* url) {
    auto* options = new WebRequest;
    options->setUrl(url);
    return options;
  };
  const uint32_t documents = FilesTest::started->app->engineState->openDocuments->inarray;

  // A page: opened as an unnamed, unchanged, writable HTML document with the options; file removed.
  body = "<p>from the web</p>";
  window->fileCommands().startOpenFromWeb(request(u"https://example.org/a.html"), u"QELOpenFromWeb", 1);
  ASSERT_EQ(downloads.size(), 1u);
  const std::u16string firstFile = downloads[0]->downloadFile.toU16String();
  window->fileCommands().openDownloadedDocument(downloads[0]);
  Document* opened = current();
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(text(opened), u"<p>from the web</p>");
  EXPECT_FALSE(opened->hasFilePath);
  EXPECT_FALSE(opened->editDocument->modified());
  EXPECT_FALSE(opened->editDocument->readOnly());
  ASSERT_TRUE(opened->webOptions);
  EXPECT_EQ(opened->webOptions->url.toU16String(), u"https://example.org/a.html");
  EXPECT_FALSE(std::filesystem::exists(firstFile));

  // Empty downloads: the box, or nothing at all with the quiet flag; no document either way.
  body.clear();
  for (bool quiet : {false, true}) {
    boxes.reset();
    WebRequest* options = request(u"https://example.org/empty");
    if (quiet) options->flags |= WebRequest::kQuietWhenEmpty;
    window->fileCommands().startOpenFromWeb(options, u"QELOpenFromWeb", 1);
    window->fileCommands().openDownloadedDocument(downloads.back());
    EXPECT_EQ(boxes.boxes.size(), quiet ? 0u : 1u);
    if (!quiet) EXPECT_EQ(boxes.boxes[0].instruction, u"Document is empty.");
  }
  EXPECT_EQ(FilesTest::started->app->engineState->openDocuments->inarray, documents + 1);

  // Aborted: nothing opens, and the file is deleted.
  body = "<p>partial</p>";
  window->fileCommands().startOpenFromWeb(request(u"https://example.org/b.html"), u"QELOpenFromWeb", 1);
  downloads.back()->downloadFlags |= WebRequest::kDownloadAborted;
  const std::u16string abortedFile = downloads.back()->downloadFile.toU16String();
  window->fileCommands().openDownloadedDocument(downloads.back());
  EXPECT_FALSE(std::filesystem::exists(abortedFile));
  EXPECT_EQ(FilesTest::started->app->engineState->openDocuments->inarray, documents + 1);

  // The Batch Wizard's request is copied (flags 3): the caller's object stays as it was; two
  // downloads never share a file.
  WebRequest target;
  target.setUrl(u"https://example.org/target.html");
  window->fileCommands().startOpenFromWeb(&target, u"QELBatchWizardOpenURL", 3);
  window->fileCommands().startOpenFromWeb(&target, u"QELBatchWizardOpenURL", 3);
  ASSERT_EQ(downloads.size(), 6u);
  EXPECT_NE(downloads[4], &target);
  EXPECT_EQ(downloads[4]->url.toU16String(), u"https://example.org/target.html");
  EXPECT_TRUE(target.downloadFile.isEmpty());
  EXPECT_EQ(target.downloadFlags, 0u);
  EXPECT_NE(downloads[4]->downloadFile.toU16String(), downloads[5]->downloadFile.toU16String());
  EXPECT_NE(downloads[4]->downloadFile.toU16String().find(u"QELBatchWizardOpenURL"), std::u16string::npos);

  // A download that cannot start keeps nothing.
  setWebDocumentDownloader([](WebRequest*) { return -1; });
  window->fileCommands().startOpenFromWeb(request(u"https://example.org/c.html"), u"QELOpenFromWeb", 1);
  setWebDocumentDownloader({});
}

}  // namespace
}  // namespace orvane::test
