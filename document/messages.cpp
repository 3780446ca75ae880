// The messages of a document's result: reading them into records with their counts and category
// groups the first time something needs them, the bookmarks that follow them through edits, the
// document's numbered counts, and the link list's reading on the same road. See Document.h.
//
// Reading is lazy: a new result clears the store's "collected" mark and the first reader fills the
// store. Counts that have not been filled yet read as 0, never as a failure.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <new>
#include <string>

#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/enginebinding.h"
#include "app/messagebox.h"
#include "app/runtimestate.h"
#include "core/charclass.h"
#include "document/document.h"
#include "document/editadapter.h"
#include "document/editdocument.h"
#include "document/linkreader.h"

namespace {

// Offered at most once per program run, however many results ask for it.
std::atomic<bool> phpTipConsidered{false};
// The bookmark limit is told once per program run.
std::atomic<bool> bookmarkLimitShown{false};

constexpr int kMaxBookmarkNumber = 10000;

// An entry of a count store, 0 beyond its end or without a store.
int32_t countEntry(const IntStoreW* counts, unsigned entry) {
  return counts && entry < counts->count ? (*counts)[entry] : 0;
}

const char16_t* resultText(int32_t result, int32_t key, int32_t index) {
  return QEL.QELGetString2W ? QEL.QELGetString2W(result, key, index) : nullptr;
}

int32_t resultInteger(int32_t result, int32_t key, int32_t index) {
  return QEL.QELGetInteger2EZ ? QEL.QELGetInteger2EZ(result, key, index) : -1;
}

int32_t resultCount(int32_t result, int32_t key) {
  return QEL.QELGetIntegerEZ ? QEL.QELGetIntegerEZ(result, key) : -1;
}

// The caption of a group in the results trees; only the category is escaped, the rest is markup.
std::u16string groupCaption(const StrStoreW& category) {
  std::u16string caption = u"<b>";
  for (char16_t c : category.view()) {
    switch (c) {
      case u'&': caption += u"&amp;"; break;
      case u'<': caption += u"&lt;"; break;
      case u'>': caption += u"&gt;"; break;
      default: caption += c;
    }
  }
  return caption + u"</b>";
}

void showBookmarkLimit() {
  documentWindowServices()->showMessage(
      u"The maximum number of bookmarks has been exceeded. This is usually caused by more messages than can be "
      u"properly bookmarked. Clicking on some messages may not take you to the correct location in the document. "
      u"One possible solution to this problem is to reduce the maximum number of errors and/or warnings Orvane will "
      u"generate before aborting. This can be set in the Zarerizuz Engine Options. This message is only displayed "
      u"once per session.",
      u"Orvane: Maximum Number of Bookmarks Exceeded", 0x102, u"Too many bookmarks.", nullptr);
}

}  // namespace

// ---- Records and groups ----

std::u16string messageBookmarkName(int number) {
  const std::string digits = std::to_string(number);
  return u"mark" + std::u16string(digits.begin(), digits.end());
}

int EditorMessageRecord::getKind() const {
  if (flags & 1) return 4;
  if (flags & 2) return 2;
  return 1;
}

void EditorMessageRecord::getCategoryText(StrStoreW& out, bool append) const {
  if (!append) out.setString(u"");
  std::u16string prefix = (flags & 2) ? u"Accessibility" : (flags & 1) ? u"Styles" : u"";
  if (!category.isEmpty()) prefix = (prefix.empty() ? u"Grouped" : prefix) + u"->" + category.toU16String();
  if (!prefix.empty()) out += (u"(" + prefix + u") ").c_str();
  out += text;
}

int compareMessageGroups(const EditorMessageGroup* a, const EditorMessageGroup* b) {
  return compareNoCase(a->categoryText.text.c_str(), b->categoryText.text.c_str());
}

// ---- Collecting ----

