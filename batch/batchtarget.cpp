#include "batch/batchtarget.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <type_traits>

#include "app/editorapplication.h"
#include "app/enginecalls.h"
#include "app/runtimestate.h"
#include "app/waits.h"
#include "batch/settingpools.h"
#include "batch/targetrequest.h"
#include "core/errorstorew.h"
#include "core/exceptions.h"
#include "core/filestorew.h"
#include "core/pathprocessorw.h"
#include "core/qznodeclassw.h"
#include "core/strsearch.h"
#include "document/document.h"
#include "document/webrequest.h"

namespace {

std::atomic<TargetIconSource*> iconSource{nullptr};

// Anchor names are "p" and the next number of this counter: unique among all targets of the run,
// and free of anything that says where the record lives.
std::atomic<uint64_t> anchorCounter{0};

// Gives back a text's spare block as the trimming asks: to exactly its length when the block is
// larger than length + 1, and the whole block of an empty text.
void shrinkText(StrStoreW& text) {
  if (!text.buffer) return;
  if (text.length == 0 || text.capacity > text.length + 1) text.shrinkToFit();
}

}  // namespace

void setTargetIconSource(TargetIconSource* source) { iconSource.store(source); }
TargetIconSource* targetIconSource() { return iconSource.load(); }

BatchWizTargetRow::BatchWizTargetRow(BatchTarget* owner) : target(owner) {}

BatchWizTargetRow::~BatchWizTargetRow() {
  if (item && view && target && !isApplicationTerminating()) {
    try {
      view->updateTargetRow(*target, 2);
    } catch (...) {
      // A destructor must not throw; the view drops its own items when it goes.
    }
  }
  item = nullptr;
  storedElement.reset();
}

BatchTarget::BatchTarget(BatchTargetOwner* ownerJob) : owner(ownerJob) {
  std::string digits = std::to_string(++anchorCounter);
  anchorName.setString(u"p");
  anchorName.appendA(digits.c_str(), static_cast<int>(digits.size()));
}

BatchTarget::~BatchTarget() {
  // The row stays reachable through `row` while it goes, so the view can find its item.
  if (row) {
    delete row.get();
    (void)row.release();
  }
  reportFragment.reset();
  links.reset();
  if (requestOptions) {
    flags2 |= kRequestReleased;
    deleteResponseFile(*requestOptions);
    requestOptions.reset();
  }
  normalizedPath.reset();
  error.reset();
  engineFreeHandleAndReset(resultHandle, 0);
  engineFreeHandleAndReset(jobHandle, 0);
}

BatchWizTargetRow& BatchTarget::ensureRow() {
  if (!row) {
    try {
      row = std::make_unique<BatchWizTargetRow>(this);
    } catch (const std::bad_alloc&) {
      throw EOutOfMemoryError(u"Exception 2011050402");
    }
  }
  return *row;
}

void BatchTarget::setStringAttribute(const char16_t* value, int which) {
  if (which & kSetText) {
    if (!value) return;
    if (row && text.view() != std::u16string_view(value)) row->iconValid = false;
    text.setString(value);
    if (requestOptions) requestOptions->setUrl(value);
  } else if (which & kSetUserAgent) {
    if (!value || !requestOptions) return;
    requestOptions->setUserAgent(value);
  } else if (which & (kSetUserName | kSetPassword)) {
    if (!value || !requestOptions) return;
    auto& credentials = requestOptions->credentials;
    const bool userName = (which & kSetUserName) != 0;
    std::u16string_view current;
    if (credentials) current = userName ? credentials->userName.view() : credentials->password.view();
    if (current == std::u16string_view(value)) return;
    if (!credentials) credentials = std::make_unique<std::remove_reference_t<decltype(*credentials)>>();
    (userName ? credentials->userName : credentials->password).setString(value);
  } else if (which & kSetLimitTo) {
    limitTo = value ? limitToPool().intern(value) : nullptr;
  } else if (which & kSetError) {
    if (!value || !*value) return;
    if (!error) error = std::make_unique<ErrorStoreW>();
    *error = ErrorStoreW();
    error->setError(kTargetErrorCode, value);
  } else if (which & kSetAcceptLanguage) {
    if (!value || !requestOptions) return;
    requestOptions->acceptLanguage.setString(value);
  }
}

