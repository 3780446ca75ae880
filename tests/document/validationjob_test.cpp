// A document's type and what follows from it, its engine options and result handle, and the
// validation job, against the recording fake engine: the calls a job gets, compared as whole lists.
#include <gtest/gtest.h>

#include <QLabel>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/cursorguard.h"
#include "app/editorapplication.h"
#include "app/editoroptionsrecord.h"
#include "app/editorsettings.h"
#include "app/enginebinding.h"
#include "app/filetypes.h"
#include "app/runtimestate.h"
#include "document/document.h"
#include "document/editdocument.h"
#include "document/validationjob.h"
#include "platform/schemes/schemedocument.h"
#include "tests/app/appfakes.h"
#include "tests/document/windowfake.h"
#include "tests/support/fakeengine.h"
#include "tests/support/testsupport.h"

namespace {

using orvane::test::FakeEngine;
using Calls = std::vector<std::string>;
using orvane::test::FakeDocumentWindow;

std::u16string u16(const std::filesystem::path& p) { return QString::fromStdString(p.string()).toStdU16String(); }

class ValidationJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setDocumentWindowServices(&form);
    for (const char* setter : {"QELSetInteger", "QELSetFlag", "QELSetStringW", "QELFreeHandle"})
      fake.answer(setter, FakeEngine::kAny, 0);
    fake.answer("QELGetNewHandle", 2, 5);
    fake.answer("QELRunJob", FakeEngine::kAny, 9);
    fake.answer("QELGetInteger4EZW", FakeEngine::kAny, -1);
    app->engineState->editorJobHandle = 1;
    addBuiltInFileTypes(app->engineState->fileTypes);
    settings()->DefaultValidationMode.setString(u"");
    const std::filesystem::path schemes = orvane::test::sourceDir() / "app" / "ParserSchemes";
    loadScheme(true, u"default", schemes / "color" / "default.xml");
    for (const char16_t* name : {u"HTML", u"CSS", u"JavaScript"})
      loadScheme(false, name, schemes / "syntax" / (QString::fromStdU16String(name).toStdString() + ".xml"));
  }
  void TearDown() override { setDocumentWindowServices(nullptr); }

  void loadScheme(bool colour, const char16_t* name, const std::filesystem::path& file) {
    SchemeDocument& schemes = *app->engineState->schemeDocument;
    SchemeItem* item = colour ? schemes.ColorSchemes.Add() : schemes.SyntaxSchemes.Add();
    item->Name = name;
    item->loadFromFile(u16(file));
  }
  EditorSettings* settings() { return appSettings(); }
  EditorOptionsRecord* options() { return appEditorOptions(); }

  // A saved file of the given lines, opened into a document.
  std::unique_ptr<Document> fileDocument(const std::string& name, const std::vector<std::u16string>& lines) {
    auto document = std::make_unique<Document>(nullptr);
    std::string bytes;
    for (const auto& line : lines) bytes += QString::fromStdU16String(line).toStdString() + "\n";
    orvane::test::writeFileBytes(dir / name, bytes);
    document->filePath.setString(u16(dir / name).c_str());
    document->hasFilePath = true;
    for (const auto& line : lines) document->editDocument->appendLine(line);
    return document;
  }
  std::unique_ptr<Document> untitled(const std::vector<std::u16string>& lines) {
    auto document = std::make_unique<Document>(nullptr);
    for (const auto& line : lines) document->editDocument->appendLine(line);
    return document;
  }

  orvane::test::ScopedXdgHome xdg;
  FakeEngine fake;
  std::unique_ptr<EditorApplication> app = orvane::test::makeSettingsApplication();
  FakeDocumentWindow form;
  orvane::test::RecordingPresenter boxes;
  orvane::test::TempDir dir;
};

// ---- Document type ----

