// The document object: construction, predicates, copying, destruction through the main window's
// waiting list, the document list row and result-view detachment, titles and captions, tab
// lookups, loading with code pages and the encoding check, changed-on-disk tests and reloading.
#include <gtest/gtest.h>

#include <QTabBar>
#include <QTreeWidget>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/enginebinding.h"
#include "app/filetypes.h"
#include "app/runtimestate.h"
#include "core/registrykeychain.h"
#include "document/document.h"
#include "document/editadapter.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "platform/schemes/schemedocument.h"
#include "tests/app/widgettestapp.h"
#include "tests/support/fakeengine.h"
#include "tests/support/recordingwindows.h"
#include "tests/support/testsupport.h"

namespace {

using orvane::test::FakeEngine;
using orvane::test::TempDir;

// The main window as a recording fake: real views, a waiting list it frees at the end.
class RecordingWindowActions : public orvane::test::RecordingDocumentWindowServices {
 public:
  RecordingWindowActions() {
    for (auto& view : views) view = new QTreeWidget();
    opened = new QTreeWidget();
    opened->setColumnCount(4);
    messageDocument = new EditDocument();
    messagePane = new EditView();
    messagePane->setEditDocument(messageDocument);
    view1 = new EditView();
    view1->resize(500, 200);
  }
  ~RecordingWindowActions() override {
    for (auto* view : views) delete view;
    delete opened;
    delete messagePane;
    delete messageDocument;
    delete view1;
    for (EditDocument* document : waiting) delete document;
  }
  int setStatusBarText(const char16_t* text, int flags) override {
    log.push_back("status " + std::to_string(flags) + " " + QString::fromStdU16String(text).toStdString());
    return 0;
  }
  QTreeWidget* resultView(ResultView which) override { return views[int(which)]; }
  QTreeWidget* openedListView() override { return opened; }
  EditView* resultsMessageEdit() override { return messagePane; }
  EditView* documentView(int which) override { return which == 1 ? view1 : nullptr; }
  EditView* activeEditView() override { return view1; }
  Document* currentDocument() override {
    log.push_back("current");
    return current;
  }
  void queueDocumentForFree(EditDocument* document) override {
    log.push_back(std::string("queued ") + (document->tag ? "tagged" : "untagged"));
    if (opened->topLevelItemCount() == 0) log.push_back("rows gone before queue");
    waiting.push_back(document);
  }
  int updateTabCaption(Document*, QTabBar*, int) override {
    log.push_back("tab caption");
    return 0;
  }
  bool encodingDescription(int codePage, std::u16string* out) override {
    if (codePage != 65001) return false;
    *out = u"Unicode (UTF-8)";
    return true;
  }

  QTreeWidget* views[9];
  QTreeWidget* opened;
  EditDocument* messageDocument;
  EditView* messagePane;
  EditView* view1;
  Document* current = nullptr;
  std::vector<EditDocument*> waiting;
  std::vector<std::string> log;
};

class RecordingResultViews : public DocumentResultViews {
 public:
  void updateResultViews(Document*, int what) override { log.push_back("update " + std::to_string(what)); }
  QTreeWidgetItem* addDocumentListEntry(Document* document, int flags) override {
    log.push_back("add " + std::to_string(flags));
    return DocumentResultViews::addDocumentListEntry(document, flags);
  }
  std::vector<std::string> log;
};

class DocumentRecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setDocumentWindowServices(&form);
    setDocumentResultViews(&views);
    documentSettingsWithoutRecord() = DocumentSettings();
    setDocumentTickSource([this] { return tick; });
    fake.answer("QELFreeHandle", FakeEngine::kAny, 0);
  }
  void TearDown() override {
    setDocumentTickSource(nullptr);
    setWebDocumentDownloader(nullptr);
    setDocumentResultViews(nullptr);
    setDocumentWindowServices(nullptr);
  }
  std::u16string path16(const std::filesystem::path& p) { return QString::fromStdString(p.string()).toStdU16String(); }

  FakeEngine fake;
  EditorApplication app{&editorApplication};
  RecordingWindowActions form;
  RecordingResultViews views;
  TempDir dir;
  uint64_t tick = 10000;
};

QString text(const StrStoreW& s) { return QString::fromStdU16String(s.toU16String()); }

int destroyedCount = 0;
struct CountedDocument : Document {
  CountedDocument() : Document(nullptr) {}
  ~CountedDocument() override { ++destroyedCount; }
};

// ---- Construction, predicates, copying, destruction ----