int Document::collectEngineMessages(int what) {
  int result = 0;
  if (what & 1) {
    // Only a list whose counts say "not filled" is read again under 0x10; a list without counts
    // counts as not filled.
    const bool read = !(what & 0x10) || !linkList || countEntry(linkList->counts.get(), kLinkCountFilled) == 0;
    if (read) {
      const StrStoreW* base = getLinkBaseAddress();
      if (!base || base->isEmpty())
        baseAddress.setString(u"");
      else if (base != &baseAddress)
        baseAddress = *base;
      result = fillLinkStoreFromEngine(resultHandle, linkList, linkLists, webOptions.get(), &linkCount,
                                       baseAddress.c_str(), linkEngineCallsFrom());
      if (what & 0x20) updateLinkArray(linkList.get(), 5);
    }
  }
  if (what & 2) {
    if (resultHandle < 0) return 1;
    const int links = collectEngineMessages(1);
    if (links < 0 || !linkList)
      result = -2;
    else
      linkCheckWalk(linkList.get(), nullptr);
  }
  if (!(what & 8)) return result;

  EditorMessageStore& store = *messageStore;
  if (store.collected) return 3;
  // The bookmarks go at once, so that destroying the records need not look each one up.
  if (bookmarkMarkers) bookmarkMarkers->clear();
  currentMessage = nullptr;
  EditorMessageStore::clear(&store);
  store.counts.reset();
  clearMessageGroups(messageGroups.get());
  if (resultHandle < 0) {
    store.collected = true;
    return 4;
  }
  const int32_t res = resultHandle;

  resultFlags = QEL.QELGetFlag ? QEL.QELGetFlag(res, qel::kFlagsResult, 0) : 0;
  if ((resultFlags & qel::kResultOfferPhpTip) && !phpTipConsidered.exchange(true)) {
    const EditorSettings* settings = appSettings();
    EditorApplication* app = editorApplication;
    if (settings && (settings->TipFlags & 0x4000) && app && app->engineState)
      RuntimeState::postCommand(app->engineState, u"-IFACETIPFLAGPHPSYNTAXCHECK", RuntimeState::kPostUnique);
  }

  const int32_t count = resultCount(res, qel::kResMessages);
  store.counts = std::make_unique<IntStoreW>();
  store.counts->setAt(0, count);
  const uint32_t listOptions = documentSettings().Flags2V45;
  int32_t tally[23] = {};
  EditorMessageGroup key;
  for (int32_t i = 1; i <= count; ++i) {
    EditorMessageRecord* record = new (std::nothrow) EditorMessageRecord;
    if (!record) {
      result = -1;
      break;
    }
    store.records.add(record);
    store.collected = false;
    record->index = i;
    record->owner = this;
    record->type = resultInteger(res, qel::kMsgType, i);
    record->line = resultInteger(res, qel::kMsgLine, i);
    record->character = resultInteger(res, qel::kMsgChar, i);
    record->spanLength = resultInteger(res, qel::kMsgLength, i);
    record->flags = resultInteger(res, qel::kMsgFlags, i);
    const char16_t* text = resultText(res, qel::kResMessageText, i);
    record->text.setString(text ? text : u"");
    if (const char16_t* match = resultText(res, qel::kResMessageMatchText, i))
      record->matchText = std::make_unique<StrStoreW>(match);
    record->canDisableByText = resultInteger(res, qel::kMsgMayDisable, i) != 0;
    const char16_t* category = resultText(res, qel::kResMessageCategory, i);
    record->category.setString(category ? category : u"");
    record->flagNumber = resultInteger(res, qel::kMsgFirstProgramFlag, i);
    record->secondFlagNumber = resultInteger(res, qel::kMsgSecondProgramFlag, i);
    record->messageId = resultInteger(res, qel::kMsgId, i);
    const char16_t* typeName = QEL.QELGetString6W ? QEL.QELGetString6W(qel::kTextTypeName, record->type) : nullptr;
    record->typeName.assign(typeName);

    const int kindBits = record->flags & 3;
    const bool engineCategory = !record->category.isEmpty();
    if (!engineCategory) {
      if (kindBits == 0)
        record->inMainTab = 1;
      else
        record->category.setString(u"No Category");
    }
    if ((record->flags & 1) && (listOptions & EditorSettings::kListStyleMessages)) record->inMainTab = 1;
    if ((record->flags & 2) && (listOptions & EditorSettings::kListAccessibilityMessages)) record->inMainTab = 1;
    if (engineCategory && kindBits == 0 && (listOptions & EditorSettings::kListOtherCategorisedMessages))
      record->inMainTab = 1;

    if (!record->category.isEmpty()) {
      key.categoryText.text = record->category;
      const int found = messageGroups->findSorted(&key, compareMessageGroups);
      if (found < 0) {
        auto group = std::make_unique<EditorMessageGroup>();
        group->categoryText.text = record->category;
        const StrStoreW caption(groupCaption(record->category).c_str());
        group->categoryText.setSubString(0, &caption);
        group->kinds[3] = record->getKind();
        messageGroups->add(group.get(), compareMessageGroups);
        group.release();
      } else {
        messageGroups->at(uint32_t(found))->kinds[3] |= record->getKind();
      }
    }

    switch (record->type) {
      case 1: record->iconIndex = 0; break;
      case 2: record->iconIndex = 1; break;
      case 4: record->iconIndex = 2; break;
      case 3: record->iconIndex = 3; break;
      default: break;
    }
    if (record->iconIndex >= 0) {
      const int icon = record->iconIndex;
      tally[1 + icon] += record->inMainTab;
      if (record->type == 1) ++tally[21];
      if (record->type == 2) ++tally[22];
      if (record->flags & 1)
        ++tally[9 + icon];
      else if (record->flags & 2)
        ++tally[13 + icon];
      else if (engineCategory)
        ++tally[5 + icon];
    }
    if (record->line > 0) record->lineNumberText = SmallStrW(record->line);
  }
  for (int block = 0; block < 4; ++block)
    for (int icon = 0; icon < 4; ++icon) tally[17 + block] += tally[1 + block * 4 + icon];
  for (unsigned entry = 1; entry <= 22; ++entry) store.counts->setAt(entry, tally[entry]);
  store.collected = true;
  setMessageBookmarks();
  return result;
}

