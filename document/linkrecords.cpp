#include "document/linkrecords.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <algorithm>

#include "core/pathprocessorw.h"

namespace {

std::u16string_view viewOf(const StrStoreW* s) { return s ? s->view() : std::u16string_view(); }
std::u16string_view viewOf(const StringArrayItemW* item) { return item ? item->text.view() : std::u16string_view(); }

// By code unit, case-sensitively; a missing text reads as empty.
int compareTexts(std::u16string_view a, std::u16string_view b) {
  const int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

template <class List>
void resetList(std::unique_ptr<List>& list, std::unique_ptr<LinkListsRecord>& pools) {
  if (!pools) pools = std::make_unique<LinkListsRecord>();
  if (list) {
    list->counts.reset();
    list.reset();
  }
  auto fresh = std::make_unique<List>();
  fresh->newCounts(0);
  list = std::move(fresh);
}

}  // namespace

void shrinkTextToFit(StrStoreW* s) {
  if (!s) return;
  if (s->length == 0 && s->buffer) {
    StrStoreW none(0, size_t(0));
    s->takeFieldsFrom(none);
  } else if (s->capacity > s->length + 1) {
    StrStoreW exact(0, size_t(0));
    exact.copyConstructExact(*s);
    s->takeFieldsFrom(exact);
  }
}

// ---- LinkListsRecord -------------------------------------------------------------------------

const StringArrayItemW* LinkListsRecord::pooledText(Pool pool, std::u16string_view text) {
  StringArrayStoreW* texts[] = {&userAgentTexts, &linkTypeTexts, &linkStatusTexts, &mediaTypeTexts};
  std::recursive_mutex* locks[] = {&userAgentLock, &linkTypeLock, &linkStatusLock, &mediaTypeLock};
  std::lock_guard<std::recursive_mutex> hold(*locks[pool]);
  Index& index = indexes_[pool];
  std::u16string key(text);
  auto found = index.byText.find(key);
  if (found != index.byText.end()) return found->second;
  StrStoreW value(0, size_t(0));
  value.setStringAndStringLength_NoTerminatingNull(text.data(), static_cast<unsigned>(text.size()));
  int at = -1;
  if (!texts[pool]->addStringEx2(&value, StringArrayStoreW::kPtrStore, &at,
                                 StringArrayStoreW::kAddAtEnd | StringArrayStoreW::kAddEmpty) ||
      at < 0)
    return nullptr;
  const StringArrayItemW* item = texts[pool]->items[at];
  index.byText.emplace(std::move(key), item);
  return item;
}

void LinkListsRecord::destroyLists(LinkListsRecord* record) {
  if (!record) return;
  StringArrayStoreW* texts[] = {&record->userAgentTexts, &record->linkTypeTexts, &record->linkStatusTexts,
                                &record->mediaTypeTexts};
  for (int pool = 3; pool >= 0; --pool) {
    record->indexes_[pool].byText.clear();
    texts[pool]->clear();
  }
}

// ---- EditorLinkStore -------------------------------------------------------------------------

EditorLinkStore::EditorLinkStore(std::u16string_view address, LinkListsRecord* pools) : pools(pools) {
  text.setStringAndStringLength_NoTerminatingNull(address.data(), static_cast<unsigned>(address.size()));
}

EditorLinkStore::~EditorLinkStore() {
  if (!decodedIsShared()) delete decodedAddress;
  decodedAddress = nullptr;
}

void EditorLinkStore::setString(std::u16string_view value) {
  text.setStringAndStringLength_NoTerminatingNull(value.data(), static_cast<unsigned>(value.size()));
  if (decodedIsShared()) throw Exception(u"EditorLinkStore::setString(): 2011020703");
}

void EditorLinkStore::setDecodedAddress(const StrStoreW& decoded) {
  if (decodedIsShared()) decodedAddress = nullptr;
  if (decoded.view() == text.view()) {
    delete decodedAddress;
    decodedAddress = &text;
  } else if (decodedAddress) {
    *decodedAddress = decoded;
  } else {
    decodedAddress = new StrStoreW(decoded.view());
  }
  localPath.reset();
  if (decodedAddress && decodedAddress->length >= 5 &&
      u_strncasecmp(decodedAddress->c_str(), u"file:", 5, U_FOLD_CASE_DEFAULT) == 0) {
    auto path = std::make_unique<StrStoreW>(decodedAddress->view());
    if (fileUrlToWindowsPath(*path)) localPath = std::move(path);
  }
}

void EditorLinkStore::setExpectedMediaType(const char16_t* value) {
  if (!value || !*value) {
    expectedMediaType = nullptr;
    return;
  }
  StrStoreW bare(value);
  bare.truncateAtChar(u';');
  bare.trim(0);
  expectedMediaType = pools ? pools->pooledText(LinkListsRecord::mediaTypePool, bare.view()) : nullptr;
}

void EditorLinkStore::setOptions(std::unique_ptr<LinkOptions> newOptions) { options = std::move(newOptions); }

const StrStoreW* EditorLinkStore::getUserAgent() const {
  if (options)
    if (const StrStoreW* fromOptions = options->userAgent()) return fromOptions;
  return userAgent ? &userAgent->text : nullptr;
}

StrStoreW& EditorLinkStore::joinTexts(StrStoreW& out) const {
  out.setString(u"");
  if (note && !note->isEmpty()) out = *note;
  if (comments && !comments->isEmpty()) {
    if (!out.isEmpty()) out.append(out.c_str()[out.length - 1] == u'.' ? u" " : u"; ");
    out += *comments;
  }
  return out;
}

void EditorLinkStore::shrinkToFit() {
  if (!decodedIsShared()) shrinkTextToFit(decodedAddress);
  for (StrStoreW* s : {localPath.get(), acceptLanguage.get(), asWritten.get(), note.get(), contentType.get(), &text,
                       password.get(), comments.get(), userName.get()})
    shrinkTextToFit(s);
  if (options) options->shrinkToFit();
}

int EditorLinkStore::compare(const EditorLinkStore* a, const EditorLinkStore* b) {
  if (int c = compareTexts(a->text.view(), b->text.view())) return c;
  if (int c = compareTexts(viewOf(a->asWritten.get()), viewOf(b->asWritten.get()))) return c;
  if (a->typeText != b->typeText)
    if (int c = compareTexts(viewOf(a->typeText), viewOf(b->typeText))) return c;
  if (int c = compareTexts(viewOf(a->decodedAddress), viewOf(b->decodedAddress))) return c;
  if (a->userAgent != b->userAgent)
    if (int c = compareTexts(viewOf(a->userAgent), viewOf(b->userAgent))) return c;
  if (int c = compareTexts(viewOf(a->acceptLanguage.get()), viewOf(b->acceptLanguage.get()))) return c;
  if ((a->flags | b->flags) & kSameSite) {
    if (int c = compareTexts(viewOf(a->userName.get()), viewOf(b->userName.get()))) return c;
    if (int c = compareTexts(viewOf(a->password.get()), viewOf(b->password.get()))) return c;
  }
  return int{a->isLocal} - int{b->isLocal};
}

// ---- Lists -----------------------------------------------------------------------------------

void resetLinkEntryList(std::unique_ptr<EditorLinkList>& list, std::unique_ptr<LinkListsRecord>& pools) {
  resetList(list, pools);
}

void resetLinkList(std::unique_ptr<EditorLinkRecordList>& list, std::unique_ptr<LinkListsRecord>& pools) {
  resetList(list, pools);
}
