// The document object: lifetime, copying, result-view detachment, titles and lookups, file state
// and loading. See Document.h.
#include "document/document.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTabBar>
#include <QTreeWidget>
#include <QVariant>
#include <algorithm>
#include <atomic>
#include <mutex>
#include <unordered_map>
#include <cstdio>

#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/enginebinding.h"
#include "app/enginecalls.h"
#include "app/filetypes.h"
#include "app/runtimestate.h"
#include "core/codepages.h"
#include "core/errorstorew.h"
#include "core/exceptions.h"
#include "core/filestorew.h"
#include "core/memorystream.h"
#include "core/pathprocessorw.h"
#include "document/documentlist.h"
#include "document/editadapter.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "document/editviewsetup.h"
#include "platform/schemes/schemedocument.h"

namespace {

DocumentWindowServices*& installedDocumentWindow() {
  static DocumentWindowServices* services = nullptr;
  return services;
}

DocumentResultViews*& installedResultViews() {
  static DocumentResultViews* views = nullptr;
  return views;
}

WebDocumentDownloader& installedDownloader() {
  static WebDocumentDownloader downloader;
  return downloader;
}

std::function<uint64_t()>& tickSource() {
  static std::function<uint64_t()> source;
  return source;
}

uint64_t currentTick() {
  if (tickSource()) return tickSource()();
  return editorApplication ? editorApplication->tickCount() : 0;
}

const char* kTagProperty = "tag";

std::string toPath(std::u16string_view path) { return utf16ToUtf8(path); }

std::u16string toU16(const std::string& text) { return QString::fromUtf8(text.data(), qsizetype(text.size())).toStdU16String(); }

bool statFile(std::u16string_view path, struct stat* info) {
  if (path.empty()) return false;
  return ::stat(toPath(path).c_str(), info) == 0 && S_ISREG(info->st_mode);
}

int64_t modificationTime(const struct stat& info) {
  return int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

void deleteFileQuietly(StrStoreW& path) {
  if (path.isEmpty()) return;
  ::unlink(toPath(path.view()).c_str());
  path.setString(u"");
}

std::u16string toLower(std::u16string_view text) {
  std::u16string out(text);
  for (auto& c : out)
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
  return out;
}

void setStatusImportant(const char16_t* text) {
  if (MainWindowServices* services = mainWindowServices()) services->setStatusBarText(text, 2);
}

std::u16string tempFolderPath() {
  if (editorApplication && editorApplication->engineState) return editorApplication->engineState->tempFolder.toU16String();
  return {};
}

// A view whose tag is the document loses it and its items; true when the view was changed.
bool clearViewOf(QTreeWidget* view, Document* document) {
  if (!view || resultViewTag(view) != document) return false;
  setResultViewTag(view, nullptr);
  view->clear();
  return true;
}

}  // namespace

// ---- Messages ----

EditorMessageRecord::~EditorMessageRecord() {
  if (owner && owner->editDocument && bookmarkNumber >= 0)
    owner->getMessageBookmarkLine(owner->editDocument, bookmarkNumber, 1);
}

void EditorMessageStore::clear(EditorMessageStore* store) {
  if (store) store->records.clear();
}

void clearMessageGroups(EditorMessageGroupList* groups) {
  if (!groups) return;
  try {
    groups->clear();
  } catch (const Exception& e) {
    throw Exception(u"20120817121: " + std::u16string(e.className()) + u": " + e.message());
  } catch (const std::exception& e) {
    throw Exception(u"20120817121: std::exception: " + toU16(e.what()));
  }
}

// ---- Seams ----

DocumentSettings& documentSettingsWithoutRecord() {
  static DocumentSettings settings;
  return settings;
}

DocumentSettings documentSettings() {
  const EditorSettings* record = appSettings();
  if (!record) return documentSettingsWithoutRecord();
  DocumentSettings settings;
  settings.Flags2V45 = record->Flags2V45;
  settings.Flags5 = record->Flags5;
  settings.OpenedFilesSortBy = record->OpenedFilesSortBy;
  settings.EditorMaxLineLengthToParse = record->EditorMaxLineLengthToParse;
  settings.Flags4 = record->Flags4;
  settings.TipFlags = record->TipFlags;
  settings.StructureSplitPositionV16 = record->StructureSplitPositionV16;
  return settings;
}

uint32_t* documentTipFlags() {
  EditorSettings* record = appSettings();
  return record ? &record->TipFlags : &documentSettingsWithoutRecord().TipFlags;
}

void markDocumentModifiedState(EditDocument* document) {
  if (auto* owner = document ? reinterpret_cast<Document*>(document->tag) : nullptr) owner->updateModifiedMark();
}

void setDocumentWindowServices(DocumentWindowServices* services) {
  installedDocumentWindow() = services;
  setMainWindowServices(services);
}

DocumentWindowServices* noDocumentWindow();  // nodocumentwindow.cpp

DocumentWindowServices* documentWindowServices() { return installedDocumentWindow() ? installedDocumentWindow() : noDocumentWindow(); }

QTreeWidgetItem* DocumentResultViews::addDocumentListEntry(Document* document, int flags) {
  QTreeWidget* list = documentWindowServices()->openedListView();
  if (!list) return nullptr;
  auto* item = new QTreeWidgetItem(list);
  document->fillDocumentListItem(item);
  item->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(document)));
  setDocumentListRowTexts(document, item);
  if (flags & 8) sortOpenedDocumentsList(list);
  return item;
}