int Document::getMessageBookmarkLine(EditDocument* document, int number, int bookmarkFlags) {
  if (!bookmarkMarkers || !document) return -1;
  EditMark* mark = bookmarkMarkers->find(messageBookmarkName(number));
  if (!mark || !mark->isValid()) return -1;
  const int line = document->lineByOffset(mark->offset()) + 1;
  if (bookmarkFlags & 1) bookmarkMarkers->remove(mark);
  return line;
}

int Document::getErrorWarningMessageCount() {
  if (resultHandle < 0 || !messageStore) return 0;
  const IntStoreW* counts = messageStore->counts.get();
  if (!counts) return -2;
  return countEntry(counts, 1) + countEntry(counts, 2);
}

int Document::setMessageBookmarks() {
  if (!bookmarkMarkers) return -8;
  bookmarkMarkers->clear();
  const IntStoreW* counts = messageStore ? messageStore->counts.get() : nullptr;
  const int32_t walk = countEntry(counts, 0);
  const int lines = editDocument ? editDocument->linesCount() : 0;
  int next = 0;
  for (int32_t i = 0; i < walk && uint32_t(i) < messageStore->records.size(); ++i) {
    EditorMessageRecord* record = messageStore->records.at(uint32_t(i));
    if (!record) continue;
    if (next > kMaxBookmarkNumber && !bookmarkLimitShown.exchange(true)) showBookmarkLimit();
    // A message that gets no mark has number -1, so that no two messages share one.
    record->bookmarkNumber = -1;
    if (record->line <= 0 || next > kMaxBookmarkNumber || lines == 0) continue;
    int lineIndex = record->line - 1;
    if (lineIndex >= lines) {
      lineIndex = lines - 1;
      record->character = -1;
    }
    int start = 0, length = 0;
    editDocument->getLine(lineIndex, &start, &length);
    int position = start;
    if (record->character >= 1) position = std::min(start + record->character - 1, start + length);
    if (position < 0 || position > editDocument->charsCount()) continue;
    EditMark* mark = bookmarkMarkers->addPositionMark(position);
    mark->setName(messageBookmarkName(next));
    mark->setData(reinterpret_cast<intptr_t>(record));
    record->bookmarkNumber = next;
    ++next;
  }
  refreshMarkers();
  return 0;
}

