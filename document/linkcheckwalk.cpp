// The link-check walk: hands the links of a document or batch target that are not queued yet to the
// engine's link checker, with what the checker needs to request each like a browser of the document
// would (user agent, accepted languages, credentials, a manifest's type); DNS-prefetch links go as
// their Unicode host names. Also the reset that lets the editor queue unfinished links again.
//
// The editor walks on the GUI thread, the Batch Wizard on its engine work thread, one list at a time:
// the walk touches only the list, its links and the engine, never a widget or a Qt object.
#include "document/linkcheckwalk.h"

#include <memory>
#include <vector>

#include "app/editorapplication.h"
#include "app/enginebinding.h"
#include "app/enginecalls.h"
#include "app/runtimestate.h"
#include "core/codepages.h"
#include "core/urlrecordw.h"
#include "document/document.h"
#include "engine/include/qelvalidator.h"

namespace {

template <class T>
uint32_t slotCount(const PointerArrayManagerT<T>& array) {
  return array.indexedMode ? array.allocated : array.inarray;
}

// Per-check values; the engine's answers to them are not looked at.
void setCheckText(int32_t key, int32_t checkId, const char16_t* text) {
  if (QEL.QELSetString7W) QEL.QELSetString7W(key, checkId, text);
}

void setCheckFlag(int32_t checkId, uint32_t mask, int32_t on) {
  if (QEL.QELSetFlag6) QEL.QELSetFlag6(qel::kFlagsCheck, checkId, mask, on);
}

// The host a DNS-prefetch address names, in its Unicode form (the ASCII form when it has none);
// false when the address does not parse as a URL or names no host.
bool prefetchHost(const StrStoreW& address, StrStoreW& host) {
  UrlRecordW url;
  if (!url.parse(address.c_str(), nullptr)) return false;
  const StrStoreW* ascii = url.lowerHost ? url.lowerHost : url.host;
  if (!ascii || ascii->isEmpty()) return false;
  if (!domainNameToUnicode(host, ascii->view())) host = *ascii;
  return !host.isEmpty();
}

const char16_t* textOrNull(const std::unique_ptr<StrStoreW>& text) { return text ? text->c_str() : nullptr; }

// The request values of an ordinary check.
void sendRequestValues(int32_t checkId, const EditorLinkStore& link, LinkCheckJob* job) {
  const StrStoreW* agent = link.getUserAgent();
  setCheckText(qel::kCheckUserAgent, checkId, agent ? agent->c_str() : nullptr);
  setCheckText(qel::kCheckAcceptLanguage, checkId, link.acceptLanguage ? link.acceptLanguage->c_str() : u"");

  if (job) {
    if (const LinkCredentialEntry* entry = job->findCredentialEntry(&link)) {
      setCheckText(qel::kCheckUser, checkId, entry->userName.c_str());
      setCheckText(qel::kCheckPassword, checkId, entry->password.c_str());
    } else {
      setCheckText(qel::kCheckUser, checkId, u"");
    }
  } else if (link.flags & EditorLinkStore::kSameSite) {
    setCheckText(qel::kCheckUser, checkId, textOrNull(link.userName));
    setCheckText(qel::kCheckPassword, checkId, textOrNull(link.password));
  } else {
    setCheckText(qel::kCheckUser, checkId, u"");
  }

  if (link.typeText && link.typeText->text.equalsNoCase(u"html manifest"))
    setCheckText(qel::kCheckLinkType, checkId, link.typeText->text.c_str());
}

}  // namespace

void queueLinkWithChecker(EditorLinkStore& link, LinkCheckJob* job) {
  bool prefetch = false;
  int32_t checkId = -1;
  if (link.flags & EditorLinkStore::kDnsPrefetch) {  // read again: the user function may have changed them
    StrStoreW host(0, size_t(0));
    if (prefetchHost(link.text, host)) {
      checkId = engineSetString3W(qel::kEngQueueDnsCheck, host.c_str());
      link.checkAddress = std::make_unique<StrStoreW>(host.view());
      prefetch = true;
    }
  }
  if (!prefetch) checkId = engineSetString3W(qel::kEngQueueUrlCheck, link.text.c_str());
  if (checkId < 0) return;  // reported by the engine-call layer

  if (prefetch)
    setCheckFlag(checkId, qel::kCheckDnsPrefetch, 1);
  else
    sendRequestValues(checkId, link, job);
  setCheckFlag(checkId, qel::kCheckBeingSetUp, 0);
}