void DocumentResultViews::fillDocumentListItem(Document* document, QTreeWidgetItem* item) {
  if (item) item->setIcon(0, documentListIcon(document));
}

void setDocumentResultViews(DocumentResultViews* views) { installedResultViews() = views; }

DocumentResultViews* documentResultViews() {
  static DocumentResultViews least;
  return installedResultViews() ? installedResultViews() : &least;
}

void setWebDocumentDownloader(WebDocumentDownloader downloader) { installedDownloader() = std::move(downloader); }

int downloadDocumentFromWeb(WebRequest* options) {
  if (!options || !installedDownloader()) return -1;
  return installedDownloader()(options);
}

void setDocumentTickSource(std::function<uint64_t()> source) { tickSource() = std::move(source); }

namespace {
bool allDocumentsSaved(const AppOwnedList* documents) {
  if (!documents) return false;
  for (uint32_t i = 0; i < documents->inarray; ++i) {
    auto* info = dynamic_cast<Document*>(documents->at(i));
    if (info && info->editDocument && info->editDocument->modified()) return false;
  }
  return true;
}
}  // namespace

void installDocumentLayer() {
  setAllDocumentsSavedCheck(allDocumentsSaved);
  setSchemeLexerFactory([](const QString& syntaxScheme, const QString& colourScheme) -> QsciLexer* {
    RuntimeState* state = editorApplication ? editorApplication->engineState : nullptr;
    if (!state || !state->schemeDocument || syntaxScheme.isEmpty()) return nullptr;
    try {
      return createSchemeLexer(*state->schemeDocument, syntaxScheme.toStdU16String(),
                               colourScheme.toStdU16String());
    } catch (const std::exception&) {
      return nullptr;  // a scheme that is not loaded shows plain text
    }
  });
}

// ---- Lookups ----

Document* resultViewTag(QTreeWidget* view) {
  if (!view) return nullptr;
  return reinterpret_cast<Document*>(view->property(kTagProperty).value<quintptr>());
}

void setResultViewTag(QTreeWidget* view, Document* document) {
  if (view) view->setProperty(kTagProperty, QVariant::fromValue(reinterpret_cast<quintptr>(document)));
}

Document* documentOfListItem(QTreeWidgetItem* item) {
  if (!item) return nullptr;
  return reinterpret_cast<Document*>(item->data(0, Qt::UserRole).value<quintptr>());
}

namespace {

// Every live document by its id. A tab holds its document's id, never its address: a tab that a
// document outlived by mistake answers no document instead of a freed one.
struct LiveDocuments {
  std::mutex lock;
  std::unordered_map<uint64_t, Document*> byId;
};

LiveDocuments& liveDocuments() {
  static LiveDocuments* live = new LiveDocuments;  // documents may go after static destruction began
  return *live;
}

// Calls fn with every tab set that has a tab strip, and the strip.
template <class Fn>
void forEachTabSet(Fn fn) {
  RuntimeState* state = appEngineState();
  if (!state || !state->tabSets) return;
  for (uint32_t i = 0; i < state->tabSets->inarray; ++i) {
    const ControlPairRecord* set = state->tabSets->items[i];
    if (auto* tabs = set ? qobject_cast<QTabBar*>(set->tabControl) : nullptr) fn(set, tabs);
  }
}

}  // namespace

Document* documentById(uint64_t id) {
  LiveDocuments& live = liveDocuments();
  std::lock_guard<std::mutex> hold(live.lock);
  const auto found = live.byId.find(id);
  return found == live.byId.end() ? nullptr : found->second;
}

Document* tabDocument(QTabBar* tabs, int index) {
  if (!tabs || tabs->count() == 0) return nullptr;
  if (index == -1) index = tabs->currentIndex();
  if (index < 0 || index >= tabs->count()) return nullptr;
  const QVariant data = tabs->tabData(index);
  return data.isValid() ? documentById(data.value<quint64>()) : nullptr;
}

int tabIndexOfDocument(QTabBar* tabs, Document* document) {
  if (!tabs) return -1;
  if (!document) return tabs->currentIndex();
  for (int i = 0; i < tabs->count(); ++i)
    if (tabDocument(tabs, i) == document) return i;
  return -1;
}

void setTabDocument(QTabBar* tabs, int index, Document* document) {
  if (tabs) tabs->setTabData(index, document ? QVariant::fromValue(quint64(document->documentId)) : QVariant());
}