TEST_F(ValidationJobTest, TheTypeComesFromTheSourceTheNameTheOptionOrTheText) {
  FileTypeEntry* css = findFileTypeEntry(app->engineState->fileTypes, 2, 11, nullptr);
  css->delimiters.setString(u"@{}");
  // The engine's JSON answer: no for the first media type it is asked about, then yes.
  fake.answer("QELGetInteger5EZW", qel::kMediaJson, 0);
  fake.answer("QELGetInteger5EZW", qel::kMediaJson, 1);
  struct Row {
    const char* name;  // a file name; empty: untitled; "web:" + address: a web document
    const char* mediaType;
    int requested;
    std::vector<std::u16string> lines;
    const char16_t* noExtensionType;
    bool highlighting;
    int type;
    const char* syntax;
    const char* colour;          // "mine" when the colour scheme was left alone
    const char16_t* separators;  // null: those of every built-in entry; "": left alone (no entry)
  } rows[] = {
      {"page.HTM", nullptr, 0, {u"x"}, u"", true, 1, "HTML", "default", nullptr},
      {"data.json", nullptr, 0, {u"{"}, u"", true, 38, "", "default", nullptr},
      {"notes.bak", nullptr, 0, {u"<html>"}, u"", true, 8, "", "default", nullptr},
      {"makefile", nullptr, 0, {u"all:"}, u"", true, 10, "", "mine", u""},
      {"makefile", nullptr, 0, {u"all:"}, u"html", true, 1, "HTML", "default", nullptr},
      {"makefile", nullptr, 39, {u"all:"}, u"", true, 39, "", "mine", u""},
      {"page.html", nullptr, 0, {u"x"}, u"", false, 1, "", "mine", nullptr},
      {"", nullptr, 0, {u"@charset \"utf-8\";", u"p {}"}, u"", true, 11, "CSS", "default", u"@{}"},
      {"", nullptr, 0, {u"{", u"  \"key\": 1", u"}"}, u"", true, 38, "", "mine", u""},
      {"", nullptr, 0, {u"function f() {", u"}"}, u"", true, 13, "JavaScript", "default", nullptr},
      {"", nullptr, 0, {u"  <!DOCTYPE html>"}, u"", true, 1, "HTML", "default", nullptr},
      {"", nullptr, 0, {}, u"", true, 7, "", "mine", u""},
      {"", nullptr, 39, {u"@media x {"}, u"", true, 39, "", "mine", u""},
      {"web:https://site.example/a", "text/html; charset=x", 0, {}, u"", true, 1, "HTML", "default", nullptr},
      {"web:https://site.example/a", "TEXT/CSS", 0, {}, u"", true, 11, "CSS", "default", u"@{}"},
      {"web:https://site.example/a.css", "text/plain", 0, {u"@media x"}, u"", true, 7, "", "mine", u""},
      {"web:https://site.example/a", "application/json", 0, {}, u"", true, 38, "", "mine", u""},
  };
  const std::u16string builtInSeparators = FileTypeEntry().delimiters.toU16String();
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.name) + " " + (row.mediaType ? row.mediaType : "") + " -> " +
                 std::to_string(row.type));
    options()->NoExtensionFileTypeID.setString(row.noExtensionType);
    options()->Flags40 = row.highlighting ? 0x3FF003FD : (0x3FF003FD & ~EditorOptionsRecord::kSyntaxHighlighting);
    std::unique_ptr<Document> document;
    std::string name = row.name;
    if (name.empty() || name.rfind("web:", 0) == 0) {
      document = untitled(row.lines);
      if (!name.empty()) {
        auto web = std::make_unique<WebRequest>();
        web->setUrl(QString::fromStdString(name.substr(4)).toStdU16String());
        web->setContentType(QString(row.mediaType).toStdU16String().c_str());
        document->setWebOptions(std::move(web), 1);
      }
    } else {
      document = fileDocument(name, row.lines);
    }
    document->secondaryType = row.requested;
    document->editDocument->setSchemes("", "mine");
    document->updateDocumentType();
    EXPECT_EQ(document->getDocumentType(), row.type);
    EXPECT_EQ(document->editDocument->syntaxScheme().toStdString(), row.syntax);
    EXPECT_EQ(document->editDocument->colourScheme().toStdString(), row.colour);
    EXPECT_EQ(document->editDocument->wordSeparators(), row.separators ? row.separators : builtInSeparators);
  }
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(ValidationJobTest, TypeReadersAndTheTextFormatCode) {
  auto untitledCss = untitled({u"", u"  @MEDIA screen {"});
  untitledCss->documentType = 7;
  EXPECT_EQ(untitledCss->getTypeExtension(), u"css");
  EXPECT_TRUE(untitledCss->startsWithCssAtRule());
  auto script = untitled({u"Function f() {}"});
  script->documentType = 7;
  EXPECT_EQ(script->getTypeExtension(), u"html");
  EXPECT_FALSE(script->startsWithCssAtRule());
  auto text = untitled({u"x"});
  text->secondaryType = 39;
  text->documentType = 7;
  EXPECT_EQ(text->getTypeExtension(), u"txt");
  // The type is decided on demand while it is undecided (flag 1) or not recognised (flag 2).
  auto page = fileDocument("p.html", {u"x"});
  EXPECT_EQ(page->getEffectiveType(0), 0);
  EXPECT_EQ(page->getEffectiveType(1), 1);

  for (auto [format, code] : std::vector<std::pair<int, int>>{{0, 3}, {1, 3}, {2, 2}, {3, 1}, {4, 3}}) {
    options()->SaveFileFormat = format;
    EXPECT_EQ(getEngineTextFormatCode(page.get()), code) << format;
  }

  WebRequest web;
  web.setUrl(u"https://site.example/style.css?v=1#x");
  EXPECT_EQ(web.getDocumentType(), 11);
  web.setContentType(u"Text/HTML;charset=utf-8");
  EXPECT_EQ(web.getDocumentType(), 1);
  FileTypeEntry* entry = nullptr;
  EXPECT_EQ(getDocumentTypeFromFileName(StrStoreW(u"/a/makefile"), &entry, 1), -1);
  options()->NoExtensionFileTypeID.setString(u"css");
  EXPECT_EQ(getDocumentTypeFromFileName(StrStoreW(u"/a/makefile"), &entry, 1), 11);
  EXPECT_EQ(getDocumentTypeFromFileName(StrStoreW(u"/a/index.html.en"), &entry, 0), 1);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->fileType, 1);
  EXPECT_EQ(getDocumentTypeFromFileName(StrStoreW(u"/a/b.xyz"), &entry, 0), 7);
  EXPECT_EQ(entry, nullptr);
}