TEST_F(DocumentRecordTest, ANewDocumentStartsWithItsInitialValues) {
  for (uint32_t flags2 : {0u, 0x20u}) {
    documentSettingsWithoutRecord().Flags2V45 = flags2;
    Document document(nullptr);
    EXPECT_EQ(document.codePage, 0);
    EXPECT_EQ(document.resultHandle, -1);
    EXPECT_EQ(document.documentType, 0);
    EXPECT_EQ(document.saveCodePage, -1);
    EXPECT_EQ(document.configNumber, -1);
    EXPECT_EQ(document.tagCountSortColumn, 3);
    EXPECT_EQ(document.linksSortColumn, 33);
    EXPECT_EQ(document.messagesSortColumn, flags2 ? 7 : 0);
    EXPECT_TRUE(document.resultsStale);
    EXPECT_EQ(document.tabColor, 0xFF00000Fu);
    ASSERT_NE(document.editDocument, nullptr);
    EXPECT_EQ(document.editDocument->tag, reinterpret_cast<intptr_t>(&document));
    ASSERT_TRUE(document.messageStore->counts);
    EXPECT_EQ(document.messageStore->counts->count, 1u);
    EXPECT_TRUE(document.messageStore->collected);
    EXPECT_NE(document.bookmarkMarkers, nullptr);
    EXPECT_TRUE(document.lineMarkers->keepsMarks());
  }
}

TEST_F(DocumentRecordTest, SettingsComeFromTheApplicationsRecordWhileThereIsOne) {
  orvane::test::ScopedXdgHome xdg;
  documentSettingsWithoutRecord().Flags2V45 = 0;
  documentSettingsWithoutRecord().EditorMaxLineLengthToParse = 10;
  {
    Document document(nullptr);
    EXPECT_EQ(document.messagesSortColumn, 0);
    EXPECT_EQ(document.editDocument->maxLineLengthToParse(), 10);
  }

  RegistryKeyChain chain(true);
  auto* record = new EditorSettings(&chain, nullptr);
  app.settings = record;  // the application object owns it from here
  record->Flags2V45 = 0x20;
  record->Flags5 = 0x20000;
  record->OpenedFilesSortBy = 2;
  record->EditorMaxLineLengthToParse = 77;
  const DocumentSettings read = documentSettings();
  EXPECT_EQ(read.Flags2V45, 0x20u);
  EXPECT_EQ(read.Flags5, 0x20000u);
  EXPECT_EQ(read.OpenedFilesSortBy, 2);
  EXPECT_EQ(read.EditorMaxLineLengthToParse, 77);
  {
    Document document(nullptr);
    EXPECT_EQ(document.messagesSortColumn, 7);
    EXPECT_EQ(document.editDocument->maxLineLengthToParse(), 77);
  }
  // A change to the record is read by the next document.
  record->Flags2V45 = 0;
  EXPECT_EQ(Document(nullptr).messagesSortColumn, 0);

  // Without the record again, the documents' own values.
  delete std::exchange(app.settings, nullptr);
  EXPECT_EQ(documentSettings().EditorMaxLineLengthToParse, 10);
  EXPECT_EQ(documentSettings().Flags5, 0u);
}

TEST_F(DocumentRecordTest, PredicatesFollowTypeResultAndSource) {
  struct Row {
    int type;
    int result;
    uint32_t flags;
    bool file;
    const char16_t* url;
    bool validatable, textTools, reload;
  } rows[] = {
      {11, -1, 0, false, nullptr, true, false, false},
      {33, -1, 0, false, nullptr, true, true, false},
      {7, -1, 0, true, nullptr, false, true, true},
      {39, 4, 0, false, nullptr, true, false, false},
      {1, -1, Document::kBrowserSource, false, nullptr, true, true, true},
      {1, -1, Document::kFormerBrowserSource, true, nullptr, true, true, false},
      {8, -1, 0, false, u"https://example.org/", false, false, true},
  };
  for (const Row& row : rows) {
    Document document(nullptr);
    document.documentType = row.type;
    document.resultHandle = row.result;
    document.flags = row.flags;
    document.hasFilePath = row.file;
    if (row.url) {
      document.webOptions = std::make_unique<WebRequest>();
      document.webOptions->setUrl(row.url);
    }
    EXPECT_EQ(document.isValidatable(), row.validatable) << row.type;
    EXPECT_EQ(document.acceptsTextTools(), row.textTools) << row.type;
    EXPECT_EQ(document.canReload(), row.reload) << row.type;
    document.resultHandle = -1;  // the fake engine holds no handles to free
  }
  Document document(nullptr);
  EXPECT_TRUE(document.isEditable());
  EXPECT_FALSE(document.hasText());
  document.editDocument->appendLine(u"x");
  EXPECT_TRUE(document.hasText());
  document.flags = Document::kBrowserSource;
  EXPECT_FALSE(document.hasText());
  document.editDocument->setReadOnly(true);
  EXPECT_FALSE(document.isEditable());
}

