// The code page a document opens in, through every way the main window opens a file (the open
// request of File > Open, a drop, a recent file, a second start's command line, Open with Encoding
// on its automatic choice, a reload), and the bytes a save writes back after typing. A text that
// names no code page reads as UTF-8 when its bytes are UTF-8; only other bytes take the legacy
// default. Offscreen, in a temporary folder, with the real encoding dialog.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include <filesystem>
#include <functional>
#include <string>

#include "app/deferredcommands.h"
#include "app/editorsettings.h"
#include "app/runtimestate.h"
#include "core/codepages.h"
#include "document/document.h"
#include "document/editdocument.h"
#include "editor/fileencodingdialog.h"
#include "editor/files/filecommands.h"
#include "editor/files/savecommands.h"
#include "editor/mainwindow.h"
#include "editor/tabs/windowtabs.h"
#include "tests/editor/scriptedboxes.h"
#include "tests/editor/startedwindow.h"
#include "tests/support/modaldialogs.h"

namespace orvane::test {
namespace {

namespace fs = std::filesystem;

// "café — 日本語" in UTF-8, with no mark and no declaration.
const std::string kUtf8Text = "caf\xC3\xA9 \xE2\x80\x94 \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E";
const std::u16string kWideText = u"café — 日本語";

class EncodingTest : public StartedWindowSuite<MainWindow> {
 public:
  static void SetUpTestSuite() {
    StartedWindowSuite<MainWindow>::SetUpTestSuite();
    waitForStartUp(*window);
  }
  void SetUp() override {
    window->CloseALLFiles(0x2 | 0x8);
    appSettings()->Reopen.clear();
  }
  void TearDown() override { window->CloseALLFiles(0x2 | 0x8); }

  fs::path fixture(const std::string& name, const std::string& bytes) {
    const fs::path path = dir.path() / name;
    writeFileBytes(path, bytes);
    return path;
  }
  Document* openRequest(const fs::path& path) {
    NewFileTabRequest request;
    request.codePage = -1;
    request.hasFileName = true;
    request.fileName = path.u16string();
    EXPECT_EQ(window->windowTabs().addNewFileTab(&request), 0);
    return request.newDocument;
  }
  Document* openedDocument(const fs::path& path) {
    return window->findOpenDocumentByPath(StrStoreW(path.u16string().c_str()), nullptr);
  }