// Runs after every other test of this program has found its schemes: the box is once per run.
TEST_F(ValidationJobTest, ZMissingSchemesAreReportedOncePerRun) {
  app->engineState->schemeDocument = std::make_unique<SchemeDocument>();
  loadScheme(true, u"default", orvane::test::sourceDir() / "app" / "ParserSchemes" / "color" / "default.xml");
  auto page = fileDocument("a.html", {u"x"});
  auto style = fileDocument("a.css", {u"p{}"});
  page->updateDocumentType();
  style->updateDocumentType();
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].caption, u"Orvane: Scheme Error");
  EXPECT_EQ(boxes.boxes[0].instruction, u"Error with scheme.");
  EXPECT_EQ(boxes.boxes[0].type, 0x10010u);
  EXPECT_EQ(boxes.boxes[0].content,
            u"A problem occurred assigning a color and/or syntax scheme. Are the schemes properly installed? "
            u"Reinstalling the application may help.\n\nMore info: syntax scheme not loaded: HTML");
  // The rest of the decision still applies.
  EXPECT_EQ(style->getDocumentType(), 11);
  EXPECT_EQ(style->editDocument->syntaxScheme(), QString());
  EXPECT_EQ(style->editDocument->wordSeparators(), FileTypeEntry().delimiters.toU16String());
}

// ---- Engine options and result handle ----