TEST_F(DocumentRecordTest, AssignFromMovesOrKeepsTheResultAndDropsWebOptions) {
  QTabBar tabs;
  for (int copyFlags : {0, 2, 4, 7}) {
    fake.clearCalls();
    Document source(&tabs);
    source.resultHandle = 5;
    source.filePath.setString(u"/home/u/a.html");
    source.hasFilePath = true;
    source.documentType = 33;
    source.saveCodePage = 65001;
    source.webOptions = std::make_unique<WebRequest>();
    source.webOptions->setUrl(u"https://example.org/a");
    Document copy(nullptr);
    copy.webOptions = std::make_unique<WebRequest>();
    std::filesystem::path temp = dir / "copy.html";
    orvane::test::writeFileBytes(temp, "x");
    copy.tempCopyPath.setString(path16(temp).c_str());

    EXPECT_EQ(copy.assignFrom(&source, copyFlags), 0);
    EXPECT_EQ(text(copy.filePath), "/home/u/a.html");
    EXPECT_EQ(copy.documentType, 33);
    EXPECT_EQ(copy.saveCodePage, 65001);
    EXPECT_FALSE(source.webOptions) << copyFlags;
    EXPECT_FALSE(copy.webOptions) << copyFlags;
    EXPECT_FALSE(std::filesystem::exists(temp));
    EXPECT_TRUE(copy.tempCopyPath.isEmpty());
    EXPECT_EQ(copy.tabControl, (copyFlags & 4) ? nullptr : &tabs);
    if (copyFlags & 2) {
      EXPECT_EQ(copy.resultHandle, -1);
      EXPECT_EQ(source.resultHandle, 5);
      source.resultHandle = -1;
    } else {
      EXPECT_EQ(copy.resultHandle, 5);
      EXPECT_EQ(source.resultHandle, -1);
      copy.resultHandle = -1;
    }
    EXPECT_TRUE(fake.callsOf("QELFreeHandle").empty()) << copyFlags;  // handed on, never freed
  }
  Document copy(nullptr);
  EXPECT_EQ(copy.assignFrom(nullptr, 0), -2);
}

TEST_F(DocumentRecordTest, DestroyingADocumentDestroysItsChainOfUndoCopies) {
  destroyedCount = 0;
  auto* document = new Document(nullptr);
  auto* first = new CountedDocument();
  auto* second = new CountedDocument();
  auto* third = new CountedDocument();
  document->undoCopy = first;
  first->undoCopy = second;
  second->undoCopy = third;
  first->redoCopy = nullptr;
  deleteDocument(document);
  EXPECT_EQ(destroyedCount, 3);

  AppOwnedList list(true);
  auto* kept = new Document(nullptr);
  kept->undoCopy = new CountedDocument();
  kept->redoCopy = new CountedDocument();
  list.add(kept);
  freeAllMajorChangeCopies(&list);
  EXPECT_EQ(destroyedCount, 5);
  EXPECT_EQ(kept->undoCopy, nullptr);
  EXPECT_EQ(kept->redoCopy, nullptr);
}

TEST_F(DocumentRecordTest, DestructionRemovesRowsFirstQueuesEditDocumentsAndDeletesTemporaryCopies) {
  auto* document = new Document(nullptr);
  form.current = document;
  document->messagesView = form.views[int(ResultView::Messages)];
  setResultViewTag(document->messagesView, document);
  new QTreeWidgetItem(document->messagesView);
  document->resultHandle = 8;
  document->updateDocumentListEntry(1);
  ASSERT_EQ(form.opened->topLevelItemCount(), 1);
  document->structureDocument = new EditDocument();
  std::filesystem::path temp = dir / "~orv_a.html", preview = dir / "~orv_wba.html";
  orvane::test::writeFileBytes(temp, "x");
  orvane::test::writeFileBytes(preview, "x");
  document->tempCopyPath.setString(path16(temp).c_str());
  document->previewCopyPath.setString(path16(preview).c_str());
  EditDocument* text = document->editDocument;
  views.log.clear();

  deleteDocument(document);
  EXPECT_EQ(form.opened->topLevelItemCount(), 0);
  // Rows first, then the current document is looked up, the structure document and the text are
  // queued (never freed here), the views refreshed for the current document.
  ASSERT_GE(form.log.size(), 3u);
  EXPECT_EQ(form.log[0], "current");
  // A queued document no longer names the object being freed (a view may paint it until then).
  auto queued = std::find(form.log.begin(), form.log.end(), "queued untagged");
  ASSERT_NE(queued, form.log.end());
  EXPECT_EQ(*(queued + 1), "rows gone before queue");
  EXPECT_EQ(form.waiting.size(), 2u);
  EXPECT_EQ(form.waiting.back(), text);
  EXPECT_EQ(fake.callsOf("QELFreeHandle").size(), 1u);
  EXPECT_EQ(views.log, std::vector<std::string>{"update 4"});
  EXPECT_EQ(form.views[int(ResultView::Messages)]->topLevelItemCount(), 0);
  EXPECT_FALSE(std::filesystem::exists(temp));
  EXPECT_FALSE(std::filesystem::exists(preview));
  // A document whose temporary copy path is empty deletes nothing.
  std::filesystem::path other = dir / "other.html";
  orvane::test::writeFileBytes(other, "x");
  deleteDocument(new Document(nullptr));
  EXPECT_TRUE(std::filesystem::exists(other));
}

