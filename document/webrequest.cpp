#include "document/webrequest.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <algorithm>

#include "core/codepages.h"
#include "core/exceptions.h"
#include "core/httpdefaults.h"
#include "document/linkrecords.h"

const StrStoreW emptyStaticText(0, size_t(0));

namespace {

// The agent and media-type pools of all records; they live until the program's last step.
LinkListsRecord& optionTextPools() {
  static LinkListsRecord* pools = new LinkListsRecord;
  return *pools;
}

void setText(StrStoreW& out, std::u16string_view text) {
  out.setStringAndStringLength_NoTerminatingNull(text.data(), static_cast<unsigned>(text.size()));
}

}  // namespace

const StringArrayItemW* internAgentText(std::u16string_view text) {
  return optionTextPools().pooledText(LinkListsRecord::userAgentPool, text);
}

const StringArrayItemW* internMediaType(std::u16string_view text) {
  return optionTextPools().pooledText(LinkListsRecord::mediaTypePool, text);
}

const StringArrayItemW* defaultAgentItem() {
  StrStoreW text(0, size_t(0));
  getUserAgentText(text, 1);
  return internAgentText(text.view());
}

void releaseRequestOptionPools() { LinkListsRecord::destroyLists(&optionTextPools()); }

WebRequest::WebRequest() : agent(defaultAgentItem()) {}

WebRequest::~WebRequest() {
  if (progressWindow) progressWindow->forgetRequest();
  // The client goes first: it may still hold the streams of its last request.
  httpClient.reset();
}

void WebRequest::assign(const WebRequest& source) {
  if (&source == this) return;
  acceptLanguage = source.acceptLanguage;
  agent = source.agent;
  contentType = source.contentType;
  downloadFile = source.downloadFile;
  flags = source.flags;
  httpClient.reset();
  downloadFlags = source.downloadFlags;
  result = source.result;
  mediaType = source.mediaType;
  receivedStream.reset();
  if (source.receivedStream) {
    receivedStream = std::make_unique<MemoryStream>();
    if (source.receivedStream->size() != 0)
      receivedStream->write(source.receivedStream->memory(), source.receivedStream->size());
    receivedStream->position = 0;
  }
  copyCredentials(&source);
  location = source.location;
  referer = source.referer;
  currentUrl = source.currentUrl;
  if (source.sendStream) {
    if (!sendStream) sendStream = std::make_unique<StrStoreW>(0, size_t(0));
    *sendStream = *source.sendStream;
  } else {
    sendStream.reset();
  }
  progressWindow = nullptr;
  url = source.url;
}

void WebRequest::copyCredentials(const WebRequest* source) {
  if (!source) {
    credentials.reset();
    return;
  }
  if (!credentials) credentials = std::make_unique<RequestCredentials>();
  credentials->password = source->password();
  credentials->userName = source->userName();
}

void WebRequest::copySelected(const WebRequest* source, unsigned selection) {
  if (selection & 1) {
    mediaType = nullptr;
    if (source) {
      agent = source->agent;
      acceptLanguage = source->acceptLanguage;
      flags = (flags & ~(kNoCookies | kHttp10)) | (source->flags & (kNoCookies | kHttp10));
    } else {
      agent = defaultAgentItem();
      acceptLanguage.setString(u"");
    }
  }
  if (selection & 2) {
    if (source) {
      copyCredentials(source);
      flags |= kHasCredentials;
    } else {
      credentials.reset();
      flags &= ~kHasCredentials;
    }
  }
  if (selection & 4) {
    if (!source)
      referer.setString(u"");
    else if ((source->flags & kRedirected) && !source->location.isEmpty())
      referer = source->location;
    else
      referer = source->url;
  }
}

void WebRequest::setUrl(std::u16string_view address) {
  setText(url, address);
  const bool https = address.size() >= 6 && u_strncasecmp(address.data(), u"https:", 6, U_FOLD_CASE_DEFAULT) == 0;
  flags = https ? (flags | kHttps) : (flags & ~kHttps);
}

void WebRequest::setCredentials(std::u16string_view userName, std::u16string_view password) {
  auto fresh = std::make_unique<RequestCredentials>();
  setText(fresh->userName, userName);
  setText(fresh->password, password);
  credentials = std::move(fresh);
  flags |= kHasCredentials;
}

void WebRequest::clearCredentials() {
  credentials.reset();
  flags &= ~kHasCredentials;
}

void WebRequest::setUserName(std::u16string_view text) {
  if (userName().view() == text) return;
  if (!credentials) credentials = std::make_unique<RequestCredentials>();
  setText(credentials->userName, text);
}

void WebRequest::setPassword(std::u16string_view text) {
  if (password().view() == text) return;
  if (!credentials) credentials = std::make_unique<RequestCredentials>();
  setText(credentials->password, text);
}

void WebRequest::setUserAgent(std::u16string_view text) { agent = internAgentText(text); }

void WebRequest::setSendStream(std::u16string_view text) {
  if (text == u"(none)") {
    sendStream.reset();
    return;
  }
  if (!sendStream) sendStream = std::make_unique<StrStoreW>(0, size_t(0));
  setText(*sendStream, text);
}

void listTextOrNone(WebRequest* request, const StrStoreW* text) {
  if (!request) return;
  if (!text) {
    request->sendStream.reset();
    return;
  }
  request->setSendStream(text->view());
}

void WebRequest::clear() {
  flags &= ~kRedirected;
  location.setString(u"");
  currentUrl.setString(u"");
  contentType.setString(u"");
  responseCharset.setString(u"");
  mediaType = nullptr;
}

void WebRequest::abortRequest() {
  if (!httpClient) return;
  downloadFlags |= kDownloadAborted;
  httpClient->abort();
}

void WebRequest::takeClientLocation(HttpEventSource* client) {
  if (!client) throw Exception(u"2012120759");
  flags |= kRedirected;
  const std::u16string next = client->location();
  setText(location, next);
  client->emptyReceivedBody();
  responseHeaders.clear();
}

void WebRequest::setContentType(std::u16string_view text) {
  setText(contentType, text);
  StrStoreW bare(text.substr(0, std::min(text.find(u';'), text.size())));
  bare.trim(0);
  mediaType = internMediaType(bare.view());
}

void WebRequest::applyToEngineJob(int32_t handle, qel::SetStringWFn setString) const {
  if (!setString) return;
  if (!responseCharset.isEmpty()) setString(handle, qel::kJobCharset, responseCharset.c_str());
  if (!contentType.isEmpty()) setString(handle, qel::kJobContentType, contentType.c_str());
  for (uint32_t i = 0; i < responseHeaders.lines.inarray; ++i) {
    const StrStoreW* line = responseHeaders.lines.items[i];
    setString(handle, qel::kJobResponseHeader, line ? line->c_str() : u"");
  }
}

int WebRequest::getCodePage(int defaultCodePage) const {
  if (responseCharset.isEmpty()) return defaultCodePage;
  const int codePage = charsetToCodePage(responseCharset.c_str());
  return codePage < 0 ? defaultCodePage : codePage;
}