  TempDir dir;
  ScriptedPresenter boxes;
};

// Each way in reads the same UTF-8 file as UTF-8, and a save after typing writes UTF-8 back.
TEST_F(EncodingTest, EveryOpenPathReadsUndeclaredUtf8AsUtf8) {
  struct Case {
    const char* name;
    std::function<Document*(EncodingTest&, const fs::path&)> open;
  };
  const Case cases[] = {
      {"open request", [](EncodingTest& t, const fs::path& p) { return t.openRequest(p); }},
      {"drop",
       [](EncodingTest& t, const fs::path& p) {
         window->handleDropFiles({QString::fromStdString(p.string())});
         return t.openedDocument(p);
       }},
      {"recent file without a code page",
       [](EncodingTest& t, const fs::path& p) {
         window->rememberRecentFile(p.u16string().c_str(), 0);
         window->fileCommands().openRecentFile(window->fileCommands().FileRecentFiles->actions().value(0));
         return t.openedDocument(p);
       }},
      {"second start",
       [](EncodingTest& t, const fs::path& p) {
         RuntimeState::postCommand(app->engineState, p.u16string().c_str(), RuntimeState::kPostFromOutside);
         processDeferredCommands();
         return t.openedDocument(p);
       }},
      {"open with encoding, automatic choice",
       [](EncodingTest& t, const fs::path& p) {
         whenDialogOpens(QStringLiteral("FileEncodingDlg"), [&](QDialog* dialog) {
           auto* form = static_cast<FileEncodingDialog*>(dialog);
           EXPECT_EQ(form->cbEncodings->currentIndex(), 0);  // "Unicode (autodetect)"
           form->edPath->setText(QString::fromStdString(p.string()));
           form->OKBtn->click();
         });
         window->fileCommands().openFiles(window->fileCommands().FileOpenWithEncoding, nullptr, nullptr, -1, 0);
         return t.openedDocument(p);
       }},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = fixture("page" + std::to_string(++n) + ".txt", kUtf8Text + "\n");
    Document* document = c.open(*this, path);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->editDocument->lineText(0), kWideText);
    EXPECT_EQ(document->codePage, 65001);
    EXPECT_EQ(document->saveCodePage, 65001);
    EXPECT_FALSE(document->usePreamble);

    // Typed at the end and saved: the file is the old bytes and the new character in UTF-8.
    document->editDocument->insert(int(kWideText.size()), u" ï");
    ASSERT_EQ(window->currentDocument(), document);
    window->saveCommands().save(window->saveCommands().FileSave);
    EXPECT_EQ(readFileBytes(path), kUtf8Text + " \xC3\xAF\n");
    // No box about the text's encoding (the scheme files this window lacks may have one).
    for (const auto& box : boxes.boxes) EXPECT_EQ(box.content.find(u"encoding"), std::u16string::npos);
    boxes.reset();
    window->CloseALLFiles(0x2 | 0x8);
  }
}

// What decides without a declaration: UTF-8 when the bytes are UTF-8 (ASCII and empty files too),
// the legacy default for other bytes; marks and declarations still decide first.
TEST_F(EncodingTest, CodePageOfTheBytes) {
  struct Case {
    const char* name;
    std::string bytes;
    int codePage;
    std::u16string firstLine;
  };
  const Case cases[] = {
      {"utf-8", kUtf8Text, 65001, kWideText},
      {"ascii", "<p>plain</p>", 65001, u"<p>plain</p>"},
      {"empty", "", 65001, u""},
      {"windows-1252", "caf\xE9 \x97 na\xEFve", 0, u"café — naïve"},
      {"utf-8 cut inside a character", "caf\xC3", 0, u"cafÃ"},
      {"utf-8 mark", "\xEF\xBB\xBF" + kUtf8Text, 65001, kWideText},
      {"declared iso-8859-2 over utf-8 bytes",
       "<html><meta charset=\"iso-8859-2\">\xC5\xBB", 28592, u"<html><meta charset=\"iso-8859-2\">Ĺť"},
      {"declared utf-8", "<?xml version=\"1.0\" encoding=\"utf-8\"?>" + kUtf8Text, 65001,
       u"<?xml version=\"1.0\" encoding=\"utf-8\"?>" + kWideText},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Document* document = openRequest(fixture("bytes" + std::to_string(++n) + ".html", c.bytes));
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->codePage, c.codePage);
    EXPECT_EQ(document->editDocument->lineText(0), c.firstLine);
  }
}

// A text in the legacy code page stays in it: what is typed is saved in that code page, not as
// UTF-8 mixed into it.
TEST_F(EncodingTest, LegacyBytesAreSavedInTheirCodePage) {
  const fs::path path = fixture("legacy.txt", "caf\xE9\n");
  Document* document = openRequest(path);
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(document->codePage, 0);
  document->editDocument->insert(4, u" ï");
  window->saveCommands().save(window->saveCommands().FileSave);
  EXPECT_EQ(readFileBytes(path), "caf\xE9 \xEF\n");
}

// A reload reads the file as it was read at opening; a legacy text that became UTF-8 on disk (another
// program converted it) reads as UTF-8.
TEST_F(EncodingTest, ReloadReadsTheFileAgain) {
  const fs::path utf8 = fixture("reload-utf8.txt", kUtf8Text);
  Document* document = openRequest(utf8);
  ASSERT_NE(document, nullptr);
  writeFileBytes(utf8, kUtf8Text + "!");
  EXPECT_EQ(window->fileCommands().reloadDocument(document, 0), 0);
  EXPECT_EQ(document->editDocument->lineText(0), kWideText + u"!");
  EXPECT_EQ(document->codePage, 65001);

  const fs::path legacy = fixture("reload-legacy.txt", "caf\xE9");
  document = openRequest(legacy);
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(document->codePage, 0);
  writeFileBytes(legacy, kUtf8Text);
  EXPECT_EQ(window->fileCommands().reloadDocument(document, 0), 0);
  EXPECT_EQ(document->editDocument->lineText(0), kWideText);
  EXPECT_EQ(document->codePage, 65001);
  EXPECT_TRUE(boxes.boxes.empty());
}

}  // namespace
}  // namespace orvane::test