// ---- Document list and result views ----

TEST_F(DocumentRecordTest, DocumentListRowsAreRemovedRefreshedAndNamedByType) {
  addBuiltInFileTypes(app.engineState->fileTypes);
  Document document(nullptr), other(nullptr);
  document.addDocumentListEntry(0);
  document.addDocumentListEntry(0);  // two adjacent rows
  other.addDocumentListEntry(0);
  document.updateDocumentListEntry(2);
  ASSERT_EQ(form.opened->topLevelItemCount(), 1);
  EXPECT_EQ(documentOfListItem(form.opened->topLevelItem(0)), &other);

  views.log.clear();
  document.updateDocumentListEntry(4);  // no row yet: one is added with 8
  EXPECT_EQ(views.log, std::vector<std::string>{"add 8"});

  FileTypeEntry* css = findFileTypeEntry(app.engineState->fileTypes, 2, 11, nullptr);
  ASSERT_NE(css, nullptr);
  struct Row {
    int type, secondary;
    QString name;
  } rows[] = {{38, 0, "JSON"}, {7, 11, QString::fromStdU16String(css->name.toU16String())}, {5000, 0, "Unknown"}};
  for (const Row& row : rows) {
    other.documentType = row.type;
    other.secondaryType = row.secondary;
    other.updateDocumentListEntry(4);
    QTreeWidgetItem* item = form.opened->topLevelItem(0);
    EXPECT_EQ(item->text(2), row.name);
    EXPECT_EQ(item->text(0), "[Untitled]");
    EXPECT_EQ(item->text(1), "");
    EXPECT_EQ(item->text(3), "[Untitled]");
  }
}

TEST_F(DocumentRecordTest, DetachingClearsOnlyTheViewsShowingThisDocument) {
  struct Case {
    int flags;
    bool freed, refreshed;
  } cases[] = {{1, true, false}, {3, true, true}, {9, false, false}, {0x12, false, true}};
  for (const Case& c : cases) {
    fake.clearCalls();
    views.log.clear();
    Document document(nullptr), other(nullptr);
    document.messagesView = form.views[int(ResultView::Messages)];
    document.linksView = form.views[int(ResultView::Links)];
    document.resultHandle = 3;
    form.messageDocument->clear();
    form.messageDocument->appendLine(u"old text");
    for (int i = 0; i < 9; ++i) {
      setResultViewTag(form.views[i], i % 2 ? &other : &document);
      form.views[i]->clear();
      new QTreeWidgetItem(form.views[i]);
    }
    document.linkList = std::make_unique<EditorLinkList>();
    document.linkList->newCounts(1);
    document.messageStore->collected = true;
    document.lineMarkers->addLineMark(0);

    document.clearResultViews(c.flags);
    if (c.flags & 1) {
      EXPECT_EQ(resultViewTag(form.views[int(ResultView::Messages)]), nullptr);
      EXPECT_EQ(form.views[int(ResultView::Messages)]->topLevelItemCount(), 0);
      EXPECT_EQ(form.views[int(ResultView::Errors)]->topLevelItemCount(), 1);  // another document's
      EXPECT_EQ(resultViewTag(form.views[int(ResultView::Errors)]), &other);
      EXPECT_EQ(form.views[int(ResultView::Warnings)]->topLevelItemCount(), 0);
      EXPECT_EQ(QString::fromStdU16String(form.messageDocument->text()), "---");
      EXPECT_EQ(document.resultHandle, -1);
      EXPECT_TRUE(document.resultsStale);
      EXPECT_FALSE(document.linkList->isFilled());
      EXPECT_FALSE(document.messageStore->collected);
      EXPECT_EQ(document.lineMarkers->count(), 0);
    } else {
      EXPECT_EQ(form.views[int(ResultView::Messages)]->topLevelItemCount(), 1);
      EXPECT_EQ(document.resultHandle, 3);
      document.resultHandle = -1;
    }
    EXPECT_EQ(fake.callsOf("QELFreeHandle").size(), c.freed ? 1u : 0u) << c.flags;
    EXPECT_EQ(!views.log.empty(), c.refreshed) << c.flags;
  }
  // Not shown anywhere: no view changes and the Message Window keeps its text.
  Document lonely(nullptr);
  form.messageDocument->clear();
  form.messageDocument->appendLine(u"kept");
  lonely.clearResultViews(1);
  EXPECT_EQ(QString::fromStdU16String(form.messageDocument->text()), "kept");
  // 0x12 while the messages list shows another document refreshes nothing.
  views.log.clear();
  lonely.messagesView = form.views[0];
  Document shown(nullptr);
  setResultViewTag(form.views[0], &shown);
  lonely.clearResultViews(0x12);
  EXPECT_TRUE(views.log.empty());
}