TEST_F(ValidationJobTest, TheDocumentsOwnOptionsOnAJob) {
  struct Row {
    int editCodePage, saveCodePage, bom;
    const char16_t* address;  // null: no web options
    const char16_t* charset;
    Calls expected;
  } rows[] = {
      {65001, -1, 0, nullptr, u"", {"QELSetInteger(3, 5008, -1)", "QELSetFlag(3, 2000, 8388608, 1)"}},
      {1252, 1252, 8, nullptr, u"",
       {"QELSetInteger(3, 5008, 1252)", "QELSetFlag(3, 2000, 8388608, 0)", "QELSetInteger(3, 5013, 8)"}},
      {1200, -5, 0, u"HTTPS://site.example/", u"utf-8",
       {"QELSetInteger(3, 5008, 65001)", "QELSetFlag(3, 2000, 8388608, 1)", "QELSetFlag(3, 2003, 256, 1)",
        "QELSetStringW(3, 8006, \"utf-8\")", "QELSetStringW(3, 8008, \"text/html\")",
        "QELSetStringW(3, 8009, \"X-A: 1\")"}},
      {1252, -1, 0, u"https://site.example/", u"",
       {"QELSetInteger(3, 5008, -1)", "QELSetFlag(3, 2000, 8388608, 0)", "QELSetFlag(3, 2003, 256, 1)",
        "QELSetStringW(3, 8008, \"text/html\")", "QELSetStringW(3, 8009, \"X-A: 1\")"}},
      {1252, -1, 0, u"http://site.example/", u"", {"QELSetInteger(3, 5008, -1)", "QELSetFlag(3, 2000, 8388608, 0)",
                                                   "QELSetStringW(3, 8008, \"text/html\")",
                                                   "QELSetStringW(3, 8009, \"X-A: 1\")"}},
  };
  for (const Row& row : rows) {
    Document document(nullptr);
    document.editDocument->setCodePage(row.editCodePage);
    document.saveCodePage = row.saveCodePage;
    document.bomLength = row.bom;
    if (row.address) {
      auto web = std::make_unique<WebRequest>();
      web->setUrl(row.address);
      web->responseCharset.setString(row.charset);
      web->setContentType(u"text/html");
      web->responseHeaders.addText(u"X-A: 1");
      document.setWebOptions(std::move(web), 1);
      EXPECT_EQ(document.baseAddress.toU16String(), row.address);
    }
    fake.clearCalls();
    document.setEngineOptions(3);
    document.setEngineOptions(-1);  // no job: nothing
    EXPECT_EQ(fake.calls(), row.expected);
  }

  // Options without a charset leave the save code page; flag 2 leaves it even with one; null
  // options change nothing else.
  Document document(nullptr);
  auto web = std::make_unique<WebRequest>();
  web->setUrl(u"https://a.example/");
  web->responseCharset.setString(u"utf-8");
  document.setWebOptions(std::move(web), 2);
  EXPECT_EQ(document.saveCodePage, -1);
  EXPECT_TRUE(document.baseAddress.isEmpty());
  EXPECT_TRUE(document.flags & Document::kHttps);
  document.setWebOptions(nullptr, 1);
  EXPECT_EQ(document.webOptions, nullptr);
  EXPECT_TRUE(document.flags & Document::kHttps);
}

TEST_F(ValidationJobTest, AResultIsAttachedOnceAndReplacesThePreviousOne) {
  fake.answer("QELGetInteger4EZW", qel::kArrayId, 4);
  fake.answer("QELGetInteger2EZ", qel::kArrayLength, 12);
  auto page = fileDocument("p.html", {u"x"});
  page->setResultHandle(-3, 0);
  EXPECT_EQ(page->resultHandle, -1);
  page->setResultHandle(9, 0);
  EXPECT_EQ(page->resultHandle, 9);
  EXPECT_EQ(page->linkCount, 12);
  EXPECT_FALSE(page->resultsStale);
  EXPECT_EQ(page->documentType, 1);
  EXPECT_TRUE(page->flags & Document::kNewLinks);
  EXPECT_EQ(fake.calls(), (Calls{"QELGetInteger4EZW(9, 23000, \"links\")", "QELGetInteger2EZ(9, 15008, 4)"}));

  fake.clearCalls();
  page->flags &= ~Document::kNewLinks;
  page->setResultHandle(9, 0);  // the same handle: nothing
  EXPECT_FALSE(page->flags & Document::kNewLinks);
  page->setResultHandle(11, 2);  // keep the attached one
  EXPECT_EQ(page->resultHandle, 9);
  page->setResultHandle(12, 0);  // replaces and frees the old one
  EXPECT_EQ(page->resultHandle, 12);
  EXPECT_EQ(fake.calls(), (Calls{"QELFreeHandle(11, 0)", "QELFreeHandle(9, 0)", "QELGetInteger4EZW(12, 23000, \"links\")",
                                 "QELGetInteger2EZ(12, 15008, 4)"}));
}

// ---- The validation job ----

