// Writing a document: saving, copies and preview copies byte for byte in each line-break setting,
// the encoding a document without a code page is written in, preview names beside the file and in
// the temporary folder, the failure box of a copy, a failed save that keeps the old file, the
// page-source mark cleared by a save, the encoding setters and the save dialog's filters.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/editorapplication.h"
#include "app/editoroptionsrecord.h"
#include "app/editorsettings.h"
#include "app/filedialogs.h"
#include "app/messagebox.h"
#include "app/runtimestate.h"
#include "core/filestorew.h"
#include "core/registrykeychain.h"
#include "document/document.h"
#include "document/editdocument.h"
#include "tests/app/widgettestapp.h"
#include "tests/support/recordingwindows.h"
#include "tests/support/testsupport.h"

namespace {

namespace fs = std::filesystem;
using orvane::test::readFileBytes;
using orvane::test::TempDir;
using orvane::test::writeFileBytes;

// The main window as the documents reach it: boxes are recorded with their footers.
class BoxWindow : public orvane::test::RecordingDocumentWindowServices {
 public:
  struct Box {
    std::u16string content, caption, instruction, footer;
    int flags = 0;
  };
  std::vector<Box> boxes;
  int tabCaptions = 0;
  int showMessage(const char16_t* content, const char16_t* caption, int flags, const char16_t* instruction,
                  MessageBoxRequest* request) override {
    Box box{content ? content : u"", caption ? caption : u"", instruction ? instruction : u"", u"", flags};
    if (request && request->footerText) box.footer = request->footerText->toU16String();
    boxes.push_back(std::move(box));
    return 0;
  }
  int updateTabCaption(Document*, QTabBar*, int) override {
    ++tabCaptions;
    return 0;
  }
};

std::u16string u16(const fs::path& p) { return p.u16string(); }

class DocumentFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setDocumentWindowServices(&form);
    documentSettingsWithoutRecord() = DocumentSettings();
    app.editorOptions = options = new EditorOptionsRecord();
    setFileRetryWaitHook([](unsigned) {});
  }
  void TearDown() override {
    setFileRetryWaitHook(nullptr);
    setDocumentWindowServices(nullptr);
  }

  // A document with its text, named after a file in the temporary folder.
  std::unique_ptr<Document> document(const std::u16string& text, const fs::path& file = {}) {
    auto made = std::make_unique<Document>(nullptr);
    made->editDocument->setText(text);
    made->editDocument->setModified(true);
    if (!file.empty()) {
      made->filePath.setString(u16(file).c_str());
      made->hasFilePath = true;
    }
    return made;
  }

  EditorApplication app{&editorApplication};
  EditorOptionsRecord* options = nullptr;
  BoxWindow form;
  TempDir dir;
};