// ---- Titles, captions, lookups ----

TEST_F(DocumentRecordTest, TitlesForEachKindOfDocument) {
  auto web = [](Document& d, const char16_t* url, const char16_t* final = nullptr) {
    d.webOptions = std::make_unique<WebRequest>();
    d.webOptions->setUrl(url);
    if (final) {
      d.webOptions->location.setString(final);
      d.webOptions->flags |= WebRequest::kRedirected;
    }
  };
  Document untitled(nullptr), modified(nullptr), file(nullptr), shop(nullptr), longName(nullptr),
      redirected(nullptr), source(nullptr);
  modified.editDocument->appendLine(u"x");
  modified.editDocument->setModified(true);
  file.filePath.setString(u"/home/u/Web//index.html");
  file.hasFilePath = true;
  web(shop, u"https://example.org/shop/item.php?id=3");
  web(longName, u"https://example.org/a/abcdefghijklmnopqrstuvwxyz.html");
  web(redirected, u"http://example.org/old", u"https://example.org/new");
  source.flags = Document::kBrowserSource;
  source.baseAddress.setString(u"https://example.org/page");
  struct Row {
    Document* document;
    int flags;
    const char* expected;
  } rows[] = {
      {&untitled, 2, "[Untitled]"},
      {&untitled, 0x402, ""},
      {&untitled, 1, "[Untitled]"},
      {&untitled, 0x10, "[Untitled]"},
      {&modified, 0x10, "[Untitled]**"},
      {&modified, 0x110, "[Untitled]"},
      {&file, 1, "index.html"},
      {&file, 0x80, "html"},
      {&file, 0x0A, "/home/u/Web//index.html"},
      {&file, 0x800, "/home/u/Web/index.html"},
      {&file, 0x40, "/home/u/Web//index.html"},
      {&shop, 0x10, "item.php"},
      {&shop, 0x0A, "https://example.org/shop/item.php?id=3"},
      {&longName, 0x10, "...ghijklmnopqrstuvwxyz.html"},
      {&redirected, 0x2A, "https://example.org/new"},
      {&redirected, 0x0A, "http://example.org/old"},
      {&redirected, 0x200, "http://example.org/old"},
      {&source, 0x10, "WB Source"},
      {&source, 0x0A, "https://example.org/page"},
  };
  StrStoreW out;
  for (const Row& row : rows)
    EXPECT_EQ(text(row.document->getDocumentTitle(out, row.flags)).toStdString(), row.expected)
        << "flags " << row.flags;
  EXPECT_EQ(text(shop.getQuotedTitle(out, 1)).toStdString(),
            "\"item.php\" [https://example.org/shop/item.php?id=3]");
  EXPECT_EQ(text(file.getQuotedTitle(out, 1)).toStdString(), "\"index.html\"");
  EXPECT_TRUE(file.getQuotedTitle(out, 0).isEmpty());
  // Each untitled document has its own temporary name in this instance's folder.
  StrStoreW a, b;
  untitled.getDocumentTitle(a, 0x40);
  modified.getDocumentTitle(b, 0x40);
  EXPECT_NE(text(a), text(b));
  EXPECT_TRUE(text(a).startsWith(text(app.engineState->tempFolder) + "/"));
  EXPECT_TRUE(text(a).endsWith(".html"));
  EXPECT_TRUE(shop.isWebDocument());
  EXPECT_FALSE(file.isWebDocument());
  EXPECT_EQ(text(*redirected.getSourceAddress()), "https://example.org/new");
  EXPECT_EQ(text(*redirected.getPathOrUrl()), "http://example.org/old");
}

TEST_F(DocumentRecordTest, CountsCaptionsAndInfo) {
  Document document(nullptr);
  EXPECT_EQ(document.getCountsCaption(1), nullptr);
  EXPECT_EQ(std::u16string(document.getCountsCaption(3)), u"");
  document.resultHandle = 4;
  fake.answer("QELGetIntegerEZ", 6000, 3);
  fake.answer("QELGetIntegerEZ", 6000, 120);
  fake.answer("QELGetIntegerEZ", 6001, 12);
  fake.answer("QELGetIntegerEZ", 6001, 0);
  EXPECT_EQ(std::u16string(document.getCountsCaption(3)), u"03e,12w");
  EXPECT_EQ(std::u16string(document.getCountsCaption(3)), u"120e,00w");
  // The credentials come back for requests only.
  document.webOptions = std::make_unique<WebRequest>();
  document.webOptions->setUrl(u"https://example.org/");
  EXPECT_EQ(std::u16string(document.getCountsCaption(4)), u"");
  document.webOptions->setCredentials(u"ann", u"secret");
  EXPECT_EQ(std::u16string(document.getCountsCaption(8)), u"secret");
  EXPECT_EQ(std::u16string(document.getCountsCaption(0x10)), u"https://example.org/");

  EXPECT_EQ(document.getInfo(3), 1);
  EXPECT_EQ(document.getInfo(4), -1);
  EXPECT_EQ(document.getInfo(5), -1);
  document.resultHandle = -1;
  EXPECT_EQ(document.getInfo(3), 0);

  document.saveCodePage = 1250;
  StrStoreW unknown;
  EXPECT_EQ(text(document.getEncodingName(unknown, 0x0B)), ".");
  document.saveCodePage = 65001;
  StrStoreW known(u"page.html");
  EXPECT_EQ(text(document.getEncodingName(known, 0x0B)), "page.html [Unicode (UTF-8)].");
}