// ---- Counts ----

int Document::getInteger(int getwhat) {
  const bool result = resultHandle >= 0;
  const IntStoreW* messageCounts = nullptr;
  // The message counts after making sure the messages are read; null without any.
  auto collected = [&]() -> const IntStoreW* {
    collectEngineMessages(8);
    return messageStore ? messageStore->counts.get() : nullptr;
  };
  // A link count entry after making sure the list is read and counted; -1 without a list.
  auto linkEntry = [&](unsigned entry) -> int {
    if (!linkList) return -1;
    if (countEntry(linkList->counts.get(), kLinkCountFilled) == 0) collectEngineMessages(0x21);
    if (!linkList || !linkList->counts) return -1;
    return (*linkList->counts)[entry];
  };
  switch (getwhat) {
    case 1: return result ? resultCount(resultHandle, qel::kResErrors) : -1;
    case 2: return result ? resultCount(resultHandle, qel::kResWarnings) : -1;
    case 4: {
      if (!result || !QEL.QELGetInteger4EZW) return 0;
      const int32_t links = QEL.QELGetInteger4EZW(resultHandle, qel::kArrayId, u"links");
      return links >= 0 ? resultInteger(resultHandle, qel::kArrayLength, links) : 0;
    }
    case 8: return result ? resultCount(resultHandle, qel::kResMessages) : -1;
    case 9: case 10: case 11: case 12: case 16384: case 65536: case 131072: {
      if (!result || !(messageCounts = collected())) return -1;
      switch (getwhat) {
        case 9: return (*messageCounts)[17];
        case 10: return (*messageCounts)[18];
        case 11: return (*messageCounts)[20];
        case 12: return (*messageCounts)[19];
        case 16384: return (*messageCounts)[5] + (*messageCounts)[6];
        case 65536: return (*messageCounts)[9] + (*messageCounts)[10];
        default: return (*messageCounts)[13] + (*messageCounts)[14];
      }
    }
    case 24: {
      const int messages = result ? resultCount(resultHandle, qel::kResMessages) : -1;
      if (messages <= 0) documentWindowServices()->showUnavailableMessage(1);
      return messages;
    }
    case 32: return linkEntry(kLinkCountGood);
    case 64: return linkEntry(kLinkCountBad);
    case 128: return linkEntry(kLinkCountNotChecked);
    case 1024: return linkEntry(kLinkCountWarnings);
    case 256: return result ? resultCount(resultHandle, qel::kResComments) : -1;
    case 512: return resultsStale ? 1 : 0;
    case 2048: return result ? resultCount(resultHandle, qel::kResInfoMessages) : -1;
    case 4096: return result ? resultCount(resultHandle, qel::kResErrors) + resultCount(resultHandle, qel::kResWarnings)
                             : -1;
    case 8192:
      if (!messageStore) return 0;
      return countEntry(messageStore->counts.get(), 1) + countEntry(messageStore->counts.get(), 2);
    case 32768: return (documentSettings().Flags2V45 & EditorSettings::kMessagesSortedBy7) ? 7 : 0;
    default: break;
  }
  const std::string code = std::to_string(getwhat);
  const std::u16string text = u"Error in call to fileinfoclass::getInteger(); bad getwhat value " +
                              std::u16string(code.begin(), code.end()) + u".";
  MessageBoxRequest request;
  showMessageBox(nullptr, text.c_str(), u"Orvane: Error", mb::kErrorBox, u"Error!", &request);
  destroyMessageBoxRequest(&request);
  return -1;
}
