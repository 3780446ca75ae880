#include "web/requestevents.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include "app/enginebinding.h"
#include "core/codepages.h"
#include "core/exceptions.h"

namespace {

// The engine's Cookie header value for an address; empty when it has none.
std::u16string engineCookiesFor(const std::u16string& address) {
  if (!QEL.QELGetCookies) return {};
  char16_t* cookies = QEL.QELGetCookies(address.c_str());
  if (!cookies) return {};
  std::u16string text(cookies);
  if (QEL.QELFreeObject) QEL.QELFreeObject(cookies);
  return text;
}

bool equalsNoCase(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() &&
         u_strncasecmp(a.data(), b.data(), static_cast<int32_t>(a.size()), U_FOLD_CASE_DEFAULT) == 0;
}

std::u16string_view trimmedBlanks(std::u16string_view text) {
  while (!text.empty() && u_isUWhiteSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && u_isUWhiteSpace(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

bool mediaTypeInList(std::u16string_view mediaType, std::u16string_view list) {
  if (mediaType.empty()) return false;
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(u',', start);
    if (end == std::u16string_view::npos) end = list.size();
    if (equalsNoCase(trimmedBlanks(list.substr(start, end - start)), mediaType)) return true;
    start = end + 1;
  }
  return false;
}

void RequestEvents::log(std::u16string_view tag, std::u16string_view text) {
  if (!request_->progressWindow) return;
  std::u16string line(tag);
  line += text;
  request_->progressWindow->addLine(line);
}

void RequestEvents::onCommand(HttpEventSource* sender, std::u16string_view line) {
  if (!sender) return;
  log(u"Request> ", line);
}

void RequestEvents::onHeaderData(HttpEventSource* sender) {
  if (!sender) return;
  log(u"Response> ", sender->lastResponseDisplay());
  request_->responseHeaders.addText(sender->lastResponse().c_str(), FileStoreW::kAddStartNewLine);
}

void RequestEvents::onLocationChange(HttpEventSource* sender) {
  if (!sender) return;
  request_->takeClientLocation(sender);
  log(u"Location> Changing to: ", request_->location.view());
  // With cookies switched off the next request carries none of the engine's cookies either.
  if (request_->flags & WebRequest::kNoCookies)
    sender->setCookie(u"");
  else
    sender->setCookie(engineCookiesFor(sender->location()));
}

void RequestEvents::onCookie(HttpEventSource* sender, std::u16string_view cookie, std::u16string_view display) {
  if (!sender) return;
  log(u"Cookie> ", display);
  if (request_->flags & WebRequest::kNoCookies) {
    log(u"Note> ", u"Cookie not stored because cookies are not enabled.");
    return;
  }
  if (QEL.QELSetCookie) QEL.QELSetCookie(std::u16string(cookie).c_str(), sender->url().c_str());
}

void RequestEvents::onSslHandshakeDone(HttpEventSource* sender, int errorCode, std::u16string_view message) {
  if (!sender) return;
  request_->sslHandshakeMessage.setStringAndStringLength_NoTerminatingNull(message.data(),
                                                                          static_cast<unsigned>(message.size()));
  log(u"SslHandshakeErrCode> ", std::u16string(StrStoreW(int32_t(errorCode)).view()) + u" (0 if no error)");
  log(u"SslHandshakeRespMsg> ", request_->sslHandshakeMessage.view());
}

void RequestEvents::onBatchHeaderEnd(HttpEventSource* sender) {
  if (!sender) return;
  WebRequest* request = request_;
  request->setContentType(sender->contentType());
  StrStoreW charset(0, size_t(0));
  extractCharsetValue(charset, request->contentType.c_str());
  request->responseCharset = charset;
  BatchHeaderTarget* target = sender->batchRecord();
  if (!target) throw Exception(u"2005092101 qzptr is NULL");
  if (!(target->flags2() & 0x40)) return;
  const std::u16string mediaType(request->mediaTypeText());
  if (mediaTypeInList(mediaType, target->followedMediaTypes())) {
    target->flags2() |= 0x100;
    return;
  }
  if (target->jobShowsLevel(3))
    target->addJobMessage(3, u"Cannot follow Internet media type (MIME type) \"" + mediaType +
                                 u"\" so aborting request for \"" + target->address() + u"\".");
  target->flags2() |= 0x80;
  if (!(target->flags2() & 0x200)) {
    target->flags2() |= 0x200;
    target->flags() |= 0x20;
    target->countAbortedTarget();
    // This may free the request this handler is bound to: nothing of it is used from here on.
    target->releaseWorkData();
  }
  sender->abort();
}
