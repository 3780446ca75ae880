// The two stored forms of a request's options: the "<FIEC>" text block of line-form target lists
// and the "fiec" node of node-form ones. Only the request side is stored; credentials scrambled.
//
// A value never breaks a line of the block: a line break inside the address, agent or language
// (none belongs there) is dropped, and one inside a POST body is written as "%0D" / "%0A", as the
// body is sent anyway. So a link found on a crawled page cannot end the block or add lines of its
// own to a saved list.
#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <limits>

#include "core/exceptions.h"
#include "core/httpdefaults.h"
#include "core/qznodeclassw.h"
#include "core/strsearch.h"
#include "core/textencodings.h"
#include "document/webrequest.h"

namespace {

// The agent is stored unless empty or the default agent text (ignoring case).
bool agentIsStored(std::u16string_view agent) {
  if (agent.empty()) return false;
  StrStoreW fallback(0, size_t(0));
  getUserAgentText(fallback, 1);
  if (agent.size() != fallback.length) return true;
  return u_strncasecmp(agent.data(), fallback.c_str(), static_cast<int32_t>(agent.size()), U_FOLD_CASE_DEFAULT) != 0;
}

std::u16string withoutLineBreaks(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (char16_t c : text)
    if (c != u'\r' && c != u'\n') out += c;
  return out;
}

std::u16string lineBreaksEscaped(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (char16_t c : text) {
    if (c == u'\r')
      out += u"%0D";
    else if (c == u'\n')
      out += u"%0A";
    else
      out += c;
  }
  return out;
}

void addLine(FileStoreW& lines, std::u16string_view key, std::u16string_view value) {
  std::u16string line(key);
  line += value;
  lines.addText(line.c_str(), FileStoreW::kAddStartNewLine);
}

std::u16string scrambled(const StrStoreW& text) {
  StrStoreW out(0, size_t(0));
  scrambleTextW(text, out);
  return out.toU16String();
}

std::u16string unscrambled(std::u16string_view text) {
  StrStoreW in(text);
  StrStoreW out(0, size_t(0));
  unscrambleTextW(in, out);
  return out.toU16String();
}

// A decimal number after optional blanks and sign; 0 when no digit comes first.
uint32_t readUnsigned(const char16_t* text) {
  while (*text == u' ' || *text == u'\t') ++text;
  bool negative = false;
  if (*text == u'+' || *text == u'-') negative = *text++ == u'-';
  uint64_t value = 0;
  for (; *text >= u'0' && *text <= u'9'; ++text) {
    value = value * 10 + uint64_t(*text - u'0');
    if (value > std::numeric_limits<uint32_t>::max()) value = std::numeric_limits<uint32_t>::max();
  }
  const auto result = static_cast<uint32_t>(value);
  return negative ? 0u - result : result;
}

bool startsWith(const char16_t* line, std::u16string_view key) {
  return std::u16string_view(line).substr(0, key.size()) == key;
}

}  // namespace

void writeFIECBlock(const WebRequest* request, FileStoreW& lines) {
  if (!request) return;
  lines.addText(u"<FIEC>", FileStoreW::kAddStartNewLine);
  lines.addText(u"VERSION=2", FileStoreW::kAddStartNewLine);
  if (agentIsStored(request->agentText())) addLine(lines, u"AGENT=", withoutLineBreaks(request->agentText()));
  if (request->sendStream) addLine(lines, u"SENDSTREAM=", lineBreaksEscaped(request->sendStream->view()));
  if (!request->acceptLanguage.isEmpty())
    addLine(lines, u"ACCEPTLANGUAGE=", withoutLineBreaks(request->acceptLanguage.view()));
  addLine(lines, u"FLAGS=", StrStoreW(request->flags).view());
  if ((request->flags & WebRequest::kHasCredentials) && !request->password().isEmpty())
    addLine(lines, u"PASSWORD=", scrambled(request->password()));
  if (!request->url.isEmpty()) addLine(lines, u"URL=", withoutLineBreaks(request->url.view()));
  if (!request->userName().isEmpty()) addLine(lines, u"USERNAME=", scrambled(request->userName()));
  lines.addText(u"</FIEC>", FileStoreW::kAddStartNewLine);
}