void repointDocumentTabs(Document* from, Document* to) {
  if (!from || !to || from == to) return;
  forEachTabSet([&](const ControlPairRecord* set, QTabBar* tabs) {
    for (int i = 0; i < tabs->count(); ++i)
      if (tabDocument(tabs, i) == from) setTabDocument(tabs, i, to);
    // A view still showing the old text would take typing that no save ever writes.
    auto* view = qobject_cast<EditView*>(set->editView);
    if (view && from->editDocument && to->editDocument && view->editDocument() == from->editDocument)
      view->setEditDocument(to->editDocument);
  });
}

Document* findDocumentOfEditDocument(const AppOwnedList* documents, EditDocument* document, int flags) {
  if (!(flags & 1) || !documents || !document) return nullptr;
  for (uint32_t i = 0; i < documents->inarray; ++i) {
    auto* info = dynamic_cast<Document*>(documents->at(i));
    if (info && info->editDocument == document) return info;
  }
  return nullptr;
}

// ---- Lifetime ----

namespace {
std::atomic<uint64_t> lastDocumentId{0};
}  // namespace

Document::Document(QTabBar* tabs) : tabControl(tabs), documentId(++lastDocumentId) {
  {
    LiveDocuments& live = liveDocuments();
    std::lock_guard<std::mutex> hold(live.lock);
    live.byId.emplace(documentId, this);
  }
  messageStore = std::make_unique<EditorMessageStore>();
  messageGroups = std::make_unique<EditorMessageGroupList>(true);
  try {
    editDocument = new EditDocument();
  } catch (const std::exception&) {
    editDocument = nullptr;
  }
  if (editDocument) {
    // The shared set-up: the main window hears of changes; long lines are not parsed.
    setupEditDocument(editDocument, 0x40);
    bookmarkMarkers = editDocument->createMarks(false);
    lineMarkers = editDocument->createMarks(true);
    editDocument->tag = reinterpret_cast<intptr_t>(this);
  }
  fileTime = 0;
  if (!messageStore->counts) messageStore->counts = std::make_unique<IntStoreW>();
  messageStore->counts->ensureCount(1, 0);
  (*messageStore->counts)[0] = 0;
  messagesSortColumn = (documentSettings().Flags2V45 & 0x20) ? 7 : 0;
}

void Document::releaseEditDocument(EditDocument*& document) {
  if (!document) return;
  // A view may still paint the document until it is freed: it must not reach this object then.
  document->tag = 0;
  document->setParent(nullptr);
  documentWindowServices()->queueDocumentForFree(document);
  document = nullptr;
}

void Document::leaveTabsAndOpenList() {
  // Normally closing removed the tabs first; a tab that still holds this document goes now, so
  // that no strip keeps a tab without a document.
  forEachTabSet([&](const ControlPairRecord*, QTabBar* tabs) {
    for (int i = tabs->count(); i-- > 0;)
      if (tabs->tabData(i).isValid() && tabs->tabData(i).value<quint64>() == documentId) tabs->removeTab(i);
  });
  if (RuntimeState* state = appEngineState(); state && state->openDocuments) {
    AppOwnedList* open = state->openDocuments;
    for (uint32_t i = open->inarray; i-- > 0;) {
      if (open->items[i] != static_cast<AppOwned*>(this)) continue;
      open->items[i] = nullptr;  // this object is being destroyed already: the list must not delete it
      open->removeAt(i);
    }
  }
}

Document::~Document() {
  {
    LiveDocuments& live = liveDocuments();
    std::lock_guard<std::mutex> hold(live.lock);
    live.byId.erase(documentId);
  }
  leaveTabsAndOpenList();
  // A document handed to the Batch Wizard leaves that list: it never names a freed document.
  if (RuntimeState* state = appEngineState(); state && state->batchWizardDocuments) {
    AppOwnedList* handed = state->batchWizardDocuments;
    for (uint32_t i = handed->inarray; i-- > 0;)
      if (handed->items[i] == static_cast<AppOwned*>(this)) handed->removeAt(i);
  }
  updateDocumentListEntry(2);
  Document* current = documentWindowServices()->currentDocument();
  delete undoCopy;
  undoCopy = nullptr;
  delete redoCopy;
  redoCopy = nullptr;
  clearResultViews(current == this ? 3 : 1);
  releaseEditDocument(structureDocument);
  linkList.reset();
  if (linkLists) LinkListsRecord::destroyLists(linkLists.get());
  linkLists.reset();
  webOptions.reset();
  // The records' bookmarks go all at once rather than one by one as each record is destroyed.
  if (bookmarkMarkers) bookmarkMarkers->clear();
  currentMessage = nullptr;
  messageStore.reset();
  freeMessageGroups();
  messageGroups.reset();
  bookmarkMarkers = nullptr;
  lineMarkers = nullptr;
  releaseEditDocument(editDocument);
  deleteFileQuietly(tempCopyPath);
  deleteFileQuietly(previewCopyPath);
}

void deleteDocument(Document* document) { delete document; }

void freeAllMajorChangeCopies(const AppOwnedList* documents) {
  if (!documents) return;
  for (uint32_t i = 0; i < documents->inarray; ++i) {
    auto* info = dynamic_cast<Document*>(documents->at(i));
    if (!info) continue;
    delete info->undoCopy;
    info->undoCopy = nullptr;
    delete info->redoCopy;
    info->redoCopy = nullptr;
  }
}