TEST_F(DocumentRecordTest, TabColoursFollowTheResultWhileTheOptionIsOn) {
  Document document(nullptr);
  document.resultHandle = 4;
  EXPECT_EQ(document.getTabColor(), 0xFF00000Fu);  // option off
  documentSettingsWithoutRecord().Flags5 = 0x20000;
  for (int errors : {1, 0, 0}) fake.answer("QELGetIntegerEZ", 6000, errors);
  for (int warnings : {2, 0}) fake.answer("QELGetIntegerEZ", 6001, warnings);
  EXPECT_EQ(document.getTabColor(), 0xA6A6FFu);
  EXPECT_EQ(document.getTabColor(), 0xA6FFFFu);
  EXPECT_EQ(document.getTabColor(), 0xA6FFA6u);
  document.resultHandle = -1;
  document.tabColor = Document::kBrowserSourceColor;
  EXPECT_EQ(document.getTabColor(), 0xFFE5CCu);
}

TEST_F(DocumentRecordTest, TabLookups) {
  QTabBar tabs;
  EXPECT_EQ(tabDocument(&tabs, -1), nullptr);
  EXPECT_EQ(tabDocument(nullptr, 0), nullptr);
  Document a(&tabs), b(&tabs);
  tabs.addTab("a");
  tabs.addTab("b");
  setTabDocument(&tabs, 0, &a);
  setTabDocument(&tabs, 1, &b);
  tabs.setCurrentIndex(1);
  EXPECT_EQ(tabDocument(&tabs, -1), &b);
  EXPECT_EQ(tabDocument(&tabs, 0), &a);
  EXPECT_EQ(tabDocument(&tabs, 2), nullptr);
  EXPECT_EQ(tabIndexOfDocument(&tabs, &a), 0);
  EXPECT_EQ(tabIndexOfDocument(&tabs, nullptr), 1);
  Document none(nullptr);
  EXPECT_EQ(tabIndexOfDocument(&tabs, &none), -1);
  EXPECT_EQ(tabIndexOfDocument(nullptr, &a), -1);

  AppOwnedList list(false);
  list.add(&a);
  list.add(&b);
  EXPECT_EQ(findDocumentOfEditDocument(&list, b.editDocument, 1), &b);
  EXPECT_EQ(findDocumentOfEditDocument(&list, b.editDocument, 0), nullptr);
  EXPECT_EQ(findDocumentOfEditDocument(&list, none.editDocument, 1), nullptr);
}

// ---- Loading and file state ----

