// The validation job and the message reader over the real engine library: a page on disk opened
// into a document, validated, its result attached and its messages collected, counted and
// bookmarked on the right UTF-16 columns; the other checkers' kinds; a JSON response's type.
#include <algorithm>
#include <filesystem>
#include <string>

#include "app/editorapplication.h"
#include "app/enginebinding.h"
#include "app/filetypes.h"
#include "app/runtimestate.h"
#include "document/document.h"
#include "document/editdocument.h"
#include "document/validationjob.h"
#include "tests/app/appfakes.h"
#include "tests/document/windowfake.h"
#include "tests/engine/run_support.h"

namespace orvane::test {
namespace {

class ValidationOverEngine : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    QEL = engineBinder().table();
    app->engineState->editorJobHandle = editorConfiguration();
    addBuiltInFileTypes(app->engineState->fileTypes);
  }
  void TearDown() override {
    app->engineState->editorJobHandle = -1;
    clearEngineEntryPoints(QEL);
    EngineTest::TearDown();
  }

  // A file of these lines on disk, loaded into a new document the way a tab opens it.
  std::unique_ptr<Document> open(const std::string& name, const std::vector<std::u16string>& lines) {
    std::string bytes;
    for (const std::u16string& line : lines) bytes += QString::fromStdU16String(line).toStdString() + "\n";
    writeFileBytes(dir / name, bytes);
    auto document = std::make_unique<Document>(nullptr);
    DocumentLoadRequest request;
    request.owner = document.get();
    request.fileName = u16path(dir / name);
    EXPECT_EQ(document->loadFromFile(request), 0);
    document->filePath.setString(request.fileName.c_str());
    document->hasFilePath = true;
    return document;
  }

  std::unique_ptr<EditorApplication> app = makeSettingsApplication();
  FakeDocumentWindow form;
  RecordingPresenter boxes;
  TempDir dir;
};

TEST_F(ValidationOverEngine, APageIsValidatedCollectedCountedAndBookmarked) {
  // An unknown element on a line that starts with a tab and an emoji (a surrogate pair).
  const std::vector<std::u16string> lines = {
      u"<!DOCTYPE html>",
      u"<html lang=\"en\"><head><meta charset=\"utf-8\"><title>t</title></head><body>",
      u"\t\U0001F600 <fnord>x</fnord> <a href=\"b.html\">b</a>",
      u"</body></html>",
  };
  auto page = open("page.html", lines);
  const std::u16string path = u16path(dir / "page.html");
  ASSERT_EQ(validateDocument(page.get(), -1, 0x40), 0);
  ASSERT_GE(page->resultHandle, 0);
  EXPECT_EQ(page->documentType, 1);
  EXPECT_EQ(page->linkCount, 1);
  EXPECT_EQ(form.log, (std::vector<std::string>{"status 4 Validating " + (dir / "page.html").string() + "...", "counts"}));
  EXPECT_EQ(app->toolSettings->LastValidateToolFile.toU16String(), path);
  EXPECT_TRUE(boxes.boxes.empty());

  ASSERT_EQ(page->collectEngineMessages(8), 0);
  const IntStoreW& counts = *page->messageStore->counts;
  ASSERT_EQ(counts.count, 23u);
  EXPECT_EQ(counts[21], e.GetIntegerEZ(page->resultHandle, qel::kResErrors));
  EXPECT_EQ(counts[22], e.GetIntegerEZ(page->resultHandle, qel::kResWarnings));
  EXPECT_GT(counts[21] + counts[22], 0);
  EXPECT_EQ(page->getInteger(4096), counts[21] + counts[22]);

  // Every message on the third line is bookmarked where the engine points, counted in UTF-16 units.
  int onThirdLine = 0;
  for (uint32_t i = 0; i < page->messageStore->records.size(); ++i) {
    const EditorMessageRecord* record = page->messageStore->records.at(i);
    EXPECT_FALSE(record->typeName.toU16String().empty());
    if (record->line != 3 || record->character <= 0) continue;
    ++onThirdLine;
    EditMark* mark = page->bookmarkMarkers->find(messageBookmarkName(record->bookmarkNumber));
    ASSERT_NE(mark, nullptr);
    int start = 0, length = 0;
    page->editDocument->getLine(2, &start, &length);
    EXPECT_EQ(mark->offset() - start, record->character - 1);
    EXPECT_EQ(page->getMessageBookmarkLine(page->editDocument, record->bookmarkNumber, 0), 3);
  }
  EXPECT_GT(onThirdLine, 0);
  const size_t unknown = lines[2].find(u"<fnord>");
  bool pointsAtUnknown = false;
  for (uint32_t i = 0; i < page->messageStore->records.size(); ++i) {
    const EditorMessageRecord* record = page->messageStore->records.at(i);
    pointsAtUnknown |= record->line == 3 && record->character == int(unknown) + 1;
  }
  EXPECT_TRUE(pointsAtUnknown);
}

TEST_F(ValidationOverEngine, TheOtherCheckersAndFileMode) {
  struct Row {
    const char* name;
    std::vector<std::u16string> lines;
    int type;
  } rows[] = {
      {"style.css", {u"p { color: red; }"}, 11},
      {"script.js", {u"function f() { return 1; }"}, 13},
      {"data.json", {u"{\"a\": 1}"}, 38},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto document = open(row.name, row.lines);
    EXPECT_EQ(validateDocument(document.get(), -1, 0), 0);
    EXPECT_EQ(document->getDocumentType(), row.type);
    EXPECT_GE(document->resultHandle, 0);
  }
  EXPECT_TRUE(boxes.boxes.empty());

  // File mode reads the file itself and keeps no result.
  auto page = open("file.html", {u"<!DOCTYPE html><html><head><title>t</title></head><body></body></html>"});
  app->engineState->toolFileName = page->filePath;
  EXPECT_EQ(validateDocument(nullptr, 0, 4), 0);
  EXPECT_EQ(app->toolSettings->LastValidateToolFile.toU16String(), page->filePath.toU16String());
  // A file that is not there fails with the engine's own explanation.
  app->engineState->toolFileName.setString(u16path(dir / "missing.html").c_str());
  EXPECT_EQ(validateDocument(nullptr, 0, 4), -3);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].content.rfind(u"QELRunJob() failed.\n\n", 0), 0u);
}

TEST_F(ValidationOverEngine, AJsonResponseIsJson) {
  Document document(nullptr);
  document.editDocument->appendLine(u"{\"a\": 1}");
  auto web = std::make_unique<WebRequest>();
  web->setUrl(u"https://site.example/data");
  web->setContentType(u"application/json");
  document.setWebOptions(std::move(web), 1);
  document.updateDocumentType();
  EXPECT_EQ(document.getDocumentType(), 38);
}

}  // namespace
}  // namespace orvane::test
