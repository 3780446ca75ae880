// Saving documents offscreen over a scripted save dialog, a scripted encoding dialog and scripted
// boxes: Save of an untitled document through Save As in the last save folder, the name of another
// open document, the document's own name, a copy to its own name, the default extension, a file
// changed on disk, Shift and the encoding dialog, failed writes (a read-only folder) with the old
// file and the old path kept, and Save All with and without one encoding.
#include <gtest/gtest.h>

#include <QTabBar>

#include <deque>
#include <functional>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/editorapplication.h"
#include "app/editoroptionsrecord.h"
#include "app/editorsettings.h"
#include "app/messagebox.h"
#include "app/runtimestate.h"
#include "app/waits.h"
#include "core/filestorew.h"
#include "document/document.h"
#include "document/editdocument.h"
#include "editor/documenttabbar.h"
#include "editor/filechooser.h"
#include "editor/files/savecommands.h"
#include "editor/mainwindow.h"
#include "editor/tabs/windowtabs.h"
#include "editor/statusbar/statustext.h"
#include "tests/editor/startedwindow.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

namespace fs = std::filesystem;

// Answers boxes from a script (the last answer stays; none: OK) and records them.
class SaveBoxes : public MessageBoxPresenter {
 public:
  struct Box {
    std::u16string content, caption, instruction, footer;
    std::vector<std::u16string> buttons;
    unsigned type = 0;
  };
  std::vector<Box> boxes;
  std::deque<int> answers;

  SaveBoxes() { setMessageBoxPresenter(this); }
  ~SaveBoxes() override { setMessageBoxPresenter(nullptr); }
  int present(QWidget*, const char16_t* content, const char16_t* caption, unsigned type, const char16_t* instruction,
              MessageBoxRequest* request) override {
    // The syntax schemes are not installed here; their box is not the saving's.
    if (caption && std::u16string_view(caption) == u"Orvane: Scheme Error") return mb::kIdOk;
    Box box{content ? content : u"", caption ? caption : u"", instruction ? instruction : u"", u"", {}, type};
    if (request && request->footerText) box.footer = request->footerText->toU16String();
    // The buttons as the task dialog shows them.
    for (const MessageBoxModel::Button& button : buildMessageBoxModel(content, caption, type, instruction, request).buttons)
      box.buttons.push_back(button.caption);
    boxes.push_back(box);
    if (answers.empty()) return mb::kIdOk;
    const int answer = answers.front();
    if (answers.size() > 1) answers.pop_front();
    return answer;
  }
  std::vector<std::u16string> captions() const {
    std::vector<std::u16string> out;
    for (const Box& box : boxes) out.push_back(box.caption);
    return out;
  }
};

// The save dialog: answers the scripted names in turn (none left: canceled) and records each setup.
class ScriptedChooser : public FileChooser {
 public:
  std::deque<std::u16string> names;
  int filterIndex = 3;
  std::vector<FileDialogSetup> asked;
  bool chooseSave(QFileDialog*, const FileDialogSetup& setup, FileDialogAnswer& answer) override {
    asked.push_back(setup);
    if (names.empty()) return false;
    answer.files = {names.front()};
    names.pop_front();
    answer.filterIndex = filterIndex;
    return true;
  }
};

// The file-encoding dialog: answers the scripted path and encoding (no path: canceled).
class ScriptedEncodingChooser : public EncodingChooser {
 public:
  struct Asked {
    std::u16string caption, path;
    int codePage = 0;
  };
  std::vector<Asked> asked;
  std::deque<std::u16string> paths;
  int codePage = 28591;
  bool signature = false;
  std::function<void()> onAsk;  // runs as the dialog shows
  bool executeForOpen(const FileDialogSetup&, int, FileDialogAnswer&, int&) override { return false; }
  bool executeForSave(const std::u16string& caption, const FileDialogSetup&, std::u16string& path, int& page,
                      bool& mark) override {
    asked.push_back({caption, path, page});
    if (onAsk) onAsk();
    if (paths.empty()) return false;
    if (!paths.front().empty()) path = paths.front();
    paths.pop_front();
    page = codePage;
    mark = signature;
    return true;
  }
};

