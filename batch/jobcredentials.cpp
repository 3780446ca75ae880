// The job's credential list: one entry per place (a site's folder, or its root with the whole-site
// setting) made at job start from the targets whose requests send credentials, and the lookup that
// every request and checked link of the run makes in it. An entry covers only addresses of its own
// origin below its folder (credentialAddressCovers), so a crawl never hands a password to another
// host; passwords stay in memory and are never logged.
#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include "batch/batchjob.h"
#include "core/pathprocessorw.h"
#include "document/linkreader.h"
#include "document/webrequest.h"

namespace {

bool isWebAddress(std::u16string_view text) {
  auto startsNoCase = [&](std::u16string_view prefix) {
    return text.size() >= prefix.size() &&
           u_strncasecmp(text.data(), prefix.data(), static_cast<int32_t>(prefix.size()), U_FOLD_CASE_DEFAULT) == 0;
  };
  return startsNoCase(u"http://") || startsNoCase(u"https://");
}

}  // namespace

void BatchJob::addCredentialRecord(BatchTarget* target) {
  if (!target) return;
  const WebRequest* request = target->requestOptions.get();
  const StrStoreW empty(0, size_t(0));
  addCredentialEntry(request ? request->userName() : empty, request ? request->password() : empty, target);
}

void BatchJob::addCredentialEntry(const StrStoreW& userName, const StrStoreW& password,
                                             BatchTarget* target) {
  if (!credentials) credentials = std::make_unique<PointerArrayManagerT<LinkCredentialEntry>>(true);
  if (!target || target->text.isEmpty()) return;
  StrStoreW prefix(0, size_t(0));
  const char16_t* relative = linkCredentialsForWholeSite() ? u"/" : u"./";
  if (resolveRelativePath(prefix, target->text.c_str(), relative, kPathSeparatorUrl | kPathBaseIsDocument) !=
      kPathResolved)
    return;
  // Only a web address with a host names a place; an empty or other prefix would cover too much.
  if (prefix.isEmpty() || !isWebAddress(prefix.view()) || !credentialAddressCovers(prefix.view(), prefix.view()))
    return;
  for (uint32_t i = 0; i < credentials->inarray; ++i) {
    const LinkCredentialEntry* entry = credentials->items[i];
    // The same place: each covers the other (the host's letter case does not count).
    if (entry && credentialAddressCovers(entry->address.view(), prefix.view()) &&
        credentialAddressCovers(prefix.view(), entry->address.view()))
      return;
  }
  auto entry = std::make_unique<LinkCredentialEntry>();
  entry->address.setString(prefix.c_str());
  entry->userName = userName;
  entry->password = password;
  credentials->add(entry.get());
  entry.release();
}

const LinkCredentialEntry* BatchJob::findCredentialEntry(const StrStoreW& url) const {
  if (!credentials) return nullptr;
  for (uint32_t i = 0; i < credentials->inarray; ++i) {
    const LinkCredentialEntry* entry = credentials->items[i];
    if (entry && credentialAddressCovers(entry->address.view(), url.view())) return entry;
  }
  return nullptr;
}

void BatchJob::applyCredentialsForUrl(WebRequest* requestOptions, const StrStoreW& url) {
  if (!requestOptions) return;
  const LinkCredentialEntry* entry = findCredentialEntry(url);
  if (!entry) {
    // The texts stay: only the bit says whether they are sent.
    requestOptions->flags &= ~WebRequest::kHasCredentials;
    return;
  }
  requestOptions->setUserName(entry->userName.view());
  requestOptions->setPassword(entry->password.view());
  requestOptions->flags |= WebRequest::kHasCredentials;
}
