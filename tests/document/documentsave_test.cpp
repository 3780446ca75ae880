// Saving documents: byte-exact files and byte-order mark codes per code page, line breaks kept,
// failures that raise and leave the old file, saving through a symbolic link; the scratch pads.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "app/editorapplication.h"
#include "app/editoroptionsrecord.h"
#include "app/runtimestate.h"
#include "core/exceptions.h"
#include "document/document.h"
#include "document/documentsave.h"
#include "document/editdocument.h"
#include "tests/app/widgettestapp.h"
#include "tests/support/recordingwindows.h"
#include "tests/support/testsupport.h"

namespace {

using orvane::test::readFileBytes;
using orvane::test::TempDir;
using orvane::test::writeFileBytes;
namespace fs = std::filesystem;

std::u16string u16(const fs::path& p) { return QString::fromStdString(p.string()).toStdU16String(); }

class Save : public ::testing::Test {
 protected:
  EditDocument document;
  TempDir dir;
};

TEST_F(Save, BytesAndMarkCodesPerCodePage) {
  struct Case {
    const char* name;
    int codePage;
    bool preamble;
    std::u16string text;
    std::string bytes;
    int markCode;
  };
  const Case cases[] = {
      {"UTF-8 with mark", 65001, true, u"a\u00E9\nb", "\xEF\xBB\xBF" "a\xC3\xA9\nb", 1},
      {"UTF-8 without mark", 65001, false, u"a\u00E9\nb", "a\xC3\xA9\nb", 0},
      {"UTF-16 LE", 1200, true, u"A\nB", std::string("\xFF\xFE" "A\0\n\0B\0", 8), 4},
      {"UTF-16 BE", 1201, true, u"A\r\nB", std::string("\xFE\xFF\0A\0\r\0\n\0B", 10), 2},
      {"Windows-1252 asks for no mark", 1252, true, u"caf\u00E9\n", "caf\xE9\n", 0},
      {"the null document's text", 65001, false, u"", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditDocument source;
    source.setText(c.text);
    const fs::path file = dir / "out.txt";
    int mark = -5;
    QZSaveToFile(&source, u16(file).c_str(), c.codePage, c.preamble, &mark);
    EXPECT_EQ(readFileBytes(file), c.bytes);
    EXPECT_EQ(mark, c.markCode);
    EXPECT_EQ(source.codePage(), 65001);  // the document's own setting stays
  }
}

TEST_F(Save, ANegativeCodePageUsesTheDocumentsOwnSettings) {
  document.setText(u"\u00FC\n");
  document.setCodePage(1252);
  document.setPreamble(false);
  int mark = -5;
  QZSaveToFile(&document, u16(dir / "own.txt").c_str(), -1, true, &mark);
  EXPECT_EQ(mark, 0);
  EXPECT_EQ(readFileBytes(dir / "own.txt"), "\xFC\n");

  document.setCodePage(65001);
  document.setPreamble(true);
  QZSaveToFile(&document, u16(dir / "own.txt").c_str(), -7, false, nullptr);
  EXPECT_EQ(readFileBytes(dir / "own.txt"), "\xEF\xBB\xBF\xC3\xBC\n");
}

TEST_F(Save, ANullDocumentRaisesAndLeavesTheMarkCode) {
  int mark = 77;
  try {
    QZSaveToFile(nullptr, u16(dir / "x.txt").c_str(), 65001, true, &mark);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.message(), u"QZSaveToFile(): source is NULL");
  }
  EXPECT_EQ(mark, 77);
  EXPECT_FALSE(fs::exists(dir / "x.txt"));
}

TEST_F(Save, FailuresRaiseAndKeepTheOldFileByteForByte) {
  const fs::path file = dir / "old.txt";
  writeFileBytes(file, "old text\r\n");

  // A character the code page cannot represent.
  document.setText(u"\u65E5\u672C");
  int mark = -5;
  try {
    QZSaveToFile(&document, u16(file).c_str(), 1252, true, &mark);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_NE(e.message().find(u"1252"), std::u16string::npos) << QString::fromStdU16String(e.message()).toStdString();
  }
  EXPECT_EQ(mark, 0);  // stored before the write
  EXPECT_EQ(readFileBytes(file), "old text\r\n");

  // A folder that does not exist.
  document.setText(u"new");
  mark = -5;
  EXPECT_THROW(QZSaveToFile(&document, u16(dir / "missing" / "x.txt").c_str(), 65001, true, &mark), Exception);
  EXPECT_EQ(mark, 1);

  // A read-only folder (root may write there anyway).
  if (::geteuid() != 0) {
    fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_THROW(QZSaveToFile(&document, u16(file).c_str(), 65001, false, nullptr), Exception);
    fs::permissions(dir.path(), fs::perms::owner_all);
    EXPECT_EQ(readFileBytes(file), "old text\r\n");
  }
}

TEST_F(Save, ASymbolicLinkStillPointsAtTheSavedFile) {
  const fs::path real = dir / "real.txt";
  const fs::path link = dir / "link.txt";
  writeFileBytes(real, "old");
  fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink(real, link);
  document.setText(u"new\n");
  QZSaveToFile(&document, u16(link).c_str(), 65001, false, nullptr);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(readFileBytes(real), "new\n");
  EXPECT_EQ(fs::status(real).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// ---- Scratch pads ----

class ScratchWindow : public orvane::test::RecordingDocumentWindowServices {
 public:
  int setStatusBarText(const char16_t* text, int flags) override {
    status.push_back(std::to_string(flags) + " " + QString::fromStdU16String(text).toStdString());
    return 0;
  }
  EditDocument* scratchPadDocument(int pad) override { return pad == 1 ? &pad1 : pad == 2 ? &pad2 : nullptr; }
  EditDocument pad1;
  EditDocument pad2;
  std::vector<std::string> status;
};

class ScratchPads : public ::testing::Test {
 protected:
  void SetUp() override {
    setDocumentWindowServices(&form);
    options = new EditorOptionsRecord;
    app.editorOptions = options;
    options->Flags40 |= EditorOptionsRecord::kLoadScratchPads;
    options->ScratchPad1File.setString(u16(dir / "scratchpad1.txt").c_str());
    options->ScratchPad2File.setString(u16(dir / "scratchpad2.txt").c_str());
    writeFileBytes(dir / "scratchpad1.txt", "one");
    writeFileBytes(dir / "scratchpad2.txt", "two");
  }
  void TearDown() override { setDocumentWindowServices(nullptr); }

  EditorApplication app{&editorApplication};
  EditorOptionsRecord* options = nullptr;
  ScratchWindow form;
  TempDir dir;
};

TEST_F(ScratchPads, NothingIsWrittenBeforeThePadsWereRead) {
  form.pad1.setText(u"changed");
  form.pad2.setText(u"changed");
  saveScratchPads();
  EXPECT_EQ(readFileBytes(dir / "scratchpad1.txt"), "one");
  EXPECT_EQ(readFileBytes(dir / "scratchpad2.txt"), "two");

  app.engineState->setStateFlags(RuntimeState::kScratchPadsLoaded);
  options->Flags40 &= ~EditorOptionsRecord::kLoadScratchPads;
  saveScratchPads();
  EXPECT_EQ(readFileBytes(dir / "scratchpad1.txt"), "one");
}

TEST_F(ScratchPads, AFailedPadIsReportedAndTheOtherIsSaved) {
  app.engineState->setStateFlags(RuntimeState::kScratchPadsLoaded);
  // Pad 1's file name names a folder, which no save can replace.
  fs::create_directory(dir / "folder");
  options->ScratchPad1File.setString(u16(dir / "folder").c_str());
  form.pad1.setText(u"lost");
  form.pad2.setText(u"kept\n");
  saveScratchPads();
  EXPECT_EQ(readFileBytes(dir / "scratchpad2.txt"), "kept\n");
  EXPECT_EQ(form.status, std::vector<std::string>{"2 Could not save scratch pad 1."});
  EXPECT_TRUE(form.pad1.modified());
  EXPECT_TRUE(form.pad2.modified());  // written again next time
}

TEST_F(ScratchPads, AnUnmodifiedPadIsNotTouched) {
  app.engineState->setStateFlags(RuntimeState::kScratchPadsLoaded);
  // The file's time set an hour back: a write now would move it however coarse the clock.
  const auto before = fs::last_write_time(dir / "scratchpad1.txt") - std::chrono::hours(1);
  fs::last_write_time(dir / "scratchpad1.txt", before);
  form.pad1.setText(u"same");
  form.pad1.setModified(false);
  form.pad2.setText(u"new");
  saveScratchPads();
  EXPECT_EQ(readFileBytes(dir / "scratchpad1.txt"), "one");
  EXPECT_EQ(fs::last_write_time(dir / "scratchpad1.txt"), before);
  EXPECT_EQ(readFileBytes(dir / "scratchpad2.txt"), "new");
  EXPECT_TRUE(form.status.empty());
}

}  // namespace