// The integrated browser: idle, recording its stops.
class FakeBrowser : public WebBrowserControl {
 public:
  int stops = 0;
  bool isBusy() const override { return false; }
  void stop() override { ++stops; }
  bool isPageComplete() const override { return true; }
};

// The window recording its status texts, the recent files it is told of and the browser's steps.
class TestWindow : public MainWindow {
 public:
  std::vector<std::u16string> statusTexts;
  std::vector<std::u16string> recent;
  Document* shownInBrowser = nullptr;
  FakeBrowser* browser = nullptr;
  int previewAnswer = 0;
  std::vector<std::string> browserSteps;
  Document* webBrowserDocument() override { return shownInBrowser; }
  WebBrowserControl* webBrowserControl() override { return browser; }
  int updatePreview(const char16_t*, int flags) override {
    browserSteps.push_back("preview " + std::to_string(flags));
    return previewAnswer;
  }
  void refreshWebBrowser() override { browserSteps.push_back("refresh"); }
  int copyPageSource(QObject* sender, int flags) override {
    browserSteps.push_back(std::string("complete ") + (sender == this ? "window " : "other ") + std::to_string(flags));
    return 0;
  }
  int setStatusBarText(const char16_t* text, int flags) override {
    statusTexts.push_back(text ? text : u"");
    return MainWindow::setStatusBarText(text, flags);
  }
  void rememberRecentFile(const char16_t* path, int) override { recent.push_back(path); }
};

void noWait(unsigned) {}

// Runs the file system checks of this thread as an ordinary user while it lives, so that a
// read-only folder refuses writes also when the tests run as root.
class OrdinaryUserFiles {
 public:
  OrdinaryUserFiles() {
    if (::geteuid() == 0) {
      ::setfsuid(65534);
      active_ = true;
    }
  }
  ~OrdinaryUserFiles() {
    if (active_) ::setfsuid(0);
  }

 private:
  bool active_ = false;
};

class SaveDocumentsTest : public StartedWindowSuite<TestWindow> {
 protected:
  void SetUp() override {
    window->CloseALLFiles(0x2 | 0x8);
    window->windowTabs().tabsReady = true;
    WindowTabs::tabSelectionDepth = 0;
    window->statusTexts.clear();
    window->recent.clear();
    StatusText::resetHoldForTesting();
    IdlePass::setKeyboardModifiersForTesting([this] { return modifiers; });
    auto owned = std::make_unique<ScriptedChooser>();
    chooser = owned.get();
    window->windowTabs().fileChooser = std::move(owned);
    auto encodings = std::make_unique<ScriptedEncodingChooser>();
    encoding = encodings.get();
    window->windowTabs().encodingChooser = std::move(encodings);
    appSettings()->LastSaveFileFolder.setString(u"");
    appEditorOptions()->SaveFileFormat = 2;
    setFileRetryWaitHook(noWait);
  }
  void TearDown() override {
    setFileRetryWaitHook(nullptr);
    IdlePass::setKeyboardModifiersForTesting({});
  }

  Document* openText(const char16_t* text) {
    NewFileTabRequest request;
    request.codePage = -1;
    request.text = text;
    EXPECT_EQ(window->windowTabs().addNewFileTab(&request), 0);
    if (request.newDocument) request.newDocument->editDocument->setModified(true);
    return request.newDocument;
  }
  Document* openFile(const fs::path& path, const std::string& bytes) {
    writeFileBytes(path, bytes);
    NewFileTabRequest request;
    request.codePage = 65001;
    request.hasFileName = true;
    request.fileName = path.u16string();
    request.flags = 0x40;  // not validated
    EXPECT_EQ(window->windowTabs().addNewFileTab(&request), 0);
    return request.newDocument;
  }
  void type(Document* document, const char16_t* text) {
    document->editDocument->setText(text);
    document->editDocument->setModified(true);
  }
  bool sawStatus(const std::u16string& text) const {
    for (const auto& s : window->statusTexts)
      if (s == text) return true;
    return false;
  }