TEST_F(ValidationJobTest, ADocumentGoesOutLineByLineAndKeepsItsResult) {
  auto page = fileDocument("page.html", {u"<p>a", u""});
  page->setConfigNumber(3);
  EXPECT_EQ(validateDocument(page.get(), -1, 0x40), 0);
  const std::string path = (dir / "page.html").string();
  EXPECT_EQ(fake.calls(), (Calls{
                              "QELGetNewHandle(2)",
                              "QELSetInteger(5, 5008, -1)",
                              "QELSetFlag(5, 2000, 8388608, 1)",
                              "QELSetInteger(5, 5001, 6)",
                              "QELSetInteger(5, 5004, 3)",
                              "QELSetFlag(5, 2002, 32, 1)",
                              "QELSetFlag(5, 2000, 16384, 1)",
                              "QELSetFlag(5, 2000, 32768, 1)",
                              "QELSetInteger(5, 5003, 0)",
                              "QELSetInteger(5, 5011, 2)",
                              "QELSetStringW(5, 8002, \"<p>a\")",
                              "QELSetStringW(5, 8002, \"\")",
                              "QELSetFlag(5, 2000, 8192, 1)",
                              "QELSetStringW(5, 8000, \"" + path + "\")",
                              "QELRunJob(0, 1, 5, 0)",
                              "QELGetInteger4EZW(9, 23000, \"links\")",
                              "QELFreeHandle(5, 0)",
                          }));
  EXPECT_EQ(page->resultHandle, 9);
  EXPECT_EQ(page->documentType, 1);
  EXPECT_EQ(form.log, (std::vector<std::string>{"status 4 Validating " + path + "...", "counts"}));
  EXPECT_EQ(app->toolSettings->LastValidateToolFile.toU16String(), u16(dir / "page.html"));
  EXPECT_EQ(getScreenCursor(), 0);
}

TEST_F(ValidationJobTest, KindsModesAndFlags) {
  struct Row {
    const char* what;
    std::vector<std::u16string> lines;
    int requested, configuration, flags, remembered;
    const char16_t* modeName;
    Calls expectedKeys;  // the kind, mode and flag calls between the options and the lines
  } rows[] = {
      {"css", {u"@import x;"}, 0, 0, 0x20, -1, u"",
       {"QELSetInteger(5, 5001, 10)", "QELSetInteger(5, 5004, 0)", "QELSetFlag(5, 2000, 262144, 0)"}},
      {"script", {u"function f() {}"}, 0, -1, 0, -1, u"", {"QELSetInteger(5, 5001, 14)"}},
      {"json", {u"{", u"\"a\": 1}"}, 0, -1, 0, 2, u"", {"QELSetInteger(5, 5001, 19)", "QELSetInteger(5, 5004, 2)"}},
      {"text", {u"User-agent: *"}, 39, -1, 0, -1, u"Strict",
       {"QELSetInteger(5, 5001, 20)", "QELSetInteger(5, 5004, 7)"}},
      {"links only", {u"function f() {}"}, 0, -2, 0x100, -1, u"Strict", {"QELSetInteger(5, 5001, 8)"}},
  };
  fake.answer("QELGetInteger4EZW", qel::kLookupModeNumber, 7);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    auto document = untitled(row.lines);
    document->secondaryType = row.requested;
    document->setConfigNumber(row.remembered);
    settings()->DefaultValidationMode.setString(row.modeName);
    fake.clearCalls();
    ASSERT_EQ(validateDocument(document.get(), row.configuration, row.flags), 0);
    Calls keys;
    for (const std::string& call : fake.calls()) {
      if (call.rfind("QELSetInteger(5, 50", 0) == 0 && call.find("5008") == std::string::npos &&
          call.find("5003") == std::string::npos && call.find("5011") == std::string::npos)
        keys.push_back(call);
      if (call.find("262144") != std::string::npos) keys.push_back(call);
    }
    EXPECT_EQ(keys, row.expectedKeys);
    EXPECT_EQ(document->getConfigNumber(), (row.flags & 0x100) ? row.configuration : row.remembered);
  }
}