// ---- Predicates ----

bool Document::canReload() const {
  if (flags & kBrowserSource) return true;
  if (flags & kFormerBrowserSource) return false;
  return hasFilePath || (webOptions && !webOptions->url.isEmpty());
}

bool Document::isEditable() const { return editDocument && !editDocument->readOnly(); }

bool Document::acceptsTextTools() const { return documentType == 1 || documentType == 7 || documentType == 33; }

bool Document::isValidatable() const {
  switch (documentType) {
    case 1: case 11: case 13: case 33: case 38: return true;
    default: return resultHandle >= 0;
  }
}

bool Document::hasText() const {
  if (flags & kBrowserSource) return false;
  return editDocument && editDocument->linesCount() > 0;
}

int Document::getDocumentType() const {
  return (documentType == 7 && secondaryType != 0) ? secondaryType : documentType;
}

// ---- Copying ----

int Document::assignFrom(Document* source, int copyFlags) {
  if (!source) return -2;
  linkList.reset();
  if (linkLists) LinkListsRecord::destroyLists(linkLists.get());
  linkLists.reset();

  secondaryType = source->secondaryType;
  fileName = source->fileName;
  codePage = source->codePage;
  usePreamble = source->usePreamble;
  copyPath = source->copyPath;
  filePath = source->filePath;
  hasFilePath = source->hasFilePath;
  fileTime = source->fileTime;
  fileTimeValid = source->fileTimeValid;
  fileSize = source->fileSize;
  documentType = source->documentType;
  stateFlags = source->stateFlags;
  flags = source->flags;
  overlongLines = source->overlongLines;
  configNumber = source->configNumber;
  lastDiskCheck = source->lastDiskCheck;
  layoutLineCount = source->layoutLineCount;
  messagesView = source->messagesView;
  lineMessagesView = source->lineMessagesView;
  linksView = source->linksView;
  tagCountView = source->tagCountView;
  messagesSortColumn = source->messagesSortColumn;
  linksSortColumn = source->linksSortColumn;
  tagCountSortColumn = source->tagCountSortColumn;
  bomLength = source->bomLength;
  saveCodePage = source->saveCodePage;
  saveUsePreamble = source->saveUsePreamble;
  resultFlags = source->resultFlags;
  tabColor = source->tabColor;
  if (editDocument && source->editDocument)
    editDocument->setSchemes(source->editDocument->syntaxScheme(), source->editDocument->colourScheme());

  source->webOptions.reset();
  webOptions.reset();
  currentMessage = nullptr;
  undoCopy = nullptr;
  redoCopy = nullptr;
  deleteFileQuietly(tempCopyPath);
  deleteFileQuietly(previewCopyPath);
  tabControl = (copyFlags & 4) ? nullptr : source->tabControl;

  if (copyFlags & 2) {
    clearResultViews(1);
  } else {
    resultHandle = source->resultHandle;
    configNumber = source->configNumber;
    resultsStale = source->resultsStale;
    source->clearResultViews(9);
  }
  EditorMessageStore::clear(messageStore.get());
  messageStore->counts.reset();
  clearMessageGroups(messageGroups.get());
  return 0;
}

// ---- Document list and result views ----

QTreeWidgetItem* Document::addDocumentListEntry(int what) {
  return documentResultViews()->addDocumentListEntry(this, what);
}
void Document::fillDocumentListItem(QTreeWidgetItem* item) {
  documentResultViews()->fillDocumentListItem(this, item);
}
void Document::updateModifiedMark() { documentResultViews()->updateModifiedMark(this); }

void Document::updateDocumentListEntry(int what) {
  if (what & 1) addDocumentListEntry(what);
  QTreeWidget* list = documentWindowServices()->openedListView();
  if (!list) return;
  if (what & 2) {
    list->setUpdatesEnabled(false);
    for (int i = 0; i < list->topLevelItemCount();) {
      if (documentOfListItem(list->topLevelItem(i)) == this)
        delete list->takeTopLevelItem(i);  // the same index is looked at again
      else
        ++i;
    }
    list->setUpdatesEnabled(true);
  }
  if (what & 4) {
    list->setUpdatesEnabled(false);
    bool found = false;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
      QTreeWidgetItem* item = list->topLevelItem(i);
      if (documentOfListItem(item) != this) continue;
      found = true;
      fillDocumentListItem(item);
      setDocumentListRowTexts(this, item);
    }
    if (!found) addDocumentListEntry(8);
    if (what & 8) sortOpenedDocumentsList(list);
    list->setUpdatesEnabled(true);
  }
}