TEST_F(DocumentRecordTest, LoadingChoosesTheCodePageAndRefusesBadBytes) {
  Document document(nullptr);
  // A file deleted a moment before.
  DocumentLoadRequest missing;
  missing.document = document.editDocument;
  missing.fileName = path16(dir / "gone.html");
  document.editDocument->setText(u"kept");
  EXPECT_EQ(loadDocumentFromFile(missing), -3);
  EXPECT_EQ(document.editDocument->text(), u"kept");
  DocumentLoadRequest empty;
  EXPECT_EQ(loadDocumentFromFile(empty), -2);

  // Nothing detected: windows-1252.
  orvane::test::writeFileBytes(dir / "plain.txt", "caf\xe9\n");
  DocumentLoadRequest plain;
  plain.owner = &document;
  plain.fileName = path16(dir / "plain.txt");
  document.flags |= Document::kDetectCodePage;
  ASSERT_EQ(document.loadFromFile(plain), 0);
  EXPECT_EQ(document.editDocument->lineText(0), u"caf\u00e9");
  EXPECT_EQ(document.bomLength, 8);
  EXPECT_FALSE(document.flags & Document::kDetectCodePage);
  EXPECT_TRUE(document.flags & Document::kReadFromFile);
  EXPECT_TRUE(document.fileTimeValid);
  EXPECT_FALSE(document.editDocument->modified());

  // A web document whose charset says "UTF-16" and whose bytes are little-endian with a mark.
  Document web(nullptr);
  web.webOptions = std::make_unique<WebRequest>();
  web.webOptions->responseCharset.setString(u"UTF-16");
  web.saveCodePage = 1201;
  orvane::test::writeFileBytes(dir / "le.html", std::string("\xff\xfeh\0i\0", 6));
  DocumentLoadRequest le;
  le.owner = &web;
  le.fileName = path16(dir / "le.html");
  ASSERT_EQ(web.loadFromFile(le), 0);
  EXPECT_EQ(web.codePage, 1200);
  EXPECT_EQ(web.saveCodePage, 1200);
  EXPECT_EQ(web.editDocument->lineText(0), u"hi");

  // Gzip bytes read as UTF-8 and NUL bytes are refused with their reasons.
  struct Bad {
    std::string bytes;
    int codePage;
    const char* reason;
  } bad[] = {{std::string("\x1f\x8b\x08\x00\xff\xfe", 6), 65001, "gzipped"},
             {std::string("ab\0cd", 5), -1, "NULL bytes"}};
  for (const Bad& b : bad) {
    Document target(nullptr);
    target.saveCodePage = 65001;
    target.editDocument->setText(u"before");
    orvane::test::writeFileBytes(dir / "bad.bin", b.bytes);
    DocumentLoadRequest request;
    request.owner = &target;
    request.fileName = path16(dir / "bad.bin");
    request.requestedCodePage = b.codePage;
    request.document = target.editDocument;
    request.errorText = &target.fileErrorText;
    EXPECT_EQ(loadDocumentFromFile(request), -4) << b.reason;
    EXPECT_TRUE(text(target.fileErrorText).contains(b.reason)) << text(target.fileErrorText).toStdString();
    EXPECT_TRUE(target.flags & Document::kLoadFailed);
    EXPECT_EQ(target.editDocument->text(), u"before");
  }
}

TEST_F(DocumentRecordTest, ChangedOnDiskIsThrottledSeesSizeChangesAndVanishedFiles) {
  Document document(nullptr);
  std::filesystem::path file = dir / "a.html";
  orvane::test::writeFileBytes(file, "<p>one</p>");
  document.filePath.setString(path16(file).c_str());
  document.hasFilePath = true;
  document.setFileTime(document.filePath.c_str());
  ASSERT_TRUE(document.fileTimeValid);

  EXPECT_EQ(document.hasFileChangedOnDisk(1), 0);
  auto time = std::filesystem::last_write_time(file);
  orvane::test::writeFileBytes(file, "<p>one, two</p>");
  std::filesystem::last_write_time(file, time);  // same time, other size
  tick += 100;
  EXPECT_EQ(document.hasFileChangedOnDisk(1), 0);  // within 500 ms of the last check
  tick += 500;
  EXPECT_EQ(document.hasFileChangedOnDisk(1), 1);

  std::filesystem::remove(file);
  tick += 1000;
  EXPECT_EQ(document.hasFileChangedOnDisk(0), 2);
  tick += 1000;
  EXPECT_EQ(document.hasFileChangedOnDisk(1), 2);
  EXPECT_TRUE(document.editDocument->modified());
  EXPECT_FALSE(document.fileTimeValid);
  tick += 1000;
  EXPECT_EQ(document.hasFileChangedOnDisk(1), 0);  // noticed once

  document.setFileTime(document.filePath.c_str());
  EXPECT_EQ(form.log.back(), "status 2 fileinfoclass::setFileTime() failed");
  orvane::test::writeFileBytes(file, "back");
  tick += 1000;
  EXPECT_EQ(document.hasFileChangedOnDisk(1), -1);  // no valid time to compare with
}

TEST_F(DocumentRecordTest, XhtmlDoctypeOnlyOnTheFirstTwoLines) {
  struct Row {
    std::u16string text;
    bool xhtml;
  } rows[] = {
      {u"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\">", true},
      {u"<?xml version=\"1.0\"?>\n<!DOCTYPE HTML PUBLIC \"-//W3C//DTD XHTML 1.1//EN\">", true},
      {u"<?xml version=\"1.0\"?>\n\n<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\">", false},
      {u"<!doctype html>\n<!-- xhtml -->", false},
      {u"  <!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\">", false},
  };
  for (const Row& row : rows) {
    Document document(nullptr);
    document.editDocument->setText(row.text);
    EXPECT_EQ(isXhtmlDoctype(document.editDocument), row.xhtml) << QString::fromStdU16String(row.text).toStdString();
    EXPECT_EQ(document.getInfo(1), row.xhtml ? 1 : 0);
  }
  EXPECT_FALSE(isXhtmlDoctype(nullptr));
}

