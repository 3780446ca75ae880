#include "document/linkreader.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <string>

#include "app/editorsettings.h"
#include "core/pathprocessorw.h"
#include "core/textencodings.h"
#include "core/urlrecordw.h"

namespace {

constexpr const char16_t* kNotAvailable = u"[not available]";
constexpr const char16_t* kNotChecked = kLinkNotCheckedText;
constexpr const char16_t* kCannotCompute = u"Can't compute abs path";
constexpr const char16_t* kRelativePathHint =
    u"Check the relative path and make sure that an absolute path can be properly computed from it.";

// The engine's flag bits and the record kinds they give, first match wins.
struct KindBit {
  int32_t engineBit;
  uint32_t kind;
};
constexpr KindBit kKinds[] = {
    {0x0040, EditorLinkStore::kKindJavaScript}, {0x0080, EditorLinkStore::kKindCss},
    {0x0200, EditorLinkStore::kKindImage},      {0x0800, EditorLinkStore::kKindAudio},
    {0x1000, EditorLinkStore::kKindVideo},      {0x2000, EditorLinkStore::kKindXml},
    {0x4000, EditorLinkStore::kKindPng},
};

std::u16string_view viewOf(const char16_t* text) { return text ? std::u16string_view(text) : std::u16string_view(); }

// The ids of the result's link arrays, looked up once per fill.
struct LinkArrays {
  int32_t links, types, chars, lines, comments, flags, statusInts, statusTexts, mediaTypes;
};

// The parts of an address that decide whether a link belongs to the options' site.
struct SiteAddress {
  std::u16string scheme, host, port, path;
};

bool parseSiteAddress(const char16_t* text, SiteAddress& out) {
  UrlRecordW url;
  if (!url.parse(text, nullptr) || !url.scheme || !url.lowerHost || url.lowerHost->isEmpty()) return false;
  out.scheme = url.scheme->toU16String();
  out.host = url.lowerHost->toU16String();
  if (url.port && !url.port->isEmpty()) {
    out.port.assign(url.port->c_str(), url.port->length());
  } else {
    const SpecialSchemeRow* row = findSpecialScheme(url.scheme->c_str(), url.scheme->length);
    out.port = row && row->defaultPort ? row->defaultPort : u"";
  }
  out.path.clear();
  if (url.path)
    for (uint32_t i = 0; i < url.path->size(); ++i) {
      out.path += u'/';
      if (const StrStoreW* segment = url.path->at(i)) out.path += segment->view();
    }
  if (out.path.empty()) out.path = u"/";
  return true;
}

// Same scheme, host and effective port, and a path that begins with the base's path (without
// regard to case). A base can never match another host that merely begins with its text.
bool isSameSite(const SiteAddress& base, const StrStoreW& address) {
  SiteAddress link;
  if (!parseSiteAddress(address.c_str(), link)) return false;
  if (link.scheme != base.scheme || link.host != base.host || link.port != base.port) return false;
  if (link.path.size() < base.path.size()) return false;
  return u_strncasecmp(link.path.data(), base.path.data(), static_cast<int32_t>(base.path.size()),
                       U_FOLD_CASE_DEFAULT) == 0;
}

}  // namespace

bool linkCredentialsForWholeSite() {
  const EditorSettings* settings = appSettings();
  return settings && (settings->Flags2V45 & EditorSettings::kLinkCredentialsWholeSite);
}