void Document::clearResultViews(int clearFlags) {
  DocumentWindowServices* form = documentWindowServices();
  Document* shownInMessages = messagesView ? resultViewTag(messagesView) : nullptr;
  if (clearFlags & 1) {
    bool changed = false;
    changed |= clearViewOf(messagesView, this);
    changed |= clearViewOf(form->resultView(ResultView::Errors), this);
    changed |= clearViewOf(form->resultView(ResultView::Warnings), this);
    changed |= clearViewOf(lineMessagesView, this);
    changed |= clearViewOf(form->resultView(ResultView::Grouped), this);
    changed |= clearViewOf(form->resultView(ResultView::Styles), this);
    changed |= clearViewOf(form->resultView(ResultView::Accessibility), this);
    clearViewOf(tagCountView, this);  // not counted as a change
    changed |= clearViewOf(linksView, this);

    resultsStale = true;
    linkCount = 0;
    if (linkList) {
      if (!linkList->counts) linkList->counts = std::make_unique<IntStoreW>();
      linkList->counts->ensureCount(1, 0);
      (*linkList->counts)[0] = 0;
    }
    if (messageStore) messageStore->collected = false;
    if (changed) showResultsText(nullptr, 0);
    if (lineMarkers) lineMarkers->clear();
    for (int which = 1; which <= 2; ++which) {
      EditView* view = form->documentView(which);
      if (view && editDocument && view->editDocument() == editDocument) view->clearHighlight();
    }
    if (resultHandle >= 0 && !(clearFlags & 8)) engineFreeHandle(resultHandle, 0);
    resultHandle = -1;
    stateFlags &= ~kStructureBuilt;
    releaseEditDocument(structureDocument);
    if (clearFlags & 2) clearFlags |= 4;
    if (tabControl) form->updateTabCaption(this, tabControl, 0);
  }
  if (clearFlags & 2) {
    bool skip = (clearFlags & 0x10) && messagesView && shownInMessages != this;
    if (!skip) updateResultViews(clearFlags & 4);
  }
}

// ---- Titles and captions ----

StrStoreW& Document::getDocumentTitle(StrStoreW& out, int titleFlags) {
  out.setString(u"");
  if (titleFlags & 0x800) {
    std::u16string path = filePath.toU16String();
    // Trim, and reduce doubled separators to one.
    size_t first = path.find_first_not_of(u" \t\r\n");
    size_t last = path.find_last_not_of(u" \t\r\n");
    path = first == std::u16string::npos ? std::u16string() : path.substr(first, last - first + 1);
    std::u16string collapsed;
    for (char16_t c : path)
      if (!(c == u'/' && !collapsed.empty() && collapsed.back() == u'/')) collapsed += c;
    out.setString(collapsed.c_str());
  }
  if (titleFlags & 0x200) titleFlags = 0x0A;
  if (titleFlags & 0x80) {
    std::u16string path = filePath.toU16String();
    size_t slash = path.rfind(u'/');
    size_t dot = path.rfind(u'.');
    out.setString(dot != std::u16string::npos && (slash == std::u16string::npos || dot > slash)
                      ? path.substr(dot + 1).c_str()
                      : u"");
  }
  if (titleFlags & 0x40) {
    if (hasFilePath) {
      out = filePath;
    } else {
      std::u16string name = tempFolderPath() + u"/" + toU16(std::to_string(::getpid())) + u"-" +
                            toU16(std::to_string(reinterpret_cast<intptr_t>(this))) + u".html";
      out.setString(name.c_str());
    }
  }
  auto fileNameOnly = [&](StrStoreW& into) {
    if (filePath.isEmpty()) {
      into.setString(u"[Untitled]");
    } else {
      StrStoreW part(0, size_t(0));
      getFileNamePart(part, filePath.c_str(), false);
      into = part;
    }
  };
  if (titleFlags & 0x01) fileNameOnly(out);
  if (titleFlags & 0x02) {
    out = filePath;
    if (filePath.isEmpty() && !(titleFlags & 0x400)) out.setString(u"[Untitled]");
  }
  if ((titleFlags & 0x08) && !hasFilePath) {
    if (flags & kBrowserSource) {
      out = baseAddress;
    } else if (webOptions) {
      if ((titleFlags & 0x20) && (webOptions->flags & WebRequest::kRedirected) &&
          !webOptions->location.isEmpty())
        out = webOptions->location;
      else if (!webOptions->url.isEmpty())
        out = webOptions->url;
    }
  }
  if (titleFlags & 0x10) {
    if (flags & kBrowserSource) {
      out.setString(u"WB Source");
    } else if (!hasFilePath && webOptions && !webOptions->url.isEmpty()) {
      StrStoreW segment(0, size_t(0));
      getUrlFileName(segment, webOptions->url.c_str(), 3);
      if (segment.isEmpty() || segment.length >= 26) {
        std::u16string address = webOptions->url.toU16String();
        if (address.size() > 25) address = address.substr(address.size() - 25);
        out.setString((u"..." + address).c_str());
      } else {
        out = segment;
      }
    } else {
      fileNameOnly(out);
    }
    if (editDocument && editDocument->modified() && !(titleFlags & 0x100)) out += u"**";
  }
  return out;
}