namespace {

// Queues one link that was not queued before, unless the job answers it from its own download.
void queueLink(EditorLinkStore& link, LinkCheckJob* job) {
  link.flags |= EditorLinkStore::kQueued;  // before the user function: a refused link is not offered again
  if (job && !job->fireLinkCanLinkCheck(&link)) return;
  if (job && !(link.flags & EditorLinkStore::kDnsPrefetch) && job->answersLinkItself(&link)) return;
  queueLinkWithChecker(link, job);
}

}  // namespace

void Document::linkCheckWalk(EditorLinkList* list, LinkCheckJob* job) {
  if (!list) return;
  const uint32_t slots = slotCount(list->items);
  if (slots == 0) return;

  if (!job) {
    EditorApplication* application = editorApplication;
    RuntimeState* state = application ? application->engineState : nullptr;
    const int32_t configuration = state ? RuntimeState::editorJobHandleOrNew(state) : -1;
    engineSetInteger(configuration, qel::kIntNewProgressSpan, 0);
  }

  for (uint32_t i = 0; i < slots; ++i) {
    EditorLinkLocation* location = list->items.at(i);
    EditorLinkStore* link = location ? location->link : nullptr;
    if (!link || link->isLocal) continue;
    if (link->flags & EditorLinkStore::kQueued) {
      // A link whose address could not be computed is never queued; the job's user function still
      // hears of it each time.
      if (job && (link->flags & EditorLinkStore::kNoAddress)) job->fireLinkCanLinkCheck(link);
      continue;
    }
    queueLink(*link, job);
  }
}

void resetLinkQueuedFlags(const AppOwnedList* documents) {
  if (!documents) return;
  const uint32_t count = slotCount(*documents);
  for (uint32_t i = 0; i < count; ++i) {
    auto* document = dynamic_cast<Document*>(documents->at(i));
    if (!document || !document->linkList) continue;
    const PointerArrayManagerT<EditorLinkLocation>& items = document->linkList->items;
    const uint32_t slots = slotCount(items);
    for (uint32_t j = 0; j < slots; ++j) {
      EditorLinkLocation* location = items.at(j);
      EditorLinkStore* link = location ? location->link : nullptr;
      // A link without an address keeps its mark: it has nothing the checker could request.
      if (!link || link->isLocal || (link->flags & EditorLinkStore::kNoAddress)) continue;
      link->flags &= ~EditorLinkStore::kQueued;
    }
  }
}

bool credentialAddressCovers(std::u16string_view entryAddress, std::u16string_view linkAddress) {
  if (entryAddress.empty()) return true;
  const std::u16string entryText(entryAddress);
  const std::u16string linkText(linkAddress);
  UrlRecordW entry;
  UrlRecordW link;
  if (!entry.parse(entryText.c_str(), nullptr) || !link.parse(linkText.c_str(), nullptr)) return false;
  if (!entry.scheme || !link.scheme || !entry.scheme->equals(*link.scheme)) return false;
  // Only addresses with a host have an origin to compare.
  const StrStoreW* entryHost = entry.lowerHost ? entry.lowerHost : entry.host;
  const StrStoreW* linkHost = link.lowerHost ? link.lowerHost : link.host;
  if (!entryHost || !linkHost || entryHost->isEmpty() || !entryHost->equals(*linkHost)) return false;
  const std::u16string_view entryPort = entry.port ? entry.port->view() : std::u16string_view();
  const std::u16string_view linkPort = link.port ? link.port->view() : std::u16string_view();
  if (entryPort != linkPort) return false;

  // The entry's path segments, without the empty one a final "/" leaves, must begin the link's.
  std::vector<std::u16string_view> entrySegments;
  if (entry.path)
    for (uint32_t i = 0; i < slotCount(*entry.path); ++i)
      entrySegments.push_back(entry.path->at(i) ? entry.path->at(i)->view() : std::u16string_view());
  if (!entrySegments.empty() && entrySegments.back().empty()) entrySegments.pop_back();
  const uint32_t linkCount = link.path ? slotCount(*link.path) : 0;
  if (entrySegments.size() > linkCount) return false;
  for (size_t i = 0; i < entrySegments.size(); ++i) {
    const StrStoreW* segment = link.path->at(static_cast<uint32_t>(i));
    if ((segment ? segment->view() : std::u16string_view()) != entrySegments[i]) return false;
  }
  return true;
}