TEST_F(DocumentFilesTest, EveryModeWritesTheLineBreakOfTheSetting) {
  struct Case {
    int format;
    std::string expected;
  };
  const Case cases[] = {
      {1, "<p>a</p>\r\n<p>b</p>\r\nend"},
      {2, "<p>a</p>\n<p>b</p>\nend"},
      {3, "<p>a</p>\r<p>b</p>\rend"},
      {7, "<p>a</p>\r\n<p>b</p>\r\nend"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    options->SaveFileFormat = c.format;
    const fs::path file = dir.path() / ("page" + std::to_string(c.format) + ".html");
    // The text's own breaks are mixed; every write takes the setting's.
    auto doc = document(u"<p>a</p>\n<p>b</p>\r\nend", file);
    ASSERT_EQ(doc->writeToFile(u16(file).c_str(), 65001, false, Document::kWriteSave), 0);
    EXPECT_EQ(readFileBytes(file), c.expected);
    EXPECT_FALSE(doc->editDocument->modified());

    doc->editDocument->setModified(true);
    const fs::path copy = dir.path() / ("copy" + std::to_string(c.format) + ".html");
    ASSERT_EQ(doc->writeToFile(u16(copy).c_str(), 65001, false, Document::kWriteCopy), 0);
    EXPECT_EQ(readFileBytes(copy), c.expected);
    // A copy leaves the document as it was.
    EXPECT_TRUE(doc->editDocument->modified());
    EXPECT_EQ(doc->filePath.toU16String(), u16(file));

    ASSERT_EQ(doc->writeToFile(nullptr, 65001, false, Document::kWritePreview), 0);
    EXPECT_EQ(readFileBytes(fs::path(doc->previewCopyPath.toU16String())), c.expected);
    EXPECT_TRUE(doc->editDocument->modified());
  }
}

// A document loaded from a file is written with the first line break found in it, whatever the
// setting says; a file without a break takes the setting's.
TEST_F(DocumentFilesTest, ALoadedDocumentIsWrittenWithItsOwnLineBreak) {
  struct Case {
    const char* name;
    std::string bytes;
    const char16_t* typed;
    std::string expected;
  };
  const Case cases[] = {
      {"lf", "a\nb\n", u"X", "Xa\nb\n"},
      {"crlf", "a\r\nb\r\n", u"X", "Xa\r\nb\r\n"},
      {"cr", "a\rb\r", u"X", "Xa\rb\r"},
      {"mixed", "a\r\nb\nc", u"X", "Xa\r\nb\r\nc"},
      {"none", "abc", u"X\n", "X\nabc"},
  };
  options->SaveFileFormat = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = dir.path() / (std::string(c.name) + ".html");
    writeFileBytes(file, c.bytes);
    Document doc(nullptr);
    doc.filePath.setString(u16(file).c_str());
    doc.hasFilePath = true;
    DocumentLoadRequest load;
    load.fileName = u16(file);
    load.owner = &doc;
    ASSERT_EQ(doc.loadFromFile(load), 0);
    doc.editDocument->insert(0, c.typed);
    ASSERT_EQ(doc.writeToFile(u16(file).c_str(), -1, false, Document::kWriteSave), 0);
    EXPECT_EQ(readFileBytes(file), c.expected);
  }
}

TEST_F(DocumentFilesTest, RefusedWritesWriteNothing) {
  auto doc = document(u"x", dir.path() / "a.html");
  EXPECT_EQ(doc->writeToFile(nullptr, 65001, false, Document::kWriteCopy), -3);
  EXPECT_EQ(doc->writeToFile(u"", 65001, false, Document::kWriteCopy), -3);
  EditDocument* text = std::exchange(doc->editDocument, nullptr);
  EXPECT_EQ(doc->writeToFile(u16(dir.path() / "b.html").c_str(), 65001, false, Document::kWriteCopy), -2);
  EXPECT_EQ(doc->writeToFile(nullptr, -1, false, Document::kWritePreview), -2);
  doc->editDocument = text;
  EXPECT_TRUE(fs::is_empty(dir.path()));
  EXPECT_TRUE(form.boxes.empty());
}

TEST_F(DocumentFilesTest, WithoutACodePageSavedInTheEditorsEncodingPreviewedAsUtf8WithAMark) {
  const fs::path file = dir.path() / "plain.html";
  auto doc = document(u"<p>caf\u00e9</p>", file);
  doc->codePage = -1;
  doc->saveCodePage = -1;
  ASSERT_EQ(doc->saveToFile(), 0);
  EXPECT_EQ(readFileBytes(file), "<p>caf\xc3\xa9</p>");
  ASSERT_EQ(doc->writeToFile(nullptr, -1, false, Document::kWritePreview), 0);
  EXPECT_EQ(readFileBytes(fs::path(doc->previewCopyPath.toU16String())), "\xef\xbb\xbf<p>caf\xc3\xa9</p>");

  // A save in a chosen code page becomes the document's own while it has none.
  doc->saveCodePage = 28591;
  doc->saveUsePreamble = false;
  ASSERT_EQ(doc->saveToFile(), 0);
  EXPECT_EQ(readFileBytes(file), "<p>caf\xe9</p>");
  EXPECT_EQ(doc->codePage, 28591);
}