StrStoreW& Document::getQuotedTitle(StrStoreW& out, int quoteFlags) {
  out.setString(u"");
  if (!(quoteFlags & 1)) return out;
  StrStoreW part(0, size_t(0));
  if (isWebDocument()) {
    out.setString(u"\"");
    out += getDocumentTitle(part, 0x110);
    out += u"\" [";
    out += getDocumentTitle(part, 0x0A);
    out += u"]";
  } else {
    out.setString(u"\"");
    out += getDocumentTitle(part, 1);
    out += u"\"";
  }
  return out;
}

const StrStoreW* Document::getPathOrUrl() const {
  if (webOptions && !webOptions->url.isEmpty()) return &webOptions->url;
  return &filePath;
}

const StrStoreW* Document::getSourceAddress() const {
  if (webOptions && !webOptions->location.isEmpty()) return &webOptions->location;
  if (webOptions && !webOptions->url.isEmpty()) return &webOptions->url;
  return &filePath;
}

bool Document::isWebDocument() const { return !hasFilePath && webOptions && !webOptions->url.isEmpty(); }

const char16_t* Document::getCountsCaption(int captionFlags) {
  returnText.setString(u"");
  const char16_t* answer = nullptr;
  if ((captionFlags & 1) && resultHandle >= 0 && QEL.QELGetIntegerEZ) {
    int errors = QEL.QELGetIntegerEZ(resultHandle, 6000);
    if (errors >= 0) {
      int warnings = QEL.QELGetIntegerEZ(resultHandle, 6001);
      char buffer[48];
      std::snprintf(buffer, sizeof buffer, "%02de,%02dw", errors, warnings);
      returnText.setString(toU16(buffer).c_str());
      answer = returnText.c_str();
    }
  }
  const RequestCredentials* credentials = webOptions ? webOptions->credentials.get() : nullptr;
  if ((captionFlags & 4) && webOptions) answer = credentials ? credentials->userName.c_str() : u"";
  if ((captionFlags & 8) && webOptions) answer = credentials ? credentials->password.c_str() : u"";
  if ((captionFlags & 0x10) && webOptions) answer = webOptions->url.c_str();
  if (captionFlags & 0x20) {
    const StrStoreW* base = getLinkBaseAddress();
    return base ? base->c_str() : nullptr;
  }
  if ((captionFlags & 2) && !answer) answer = returnText.c_str();
  return answer;
}

const StrStoreW* Document::getLinkBaseAddress() {
  if (flags & kNameLocked) return &baseAddress;
  if (resultHandle >= 0 && QEL.QELGetInteger4EZW && QEL.QELGetString4W) {
    int array = QEL.QELGetInteger4EZW(resultHandle, 23000, u"basehref");
    if (array >= 0) {
      returnText.setString(QEL.QELGetString4W(resultHandle, 20000, array, 0));
      returnText.decodeCharacterReferences(0);
      return &returnText;
    }
  }
  if (flags & kBrowserSource) return &baseAddress;
  if (webOptions) {
    if ((webOptions->flags & WebRequest::kRedirected) && !webOptions->location.isEmpty())
      return &webOptions->location;
    if (!webOptions->url.isEmpty()) return &webOptions->url;
  }
  if (hasFilePath) return &filePath;
  return nullptr;
}

uint32_t Document::getTabColor() const {
  if ((documentSettings().Flags5 & 0x20000) && resultHandle >= 0 && QEL.QELGetIntegerEZ) {
    if (QEL.QELGetIntegerEZ(resultHandle, 6000) > 0) return 0xA6A6FF;
    if (QEL.QELGetIntegerEZ(resultHandle, 6001) > 0) return 0xA6FFFF;
    return 0xA6FFA6;
  }
  return tabColor;
}

int Document::getInfo(int code) {
  switch (code) {
    case 1:
      if (isXhtmlDoctype(editDocument))
        stateFlags |= kXhtmlDoctype;
      else
        stateFlags &= ~kXhtmlDoctype;
      return int(stateFlags & kXhtmlDoctype);
    case 2: return editDocument ? editDocument->linesCount() : 0;
    case 3: return resultHandle >= 0 ? 1 : 0;
    case 4: return configNumber;
    default: return -1;
  }
}

int Document::getMessageValue(int index, int valueFlags) const {
  if (resultHandle < 0 || !QEL.QELGetInteger2EZ) return -1;
  if (valueFlags & 1) return QEL.QELGetInteger2EZ(resultHandle, 15010, index);
  if (valueFlags & 2) return QEL.QELGetInteger2EZ(resultHandle, 15011, index);
  return -1;
}

StrStoreW& Document::getEncodingName(StrStoreW& out, int nameFlags) const {
  if (!(nameFlags & 2)) out.setString(u"");
  int page = (nameFlags & 4) ? codePage : saveCodePage;
  std::u16string description;
  if (documentWindowServices()->encodingDescription(page, &description)) {
    if (nameFlags & 1) {
      out += u" [";
      out += description.c_str();
      out += u"]";
    } else {
      out += description.c_str();
    }
  }
  if (nameFlags & 8) out += u".";
  return out;
}

// ---- Loading ----