TEST_F(ValidationJobTest, AFileOnDiskGoesOutByItsPathAndKeepsNoResult) {
  app->engineState->toolFileName.setString(u"/x/a page.html");
  EXPECT_EQ(validateDocument(nullptr, 0, 4), 0);
  EXPECT_EQ(fake.calls(), (Calls{
                              "QELGetNewHandle(2)",
                              "QELSetInteger(5, 5001, 6)",
                              "QELSetInteger(5, 5004, 0)",
                              "QELSetFlag(5, 2000, 16384, 1)",
                              "QELSetFlag(5, 2000, 32768, 1)",
                              "QELSetStringW(5, 8000, \"/x/a page.html\")",
                              "QELSetFlag(5, 2000, 16, 1)",
                              "QELSetFlag(5, 2000, 2048, 1)",
                              "QELSetFlag(5, 2000, 2, 1)",
                              "QELRunJob(0, 1, 5, 0)",
                              "QELFreeHandle(9, 0)",
                              "QELFreeHandle(5, 0)",
                          }));
  EXPECT_EQ(app->toolSettings->LastValidateToolFile.toU16String(), u"/x/a page.html");
  EXPECT_EQ(validateDocument(nullptr, 0, 0), -7);
}

TEST_F(ValidationJobTest, RefusalsAndFailedRuns) {
  struct Row {
    const char* what;
    const char* entry;
    int64_t selector;
    int32_t answer;
    int expected;
    bool runs;
    std::vector<std::u16string> boxes;
    std::vector<std::string> status;
  } rows[] = {
      {"no handle", "QELGetNewHandle", 2, -1, -1, false, {u"QELGetNewHandle() or GetNewHandle() failed."}, {}},
      {"kind refused", "QELSetInteger", 5001, -1, -2, false, {u"QELSetInteger() failed."}, {}},
      {"mode refused", "QELSetInteger", 5004, -1, -2, false, {u"QELSetInteger() failed."}, {}},
      {"flag refused", "QELSetFlag", 2002, -1, -6, false, {u"QELSetFlag() failed."}, {}},
      {"name refused", "QELSetStringW", 8000, -1, -6, false, {u"QELSetStringW() failed."}, {}},
      {"run failed", "QELRunJob", FakeEngine::kAny, -3, -3, true, {u"QELRunJob() failed."}, {"status 2 Validation failed."}},
      {"run cancelled", "QELRunJob", FakeEngine::kAny, -10, -3, true, {}, {"status 2 Validation failed."}},
      {"run stopped", "QELRunJob", FakeEngine::kAny, -20, -3, true, {}, {"status 2 Validation failed."}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    FakeEngine local;
    local.answer(row.entry, row.selector, row.answer);  // the first call's answer, then the usual ones
    for (const char* setter : {"QELSetInteger", "QELSetFlag", "QELSetStringW", "QELFreeHandle"})
      local.answer(setter, FakeEngine::kAny, 0);
    local.answer("QELGetNewHandle", 2, 5);
    local.answer("QELRunJob", FakeEngine::kAny, 9);
    boxes.boxes.clear();
    form.log.clear();
    auto page = fileDocument("p.html", {u"x"});
    page->setConfigNumber(1);
    EXPECT_EQ(validateDocument(page.get(), -1, 0x40), row.expected);
    const Calls calls = local.calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), std::string("QELRunJob(0, 1, 5, 0)")), row.runs ? 1 : 0);
    if (row.expected != -1) EXPECT_EQ(calls.back(), "QELFreeHandle(5, 0)");
    if (row.expected == -6) {
      // Every later key still went out.
      EXPECT_NE(std::find(calls.begin(), calls.end(), "QELSetFlag(5, 2000, 8192, 1)"), calls.end());
      EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const std::string& c) { return c.find("8000") != std::string::npos; }), 1);
    }
    std::vector<std::u16string> shown;
    for (const auto& box : boxes.boxes) shown.push_back(box.content);
    EXPECT_EQ(shown, row.boxes);
    std::vector<std::string> status(form.log.begin() + 1, form.log.end());
    EXPECT_EQ(status, row.status);
    EXPECT_EQ(page->resultHandle, -1);
    EXPECT_EQ(getScreenCursor(), 0);
  }
}