std::unique_ptr<WebRequest> readFIECBlock(FileStoreW& lines, unsigned first, unsigned* next) {
  auto request = std::make_unique<WebRequest>();
  int version = -1;
  for (unsigned index = first;; ++index) {
    if (index >= lines.getLineCount()) return nullptr;
    const char16_t* line = lines.getLine(index);
    if (!line) line = u"";
    if (startsWith(line, u"</FIEC>")) {
      if (next) *next = index + 1;
      return request;
    }
    const std::u16string_view text(line);
    auto valueOf = [&](std::u16string_view key) { return text.substr(key.size()); };
    if (startsWith(line, u"VERSION=")) {
      version = parseLeadingInt(line + 8, nullptr);
    } else if (startsWith(line, u"AGENT=")) {
      request->setUserAgent(valueOf(u"AGENT="));
    } else if (startsWith(line, u"SENDSTREAM=")) {
      request->setSendStream(valueOf(u"SENDSTREAM="));
    } else if (startsWith(line, u"ACCEPTLANGUAGE=")) {
      const std::u16string_view value = valueOf(u"ACCEPTLANGUAGE=");
      request->acceptLanguage.setStringAndStringLength_NoTerminatingNull(value.data(), unsigned(value.size()));
    } else if (startsWith(line, u"FLAGS=")) {
      request->flags = readUnsigned(line + 6);
    } else if (startsWith(line, u"PASSWORD=")) {
      const std::u16string_view value = valueOf(u"PASSWORD=");
      request->setPassword(version >= 2 ? std::u16string_view(unscrambled(value)) : value);
    } else if (startsWith(line, u"URL=")) {
      const std::u16string_view value = valueOf(u"URL=");
      request->url.setStringAndStringLength_NoTerminatingNull(value.data(), unsigned(value.size()));
    } else if (startsWith(line, u"USERNAME=")) {
      const std::u16string_view value = valueOf(u"USERNAME=");
      request->setUserName(version >= 2 ? std::u16string_view(unscrambled(value)) : value);
    }
  }
}

void WebRequest::saveToNode(QZNodeClassW* node) const {
  if (!node) return;
  auto set = [node](const char16_t* name, bool present, std::u16string_view value) {
    if (present)
      node->setAttributeValue(name, std::u16string(value).c_str(), 1);
    else
      node->removeAttribute(name);
  };
  set(u"flags", true, StrStoreW(flags).view());
  set(u"agent", agentIsStored(agentText()), agentText());
  set(u"acceptlanguage", !acceptLanguage.isEmpty(), acceptLanguage.view());
  const bool withPassword = (flags & kHasCredentials) && !password().isEmpty();
  set(u"password", withPassword, withPassword ? scrambled(password()) : std::u16string());
  set(u"sendstream", sendStream != nullptr, sendStream ? sendStream->view() : std::u16string_view());
  set(u"url", !url.isEmpty(), url.view());
  set(u"username", !userName().isEmpty(), userName().isEmpty() ? std::u16string() : scrambled(userName()));
}

std::unique_ptr<WebRequest> WebRequest::LoadFromNode(const QZNodeClassW* node) {
  if (!node) return nullptr;
  std::unique_ptr<WebRequest> request(new (std::nothrow) WebRequest);
  if (!request) throw EOutOfMemoryError(u"fileinfoextraclass::LoadFromNode(): fiecptr is NULL");
  auto value = [node](std::u16string_view name) {
    return node->getAttributeValue(name.data(), static_cast<unsigned>(name.size()));
  };
  if (const StrStoreW* agent = value(u"agent")) request->setUserAgent(agent->view());
  if (const StrStoreW* language = value(u"acceptlanguage")) request->acceptLanguage = *language;
  if (const StrStoreW* flags = value(u"flags")) request->flags = readUnsigned(flags->c_str());
  if (const StrStoreW* password = value(u"password")) request->setPassword(unscrambled(password->view()));
  if (const StrStoreW* body = value(u"sendstream")) listTextOrNone(request.get(), body);
  if (const StrStoreW* address = value(u"url")) request->url = *address;
  if (const StrStoreW* user = value(u"username")) request->setUserName(unscrambled(user->view()));
  return request;
}