void BatchTarget::setIntAttribute(BatchWizardTargetList* list, int value, int which) {
  if (which & 1) {
    const uint32_t old = flags;
    const uint32_t now = static_cast<uint32_t>(value);
    flags = now;
    if (old != now) {
      if (list) list->saved = false;
      if (row) row->iconValid = false;
      if (((old ^ now) & kProcess) && row && row->view) row->view->updateTargetRow(*this, 0x50);
    }
  } else if (which & 2) {
    if (!requestOptions) return;
    if (value)
      requestOptions->flags |= WebRequest::kHasCredentials;
    else
      requestOptions->flags &= ~WebRequest::kHasCredentials;
  } else if (which & 4) {
    const int32_t limit = value < -1 ? -1 : value;
    if (limit != depthLimit && list) list->saved = false;
    depthLimit = limit;
  }
}

int BatchTarget::getResultCount(int which) {
  switch (which) {
    case 1:
      return getIconIndex(ensureRow());
    case 8:
      return errors <= 0 && warnings <= 0 ? 1 : 0;
    case 0x20:
      return badLinks > 0 ? 1 : 0;
    case 0x80:
      return requestOptions && (requestOptions->flags & WebRequest::kHasCredentials) ? 1 : 0;
    case 0x100:
      return depthLimit;
    default:
      return -1;
  }
}

void BatchTarget::copySettingsFrom(const BatchTarget& from, int what) {
  if (what & 2) {
    daysLimit = from.daysLimit;
    depthLimit = from.depthLimit;
    limitTo = from.limitTo;
    followExtensions = from.followExtensions;
    noFollowExtensions = from.noFollowExtensions;
    mimeTypes = from.mimeTypes;
  }
  if (what & 4) flags |= from.flags & (kFollowLinks | kIncludeSubfolders);
}

void BatchTarget::resolveTargetText(StrStoreW& out, const StrStoreW* given) const {
  const StrStoreW& source = given ? *given : text;
  std::u16string copy = source.toU16String();  // out may be the given text
  if (flags & kUrl) {
    resolveRelativePath(out, copy.c_str(), u"./", kPathSeparatorUrl | kPathBaseIsDocument);
    out.collapseSeparators(2);
    std::u16string_view v = out.view();
    size_t schemeLength = startsWithLowerAscii(v, u"http:") ? 5 : startsWithLowerAscii(v, u"https:") ? 6 : 0;
    if (schemeLength) {
      std::u16string replaced = u"*:" + std::u16string(v.substr(schemeLength));
      out.setString(replaced.c_str());
    }
  } else if (flags & kFile) {
    resolveRelativePath(out, copy.c_str(), u"./", kPathSeparatorFile | kPathBaseIsDocument);
    out.collapseSeparators(2);
  } else if (flags & kFolder) {
    // The folder itself: its path with one closing "/".
    out.setString(copy.c_str());
    out.collapseSeparators(2);
    if (out.length && out.buffer[out.length - 1] != u'/') out.append(u"/");
  } else {
    out.setString(copy.c_str());
  }
}

const StrStoreW* BatchTarget::getTargetOrRedirect() const {
  if (!reachedAddress.isEmpty()) return &reachedAddress;
  if (requestOptions) {
    const StrStoreW* location = redirectLocation(*requestOptions);
    if (location && !location->isEmpty()) return location;
  }
  return &text;
}

bool BatchTarget::moveResultsTo(BatchTarget& listed) {
  bool moved = false;
  auto moveCount = [&moved](int32_t& from, int32_t& to) {
    if (from < 0) return;
    to = (to > 0 ? to : 0) + from;
    from = -1;
    moved = true;
  };
  moveCount(errors, listed.errors);
  moveCount(warnings, listed.warnings);
  moveCount(repeatedWords, listed.repeatedWords);
  moveCount(misspellings, listed.misspellings);
  auto addCount = [&moved](int32_t& from, int32_t& to) {
    if (from <= 0) return;
    to += from;
    from = 0;
    moved = true;
  };
  addCount(badLinks, listed.badLinks);
  addCount(linkWarnings, listed.linkWarnings);
  return moved;
}

void BatchTarget::trimTargetMemory() {
  if (normalizedPath) shrinkText(*normalizedPath);
  shrinkText(anchorName);
  if (jobHandle >= 0) engineSetInteger(jobHandle, 5009, 1);
  if (links) {
    for (uint32_t i = 0; i < links->items.inarray; ++i) {
      EditorLinkLocation* location = links->items.items[i];
      if (location && location->link) location->link->shrinkToFit();
    }
    if (!links->items.indexedMode) links->items.shrinkArrayLength();
  }
  shrinkText(text);
  if (resultHandle >= 0) engineSetInteger(resultHandle, 6021, 1);
}

