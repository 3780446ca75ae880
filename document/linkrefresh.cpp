#include "document/linkrefresh.h"

#include <algorithm>
#include <memory>
#include <string>

#include "app/enginebinding.h"
#include "core/exceptions.h"
#include "document/document.h"
#include "engine/include/qelvalidator.h"

namespace {

template <class T>
uint32_t slotCount(const PointerArrayManagerT<T>& array) {
  return array.indexedMode ? array.allocated : array.inarray;
}

std::u16string_view textOf(const char16_t* text) { return text ? std::u16string_view(text) : std::u16string_view(); }

// The engine's integer for an address through its out value; fallback when the call is missing or
// leaves the value alone.
int32_t checkerInteger(int32_t key, const char16_t* address, int32_t fallback) {
  int32_t value = fallback;
  if (QEL.QELGetInteger5W) QEL.QELGetInteger5W(key, address, &value);
  return value;
}

std::u16string checkerText(int32_t key, const char16_t* address) {
  return std::u16string(textOf(QEL.QELGetString5W ? QEL.QELGetString5W(key, address) : nullptr));
}

bool inMediaClass(int32_t classId, const std::u16string& mediaType) {
  return QEL.QELGetInteger5EZW && QEL.QELGetInteger5EZW(classId, mediaType.c_str()) != 0;
}

void setStatusText(EditorLinkStore* link, std::u16string_view text) {
  if (link->pools) link->statusText = link->pools->pooledText(LinkListsRecord::linkStatusPool, text);
}

// An owned text holding value, or none for an empty value.
void setOwnedText(std::unique_ptr<StrStoreW>& field, std::u16string_view value) {
  if (value.empty()) {
    field.reset();
    return;
  }
  field = std::make_unique<StrStoreW>(value);
  shrinkTextToFit(field.get());
}

struct KindCheck {
  uint32_t bit;
  int32_t mediaClass;
  const char16_t* expected;  // the message up to the received type
  const char16_t* after;     // the message after it
};

// In the order they are tested; a link carries at most one of these bits.
const KindCheck kKindChecks[] = {
    {EditorLinkStore::kKindCss, qel::kMediaCss, u"Expected a CSS media type like \"text/css\" but got \"",
     u"\" instead (link was specified as CSS)"},
    {EditorLinkStore::kKindImage, qel::kMediaImage, u"Expected an image media type but got \"", u"\" instead"},
    {EditorLinkStore::kKindJavaScript, qel::kMediaJavaScript, u"Expected a JavaScript media type but got \"",
     u"\" instead (link was used as a JavaScript source)"},
    {EditorLinkStore::kKindAudio, qel::kMediaAudio, u"Expected an audio media type but got \"", u"\" instead"},
    {EditorLinkStore::kKindVideo, qel::kMediaVideo, u"Expected a video media type but got \"", u"\" instead"},
    {EditorLinkStore::kKindXml, qel::kMediaXml,
     u"Expected an XML media type like \"application/xml\" or \"text/xml\" but got \"", u"\" instead"},
    {EditorLinkStore::kKindPng, qel::kMediaPng, u"Expected a PNG image media type like \"image/png\" but got \"",
     u"\" instead"},
};

bool equalsNoCase(std::u16string_view a, std::u16string_view b) {
  return StrStoreW(a).equalsNoCase(std::u16string(b).c_str());
}

// The link list's count table with at least the six entries.
IntStoreW& countTable(std::unique_ptr<IntStoreW>& counts) {
  if (!counts) counts = std::make_unique<IntStoreW>();
  counts->ensureCount(kLinkCountWarnings + 1, 0);
  return *counts;
}

// Whether a recount is due: forced, or the links were read and not yet counted.
template <class List>
bool recountDue(const List& list, int flags) {
  if (flags & 0x02) return true;
  if (!list.counts) return false;
  return (*list.counts)[kLinkCountFilled] != 0 && (*list.counts)[kLinkCountsValid] == 0;
}

struct StatusCounts {
  int32_t good = 0, bad = 0, notChecked = 0, warnings = 0;

  void add(int8_t status) {
    switch (status) {
      case EditorLinkStore::kGood: ++good; break;
      case EditorLinkStore::kBad: ++bad; break;
      case EditorLinkStore::kWarning: ++warnings; break;
      case EditorLinkStore::kNotChecked:
      case -1: ++notChecked; break;
      default: break;  // 0 and unknown statuses count nowhere
    }
  }
  void store(std::unique_ptr<IntStoreW>& counts) const {
    IntStoreW& table = countTable(counts);
    table[kLinkCountGood] = good;
    table[kLinkCountBad] = bad;
    table[kLinkCountNotChecked] = notChecked;
    table[kLinkCountWarnings] = warnings;
    table[kLinkCountsValid] = 1;
  }
};

}  // namespace

void markLinkMediaTypeProblem(EditorLinkStore* link, std::u16string_view message) {
  if (!link) return;
  setOwnedText(link->note, message);
  setStatusText(link, kCheckMediaTypeText);
  link->status = EditorLinkStore::kBad;
}

