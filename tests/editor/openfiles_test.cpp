// The Open command offscreen over a scripted file chooser and scripted boxes: several files open
// with only the last selected, a typed name gets the default extension, a missing file is offered
// for creation and opens unvalidated, the encoding dialog opens the files browsed there.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QTabBar>

#include <filesystem>
#include <memory>

#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/messagebox.h"
#include "app/runtimestate.h"
#include "app/splashwindow.h"
#include "document/document.h"
#include "editor/documenttabbar.h"
#include "editor/filechooser.h"
#include "editor/fileencodingdialog.h"
#include "editor/files/filecommands.h"
#include "editor/mainwindow.h"
#include "editor/tabs/windowtabs.h"
#include "tests/app/appfakes.h"
#include "tests/editor/startedwindow.h"
#include "tests/support/fakeengine.h"
#include "tests/support/modaldialogs.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

// Chooses the scripted files (nothing: canceled) and records how it was asked.
class ScriptedChooser : public FileChooser {
 public:
  std::vector<std::u16string> files;
  int filterIndex = 2;
  std::vector<FileDialogSetup> asked;
  bool chooseOpen(QFileDialog*, const FileDialogSetup& setup, FileDialogAnswer& answer) override {
    asked.push_back(setup);
    if (files.empty()) return false;
    answer.files = files;
    answer.filterIndex = filterIndex;
    return true;
  }
};

// The window recording the documents it validates.
class TestWindow : public MainWindow {
 public:
  std::vector<std::u16string> validated;
  int validate(QObject*, Document* document, int, int, ValidationDone then) override {
    validated.push_back(document->filePath.toU16String());
    if (then) then(0);
    return 0;
  }
};

class OpenFilesTest : public StartedWindowSuite<TestWindow> {
 protected:
  void SetUp() override {
    window->CloseALLFiles(0x2 | 0x8);
    window->validated.clear();
    auto owned = std::make_unique<ScriptedChooser>();
    chooser = owned.get();
    window->windowTabs().fileChooser = std::move(owned);
    appSettings()->Flags2V45 |= 0x2;  // validate on opening
  }

  std::u16string fixture(const std::string& name) {
    const auto path = dir.path() / name;
    writeFileBytes(path, "<p>x</p>");
    return path.u16string();
  }
  // The documents of the first strip by their file paths, and the current one's.
  std::vector<std::u16string> openPaths() {
    std::vector<std::u16string> paths;
    for (int i = 0; i < window->tabCount(window->primaryTabs); ++i) {
      const TabDocumentFacts facts = window->documentOfTab(window->primaryTabs, i);
      if (facts.exists && facts.hasFile) paths.push_back(facts.path);
    }
    return paths;
  }
  std::u16string currentPath() {
    Document* document = window->currentDocument();
    return document ? document->filePath.toU16String() : std::u16string();
  }

  TempDir dir;
  ScriptedPresenter presenter{mb::kIdNo};
  ScriptedChooser* chooser = nullptr;
};

TEST_F(OpenFilesTest, ThreeFilesOpenOnlyTheLastSelected) {
  const std::u16string a = fixture("a.html"), b = fixture("b.css"), c = fixture("c.html");
  chooser->files = {a, b, c};
  appSettings()->LastOpenFileFolder.setString(u"/nowhere/");
  window->fileCommands().open(window->fileCommands().FileOpen);

  ASSERT_EQ(chooser->asked.size(), 1u);
  EXPECT_EQ(chooser->asked[0].title, u"Select File or Files to Open");
  EXPECT_EQ(chooser->asked[0].folder, u"/nowhere/");
  EXPECT_TRUE(chooser->asked[0].multiple);
  EXPECT_EQ(openPaths(), (std::vector<std::u16string>{a, b, c}));
  EXPECT_EQ(currentPath(), c);
  EXPECT_EQ(appSettings()->LastOpenFileFolder.toU16String(), dir.path().u16string());
  EXPECT_EQ(window->windowTabs().openFilterIndex, 2);
  EXPECT_TRUE(presenter.boxes.empty());

  // Canceled: nothing more opens; the chosen filter is proposed next time.
  chooser->files.clear();
  window->fileCommands().open(window->fileCommands().FileOpen);
  EXPECT_EQ(chooser->asked.back().filterIndex, 2);
  EXPECT_EQ(openPaths().size(), 3u);
}

