#include "document/fileinfoextraclass.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include "core/codepages.h"
#include "document/linkrecords.h"

namespace {

// The pool of user agents of all option objects; it lives as long as the program.
LinkListsRecord& optionTextPools() {
  static LinkListsRecord* pools = new LinkListsRecord;
  return *pools;
}

void setText(StrStoreW& out, std::u16string_view text) {
  out.setStringAndStringLength_NoTerminatingNull(text.data(), static_cast<unsigned>(text.size()));
}

}  // namespace

void fileinfoextraclass::assign(const fileinfoextraclass& source) {
  if (&source == this) return;
  url = source.url;
  finalUrl = source.finalUrl;
  flags = source.flags;
  acceptLanguage = source.acceptLanguage;
  if (source.credentials)
    setCredentials(source.credentials->userName.view(), source.credentials->password.view());
  else
    clearCredentials();
  userAgent = source.userAgent;
  optionFlags = source.optionFlags;
  ownerWindow = source.ownerWindow;
}

void fileinfoextraclass::setUrl(std::u16string_view address) {
  setText(url, address);
  const bool https = address.size() >= 6 && u_strncasecmp(address.data(), u"https:", 6, U_FOLD_CASE_DEFAULT) == 0;
  flags = https ? (flags | kHttps) : (flags & ~kHttps);
}

void fileinfoextraclass::setCredentials(std::u16string_view userName, std::u16string_view password) {
  auto fresh = std::make_unique<WebCredentials>();
  setText(fresh->userName, userName);
  setText(fresh->password, password);
  credentials = std::move(fresh);
  flags |= kHasCredentials;
}

void fileinfoextraclass::clearCredentials() {
  credentials.reset();
  flags &= ~kHasCredentials;
}

void fileinfoextraclass::setUserAgent(std::u16string_view text) {
  userAgent = text.empty() ? nullptr : optionTextPools().pooledText(LinkListsRecord::userAgentPool, text);
}

void fileinfoextraclass::applyToEngineJob(int32_t handle, qel::SetStringWFn setString) const {
  if (!setString) return;
  if (!responseCharset.isEmpty()) setString(handle, qel::kJobCharset, responseCharset.c_str());
  if (responseMediaType && !responseMediaType->isEmpty())
    setString(handle, qel::kJobContentType, responseMediaType->c_str());
  for (uint32_t i = 0; i < responseHeaders.size(); ++i)
    if (const StringArrayItemW* item = responseHeaders.items[i])
      setString(handle, qel::kJobResponseHeader, item->text.c_str());
}

int fileinfoextraclass::getCodePage(int defaultCodePage) const {
  if (responseCharset.isEmpty()) return defaultCodePage;
  const int codePage = charsetToCodePage(responseCharset.c_str());
  return codePage < 0 ? defaultCodePage : codePage;
}