void checkLinkMediaType(EditorLinkStore* link, std::u16string_view received) {
  if (!link) return;
  StrStoreW cut(received);
  cut.truncateAtChar(u';');
  cut.trim(0);
  const std::u16string type = cut.toU16String();

  if (link->expectedMediaType) {
    const std::u16string expected = link->expectedMediaType->text.toU16String();
    const bool fits = equalsNoCase(expected, received) || expected == type ||
                      (equalsNoCase(type, u"application/ogg") &&
                       (equalsNoCase(expected, u"audio/ogg") || equalsNoCase(expected, u"video/ogg"))) ||
                      (inMediaClass(qel::kMediaEquivalent, type) && inMediaClass(qel::kMediaEquivalent, expected));
    if (!fits) {
      std::u16string message = u"Expected media type \"" + expected + u"\" but got \"";
      message += received;
      message += u"\" instead";
      markLinkMediaTypeProblem(link, message);
      return;
    }
  }

  for (const KindCheck& kind : kKindChecks) {
    if (!(link->flags & kind.bit)) continue;
    if (inMediaClass(kind.mediaClass, type)) return;
    std::u16string message = kind.expected;
    message += received;
    message += kind.after;
    markLinkMediaTypeProblem(link, message);
    return;
  }
}

namespace {

void applyAnswer(EditorLinkStore* link, const LinkCheckAnswer& answer, const BatchLinkJobContext* job) {
  if (answer.size > 0) link->byteCount = static_cast<uint32_t>(answer.size);
  link->status = answer.status >= 0 ? static_cast<int8_t>(std::min<int32_t>(answer.status, INT8_MAX))
                                    : EditorLinkStore::kNotChecked;
  setStatusText(link, answer.statusText.empty() ? std::u16string_view(kLinkNotCheckedText)
                                                : std::u16string_view(answer.statusText));
  setOwnedText(link->note, answer.detail);
  setOwnedText(link->contentType, answer.contentType);
  link->responseTime = answer.responseMs;

  if (link->status == EditorLinkStore::kBad) return;  // the checker's own verdict stands
  if (!link->expectedMediaType && !(link->flags & EditorLinkStore::kKindMask)) return;
  if (answer.contentType.empty()) return;
  if (job && job->mediaTypeChecksOff()) return;
  checkLinkMediaType(link, answer.contentType);
}

}  // namespace

void refreshLinkFromChecker(EditorLinkStore* link, const BatchLinkJobContext* job) {
  if (!link || link->isLocal || (link->flags & EditorLinkStore::kFinal)) return;
  const std::u16string address = !link->text.isEmpty() ? link->text.toU16String()
                                 : link->asWritten     ? link->asWritten->toU16String()
                                                       : std::u16string();
  LinkCheckAnswer answer;
  answer.size = checkerInteger(qel::kAddrSize, address.c_str(), 0);
  answer.status = checkerInteger(qel::kAddrStatus, address.c_str(), -1);
  answer.statusText = checkerText(qel::kAddrStatusText, address.c_str());
  answer.detail = checkerText(qel::kAddrDetail, address.c_str());
  answer.contentType = checkerText(qel::kAddrContentType, address.c_str());
  answer.responseMs = QEL.QELGetInteger5EZW ? QEL.QELGetInteger5EZW(qel::kAddrResponseMs, address.c_str()) : -1;
  applyAnswer(link, answer, job);
}

void setLinkAnswer(EditorLinkStore* link, const LinkCheckAnswer& answer, const BatchLinkJobContext* job) {
  if (!link) return;
  applyAnswer(link, answer, job);
  link->flags |= EditorLinkStore::kFinal;
}

void Document::updateLinkArrayFromDLL(EditorLinkList* list) {
  if (!list) return;
  const uint32_t slots = slotCount(list->items);
  for (uint32_t i = 0; i < slots; ++i) {
    EditorLinkLocation* location = list->items.at(i);
    if (!location) throw Exception(u"fileinfoclass::updateLinkArrayFromDLL(): linklocptr is NULL");
    if (!location->link) throw Exception(u"fileinfoclass::updateLinkArrayFromDLL(): linkptr is NULL");
    refreshLinkFromChecker(location->link, nullptr);
  }
}

void Document::updateLinkArrayFromDLL(EditorLinkRecordList* list, const BatchLinkJobContext* job) {
  if (!list) return;
  const uint32_t slots = slotCount(list->items);
  for (uint32_t i = 0; i < slots; ++i) {
    EditorLinkStore* link = list->items.at(i);
    if (!link) throw Exception(u"fileinfoclass::updateLinkArrayFromDLL(): linkptr is NULL");
    refreshLinkFromChecker(link, job);
  }
}

void Document::updateLinkArray(EditorLinkList* list, int flags) {
  if (!list || !recountDue(*list, flags)) return;
  if (!(flags & 0x08)) updateLinkArrayFromDLL(list);
  StatusCounts counts;
  const uint32_t slots = slotCount(list->items);
  for (uint32_t i = 0; i < slots; ++i) {
    EditorLinkLocation* location = list->items.at(i);
    if (!location) throw Exception(u"fileinfoclass::updateLinkArray(): linklocptr is NULL");
    if (!location->link) throw Exception(u"fileinfoclass::updateLinkArray(): linkptr is NULL");
    counts.add(location->link->status);
  }
  counts.store(list->counts);
}

void Document::updateLinkArray(EditorLinkRecordList* list, const BatchLinkJobContext* job, int flags) {
  if (!list || !recountDue(*list, flags)) return;
  if (!(flags & 0x08)) updateLinkArrayFromDLL(list, job);
  StatusCounts counts;
  const uint32_t slots = slotCount(list->items);
  for (uint32_t i = 0; i < slots; ++i) {
    EditorLinkStore* link = list->items.at(i);
    if (!link) throw Exception(u"fileinfoclass::updateLinkArray(): linkptr is NULL");
    counts.add(link->status);
  }
  counts.store(list->counts);
}