TEST_F(ValidationJobTest, EmptyDocumentsUntitledNamesAndQuietRuns) {
  auto empty = untitled({});
  app->toolSettings->LastValidateToolFile.setString(u"/before.html");
  EXPECT_EQ(validateDocument(empty.get(), 0, 0x2), 0);
  Calls calls = fake.calls();
  Calls lines;
  for (const auto& call : calls)
    if (call.find(", 8002, ") != std::string::npos || call.find(", 8000, ") != std::string::npos ||
        call.find(", 5003, ") != std::string::npos || call.find(", 8192, ") != std::string::npos)
      lines.push_back(call);
  EXPECT_EQ(lines, (Calls{"QELSetInteger(5, 5003, 0)", "QELSetFlag(5, 2000, 8192, 1)",
                          "QELSetStringW(5, 8000, \"[Untitled]\")"}));
  EXPECT_TRUE(form.log.empty());  // quiet: no status texts, no counts
  EXPECT_EQ(app->toolSettings->LastValidateToolFile.toU16String(), u"/before.html");

  // A web document is named by its final address.
  auto web = untitled({u"x"});
  auto options = std::make_unique<WebRequest>();
  options->setUrl(u"http://a.example/");
  options->location.setString(u"https://b.example/");
  options->flags |= WebRequest::kRedirected;
  web->setWebOptions(std::move(options), 1);
  fake.clearCalls();
  validateDocument(web.get(), 0, 8);
  EXPECT_EQ(fake.callsOf("QELSetStringW(5, 8000"), (Calls{"QELSetStringW(5, 8000, \"https://b.example/\")"}));
  EXPECT_EQ(form.log, (std::vector<std::string>{"status 4 Validating http://a.example/..."}));
}

TEST_F(ValidationJobTest, RevalidatingTheLastFile) {
  app->toolSettings->LastValidateToolFile.setString(u"");
  EXPECT_EQ(revalidateLastDocument(), 1);
  EXPECT_EQ(form.log, (std::vector<std::string>{
                          "box 2 Orvane: No Previous Document | There is no previous document to validate. Please "
                          "validate a document first. | Validate a document first."}));
  EXPECT_TRUE(fake.calls().empty());

  form.log.clear();
  app->toolSettings->LastValidateToolFile.setString(u"/x/last.html");
  EXPECT_EQ(revalidateLastDocument(), 0);
  EXPECT_EQ(app->engineState->toolFileName.toU16String(), u"/x/last.html");
  EXPECT_EQ(fake.callsOf("QELSetStringW"), (Calls{"QELSetStringW(5, 8000, \"/x/last.html\")"}));
  EXPECT_EQ(fake.callsOf("QELFreeHandle"), (Calls{"QELFreeHandle(9, 0)", "QELFreeHandle(5, 0)"}));
  EXPECT_EQ(form.log, (std::vector<std::string>{"status 4 Validating /x/last.html...", "counts"}));
}

TEST_F(ValidationJobTest, TheValidatingStatusText) {
  QLabel label;
  setValidatingStatus(&label, 0);
  EXPECT_EQ(label.text(), "Validating...");
  setValidatingStatus(&label, 2);
  EXPECT_EQ(label.text(), "A problem occurred.");
  setValidatingStatus(nullptr, 0);
  setValidatingStatus(&label, 3);
  setValidatingStatus(nullptr, 1);
  EXPECT_EQ(form.log, (std::vector<std::string>{"panel A problem occurred.", "panel Validating..."}));
  EXPECT_EQ(label.text(), "A problem occurred.");
}

// The Batch Wizard's work thread hands a snapshot to the engine while the user edits the document.
TEST_F(ValidationJobTest, AWorkerSendsTheSnapshotWhileTheDocumentChanges) {
  auto page = fileDocument("p.html", {u"one", u"two"});
  page->bomLength = 1;
  page->saveCodePage = 65001;
  const DocumentJobSnapshot snapshot = page->takeJobSnapshot(1);
  fake.clearCalls();
  std::thread worker([&] {
    setEngineOptions(snapshot, 4);
    sendDocumentLinesToEngine(snapshot, 4);
  });
  for (int i = 0; i < 50; ++i) page->editDocument->appendLine(u"typed");
  page->editDocument->setText(u"replaced");
  worker.join();
  EXPECT_EQ(fake.calls(), (Calls{"QELSetInteger(4, 5008, 65001)", "QELSetFlag(4, 2000, 8388608, 1)",
                                 "QELSetInteger(4, 5013, 1)", "QELSetInteger(4, 5003, 0)", "QELSetInteger(4, 5011, 2)",
                                 "QELSetStringW(4, 8002, \"one\")", "QELSetStringW(4, 8002, \"two\")"}));
  EXPECT_EQ(snapshot.name, u16(dir / "p.html"));
}

}  // namespace