  TempDir dir;
  SaveBoxes presenter;
  ScriptedChooser* chooser = nullptr;
  ScriptedEncodingChooser* encoding = nullptr;
  Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

TEST_F(SaveDocumentsTest, UntitledDocumentIsSavedAsInTheLastSaveFolder) {
  fs::create_directories(dir.path() / "drafts");
  fs::create_directories(dir.path() / "site");
  appSettings()->LastSaveFileFolder.setString((dir.path() / "drafts").u16string().c_str());
  Document* document = openText(u"<p>one</p>\n<p>two</p>");
  const fs::path target = dir.path() / "site" / "new.html";
  chooser->names = {target.u16string()};
  window->saveCommands().save(window->saveCommands().FileSave);

  ASSERT_EQ(chooser->asked.size(), 1u);
  EXPECT_EQ(chooser->asked[0].title, u"Save As");
  EXPECT_EQ(chooser->asked[0].folder, (dir.path() / "drafts").u16string());
  EXPECT_TRUE(chooser->asked[0].fileName.empty());
  EXPECT_FALSE(chooser->asked[0].nameFilters.isEmpty());
  EXPECT_EQ(readFileBytes(target), "<p>one</p>\n<p>two</p>");
  EXPECT_EQ(document->filePath.toU16String(), target.u16string());
  EXPECT_TRUE(document->hasFilePath);
  EXPECT_FALSE(document->editDocument->modified());
  EXPECT_EQ(document->saveFilterIndex, 3);
  EXPECT_EQ(appSettings()->LastSaveFileFolder.toU16String(), (dir.path() / "site").u16string());
  EXPECT_EQ(window->recent, std::vector<std::u16string>{target.u16string()});
  EXPECT_TRUE(presenter.boxes.empty());
  ASSERT_FALSE(window->statusTexts.empty());
  EXPECT_EQ(window->statusTexts.back().substr(0, 16), u"Saved \"new.html\"");

  // The next Save writes the same file without asking.
  type(document, u"<p>three</p>");
  EXPECT_EQ(window->saveFileTab(nullptr, document, nullptr, 0), 0);
  EXPECT_EQ(chooser->asked.size(), 1u);
  EXPECT_EQ(readFileBytes(target), "<p>three</p>");
}

TEST_F(SaveDocumentsTest, SaveKeepsTheOwnerAndEveryNameOfTheFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving the file to another user needs root";
  // Another user's page, with a second name: File > Save writes it in place, so the owner, the
  // group, the mode and both names stay, and both names show the saved text.
  const fs::path page = dir.path() / "shared.html";
  const fs::path other = dir.path() / "also-shared.html";
  Document* document = openFile(page, "<p>old</p>");
  ASSERT_EQ(::chown(page.c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chmod(page.c_str(), 0640), 0);
  fs::create_hard_link(page, other);
  struct stat before {};
  ASSERT_EQ(::stat(page.c_str(), &before), 0);
  type(document, u"<p>new</p>");
  window->statusTexts.clear();
  window->saveCommands().save(window->saveCommands().FileSave);
  EXPECT_TRUE(presenter.boxes.empty());
  EXPECT_EQ(readFileBytes(page), "<p>new</p>");
  EXPECT_EQ(readFileBytes(other), "<p>new</p>");
  struct stat after {};
  ASSERT_EQ(::stat(page.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_uid, 65534u);
  EXPECT_EQ(after.st_gid, 65534u);
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_FALSE(document->editDocument->modified());

  // With the second name gone, Save replaces the file and gives the new one the same owner.
  fs::remove(other);
  type(document, u"<p>newer</p>");
  window->saveCommands().save(window->saveCommands().FileSave);
  EXPECT_EQ(readFileBytes(page), "<p>newer</p>");
  ASSERT_EQ(::stat(page.c_str(), &after), 0);
  EXPECT_EQ(after.st_uid, 65534u);
  EXPECT_EQ(after.st_gid, 65534u);
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  ASSERT_FALSE(window->statusTexts.empty());
  EXPECT_EQ(window->statusTexts.back().substr(0, 19), u"Saved \"shared.html\"");
}

TEST_F(SaveDocumentsTest, NamesOfOpenDocumentsAndOfTheDocumentItself) {
  const fs::path a = dir.path() / "a.html", b = dir.path() / "b.html";
  openFile(a, "<p>a</p>");
  Document* second = openFile(b, "<p>b</p>");
  type(second, u"<p>b2</p>");

  // Another open document's name: OK asks again, Cancel gives up.
  chooser->names = {a.u16string(), a.u16string()};
  presenter.answers = {mb::kIdOk, mb::kIdCancel};
  EXPECT_EQ(window->saveFileTab(nullptr, second, nullptr, 0x1), 1);
  EXPECT_EQ(chooser->asked.size(), 2u);
  ASSERT_EQ(presenter.boxes.size(), 2u);
  EXPECT_EQ(presenter.boxes[0].caption, u"Orvane: Cannot Save");
  EXPECT_EQ(presenter.boxes[0].instruction, u"Can't save document.");
  EXPECT_EQ(presenter.boxes[0].content,
            u"Cannot save as \"" + a.u16string() + u"\" because that document is open in the editor.");
  EXPECT_EQ(presenter.boxes[0].footer,
            u"Please choose another filename or first close the open document with the same filename.");
  EXPECT_EQ(readFileBytes(a), "<p>a</p>");
  EXPECT_EQ(second->filePath.toU16String(), b.u16string());
  EXPECT_TRUE(sawStatus(u"Save canceled."));

  // Its own name asks nothing; the file is written.
  presenter.boxes.clear();
  chooser->names = {b.u16string()};
  EXPECT_EQ(window->saveFileTab(nullptr, second, nullptr, 0x1), 0);
  EXPECT_TRUE(presenter.boxes.empty());
  EXPECT_EQ(readFileBytes(b), "<p>b2</p>");

  // A copy to its own name is refused as open in the editor.
  chooser->names = {b.u16string()};
  presenter.answers = {mb::kIdCancel};
  EXPECT_EQ(window->saveFileTab(nullptr, second, nullptr, 0x10), 1);
  ASSERT_EQ(presenter.boxes.size(), 1u);
  EXPECT_EQ(presenter.boxes[0].content,
            u"Cannot save copy/backup as \"" + b.u16string() + u"\" because that document is open in the editor.");
  EXPECT_EQ(chooser->asked.back().title, u"Save Copy/Backup As");

  // A name differing only in letter case is another file: it asks the overwrite question.
  writeFileBytes(dir.path() / "B.html", "upper");
  presenter.boxes.clear();
  chooser->names = {(dir.path() / "B.html").u16string()};
  presenter.answers = {mb::kIdNo, mb::kIdCancel};
  EXPECT_EQ(window->saveFileTab(nullptr, second, nullptr, 0x1), 1);
  ASSERT_EQ(presenter.boxes.size(), 1u);
  EXPECT_EQ(presenter.boxes[0].caption, u"Orvane: Document Already Exists");
  EXPECT_EQ(presenter.boxes[0].content,
            u"Document \"" + (dir.path() / "B.html").u16string() + u"\" already exists.\\n\\nOverwrite it?");
  EXPECT_EQ(readFileBytes(dir.path() / "B.html"), "upper");
}

TEST_F(SaveDocumentsTest, CopyLeavesTheDocumentAlone) {
  const fs::path page = dir.path() / "page.html", copy = dir.path() / "backup.html";
  Document* document = openFile(page, "<p>old</p>");
  type(document, u"<p>edited</p>");
  chooser->names = {copy.u16string()};
  EXPECT_EQ(window->saveFileTab(nullptr, document, nullptr, 0x10), 0);
  // In the document's own encoding, read without a mark.
  EXPECT_EQ(readFileBytes(copy), "<p>edited</p>");
  EXPECT_EQ(readFileBytes(page), "<p>old</p>");
  EXPECT_TRUE(document->editDocument->modified());
  EXPECT_EQ(document->filePath.toU16String(), page.u16string());
  EXPECT_EQ(document->copyPath.toU16String(), copy.u16string());
  ASSERT_FALSE(window->statusTexts.empty());
  EXPECT_EQ(window->statusTexts.back().substr(0, 14), u"Saved copy to ");
}

TEST_F(SaveDocumentsTest, SaveToAFolderProposesTheFolderAndTheFileName) {
  fs::create_directories(dir.path() / "recent");
  const std::u16string folder = (dir.path() / "recent").u16string();
  Document* document = openFile(dir.path() / "page.html", "<p>p</p>");
  EXPECT_EQ(window->saveFileTab(nullptr, document, folder.c_str(), 0x1), 1);
  ASSERT_EQ(chooser->asked.size(), 1u);
  EXPECT_EQ(chooser->asked[0].folder, folder);
  EXPECT_EQ(chooser->asked[0].fileName, u"page.html");
  EXPECT_EQ(appSettings()->LastSaveFileFolder.toU16String(), folder);
  // With the encoding dialog its path is the folder and the name.
  encoding->paths.clear();
  EXPECT_EQ(window->saveFileTab(nullptr, document, folder.c_str(), 0x40), 1);
  ASSERT_EQ(encoding->asked.size(), 1u);
  EXPECT_EQ(encoding->asked[0].path, folder + u"/page.html");
}

TEST_F(SaveDocumentsTest, TypedNameGetsTheTypesExtensionUnlessItExists) {
  Document* css = openText(u"p { color: red }");
  css->documentType = 11;
  chooser->names = {(dir.path() / "style").u16string()};
  EXPECT_EQ(window->saveFileTab(nullptr, css, nullptr, 0x1), 0);
  EXPECT_EQ(css->filePath.toU16String(), (dir.path() / "style.css").u16string());
  EXPECT_EQ(readFileBytes(dir.path() / "style.css"), "p { color: red }");

  // A file under the name as typed: that name, after the overwrite question.
  writeFileBytes(dir.path() / "plain", "x");
  Document* other = openText(u"b { }");
  other->documentType = 11;
  chooser->names = {(dir.path() / "plain").u16string()};
  presenter.answers = {mb::kIdYes};
  EXPECT_EQ(window->saveFileTab(nullptr, other, nullptr, 0x1), 0);
  ASSERT_EQ(presenter.boxes.size(), 1u);
  EXPECT_EQ(presenter.boxes[0].instruction, u"Overwrite document?");
  EXPECT_EQ(readFileBytes(dir.path() / "plain"), "b { }");
  EXPECT_FALSE(fs::exists(dir.path() / "plain.css"));
}

TEST_F(SaveDocumentsTest, FileChangedOnDiskAsksBeforeOverwriting) {
  const fs::path page = dir.path() / "page.html";
  Document* document = openFile(page, "<p>old</p>");
  type(document, u"<p>mine</p>");
  writeFileBytes(page, "<p>theirs, longer</p>");
  document->lastDiskCheck = 0;
  presenter.answers = {mb::kIdFirstCustom + 1};
  window->statusTexts.clear();
  EXPECT_EQ(window->saveFileTab(nullptr, document, nullptr, 0), 1);
  ASSERT_EQ(presenter.boxes.size(), 1u);
  const SaveBoxes::Box& box = presenter.boxes[0];
  EXPECT_EQ(box.caption, u"Orvane: Overwrite Changes?");
  EXPECT_EQ(box.instruction, u"Overwrite changes on disk?");
  EXPECT_EQ(box.content, u"\"page.html\" has changed on disk. Are you sure that you want to save this file and "
                         u"overwrite the changes on disk?");
  EXPECT_EQ(box.buttons, (std::vector<std::u16string>{u"&Save", u"Do&n't Save"}));
  EXPECT_EQ(box.type, 0x10030u);
  EXPECT_EQ(readFileBytes(page), "<p>theirs, longer</p>");
  EXPECT_TRUE(document->editDocument->modified());
  EXPECT_TRUE(window->statusTexts.empty());

  // "&Save" overwrites.
  document->lastDiskCheck = 0;
  presenter.answers = {mb::kIdFirstCustom};
  EXPECT_EQ(window->saveFileTab(nullptr, document, nullptr, 0), 0);
  EXPECT_EQ(readFileBytes(page), "<p>mine</p>");
}

TEST_F(SaveDocumentsTest, ShiftAsksFileAndEncodingTogether) {
  const fs::path page = dir.path() / "page.html";
  Document* document = openFile(page, "<p>x</p>");
  type(document, u"<p>caf\u00e9</p>");
  modifiers = Qt::ShiftModifier;
  encoding->paths = {u""};  // OK with the proposed path
  EXPECT_EQ(window->saveFileTab(nullptr, document, nullptr, 0), 0);
  ASSERT_EQ(encoding->asked.size(), 1u);
  EXPECT_EQ(encoding->asked[0].caption, u"Save File with Encoding");
  EXPECT_EQ(encoding->asked[0].path, page.u16string());
  EXPECT_EQ(encoding->asked[0].codePage, 65001);
  EXPECT_TRUE(chooser->asked.empty());
  EXPECT_EQ(readFileBytes(page), "<p>caf\xe9</p>");
  EXPECT_EQ(document->saveCodePage, 28591);

  // Canceled: nothing written, "Save canceled.".
  type(document, u"<p>new</p>");
  EXPECT_EQ(window->saveFileTab(nullptr, document, nullptr, 0), 1);
  EXPECT_EQ(readFileBytes(page), "<p>caf\xe9</p>");
  EXPECT_TRUE(sawStatus(u"Save canceled."));
}

TEST_F(SaveDocumentsTest, FailedWritesKeepTheOldFileAndTheDocument) {
  const fs::path folder = dir.path() / "locked";
  fs::create_directories(folder);
  const fs::path page = folder / "page.html";
  Document* document = openFile(page, "<p>old</p>");
  type(document, u"<p>new</p>");
  ::chmod(dir.path().c_str(), 0755);
  ::chmod(folder.c_str(), 0555);
  ::chmod(page.c_str(), 0444);
  int result = 0;
  {
    OrdinaryUserFiles asUser;
    result = window->saveFileTab(nullptr, document, nullptr, 0);
  }
  EXPECT_EQ(result, -6);
  ASSERT_EQ(presenter.boxes.size(), 1u);
  const SaveBoxes::Box& box = presenter.boxes[0];
  EXPECT_EQ(box.caption, u"Orvane: Error");
  EXPECT_EQ(box.instruction, u"Can't save document.");
  const std::u16string start = u"Error saving \"page.html\".\\n\\nMore info: ";
  EXPECT_EQ(box.content.substr(0, start.size()), start);
  EXPECT_GT(box.content.size(), start.size());
  EXPECT_EQ(box.footer,
            u"Check the path, filename, and disk access rights (is the file read-only?, is it in use by another process?).");
  EXPECT_TRUE(document->editDocument->modified());
  EXPECT_EQ(readFileBytes(page), "<p>old</p>");

  // Save as into the locked folder: the same failure, and the document keeps its old file.
  Document* untitled = openText(u"<p>u</p>");
  untitled->documentType = 1;
  chooser->names = {(folder / "fresh.html").u16string()};
  presenter.boxes.clear();
  window->recent.clear();
  {
    OrdinaryUserFiles asUser;
    result = window->saveFileTab(nullptr, untitled, nullptr, 0);
  }
  EXPECT_EQ(result, -6);
  EXPECT_EQ(presenter.captions(), std::vector<std::u16string>{u"Orvane: Error"});
  EXPECT_FALSE(untitled->hasFilePath);
  EXPECT_TRUE(untitled->filePath.isEmpty());
  EXPECT_TRUE(untitled->editDocument->modified());
  EXPECT_TRUE(window->recent.empty());
  EXPECT_FALSE(fs::exists(folder / "fresh.html"));
  ::chmod(folder.c_str(), 0755);
}

TEST_F(SaveDocumentsTest, SaveAllSavesWhatNeedsIt) {
  const fs::path same = dir.path() / "same.html", changed = dir.path() / "changed.html",
                 locked = dir.path() / "locked.html";
  openFile(same, "same");
  Document* edited = openFile(changed, "old");
  type(edited, u"new");
  Document* readOnly = openFile(locked, "old");
  type(readOnly, u"new");
  readOnly->editDocument->setReadOnly(true);
  Document* untitled = openText(u"fresh");
  Document* current = window->currentDocument();
  window->windowTabs().selectTab(window->primaryTabs, edited, 0);
  chooser->names = {(dir.path() / "fresh.html").u16string()};

  window->saveCommands().saveAll();
  EXPECT_EQ(readFileBytes(same), "same");
  EXPECT_EQ(readFileBytes(changed), "new");
  EXPECT_EQ(readFileBytes(locked), "old");
  EXPECT_EQ(chooser->asked.size(), 1u);
  EXPECT_EQ(readFileBytes(dir.path() / "fresh.html"), "fresh");
  EXPECT_FALSE(untitled->editDocument->modified());
  EXPECT_EQ(window->currentDocument(), edited);
  EXPECT_NE(current, nullptr);
  EXPECT_TRUE(presenter.boxes.empty());
}

TEST_F(SaveDocumentsTest, SaveAllWithShiftResavesEverythingInOneEncoding) {
  const fs::path a = dir.path() / "a.html", b = dir.path() / "b.html";
  Document* first = openFile(a, "<p>\xc3\xa9</p>");
  openFile(b, "<p>b</p>");
  window->windowTabs().selectTab(window->primaryTabs, first, 0);
  modifiers = Qt::ShiftModifier;

  // Canceled at the first question: nothing saved.
  presenter.answers = {mb::kIdCancel};
  window->saveCommands().saveAll();
  EXPECT_EQ(presenter.captions(), std::vector<std::u16string>{u"Orvane: Continue?"});
  EXPECT_TRUE(sawStatus(u"Canceled 'Save All' with encoding."));
  EXPECT_TRUE(encoding->asked.empty());
  EXPECT_EQ(readFileBytes(a), "<p>\xc3\xa9</p>");

  presenter.boxes.clear();
  presenter.answers = {mb::kIdOk};
  encoding->paths = {u""};
  encoding->codePage = 1200;
  encoding->signature = true;
  // Shift is let go once the encoding dialog shows.
  encoding->onAsk = [this] { modifiers = Qt::NoModifier; };
  window->saveCommands().saveAll();
  EXPECT_EQ(encoding->asked.size(), 1u);
  EXPECT_EQ(presenter.captions(), (std::vector<std::u16string>{u"Orvane: Continue?", u"Orvane: Final Confirmation",
                                                               u"Orvane: Complete"}));
  EXPECT_EQ(presenter.boxes[1].content, u"ALL opened documents will now be resaved using \"utf-16le\" encoding.");
  EXPECT_EQ(presenter.boxes[2].instruction, u"The 'Save All' with encoding operation is complete.");
  // Both documents, modified or not, in UTF-16 little-endian with a mark.
  EXPECT_EQ(readFileBytes(a), std::string("\xff\xfe<\0p\0>\0\xe9\0<\0/\0p\0>\0", 18));
  EXPECT_EQ(readFileBytes(b), std::string("\xff\xfe<\0p\0>\0b\0<\0/\0p\0>\0", 18));
  EXPECT_EQ(window->currentDocument(), first);
  EXPECT_FALSE(window->saveCommands().saveAllEncoding);
}

TEST_F(SaveDocumentsTest, BrowserShowingTheSavedDocumentIsRefreshed) {
  const fs::path page = dir.path() / "page.html";
  Document* document = openFile(page, "<p>old</p>");
  FakeBrowser browser;
  window->browser = &browser;
  window->shownInBrowser = document;
  EditorSettings* settings = appSettings();
  const uint32_t flags2 = settings->Flags2V45, flags40 = settings->Flags40;
  settings->Flags2V45 |= 0x40000 | 0x200000;  // preview mode, refresh on save
  settings->Flags40 |= 0x100000;              // the browser window is shown

  struct Case {
    int previewAnswer;
    int saveFlags;
    std::vector<std::string> steps;
  };
  const Case cases[] = {
      {3, 0, {"preview 271", "refresh", "complete window 2"}},
      {0, 0, {"preview 271"}},
      // A copy leaves the browser alone.
      {3, 0x10, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.saveFlags);
    type(document, u"<p>new</p>");
    window->previewAnswer = c.previewAnswer;
    window->browserSteps.clear();
    chooser->names = {(dir.path() / "copy.html").u16string()};
    presenter.answers = {mb::kIdYes};
    EXPECT_EQ(window->saveFileTab(nullptr, document, nullptr, c.saveFlags), 0);
    EXPECT_EQ(window->browserSteps, c.steps);
  }
  settings->Flags2V45 = flags2;
  settings->Flags40 = flags40;
  window->browser = nullptr;
  window->shownInBrowser = nullptr;
}

}  // namespace
}  // namespace orvane::test
