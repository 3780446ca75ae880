// The order of targets (kept by every target array and used to find duplicates), the letters of
// the list's "Flags" column, the default follow settings and the temporary copy a job works on.
#include <algorithm>
#include <atomic>

#include "batch/batchtarget.h"
#include "batch/targetrequest.h"
#include "core/charclass.h"
#include "core/urlrecordw.h"
#include "document/webrequest.h"

namespace {

std::atomic<TargetRowView*> listView{nullptr};

int rankOf(uint32_t flags) {
  if (flags & BatchTarget::kUrl) return 1;
  if (flags & BatchTarget::kFolder) return 2;
  if (flags & BatchTarget::kFile) return 3;
  return 0;
}

int sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

int compareUnits(std::u16string_view a, std::u16string_view b) { return sign(a.compare(b)); }

std::u16string_view agentOf(const WebRequest& o) {
  return o.agent ? o.agent->text.view() : std::u16string_view();
}

}  // namespace

void setBatchTargetListView(TargetRowView* view) { listView.store(view); }
TargetRowView* batchTargetListView() { return listView.load(); }

const StrStoreW& BatchTarget::getTargetFolder() const {
  if (!folderPart) {
    auto folder = std::make_unique<StrStoreW>(0, size_t(0));
    getNormalizedPath(*folder);  // trimmed, doubled separators collapsed
    std::u16string_view v = folder->view();
    if (!v.empty() && v.back() == u'/') v.remove_suffix(1);
    size_t slash = v.rfind(u'/');
    v = slash == std::u16string_view::npos ? std::u16string_view() : v.substr(0, slash);
    std::u16string cut(v);
    folder->setString(cut.c_str());
    folderPart = std::move(folder);
  }
  return *folderPart;
}

int BatchTarget::compareTargets(const BatchTarget& other, int options) const {
  const int rankA = rankOf(flags), rankB = rankOf(other.flags);
  if (rankA != rankB) return rankA - rankB;
  if (flags & (kFile | kFolder)) {
    int c = compareUnits(getTargetFolder().view(), other.getTargetFolder().view());
    if (c) return c;
    StrStoreW a(0, size_t(0)), b(0, size_t(0));
    return compareUnits(getNormalizedPath(a).view(), other.getNormalizedPath(b).view());
  }
  const bool caseSensitive = (flags & kUrl) && !(options & 0x1);
  int c = caseSensitive ? compareUnits(text.view(), other.text.view())
                        : sign(compareNoCase(text.c_str(), other.text.c_str()));
  if (c) return c;
  if (!((flags & kUrl) && (other.flags & kUrl))) return 0;
  // Equal URLs differ by what their requests send. Missing options, and the credentials of options
  // that do not use them, count as empty texts, so that "equal" stays transitive and the sorted
  // arrays find every target again.
  const WebRequest* ra = requestOptions.get();
  const WebRequest* rb = other.requestOptions.get();
  // A target without request options sends the default agent, as new options do.
  auto agent = [](const WebRequest* o) { return o ? agentOf(*o) : defaultAgentItem()->text.view(); };
  auto usesPassword = [](const WebRequest* o) {
    return o && o->credentials && (o->flags & WebRequest::kHasCredentials);
  };
  auto name = [&](const WebRequest* o) {
    return usesPassword(o) ? o->credentials->userName.view() : std::u16string_view();
  };
  auto password = [&](const WebRequest* o) {
    return usesPassword(o) ? o->credentials->password.view() : std::u16string_view();
  };
  auto body = [](const WebRequest* o) {
    return o && o->sendStream ? o->sendStream->view() : std::u16string_view();
  };
  if ((c = compareUnits(agent(ra), agent(rb)))) return c;
  if ((c = compareUnits(name(ra), name(rb)))) return c;
  if ((c = compareUnits(password(ra), password(rb)))) return c;
  return compareUnits(body(ra), body(rb));
}

int compareTargetEntries(const BatchTarget* a, const BatchTarget* b) {
  return a->compareTargets(*b, 0);
}

StrStoreW& BatchTarget::formatFlags(StrStoreW& out, int) const {
  std::u16string letters;
  if (flags & kFile) {
    letters += u'F';
  } else if (flags & kFolder) {
    letters += u'D';
    if (flags & kIncludeSubfolders) letters += u'I';
  } else if (flags & kUrl) {
    letters += u'U';
    if (requestOptions && requestSendsData(*requestOptions)) letters += u'O';
    if (requestOptions && (requestOptions->flags & WebRequest::kHasCredentials)) letters += u'P';
  }
  if (flags & kFollowLinks) letters += u'L';
  if (flags & kNeverValidate) letters += u'N';
  out.setString(letters.c_str());
  return out;
}

bool BatchTarget::applyDefaultFollowSettings(uint32_t bits, bool on, int options) {
  const bool wasSet = (flags & bits) != 0;
  if (!on) {
    flags &= ~bits;
    return wasSet;
  }
  flags |= bits;
  // Only a plain "follow links" gets a default limit; an existing one is never replaced.
  if (bits == kFollowLinks && (options & 1) && (!limitTo || limitTo->isEmpty())) {
    StrStoreW base(0, size_t(0));
    resolveTargetText(base, nullptr);
    if (!base.isEmpty()) setStringAttribute(base.c_str(), kSetLimitTo);
  }
  return wasSet;
}

BatchTarget* BatchTarget::makeTemporaryCopy(const BatchTarget& source) {
  auto copy = std::make_unique<BatchTarget>(source.owner);
  copy->badLinks = source.badLinks;
  copy->daysLimit = source.daysLimit;
  copy->errors = source.errors;
  copy->linkWarnings = source.linkWarnings;
  if (source.requestOptions) {
    copy->requestOptions = std::make_unique<WebRequest>();
    copy->requestOptions->assign(*source.requestOptions);
    if (source.requestOptions->sendStream)
      copy->requestOptions->sendStream = std::make_unique<StrStoreW>(*source.requestOptions->sendStream);
  }
  copy->flags = source.flags;
  copy->flags2 = source.flags2;
  copy->depthLimit = source.depthLimit;
  copy->limitTo = source.limitTo;
  copy->followExtensions = source.followExtensions;
  copy->noFollowExtensions = source.noFollowExtensions;
  copy->mimeTypes = source.mimeTypes;
  copy->repeatedWords = source.repeatedWords;
  copy->text = source.text;
  copy->misspellings = source.misspellings;
  copy->warnings = source.warnings;
  copy->rootTarget = const_cast<BatchTarget*>(&source);
  if (copy->flags & kUrl) {
    // The address written again from its parsed form, as the requests will use it.
    UrlRecordW url;
    StrStoreW written(0, size_t(0));
    int status = 0;
    if (url.parse(copy->text.c_str(), nullptr) && url.toString(written, 0, &status).length > 0 && status == 0) {
      // Without its fragment, which never reaches the server: "index.html#top" is the page
      // "index.html" that its own links name.
      const std::u16string_view page = written.view().substr(0, std::min(written.view().find(u'#'), written.view().size()));
      if (page.size() < written.view().size()) written = StrStoreW(page);
      copy->text = written;
      if (copy->requestOptions) copy->requestOptions->setUrl(written.view());
    }
  }
  return copy.release();
}
