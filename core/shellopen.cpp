#include "core/shellopen.h"

#include <atomic>
#include <filesystem>
#include <string_view>

#include "core/codepages.h"
#include "core/strstorew.h"

namespace {

std::atomic<ShellOpener*> g_opener{nullptr};
std::atomic<ShellMessageBox*> g_box{nullptr};

char16_t lowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

bool startsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (lowerAscii(text[i]) != lowerAscii(prefix[i])) return false;
  return true;
}

// The scheme of an address ("http", "mailto"), lower-cased, or empty when the text has none.
std::u16string schemeOf(std::u16string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    char16_t c = text[i];
    bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    bool other = i > 0 && ((c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.');
    if (!letter && !other) break;
    ++i;
  }
  if (i == 0 || i >= text.size() || text[i] != u':') return std::u16string();
  std::u16string s(text.substr(0, i));
  for (auto& c : s) c = lowerAscii(c);
  return s;
}

// "file://" and the absolute path, percent-encoded.
std::u16string fileUrlFromPath(std::u16string_view path) {
  StrStoreW url(path);
  url.makeFileUrl();
  return url.toU16String();
}

std::u16string absolutePath(std::u16string_view path) {
  if (!path.empty() && path[0] == u'/') return std::u16string(path);
  std::error_code ec;
  std::filesystem::path base = std::filesystem::current_path(ec);
  if (ec) return std::u16string();
  std::u16string abs = base.u16string();
  if (abs.empty() || abs.back() != u'/') abs.push_back(u'/');
  abs += path;
  return abs;
}

// The address to hand to the desktop, or empty when the document is not one that may be opened.
std::u16string addressFor(const std::u16string& copy) {
  if (copy.empty()) return std::u16string();
  std::u16string scheme = schemeOf(copy);
  if (scheme.empty()) {
    std::u16string abs = absolutePath(copy);
    return abs.empty() ? abs : fileUrlFromPath(abs);
  }
  if (scheme == u"file") {
    // "file://" followed by a plain path is made well-formed; an encoded URL passes unchanged.
    std::u16string_view rest = std::u16string_view(copy).substr(7);
    if (!startsWithNoCase(copy, u"file://") || rest.empty() || rest[0] != u'/') return std::u16string();
    if (rest.find_first_of(u" #?") != std::u16string_view::npos) return fileUrlFromPath(rest);
    return u"file://" + std::u16string(rest);
  }
  if (scheme == u"http" || scheme == u"https" || scheme == u"mailto") return copy;
  return std::u16string();
}

}  // namespace

void setShellOpener(ShellOpener* opener) { g_opener.store(opener); }
void setShellMessageBox(ShellMessageBox* box) { g_box.store(box); }

bool openWithDesktop(intptr_t owner, const char16_t* document, int flags) {
  if (!document || !*document) return false;
  StrStoreW trimmed(document);
  trimmed.trim(0);
  std::u16string copy = trimmed.toU16String();
  if ((flags & 1) && !startsWithNoCase(copy, u"file://")) {
    // A file: put "file://" in front, as a well-formed file URL of the absolute path.
    std::u16string abs = absolutePath(copy);
    copy = abs.empty() ? std::u16string() : u"file://" + abs;
  }
  std::u16string url = addressFor(copy);
  ShellOpener* opener = g_opener.load();
  return !url.empty() && opener && opener->openUrl(owner, url);
}

bool openDocumentWithShell(intptr_t owner, const char16_t* document, int flags) {
  if (!document || !*document) return false;
  if (openWithDesktop(owner, document, flags)) return true;
  if (ShellMessageBox* box = g_box.load()) {
    std::u16string text = u"The operating system was unable to open the document \"";
    text += document;
    text +=
        u"\". If this document is a URL or HTML document, then you may need an installed web browser and/or an "
        u"active Internet connection to view it. Otherwise, you may need to tell Windows to associate a program "
        u"with the file extension of the document.";
    box->showError(u"Error: Could Not Open Document", text);
  }
  return false;
}
