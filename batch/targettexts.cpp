// The texts shown for a target: its name, its root sentence, its kind and flag words, the list
// columns and the properties dialog's texts, its normalised path and its report link.
#include <cinttypes>
#include <cstdio>
#include <string>

#include "app/productfacts.h"
#include "batch/batchtarget.h"
#include "batch/targetrequest.h"
#include "core/exceptions.h"
#include "core/pathprocessorw.h"
#include "document/webrequest.h"

namespace {

// Runs body; an Exception raised inside becomes one whose message is tag, the caught class name,
// ": " and its message.
template <class F>
StrStoreW& tagged(const char16_t* tag, F&& body) {
  try {
    return body();
  } catch (const Exception& e) {
    StrStoreW message(tag);
    message.appendObjectText(e);
    throw Exception(message.toU16String());
  }
}

// A count in its two-digit field: above 99 shows as 99, a count not taken (negative) as 0, so the
// column keeps its fixed width and sorts by its text.
int capAt99(int value) { return value > 99 ? 99 : value < 0 ? 0 : value; }

}  // namespace

StrStoreW& pointerText(StrStoreW& out, const void* pointer) {
  if (!pointer) return out += u"ptr:nullptr";
  std::string digits = std::to_string(reinterpret_cast<uintptr_t>(pointer));
  out += u"ptr:";
  out.appendA(digits.c_str(), static_cast<int>(digits.size()));
  return out;
}

StrStoreW& BatchTarget::getDisplayName(StrStoreW& out) const {
  return tagged(u"2018011516: ", [&]() -> StrStoreW& {
    if (hasDocument()) {
      out.setString(documentTitle.isEmpty() ? u"[Untitled]" : documentTitle.c_str());
      return out;
    }
    // A page reached through a redirect is named by where it is: its messages, its section and
    // its lines in the lists are about that page.
    out = (flags & kUrl) ? *getTargetOrRedirect() : text;
    return out;
  });
}

StrStoreW& BatchTarget::getRootTargetText(StrStoreW& out) const {
  if (!rootTarget) return out;
  StrStoreW name(0, size_t(0));
  rootTarget->getDisplayName(name);
  if (!out.isEmpty()) out += u" ";
  out += u"The original (root) target is \"";
  out += name;
  out += u"\".";
  return out;
}

StrStoreW& BatchTarget::getTypeText(StrStoreW& out, int) const {
  return tagged(u"2018011515: ", [&]() -> StrStoreW& {
    out.setString(u"");
    if (hasDocument()) return out;
    auto word = [&out](const char16_t* w) { out.appendWithComma(StrStoreW(w)); };
    if (flags & kFile)
      word(u"File");
    else if ((flags & kFolder) && (flags & kIncludeSubfolders))
      word(u"Folder + Subfolders");
    else if (flags & kFolder)
      word(u"Folder");
    else if (flags & kUrl)
      word(u"URL");
    if ((flags & kUrl) && requestOptions) {
      if (requestSendsData(*requestOptions)) word(u"POST");
      if (requestOptions->flags & WebRequest::kHasCredentials) word(u"Password");
    }
    if (flags & kFollowLinks) word(u"Follow Links");
    if (flags & kNeverValidate) word(u"Never Validate");
    return out;
  });
}

StrStoreW& BatchTarget::getStringAux(StrStoreW& out, int selector) const {
  out.setString(u"");
  try {
    return buildStringAux(out, selector);
  } catch (const Exception& e) {
    if (owner) {
      StrStoreW line(u"2011032407 in getStringAux(): jobconfig: ");
      pointerText(line, owner);
      line += u". ";
      line.appendObjectText(e);
      line += u". Please report this to ";
      line += product::kSupportEmail;
      line += u".";
      owner->addJobMessage(1, line.c_str(), 0x83);
    }
    return out;
  }
}

StrStoreW& BatchTarget::buildStringAux(StrStoreW& out, int selector) const {
  auto* credentials = requestOptions ? requestOptions->credentials.get() : nullptr;
  if (selector & 1) {
    if (hasDocument()) return out;
    if (flags & kUrl) {
      getUrlFileName(out, text.c_str(), 0);
      if (out.isEmpty()) out = text;
      out.abbreviate(80);
    } else {
      getFileNamePart(out, text.c_str(), false);
    }
  } else if (selector & 8) {
    if (hasDocument() || errors < 0) return out;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%02de,%02dw,%02db,%02dm", capAt99(errors), capAt99(warnings),
                  capAt99(badLinks), capAt99(misspellings));
    out.setStringAndStringLength(buffer);
  } else if (selector & 0x80) {
    if (requestOptions && requestOptions->agent) out = requestOptions->agent->text;
  } else if (selector & 0x100) {
    if (credentials) out = credentials->userName;
  } else if (selector & 0x200) {
    if (credentials) out = credentials->password;
  } else if (selector & 0x800) {
    if (limitTo && !limitTo->isEmpty()) out = *limitTo;
  } else if (selector & 0x4000) {
    if (requestOptions) out = requestOptions->acceptLanguage;
  }
  return out;
}

StrStoreW& BatchTarget::getNormalizedPath(StrStoreW& out) const {
  if (hasDocument()) {
    out.setString(u"");
    return out;
  }
  if (!normalizedPath || normalizedPath->isEmpty()) {
    if (!normalizedPath)
      normalizedPath = std::make_unique<StrStoreW>(text);
    else
      *normalizedPath = text;
    normalizedPath->collapseSeparators(2);  // trims too
  }
  out = *normalizedPath;
  return out;
}

StrStoreW& BatchTarget::appendReportLink(StrStoreW& out, int currentPage) const {
  if (currentPage == -1 || currentPage == reportPage || !owner) {
    out.setString(u"#");
  } else {
    owner->getReportPageFileName(out, reportPage, 1, 1);
    out += u"#";
  }
  out += anchorName;
  return out;
}
