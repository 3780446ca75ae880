// Link and message exports: the CSV link export read back by Python's csv module, the plain-text
// link export, the plain-text message export and its single-message form, the engine's XML and CSV
// message exports, into a document (no undo step left) or onto the clipboard.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>

#include <cstdio>
#include <string>
#include <vector>

#include "app/editorapplication.h"
#include "document/document.h"
#include "document/documentexports.h"
#include "document/editdocument.h"
#include "document/linkreader.h"
#include "tests/app/widgettestapp.h"
#include "tests/document/fakelinkengine.h"
#include "tests/support/fakeengine.h"
#include "tests/support/testsupport.h"

namespace {

using orvane::test::FakeEngine;
using orvane::test::FakeLinkEngine;
using orvane::test::TempDir;

// The message collection as the exports see it: links from the link fake, type names by kind, the
// category as "(Grouped->...) ".
class TestReader : public DocumentMessageReader {
 public:
  int collectEngineMessages(Document* document, int what) override {
    calls.push_back(what);
    if ((what & 1) && links)
      return fillLinkStoreFromEngine(FakeLinkEngine::kHandle, document->linkList, document->linkLists, nullptr,
                                     &document->linkCount, u"https://site.example/docs/", links->calls());
    return 0;
  }
  void typeName(const EditorMessageRecord& record, StrStoreW& out) override {
    out.setString(record.type == 1 ? u"Error" : u"Warning");
  }
  void categoryText(const EditorMessageRecord& record, StrStoreW& out, bool append) override {
    if (!append) out.setString(u"");
    if (!record.category.isEmpty()) {
      out += u"(Grouped->";
      out += record.category;
      out += u") ";
    }
    out += record.text;
  }
  FakeLinkEngine* links = nullptr;
  std::vector<int> calls;
};

std::string narrow(const std::u16string& s) { return QString::fromStdU16String(s).toStdString(); }

class Exports : public ::testing::Test {
 protected:
  void SetUp() override {
    setDocumentMessageReader(&reader);
    fake.answer("QELFreeHandle", FakeEngine::kAny, 0);
  }
  void TearDown() override { setDocumentMessageReader(nullptr); }

  EditorLinkStore* addLink(const char16_t* address, const char16_t* written, int8_t status) {
    if (!source.linkLists) source.linkLists = std::make_unique<LinkListsRecord>();
    if (!source.linkList) {
      source.linkList = std::make_unique<EditorLinkList>();
      source.linkList->newCounts(1);
    }
    auto* location = new EditorLinkLocation;
    location->link = new EditorLinkStore(address, source.linkLists.get());
    if (written) location->link->asWritten = std::make_unique<StrStoreW>(written);
    location->link->status = status;
    source.linkList->items.add(location);
    source.linkCount = int32_t(source.linkList->items.inarray);
    return location->link;
  }
  void pool(EditorLinkStore* link, LinkListsRecord::Pool which, const char16_t* text, const StringArrayItemW** into) {
    *into = source.linkLists->pooledText(which, text);
  }
  EditorMessageRecord* addMessage(int kind, int line, int character, const char16_t* text,
                                  const char16_t* category = u"") {
    auto* record = new EditorMessageRecord;
    record->type = kind;
    record->line = line;
    record->character = character;
    record->text.setString(text);
    record->category.setString(category);
    source.messageStore->records.add(record);
    source.messageStore->counts = std::make_unique<IntStoreW>(1, int32_t(source.messageStore->records.inarray));
    return record;
  }
  std::string targetText() { return narrow(target.editDocument->text()); }

  // The rows of a CSV text as Python's csv module reads them, as JSON.
  std::string csvRowsWithPython(const std::u16string& csv) {
    orvane::test::writeFileBytes(dir / "links.csv", narrow(csv));
    const std::string command = "python3 -c \"import csv,json,sys; print(json.dumps(list(csv.reader(open(sys.argv[1], "
                                "newline='', encoding='utf-8')))))\" '" +
                                (dir / "links.csv").string() + "' 2>&1";
    std::string out = orvane::test::runCommand(command).out;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }

  FakeEngine fake;
  EditorApplication app{&editorApplication};
  TestReader reader;
  Document source{nullptr};
  Document target{nullptr};
  TempDir dir;
};

// ---- CSV links ----

TEST_F(Exports, CsvLinksKeepEveryRowIntactAndFilterBadLinks) {
  EditorLinkStore* quoted = addLink(u"https://site.example/a\"b.html", u"a\"b.html", EditorLinkStore::kGood);
  pool(quoted, LinkListsRecord::linkStatusPool, u"OK \"fine\"", &quoted->statusText);
  pool(quoted, LinkListsRecord::linkTypePool, u"a \"href\"", &quoted->typeText);
  quoted->byteCount = 1234;
  quoted->contentType = std::make_unique<StrStoreW>(u"text/\"html\"");
  quoted->comments = std::make_unique<StrStoreW>(u"say \"hi\", twice");
  EditorLinkStore* bad = addLink(u"https://site.example/gone.html", nullptr, EditorLinkStore::kBad);
  pool(bad, LinkListsRecord::linkStatusPool, u"Not found", &bad->statusText);
  EditorLinkStore* unchecked = addLink(u"https://site.example/later.html", u"later.html", EditorLinkStore::kNotChecked);
  pool(unchecked, LinkListsRecord::linkStatusPool, u"Not checked", &unchecked->statusText);

  source.exportLinksText(&target, kLinkExportLinks | kLinkExportCsv);
  EXPECT_EQ(reader.calls, std::vector<int>{1});
  EXPECT_FALSE(target.editDocument->canUndo());
  const std::string all = csvRowsWithPython(target.editDocument->text());
  EXPECT_EQ(all,
            R"([["Order", "Link", "Absolute URL", "Status", "Type", "Bytes", "Content-Type", "Comment"], )"
            R"(["1", "a\"b.html", "https://site.example/a\"b.html", "OK \"fine\"", "a \"href\"", "1234", )"
            R"("text/\"html\"", "say \"hi\", twice"], )"
            R"(["2", "", "https://site.example/gone.html", "Not found", "", "0", "", ""], )"
            R"(["3", "later.html", "https://site.example/later.html", "Not checked", "", "0", "", ""]])");
  // No written form: the order, a comma and two double quotes.
  EXPECT_EQ(narrow(target.editDocument->lineText(2)).substr(0, 5), "2,\"\",");

  Document badOnly(nullptr);
  source.exportLinksText(&badOnly, kLinkExportLinks | kLinkExportBadOnly | kLinkExportCsv);
  ASSERT_EQ(badOnly.editDocument->linesCount(), 2);
  EXPECT_EQ(narrow(badOnly.editDocument->lineText(1)),
            "2,\"\",\"https://site.example/gone.html\",\"Not found\",\"\",0,\"\",\"\"");
}

TEST_F(Exports, CsvLinksAppendToWhatTheTargetHolds) {
  addLink(u"https://site.example/a.html", u"a.html", EditorLinkStore::kGood);
  target.editDocument->appendLine(u"kept");
  source.linkCount = 1 << 30;  // a count beyond the list walks the list alone
  source.exportLinksCsv(&target, 0);
  EXPECT_EQ(targetText(), "kept\nOrder,Link,Absolute URL,Status,Type,Bytes,Content-Type,Comment\n"
                          "1,\"a.html\",\"https://site.example/a.html\",\"\",\"\",0,\"\",\"\"");
  EXPECT_FALSE(target.editDocument->canUndo());
}

// ---- Plain-text links ----