bool isXhtmlDoctype(EditDocument* document) {
  if (!document) return false;
  int lines = std::min(document->linesCount(), 2);
  for (int i = 0; i < lines; ++i) {
    std::u16string line = toLower(document->lineText(i));
    if (line.compare(0, 9, u"<!doctype") == 0 && line.find(u"xhtml") != std::u16string::npos) return true;
  }
  return false;
}

namespace {

// A byte count with thousands separators, as the boxes show sizes.
std::u16string groupedDecimal(uint64_t value) {
  const std::string digits = std::to_string(value);
  std::u16string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += u',';
    out += char16_t(digits[i]);
  }
  return out;
}

}  // namespace

std::u16string fileTooLargeText(uint64_t size) {
  return u"The file holds " + groupedDecimal(size) + u" bytes; Orvane opens files of at most " +
         groupedDecimal(FileStoreW::kMaxLoadBytes) + u" bytes (1 GB).";
}

int loadDocumentFromFile(DocumentLoadRequest& request) {
  EditDocument* document = request.document;
  if (!document) return -2;
  struct stat info {};
  if (!request.fileName.empty() && !statFile(request.fileName, &info)) return -3;
  // A file the loader would refuse is refused by its size before any of it is read.
  if (!request.fileName.empty() && S_ISREG(info.st_mode) && uint64_t(info.st_size) > FileStoreW::kMaxLoadBytes) {
    if (request.errorText) request.errorText->setString(fileTooLargeText(uint64_t(info.st_size)).c_str());
    return kLoadTooLarge;
  }

  Document* owner = request.owner;
  DocumentWindowServices* form = documentWindowServices();
  EditView* view = form->activeEditView();
  bool frozen = false;
  int topLine = 0;
  EditPosition caret{};
  auto resume = [&] {
    if (frozen) view->setUpdatesEnabled(true);
    frozen = false;
  };
  try {
    if (view && view->editDocument() == document) {
      topLine = view->topLine();
      caret = editGetCursorPos(view);
      view->setUpdatesEnabled(false);
      frozen = true;
    }
    form->removeEditorMarkers(document);

    bool hint = (request.requestedCodePage == 1200 || request.requestedCodePage == 1201) && owner &&
                !(owner->flags & Document::kReadFromFile) && owner->webOptions &&
                owner->webOptions->responseCharset.equalsNoCase(u"utf-16");
    int detected = -1;
    if (!request.fileName.empty())
      detected = detectFileCodePage(request.fileName.c_str(), 0, owner ? &owner->bomLength : nullptr, hint ? 1 : 0);
    int chosen;
    if (hint && (detected == 1200 || detected == 1201))
      chosen = detected;
    else if (request.requestedCodePage >= 0)
      chosen = request.requestedCodePage;
    else
      chosen = detected >= 0 ? detected : 0;

    // The bytes are read once, for the UTF-8 test below, the encoding check and the load.
    EncodingCheckRequest check;
    if (!request.fileName.empty())
      check.fileName = request.fileName.c_str();
    else if (owner)
      check.sourceStream = request.sourceStream;
    // The system default stands for a text that names no code page: well-formed UTF-8 reads as
    // UTF-8, and only other bytes in the legacy ANSI code page.
    if (chosen == 0 && (check.fileName || check.sourceStream)) {
      const MemoryStream* source = check.getSourceStream();
      if (source) chosen = undeclaredTextCodePage(source->memory(), source->size());
    }

    std::u16string loadError;
    auto fail = [&](const std::u16string& message) {
      if (request.errorText) request.errorText->setString(message.c_str());
      resume();
      return -1;
    };
    bool loaded = false;
    if (owner) {
      owner->flags &= ~Document::kLoadFailed;
      check.codePage = chosen;
      bool accepted = true;
      if (check.fileName || check.sourceStream) accepted = checkDocumentEncoding(check);
      if (!accepted) {
        owner->flags |= Document::kLoadFailed;
        if (check.error && check.error->message && !check.error->message->isEmpty()) {
          if (!owner->fileErrorText.isEmpty()) owner->fileErrorText += u", ";
          owner->fileErrorText += *check.error->message;
        }
        resume();
        return -4;
      }
      MemoryStream* stream = (check.fileName || check.sourceStream) ? check.getResultStream() : nullptr;
      if (!stream) stream = request.sourceStream;
      if (stream) {
        std::string_view bytes(reinterpret_cast<const char*>(stream->memory()), stream->size());
        if (!document->loadFromBytes(bytes, chosen, &loadError)) return fail(loadError);
        loaded = true;
      }
      owner->flags |= Document::kReadFromFile;
    }
    if (!loaded && !request.fileName.empty()) {
      if (const MemoryStream* read = check.loadedStream.get()) {
        std::string_view bytes(reinterpret_cast<const char*>(read->memory()), read->size());
        if (!document->loadFromBytes(bytes, chosen, &loadError)) return fail(loadError);
      } else if (!document->loadFromFile(request.fileName, chosen, &loadError)) {
        return fail(loadError);
      }
    }
    if (frozen) {
      view->setTopLine(topLine);
      editGoToLineColumn(view, caret, 6);
    }
    resume();
    return 0;
  } catch (const Exception& e) {
    if (request.errorText) request.errorText->setString(e.message().c_str());
    resume();
    return -1;
  }
}