int BatchTarget::getIconIndex(BatchWizTargetRow& forRow) {
  if (forRow.iconValid) return forRow.iconIndex;
  forRow.iconValid = true;
  forRow.iconIndex = -1;
  BatchTarget* target = forRow.target;
  if (!target) return -1;
  try {
    TargetIconSource* source = targetIconSource();
    if (!source) return -1;
    int index = -1;
    if (target->flags & (kFile | kFolder)) {
      index = source->iconIndexOfPath(target->text.c_str());
    } else if (target->flags & kUrl) {
      // The extension of the URL's file name: after the last "/" or ":", without query and fragment.
      std::u16string_view url = target->text.view();
      size_t cut = url.find_first_of(u"?#");
      if (cut != std::u16string_view::npos) url = url.substr(0, cut);
      size_t slash = url.find_last_of(u"/:");
      std::u16string_view name = slash == std::u16string_view::npos ? url : url.substr(slash + 1);
      size_t dot = name.rfind(u'.');
      std::u16string pattern = u"*.";
      if (dot != std::u16string_view::npos && dot + 1 < name.size())
        pattern += std::u16string(name.substr(dot + 1));
      else
        pattern += u"html";
      index = source->iconIndexOfFileType(pattern.c_str());
    }
    if (index >= 0) forRow.iconIndex = index;
    return forRow.iconIndex;
  } catch (const Exception& e) {
    std::u16string message = u"2018011517: ";
    message += e.className();
    message += u": ";
    message += e.message();
    throw Exception(message);
  }
}

void BatchTarget::resetState(int what) {
  if (what & (1 | 2)) {
    errors = warnings = misspellings = repeatedWords = -1;
    badLinks = linkWarnings = 0;
  }
  if (what & 2) {
    flags &= ~(kHandled | kDownloadStarted);
    flags2 &= ~kNotProcessed;
  }
  if (what & 4) flags |= kProcess;
  if (what & 8) flags &= ~kHandled;
}

BatchWizardTargetList::~BatchWizardTargetList() = default;

void BatchWizardTargetList::clearTargets(TargetRowView* view) {
  if (view) view->beginUpdate();
  try {
    targets.clear();
    auxiliary.reset();
  } catch (...) {
    if (view) view->endUpdate();
    throw;
  }
  if (view) view->endUpdate();
}

void BatchWizardTargetList::detachTargetListItems() {
  for (uint32_t i = 0; i < targets.inarray; ++i) {
    BatchTarget* target = targets.items[i];
    if (!target || !target->row) continue;
    BatchWizTargetRow& r = *target->row;
    if (r.item && r.view) r.view->removeItem(r.item);
    r.item = nullptr;
    r.view = nullptr;
  }
}

BatchWizardTargetList* currentBatchTargetList() {
  RuntimeState* state = appEngineState();
  return state ? dynamic_cast<BatchWizardTargetList*>(state->batchTargetList) : nullptr;
}

BatchWizardTargetList* ensureBatchTargetList() {
  RuntimeState* state = appEngineState();
  if (!state) return nullptr;
  if (auto* list = dynamic_cast<BatchWizardTargetList*>(state->batchTargetList)) return list;
  delete state->batchTargetList;
  auto* list = new BatchWizardTargetList();
  state->batchTargetList = list;
  return list;
}

std::u16string BatchTarget::textTooLongReason() const {
  const std::u16string_view whole = text.view();
  auto decimal = [](size_t n) {
    const std::string digits = std::to_string(n);
    return std::u16string(digits.begin(), digits.end());
  };
  // The message shows the text's start only: a text too long to use is too long to print.
  auto shown = [&] {
    const size_t keep = std::min<size_t>(whole.size(), 80);
    return u"\"" + std::u16string(whole.substr(0, keep)) + (keep < whole.size() ? u"...\"" : u"\"");
  };
  if (flags & kUrl) {
    if (whole.size() <= kLongestAddress) return {};
    return u"The address " + shown() + u" is " + decimal(whole.size()) +
           u" characters long; the longest web address a job can use is " + decimal(kLongestAddress) +
           u" characters.";
  }
  size_t bytes = 0;
  for (size_t i = 0; i < whole.size() && bytes <= kLongestPathBytes; ++i) {
    const char16_t c = whole[i];
    if (c < 0x80) {
      bytes += 1;
    } else if (c < 0x800) {
      bytes += 2;
    } else if (c >= 0xD800 && c < 0xDC00 && i + 1 < whole.size() && whole[i + 1] >= 0xDC00 && whole[i + 1] < 0xE000) {
      bytes += 4;
      ++i;
    } else {
      bytes += 3;
    }
  }
  if (bytes <= kLongestPathBytes) return {};
  return u"The path " + shown() + u" is " + decimal(whole.size()) + u" characters long; the longest path a job can use is " +
         decimal(kLongestPathBytes) + u" bytes.";
}