TEST_F(OpenFilesTest, TypedNameGetsTheDefaultExtension) {
  const std::u16string page = fixture("page.html");
  const std::u16string typed = (dir.path() / "page").u16string();
  chooser->files = {typed};
  window->fileCommands().openFiles(nullptr, nullptr, nullptr, -1, 0);
  EXPECT_EQ(openPaths(), std::vector<std::u16string>{page});
  EXPECT_TRUE(presenter.boxes.empty());
}

TEST_F(OpenFilesTest, MissingFileOfferedForCreation) {
  const std::u16string existing = fixture("old.html");
  const std::u16string declined = (dir.path() / "no.html").u16string();
  const std::u16string wanted = (dir.path() / "x\\new.html").u16string();
  chooser->files = {existing, declined, wanted};
  presenter.answers = {mb::kIdNo, mb::kIdYes};
  window->fileCommands().openFiles(nullptr, nullptr, nullptr, -1, 0);

  ASSERT_EQ(presenter.boxes.size(), 2u);
  const auto& box = presenter.boxes[1];
  EXPECT_EQ(box.caption, u"Orvane: Can't Open File");
  EXPECT_EQ(box.instruction, u"Can't open file. Create it?");
  EXPECT_EQ(box.type, 0x10024u);
  // The backslash before n is doubled so that the name shows unbroken.
  const std::u16string shownName = (dir.path() / "x\\\\new.html").u16string();
  EXPECT_EQ(box.content, u"Cannot open the file \"" + shownName +
                             u"\".\\n\\nThe file may not exist. Do you want to create this file?");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "no.html"));
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "x\\new.html"));
  EXPECT_EQ(std::filesystem::file_size(dir.path() / "x\\new.html"), 0u);
  EXPECT_EQ(openPaths(), (std::vector<std::u16string>{existing, wanted}));
  EXPECT_EQ(currentPath(), wanted);
  // The existing file is validated on opening, the created one not.
  EXPECT_EQ(window->validated, std::vector<std::u16string>{existing});
}

TEST_F(OpenFilesTest, RecentFileNameProposedAndTheEncodingDialog) {
  const std::u16string a = fixture("a.html");
  chooser->files = {a};
  window->fileCommands().openFiles(nullptr, nullptr, a.c_str(), 0, 0);
  ASSERT_EQ(chooser->asked.size(), 1u);
  EXPECT_EQ(chooser->asked[0].fileName, a);
  EXPECT_EQ(chooser->asked[0].folder, dir.path().u16string() + u"/");

  // The file-encoding dialog: canceled, it opens nothing; two files browsed there both open, in
  // the code page chosen.
  window->CloseALLFiles(0x2 | 0x8);
  whenDialogOpens(QStringLiteral("FileEncodingDlg"), [](QDialog* dialog) { dialog->reject(); });
  window->fileCommands().open(window->fileCommands().FileOpenWithEncoding);
  EXPECT_EQ(chooser->asked.size(), 1u);
  EXPECT_TRUE(openPaths().empty());
  const std::u16string b = fixture("b.html");
  chooser->files = {a, b};
  whenDialogOpens(QStringLiteral("FileEncodingDlg"), [](QDialog* dialog) {
    auto* form = static_cast<FileEncodingDialog*>(dialog);
    form->btnBrowse->click();
    for (size_t i = 0; i < form->codePages.size(); ++i)
      if (form->codePages[i] == 28591) form->cbEncodings->setCurrentIndex(int(i));
    form->OKBtn->click();
  });
  window->fileCommands().openFiles(nullptr, nullptr, nullptr, -1, 0x1);
  EXPECT_EQ(chooser->asked.size(), 2u);
  EXPECT_EQ(openPaths(), (std::vector<std::u16string>{a, b}));
  Document* document = window->currentDocument();
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(document->codePage, 28591);
}

}  // namespace
}  // namespace orvane::test