int Document::loadFromFile(DocumentLoadRequest& request) {
  fileErrorText.setString(u"");
  int requested = saveCodePage;
  if (flags & kDetectCodePage) {
    requested = -1;
    flags &= ~kDetectCodePage;
  }
  request.requestedCodePage = requested;
  request.errorText = &fileErrorText;
  request.document = editDocument;
  if (const int loaded = loadDocumentFromFile(request); loaded < 0) return loaded;
  saveCodePage = codePage = editDocument->codePage();
  saveUsePreamble = usePreamble = editDocument->hasPreamble();
  editDocument->setModified(false);
  updateModifiedMark();
  if (!request.fileName.empty()) setFileTime(request.fileName.c_str());
  if (flags & kBrowserSource) clearResultViews(0x13);
  return 0;
}

void Document::setFileTime(const char16_t* path) {
  if (!path) return;
  struct stat info {};
  if (statFile(path, &info)) {
    fileTime = modificationTime(info);
    fileSize = uint64_t(info.st_size);
    fileTimeValid = true;
  } else {
    setStatusImportant(u"fileinfoclass::setFileTime() failed");
    fileTime = 0;
    fileSize = 0;
    fileTimeValid = false;
  }
}

int Document::hasFileChangedOnDisk(int checkFlags) {
  if (!hasFilePath) return 0;
  uint64_t now = currentTick();
  // Within 500 ms of the last test the file is not looked at again, unless the caller must know
  // now (kTestNow: a pass that tests and then prompts through the tab selection).
  if (!(checkFlags & kTestNow) && now <= lastDiskCheck + 500) return 0;
  struct stat info {};
  bool exists = statFile(filePath.view(), &info);
  if (!fileTimeValid && (exists || !(checkFlags & 1))) return -1;
  if (exists) {
    int changed = (modificationTime(info) != fileTime || uint64_t(info.st_size) != fileSize) ? 1 : 0;
    lastDiskCheck = now;
    return changed;
  }
  if (!(checkFlags & 1)) return 2;
  if (fileTimeValid || fileSize != 0) {
    fileTime = 0;
    fileSize = 0;
    fileTimeValid = false;
    if (editDocument) editDocument->setModified(true);
    updateModifiedMark();
    return 2;
  }
  return 0;
}

int Document::reloadFromFile() {
  int result = 0;
  if (hasFilePath) {
    try {
      DocumentLoadRequest request;
      request.owner = this;
      request.fileName = filePath.toU16String();
      result = loadFromFile(request) == 0 ? 1 : -1;
    } catch (const std::exception&) {
      result = -1;
    }
  } else if (webOptions && !webOptions->url.isEmpty()) {
    // A file of our own in this instance's folder, made exclusively so no link is followed.
    std::string pattern = toPath(tempFolderPath() + u"/QELReloadFromWebXXXXXX");
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return -2;
    ::close(fd);
    std::u16string path = toU16(name.data());
    try {
      webOptions->downloadFile.setString(path.c_str());
      webOptions->downloadFlags = WebRequest::kRequestWaitUntilDone;
      if (downloadDocumentFromWeb(webOptions.get()) < 0) {
        result = -2;
      } else {
        saveCodePage = webOptions->getCodePage(saveCodePage);
        if (saveCodePage >= 0 && codePage < 0) {
          codePage = saveCodePage;
          usePreamble = saveUsePreamble;
        }
        DocumentLoadRequest request;
        request.owner = this;
        request.fileName = path;
        result = loadFromFile(request) == 0 ? 2 : -2;
      }
    } catch (const std::exception&) {
      result = -2;
    }
    ::unlink(name.data());
  }
  if (result >= 0) clearResultViews(3);
  return result;
}

void Document::markSaved(bool saved) {
  if (editDocument) editDocument->setModified(!saved);
  updateModifiedMark();
}

bool Document::hasOverlongLines(bool* computedNow, unsigned* longestLength, int* longestLine) {
  *longestLength = 0;
  *longestLine = 0;
  if (overlongLines == 0 || overlongLines == 1) {
    *computedNow = false;
    return overlongLines == 1;
  }
  int line = 0, length = 0;
  const bool answer = editDocument && editDocument->longestLine(&line, &length) &&
                      length > documentSettings().EditorMaxLineLengthToParse;
  if (length > 0) {
    *longestLength = unsigned(length);
    *longestLine = line + 1;
  }
  overlongLines = answer ? 1 : 0;
  *computedNow = true;
  return answer;
}

bool Document::detectCodePage(int* result) const {
  if ((flags & kReadFromFile) || saveCodePage != -1 || !editDocument) return false;
  std::string buffer;
  int lines = editDocument->linesCount();
  for (int i = 0; i < lines && buffer.size() <= 2048; ++i) buffer += utf16ToUtf8(editDocument->lineText(i));
  int detected = detectBufferCodePage(buffer.data(), buffer.size(), getDocumentType());
  if (detected < 0) return false;
  *result = detected;
  return true;
}
