// Small services of a job that the run leans on: the filter lists filled from the target list's
// ";"-separated strings and the case-insensitive target test, writing a report page with the
// job's failure line, the By Message report's entries, and the address of a download request.
#include "batch/batchjob.h"

void BatchJob::setFilterStrings(int which, const char16_t* text) {
  if (!text) text = u"";
  StringArrayStoreW* list = nullptr;
  switch (which) {
    case 1:
      list = &targetExcludeStrings;
      break;
    case 3:
      list = &linkExcludeStrings;
      break;
    case 4:
      list = &linkLimitStrings;
      break;
    case 5:
      list = &targetLimitStrings;
      break;
    case 2:
      break;
    default:
      return;
  }
  if (list) {
    // Trimmed pieces, empty ones dropped, after what the list holds.
    list->split(text, u';', StringArrayStoreW::kSplitTrimPieces | StringArrayStoreW::kSplitSkipEmpty);
    return;
  }
  caseInsensitiveTargetStrings.clear();
  jobFlags2.fetch_and(~(kAllCaseInsensitive | kNoneCaseInsensitive));
  const std::u16string_view all(text);
  if (all.empty()) {
    jobFlags2.fetch_or(kNoneCaseInsensitive);
    return;
  }
  if (all == u"*") {
    jobFlags2.fetch_or(kAllCaseInsensitive);
    return;
  }
  // Pieces as they stand: no trimming, and a "*" among others is an ordinary piece.
  size_t at = 0;
  while (at < all.size()) {
    while (at < all.size() && all[at] == u';') ++at;
    const size_t end = std::min(all.find(u';', at), all.size());
    if (end > at) {
      const std::u16string piece(all.substr(at, end - at));
      auto item = std::make_unique<StrStoreW>(piece.c_str());
      caseInsensitiveTargetStrings.add(item.get());
      item.release();
    }
    at = end;
  }
}

bool BatchJob::isCaseInsensitiveTarget(const StrStoreW& url) const {
  const uint32_t flags = jobFlags2.load();
  if (flags & kNoneCaseInsensitive) return false;
  if (flags & kAllCaseInsensitive) return true;
  const PointerArrayManagerT<StrStoreW>& list = caseInsensitiveTargetStrings;
  const uint32_t slots = list.indexedMode ? list.allocated : list.inarray;
  for (uint32_t i = 0; i < slots; ++i) {
    const StrStoreW* pattern = list.items[i];
    if (pattern && url.matchesEx(pattern->c_str(), static_cast<int>(pattern->length), 0)) return true;
  }
  return false;
}

void BatchJob::saveReportFile(const StrStoreW& path, FileStoreW* page, unsigned flags) {
  if (!page || path.isEmpty()) return;
  // An address given with a password keeps it for its requests; the report shows it without.
  for (uint32_t i = 0; i < page->lines.inarray; ++i) {
    StrStoreW* line = page->lines.items[i];
    if (!line || line->view().find(u"@") == std::u16string_view::npos) continue;
    std::u16string shown(line->view());
    if (hideAddressPasswords(shown)) line->setString(shown.data(), shown.data() + shown.size());
  }
  if (writeToPageInProgress(path, page, flags)) return;
  const bool append = (flags & 1) != 0;
  const unsigned saveFlags =
      FileStoreW::kWriteUtf8 | FileStoreW::kWriteClearAfter | (append ? FileStoreW::kWriteAppend : 0u);
  const bool empty = page->getLineCount() == 0;
  if (page->saveFile(path, nullptr, saveFlags) >= 0) return;
  if (!noteReportWriteFailure(path.view())) return;
  std::u16string line = append ? u"*** Error appending to report file \"" : u"*** Error writing report file \"";
  line += path.view();
  line += u"\". ";
  if (empty) line += u"The report file is empty. ";
  line += u"***";
  addJobMessage(1, line.c_str(), 0x02);
}

bool BatchJob::noteReportWriteFailure(std::u16string_view path) {
  std::lock_guard<std::mutex> hold(failedReportFilesLock);
  for (const std::u16string& known : failedReportFiles)
    if (known == path) return false;
  failedReportFiles.emplace_back(path);
  return true;
}

std::vector<std::u16string> BatchJob::reportWriteFailures() {
  std::lock_guard<std::mutex> hold(failedReportFilesLock);
  return failedReportFiles;
}

ByMessageEntry* BatchJob::getMessageEntry(ByMessageEntryList* list, int messageId, int kind,
                                                     const char16_t* text) {
  if (!list) return nullptr;
  PointerArrayManagerT<ByMessageEntry>& entries = list->entries;
  const uint32_t slots = entries.indexedMode ? entries.allocated : entries.inarray;
  for (uint32_t i = 0; i < slots; ++i) {
    ByMessageEntry* entry = entries.items[i];
    if (!entry) continue;
    if (messageId >= 0 && entry->messageId == messageId) return entry;
    if (entry->kind == kind && text && entry->text.view() == std::u16string_view(text)) return entry;
  }
  auto entry = std::make_unique<ByMessageEntry>();
  entry->kind = kind;
  entry->messageId = messageId;
  entry->text.setString(text ? text : u"");
  entry->owner = list->owner;
  entries.add(entry.get());
  return entry.release();
}

StrStoreW* BatchHttpRequest::getUrlText() {
  if (urlText) return urlText.get();
  urlText = std::make_unique<StrStoreW>(0, size_t(32));
  if (client && clientUrl) *urlText = *clientUrl;
  return urlText.get();
}
