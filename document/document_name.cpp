// The name a document was opened as.
#include <string_view>

#include "core/pathprocessorw.h"
#include "document/document.h"

void Document::setFileName(const char16_t* text, bool lock) {
  if (flags & kNameLocked) return;
  if (lock) flags |= kNameLocked;
  const std::u16string_view value = text ? std::u16string_view(text) : std::u16string_view();
  auto startsNoCase = [&](std::u16string_view prefix) {
    if (value.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
      char16_t c = value[i];
      if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
      if (c != prefix[i]) return false;
    }
    return true;
  };
  if (value.empty() || startsNoCase(u"res:")) {
    fileName.setString(u"");
    return;
  }
  StrStoreW name(text);
  if (startsNoCase(u"file:")) fileUrlToWindowsPath(name);
  fileName = name;
}