TEST_F(Exports, PlainTextLinksInEngineOrderWithUnresolvedLinks) {
  FakeLinkEngine links;
  links.texts[u"links"] = {u"z.html", u"bad link", u"a.html"};
  links.resolve = [](const std::u16string& text) {
    return text == u"bad link" ? std::u16string() : u"https://site.example/docs/" + text;
  };
  links.resolveError = u"no scheme";
  reader.links = &links;
  source.filePath.setString(u"/home/me/page.html");
  source.hasFilePath = true;

  source.exportLinksText(&target, kLinkExportLinks);
  const std::string text = targetText();
  const std::string expectedHead =
      "\nAll link export for \"/home/me/page.html\":\nGenerated by Orvane Professional 2018 (https://orvane.example/)\n"
      "\nAbsolute URLs:\n-----\nhttps://site.example/docs/z.html\n";
  EXPECT_EQ(text.substr(0, expectedHead.size()), expectedHead);
  EXPECT_NE(text.find("\n[error computing path] ("), std::string::npos);
  EXPECT_NE(text.find("\nhttps://site.example/docs/a.html\n\nLinks as used in the document:\n-----\n"
                      "z.html\nbad link\na.html\n"),
            std::string::npos);
  EXPECT_FALSE(target.editDocument->canUndo());

  // The unresolved link is listed among the bad links when its status is bad.
  for (uint32_t i = 0; i < source.linkList->items.inarray; ++i) source.linkList->items.items[i]->link->status = 2;
  source.linkList->items.items[1]->link->status = EditorLinkStore::kBad;
  Document errors(nullptr);
  source.exportLinksText(&errors, kLinkExportLinks | kLinkExportBadOnly);
  const std::string bad = narrow(errors.editDocument->text());
  EXPECT_EQ(bad.substr(0, 20), "\nError link export f");
  EXPECT_NE(bad.find("-----\n[error computing path] ("), std::string::npos);
  EXPECT_NE(bad.find("-----\nbad link\n"), std::string::npos) << bad;
  EXPECT_EQ(bad.find("z.html"), std::string::npos);
}

TEST_F(Exports, PlainTextLinksOfDocumentsWithoutLinksOrFiles) {
  struct Case {
    const char* name;
    const char16_t* url;  // null: an untitled document
    uint32_t flags;
    const char* heading;
  };
  const Case cases[] = {
      {"untitled, all", nullptr, kLinkExportLinks, "All link export for \"[Untitled]\":"},
      {"web, bad only", u"https://web.example/p", kLinkExportLinks | kLinkExportBadOnly,
       "Error link export for \"https://web.example/p\":"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Document document(nullptr);
    if (c.url) {
      document.webOptions = std::make_unique<WebRequest>();
      document.webOptions->url.setString(c.url);
    }
    Document out(nullptr);
    document.exportLinksText(&out, c.flags);
    EXPECT_EQ(narrow(out.editDocument->text()),
              std::string("\n") + c.heading +
                  "\nGenerated by Orvane Professional 2018 (https://orvane.example/)\n\nAbsolute URLs:\n-----\n\n"
                  "Links as used in the document:\n-----\n");
  }
  // No target or no links flag: nothing is read or written.
  reader.calls.clear();
  source.exportLinksText(nullptr, kLinkExportLinks);
  source.exportLinksText(&target, kLinkExportCsv);
  EXPECT_TRUE(reader.calls.empty());
  EXPECT_EQ(target.editDocument->linesCount(), 0);
}

// ---- Messages ----

TEST_F(Exports, PlainMessageExportGolden) {
  source.filePath.setString(u"/srv/site/index.html");
  source.hasFilePath = true;
  addMessage(1, 12, 5, u"Missing end tag.", u"Tags");
  addMessage(2, 0, 0, u"No title.");
  addMessage(2, 3, 0, u"Odd.");
  target.editDocument->appendLine(u"replaced");

  source.exportMessages(&target, 0x40);
  EXPECT_EQ(reader.calls, std::vector<int>{8});
  EXPECT_EQ(targetText(),
            "Zarerizuz message export for \"/srv/site/index.html\":\n"
            "Generated by Orvane 2018 (https://orvane.example/)\n\n"
            "1. Error in line 12 at character 5: (Grouped->Tags) Missing end tag.\n\n"
            "2. Warning: No title.\n\n"
            "3. Warning in line 3: Odd.\n");
  EXPECT_FALSE(target.editDocument->canUndo());
}

TEST_F(Exports, AResultWithoutMessagesGivesTheHeaderAlone) {
  source.messageStore->counts.reset();  // as a collection without a result leaves it
  source.exportMessages(&target, 0);
  EXPECT_EQ(targetText(),
            "Zarerizuz message export for \"[Untitled]\":\nGenerated by Orvane 2018 (https://orvane.example/)\n");
}

TEST_F(Exports, TheCurrentMessageAloneGoesToTheClipboard) {
  addMessage(1, 4, 0, u"First.");
  EditorMessageRecord* second = addMessage(2, 9, 2, u"Second.", u"Style");
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));

  source.exportMessages(nullptr, kMessageExportCurrent);  // none chosen: nothing
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));

  source.currentMessage = second;
  source.exportMessages(nullptr, kMessageExportCurrent);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Warning in line 9 at character 2: (Grouped->Style) Second."));

  StrStoreW line;
  formatMessageExportLine(second, line, -1);
  EXPECT_EQ(narrow(line.toU16String()), "Warning in line 9 at character 2: (Grouped->Style) Second.\n");
  formatMessageExportLine(nullptr, line, 0);
  EXPECT_TRUE(line.isEmpty());

  // A record that is no longer among the document's records is not exported.
  EditorMessageRecord stranger;
  source.currentMessage = &stranger;
  FileStoreW out;
  EXPECT_FALSE(source.buildMessageExport(out, kMessageExportCurrent));
  source.currentMessage = nullptr;
}