TEST_F(DocumentFilesTest, PreviewNamesBesideTheFileAndInTheTemporaryFolder) {
  fs::create_directories(dir.path() / "site");
  const fs::path page = dir.path() / "site" / "page.html";
  writeFileBytes(page, "old");
  // A copy left by an earlier run is not this document's: the next number is taken.
  writeFileBytes(dir.path() / "site" / "~orv_wb_page.html", "stale");
  auto doc = document(u"<p>new</p>", page);
  ASSERT_EQ(doc->writeToFile(nullptr, 65001, false, Document::kWritePreview), 0);
  const fs::path first = dir.path() / "site" / "~orv_wb1_page.html";
  EXPECT_EQ(fs::path(doc->previewCopyPath.toU16String()), first);
  EXPECT_EQ(readFileBytes(first), "<p>new</p>");
  EXPECT_EQ(readFileBytes(dir.path() / "site" / "~orv_wb_page.html"), "stale");
  // The next refresh deletes its own copy first and takes the name again.
  doc->editDocument->setText(u"<p>newer</p>");
  ASSERT_EQ(doc->writeToFile(nullptr, 65001, false, Document::kWritePreview), 0);
  EXPECT_EQ(fs::path(doc->previewCopyPath.toU16String()), first);
  EXPECT_EQ(readFileBytes(first), "<p>newer</p>");
  EXPECT_FALSE(fs::exists(dir.path() / "site" / "~orv_wb2_page.html"));
  // The copy goes with the document; the page itself is untouched.
  doc.reset();
  EXPECT_FALSE(fs::exists(first));
  EXPECT_EQ(readFileBytes(page), "old");

  // An untitled document previews in this instance's temporary folder.
  auto untitled = document(u"<p>u</p>");
  ASSERT_EQ(untitled->writeToFile(nullptr, -1, false, Document::kWritePreview), 0);
  const fs::path copy(untitled->previewCopyPath.toU16String());
  EXPECT_EQ(copy.parent_path(), fs::path(app.engineState->tempFolder.toU16String()));
  EXPECT_TRUE(copy.filename().string().starts_with("~orv_wb_")) << copy;
  EXPECT_EQ(copy.extension(), ".html");
  // A name that is not a path (a document named but never saved) previews there too.
  auto relative = document(u"<p>r</p>", "notes.html");
  ASSERT_EQ(relative->writeToFile(nullptr, -1, false, Document::kWritePreview), 0);
  EXPECT_EQ(fs::path(relative->previewCopyPath.toU16String()).parent_path(), copy.parent_path());
  EXPECT_TRUE(form.boxes.empty());
}

TEST_F(DocumentFilesTest, FailedCopyShowsTheSaveFailedBox) {
  auto doc = document(u"x", dir.path() / "a.html");
  const std::u16string target = u16(dir.path() / "missing" / "copy.html");
  EXPECT_EQ(doc->writeToFile(target.c_str(), 65001, true, Document::kWriteCopy), -1);
  ASSERT_EQ(form.boxes.size(), 1u);
  const BoxWindow::Box& box = form.boxes[0];
  EXPECT_EQ(box.caption, u"Orvane: Save Failed");
  EXPECT_EQ(box.instruction, u"Can't save.");
  EXPECT_EQ(box.flags, 1);
  const std::u16string start = u"Error saving \"" + target + u"\".\\n\\nMore info: ";
  EXPECT_EQ(box.content.substr(0, start.size()), start);
  EXPECT_GT(box.content.size(), start.size());
  EXPECT_EQ(box.footer,
            u"Check the path, filename, and disk access rights (is the file read-only?, is it in use by another process?).");
  EXPECT_FALSE(doc->fileErrorText.isEmpty());

  // A preview whose folder is gone: the box, and no copy is remembered.
  auto gone = document(u"x", dir.path() / "gone" / "page.html");
  EXPECT_EQ(gone->writeToFile(nullptr, -1, false, Document::kWritePreview), -1);
  EXPECT_EQ(form.boxes.size(), 2u);
  EXPECT_TRUE(gone->previewCopyPath.isEmpty());
}

TEST_F(DocumentFilesTest, FailedSaveKeepsTheDocumentModifiedAndReportsNothing) {
  const fs::path file = dir.path() / "no" / "page.html";
  auto doc = document(u"x", file);
  doc->fileErrorText.setString(u"earlier");
  EXPECT_EQ(doc->saveToFile(), -1);
  EXPECT_TRUE(doc->editDocument->modified());
  EXPECT_FALSE(doc->fileTimeValid);
  EXPECT_FALSE(doc->fileErrorText.isEmpty());
  EXPECT_EQ(doc->fileErrorText.toU16String().find(u"earlier"), std::u16string::npos);
  EXPECT_TRUE(form.boxes.empty());
  // Errors of one write are joined.
  doc->appendSaveError(u"second");
  EXPECT_NE(doc->fileErrorText.toU16String().find(u", second"), std::u16string::npos);
}