int fillLinkStoreFromEngine(int32_t handle, std::unique_ptr<EditorLinkList>& locations,
                            std::unique_ptr<LinkListsRecord>& pools, const WebRequest* options, int32_t* count,
                            const char16_t* sourceAddress, const LinkEngineCalls& engine, int32_t* next,
                            int32_t limit) {
  if (handle < 0) {
    if (locations) {
      locations->clear();
      locations->newCounts(1);
    }
    return kLinksNoResult;
  }

  if (!locations) resetLinkEntryList(locations, pools);
  if (!pools) pools = std::make_unique<LinkListsRecord>();
  EditorLinkList& list = *locations;
  if (list.counts && (*list.counts)[kLinkCountFilled] == 1) return kLinksAlreadyFilled;
  const int32_t first = next ? std::max<int32_t>(0, *next) : 0;
  if (first == 0) {
    list.clear();
    list.counts.reset();
    engine.QELSetStringW(handle, qel::kResBaseAddress, sourceAddress);
  }
  auto arrayId = [&](const char16_t* name) { return engine.QELGetInteger4EZW(handle, qel::kArrayId, name); };
  LinkArrays ids{};
  ids.links = arrayId(u"links");
  ids.types = arrayId(u"linkstypes");
  ids.chars = arrayId(u"links_char");
  ids.lines = arrayId(u"links_line");
  ids.comments = arrayId(u"linkscomments");
  ids.flags = arrayId(u"links_flags");
  if (ids.flags < 0) ids.flags = arrayId(u"links_islocal");
  ids.statusInts = arrayId(u"links_statusint_loc");
  ids.statusTexts = arrayId(u"links_statusstring_loc");
  ids.mediaTypes = arrayId(u"links_expmediatype");
  const int32_t linkCount = ids.links >= 0 ? engine.QELGetInteger2EZ(handle, qel::kArrayLength, ids.links) : 0;
  if (count) *count = linkCount;

  // The same-site base: the site root or the folder of the options' address.
  SiteAddress base;
  bool sameSiteActive = false;
  if (options && (options->flags & WebRequest::kHasCredentials) && !options->url.isEmpty()) {
    StrStoreW baseText(0, size_t(0));
    const char16_t* relative = linkCredentialsForWholeSite() ? u"/" : u"./";
    if (resolveRelativePath(baseText, options->url.c_str(), relative, kPathSeparatorUrl | kPathBaseIsDocument) ==
            kPathResolved &&
        !baseText.isEmpty())
      sameSiteActive = parseSiteAddress(baseText.c_str(), base);
  }

  const std::u16string_view source = viewOf(sourceAddress);
  auto element = [&](int32_t id, int32_t i) {
    return id >= 0 ? engine.QELGetString4W(handle, qel::kArrayText, id, i) : nullptr;
  };
  auto integer = [&](int32_t id, int32_t i) { return engine.QELGetInteger7EZ(handle, qel::kArrayInteger, id, i); };

  StrStoreW written(0, size_t(0));
  StrStoreW working(0, size_t(0));
  StrStoreW scriptTarget(0, size_t(0));
  StrStoreW decoded(0, size_t(0));
  const int32_t end = next && limit > 0 && linkCount - first > limit ? first + limit : linkCount;
  for (int32_t i = first; i < end; ++i) {
    const char16_t* linkText = element(ids.links, i);
    if (!linkText) continue;
    written.setString(linkText);  // engine texts are copied at once
    int32_t flagWord = ids.flags >= 0 ? integer(ids.flags, i) : 0;
    if (flagWord < 0) flagWord = 0;

    if (extractScriptLinkTarget(written.c_str(), &scriptTarget, 1)) written = scriptTarget;
    working = written;
    if (!(flagWord & kEngineLinkAsWritten)) working.decodeCharacterReferences(0);
    working.trim(0);
    std::u16string resolved;
    if (!(flagWord & kEngineLinkNoAddress))
      resolved.assign(viewOf(engine.QELGetString8W(handle, qel::kResolveAddress, working.c_str())));

    auto location = std::make_unique<EditorLinkLocation>();
    location->link = new EditorLinkStore(resolved, pools.get());
    EditorLinkStore& link = *location->link;
    for (const KindBit& k : kKinds)
      if (flagWord & k.engineBit) {
        link.flags |= k.kind;
        break;
      }
    if (ids.lines >= 0) {
      location->line = std::max<int32_t>(0, integer(ids.lines, i));
      location->column = ids.chars >= 0 ? std::max<int32_t>(0, integer(ids.chars, i)) : 0;
    }
    link.asWritten = std::make_unique<StrStoreW>(written.view());
    if (options) {
      if (options->agent && !options->agent->text.isEmpty())
        link.userAgent = pools->pooledText(LinkListsRecord::userAgentPool, options->agent->text.view());
      link.acceptLanguage = std::make_unique<StrStoreW>(options->acceptLanguage.view());
    }

    std::u16string_view type = viewOf(element(ids.types, i));
    if (type.empty()) type = kNotAvailable;
    link.typeText = pools->pooledText(LinkListsRecord::linkTypePool, type);
    if (type == u"dns-prefetch")
      link.flags |= EditorLinkStore::kDnsPrefetch;
    else
      link.flags &= ~EditorLinkStore::kDnsPrefetch;

    const std::u16string_view comment = viewOf(element(ids.comments, i));
    if (!comment.empty()) link.comments = std::make_unique<StrStoreW>(comment);

    if (flagWord & kEngineLinkNoAddress) {
      link.setString(u"(NA)");
    } else if (resolved.empty()) {
      std::u16string shown = u"[error computing path] (";
      shown += written.view();
      shown += u")";
      link.setString(shown);
      link.flags |= EditorLinkStore::kQueued | EditorLinkStore::kNoAddress;
    } else {
      if (sameSiteActive && isSameSite(base, link.text)) {
        link.flags |= EditorLinkStore::kSameSite;
        const RequestCredentials* credentials = options->credentials.get();
        link.userName = std::make_unique<StrStoreW>(credentials ? credentials->userName.view() : std::u16string_view());
        link.password = std::make_unique<StrStoreW>(credentials ? credentials->password.view() : std::u16string_view());
      }
      decoded = link.text;
      decoded.urlDecode(1);  // '+' stays '+' in an address
      link.setDecodedAddress(decoded);
    }

    if (ids.mediaTypes >= 0) link.setExpectedMediaType(element(ids.mediaTypes, i));

    if (!(flagWord & kEngineLinkLocal) && (link.flags & EditorLinkStore::kNoAddress)) {
      const bool known = !source.empty() || startsWithKnownScheme(working);
      link.status = known ? EditorLinkStore::kBad : EditorLinkStore::kNotChecked;
      link.statusText = pools->pooledText(LinkListsRecord::linkStatusPool, kCannotCompute);
      const std::u16string_view why = viewOf(engine.QELGetStringW(handle, qel::kResResolveError));
      if (!why.empty()) {
        std::u16string note = known ? u"Error(s): " : u"Info: ";
        note += why;
        link.note = std::make_unique<StrStoreW>(note);
      } else if (!source.empty()) {
        link.note = std::make_unique<StrStoreW>(kRelativePathHint);
      }
      link.flags |= EditorLinkStore::kFinal;
    } else if (!(flagWord & kEngineLinkLocal)) {
      link.status = EditorLinkStore::kNotChecked;
      link.statusText = pools->pooledText(LinkListsRecord::linkStatusPool, kNotChecked);
    } else {
      link.isLocal = true;
      link.status = ids.statusInts >= 0 ? static_cast<int8_t>(integer(ids.statusInts, i) & 0xFF) : EditorLinkStore::kBad;
      const char16_t* statusText = ids.statusTexts >= 0 ? element(ids.statusTexts, i) : nullptr;
      link.statusText = pools->pooledText(LinkListsRecord::linkStatusPool, statusText ? viewOf(statusText) : kNotChecked);
    }

    list.items.add(location.get());
    location.release();
  }

  if (next) *next = end;
  if (end < linkCount) return kLinksUnfinished;
  list.newCounts(1);
  return kLinksFilled;
}