TEST_F(Exports, EngineXmlAndCsvExportsAreCopiedUntilTheFirstNull) {
  source.resultHandle = 5;
  fake.answerText("QELGetString2W", qel::kResXmlExportLine, u"<messages>");
  fake.answerText("QELGetString2W", qel::kResXmlExportLine, u"<m n=\"1\"/>\n<m n=\"2\"/>");
  fake.answerNullText("QELGetString2W", qel::kResXmlExportLine);
  fake.answerText("QELGetString2W", qel::kResCsvExportLine, u"n,text");
  fake.answerNullText("QELGetString2W", qel::kResCsvExportLine);

  source.exportMessages(&target, kMessageExportXml | 0x40);
  EXPECT_EQ(targetText(), "<messages>\n<m n=\"1\"/>\n<m n=\"2\"/>");
  EXPECT_EQ(fake.callsOf("QELGetString2W"),
            (std::vector<std::string>{"QELGetString2W(5, 12005, 0)", "QELGetString2W(5, 12005, 1)",
                                      "QELGetString2W(5, 12005, 2)"}));
  EXPECT_FALSE(target.editDocument->canUndo());
  EXPECT_TRUE(reader.calls.empty());  // the engine's exports need no records

  source.exportMessages(nullptr, kMessageExportCsv | kMessageExportXml);  // XML wins
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QString());
  source.exportMessages(nullptr, kMessageExportCsv);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("n,text"));
}

TEST_F(Exports, EngineExportsWithoutAResultLeaveTargetAndClipboard) {
  QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
  target.editDocument->appendLine(u"kept");
  source.exportMessages(&target, kMessageExportXml);
  source.exportMessages(nullptr, kMessageExportCsv);
  EXPECT_EQ(targetText(), "kept");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
  EXPECT_TRUE(fake.callsOf("QELGetString2W").empty());

  FileStoreW out;
  EXPECT_EQ(readEngineMessageExport(&out, -1, 1), -2);
  EXPECT_EQ(readEngineMessageExport(nullptr, 3, 1), -1);
  EXPECT_EQ(readEngineMessageExport(&out, 3, 7), 0);
  EXPECT_TRUE(fake.callsOf("QELGetString2W").empty());
}

}  // namespace