TEST_F(DocumentFilesTest, SavingThePageSourceClearsItsMarkAndColour) {
  const fs::path file = dir.path() / "source.html";
  auto doc = document(u"<p>s</p>");
  doc->editDocument->setReadOnly(true);
  doc->setWBSourceMark(true);
  EXPECT_TRUE(doc->flags & Document::kBrowserSource);
  EXPECT_EQ(doc->tabColor, Document::kBrowserSourceColor);
  EXPECT_FALSE(doc->editDocument->readOnly());
  doc->flags |= Document::kFormerBrowserSource;

  doc->filePath.setString(u16(file).c_str());
  doc->hasFilePath = true;
  ASSERT_EQ(doc->saveToFile(), 0);
  EXPECT_FALSE(doc->flags & (Document::kBrowserSource | Document::kFormerBrowserSource));
  EXPECT_EQ(doc->tabColor, Document::kButtonFace);
  EXPECT_FALSE(doc->editDocument->modified());
  EXPECT_TRUE(doc->fileTimeValid);
  EXPECT_EQ(doc->fileSize, 8u);

  // While results colour the tab, the mark leaves the colour alone.
  documentSettingsWithoutRecord().Flags5 = 0x20000;
  auto validated = document(u"v");
  validated->resultHandle = 5;
  validated->setWBSourceMark(true);
  EXPECT_EQ(validated->tabColor, Document::kButtonFace);
  validated->resultHandle = -1;
  validated->tabColor = 0x123456;
  validated->setWBSourceMark(false);
  EXPECT_EQ(validated->tabColor, 0x123456u);
}

TEST_F(DocumentFilesTest, EncodingSetters) {
  auto doc = document(u"x");
  doc->codePage = 1252;
  doc->saveCodePage = 65001;
  doc->setSaveEncoding(28591, true, 1);
  EXPECT_EQ(doc->codePage, 28591);
  EXPECT_TRUE(doc->usePreamble);
  EXPECT_EQ(doc->saveCodePage, 65001);
  doc->setSaveEncoding(1200, true, 0);
  EXPECT_EQ(doc->saveCodePage, 1200);
  EXPECT_TRUE(doc->saveUsePreamble);
  EXPECT_EQ(doc->codePage, 28591);
  // Without force a document that has a code page keeps it.
  doc->setCodePage(1250, false);
  EXPECT_EQ(doc->codePage, 28591);
  EXPECT_EQ(doc->saveCodePage, 1200);
  doc->setCodePage(1250, true);
  EXPECT_EQ(doc->codePage, 1250);
  EXPECT_EQ(doc->saveCodePage, 1250);
}

TEST_F(DocumentFilesTest, SaveDialogFiltersFromTheSettingsAndTheDocument) {
  orvane::test::ScopedXdgHome xdg;
  RegistryKeyChain chain(true);
  auto* settings = new EditorSettings(&chain, nullptr);
  app.settings = settings;
  auto doc = document(u"x");
  doc->prepareSaveDialog(nullptr);

  struct Case {
    int type, secondary, remembered;
    int EditorSettings::*expected;
  };
  const Case cases[] = {
      {11, 0, 0, &EditorSettings::CSSFilesFilterIndex},
      // "Unknown" uses its secondary type.
      {7, 11, 0, &EditorSettings::CSSFilesFilterIndex},
      {7, 13, 0, &EditorSettings::JavaScriptFilesFilterIndex},
      {40, 0, 0, &EditorSettings::CSVFilesFilterIndex},
  };
  for (const Case& c : cases) {
    doc->documentType = c.type;
    doc->secondaryType = c.secondary;
    FileDialogSetup dialog;
    doc->prepareSaveDialog(&dialog);
    EXPECT_EQ(dialog.filterIndex, settings->*c.expected) << c.type << "/" << c.secondary;
    EXPECT_EQ(dialog.nameFilters, fileDialogNameFilters(settings->FileDialogFilter));
    EXPECT_FALSE(dialog.nameFilters.isEmpty());
  }
  // A remembered filter wins.
  doc->saveFilterIndex = 3;
  FileDialogSetup dialog;
  doc->prepareSaveDialog(&dialog);
  EXPECT_EQ(dialog.filterIndex, 3);
}

}  // namespace