TEST_F(DocumentRecordTest, ReloadingKeepsTheViewPositionAndAFailedWebReloadKeepsTheText) {
  Document document(nullptr);
  std::string body;
  for (int i = 0; i < 200; ++i) body += "line " + std::to_string(i) + "\n";
  std::filesystem::path file = dir / "long.txt";
  orvane::test::writeFileBytes(file, body);
  document.filePath.setString(path16(file).c_str());
  document.hasFilePath = true;
  ASSERT_EQ(document.reloadFromFile(), 1);
  form.view1->setEditDocument(document.editDocument);
  form.view1->setTopLine(50);
  editGoToLineColumn(form.view1, EditPosition{3, 60}, 6);
  ASSERT_EQ(form.view1->topLine(), 50);
  EXPECT_EQ(document.reloadFromFile(), 1);
  EXPECT_EQ(form.view1->topLine(), 50);
  EditPosition caret = editGetCursorPos(form.view1);
  EXPECT_EQ(caret.line, 60);
  EXPECT_EQ(caret.column, 3);
  form.view1->setEditDocument(nullptr);

  Document web(nullptr);
  web.webOptions = std::make_unique<WebRequest>();
  web.webOptions->setUrl(u"https://example.org/page.html");
  web.editDocument->setText(u"as it was");
  EXPECT_EQ(web.reloadFromFile(), -2);  // no downloader registered
  std::u16string target;
  setWebDocumentDownloader([&](WebRequest* options) {
    target = options->downloadFile.toU16String();
    EXPECT_EQ(options->downloadFlags, WebRequest::kRequestWaitUntilDone);
    return -1;
  });
  EXPECT_EQ(web.reloadFromFile(), -2);
  EXPECT_EQ(web.editDocument->text(), u"as it was");
  QString folder = text(app.engineState->tempFolder);
  EXPECT_TRUE(QString::fromStdU16String(target).startsWith(folder + "/QELReloadFromWeb"));
  EXPECT_FALSE(std::filesystem::exists(QString::fromStdU16String(target).toStdString()));

  setWebDocumentDownloader([&](WebRequest* options) {
    orvane::test::writeFileBytes(QString::fromStdU16String(options->downloadFile.toU16String()).toStdString(),
                                 "fresh\n");
    return 0;
  });
  EXPECT_EQ(web.reloadFromFile(), 2);
  EXPECT_EQ(web.editDocument->lineText(0), u"fresh");
  EXPECT_TRUE(std::filesystem::is_empty(folder.toStdString()));
  EXPECT_EQ(Document(nullptr).reloadFromFile(), 0);
}

TEST_F(DocumentRecordTest, DocumentsShowTheLexersOfTheEngineStatesLoadedSchemes) {
  installDocumentLayer();
  const std::filesystem::path schemes = orvane::test::sourceDir() / "app" / "ParserSchemes";
  SchemeItem* syntax = app.engineState->schemeDocument->SyntaxSchemes.Add();
  syntax->Name = u"HTML";
  syntax->loadFromFile(path16(schemes / "syntax" / "HTML.xml"));
  SchemeItem* colour = app.engineState->schemeDocument->ColorSchemes.Add();
  colour->Name = u"default";
  colour->loadFromFile(path16(schemes / "color" / "default.xml"));

  Document document(nullptr);
  document.editDocument->setSchemes("HTML", "default");
  form.view1->setEditDocument(document.editDocument);
  EXPECT_NE(form.view1->lexer(), nullptr);
  document.editDocument->setSchemes("NotLoaded", "default");  // plain text, no failure
  EXPECT_EQ(form.view1->lexer(), nullptr);
  form.view1->setEditDocument(nullptr);
  setSchemeLexerFactory(nullptr);
  setAllDocumentsSavedCheck(nullptr);
}

TEST_F(DocumentRecordTest, SavedStateOfTheOpenDocuments) {
  installDocumentLayer();
  EXPECT_FALSE(areAllDocumentsSaved(nullptr));
  AppOwnedList list(true);
  EXPECT_TRUE(areAllDocumentsSaved(&list));
  auto* document = new Document(nullptr);
  list.add(document);
  document->editDocument->appendLine(u"x");
  document->markSaved(false);
  EXPECT_FALSE(areAllDocumentsSaved(&list));
  document->markSaved(true);
  EXPECT_TRUE(areAllDocumentsSaved(&list));

  bool computed = false;
  unsigned longest = 0;
  int line = 0;
  documentSettingsWithoutRecord().EditorMaxLineLengthToParse = 10;
  EXPECT_FALSE(document->hasOverlongLines(&computed, &longest, &line));
  EXPECT_TRUE(computed);
  document->editDocument->appendLine(u"a line longer than ten");
  EXPECT_FALSE(document->hasOverlongLines(&computed, &longest, &line));  // cached
  EXPECT_FALSE(computed);
  setSchemeLexerFactory(nullptr);
  setAllDocumentsSavedCheck(nullptr);
}

}  // namespace
