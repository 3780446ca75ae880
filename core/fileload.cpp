// Loading a text file into a FileStoreW (opening with optional retries, reading all bytes or the
// first 2048, decoding, cutting into lines) and the tests that tell what kind of text a store
// holds (HTML, XML declaration, script, CSS, JSON).
#include <errno.h>
#include <sys/stat.h>
#include <time.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "core/charclass.h"
#include "core/codepages.h"
#include "core/filestorew.h"
#include "core/filestorew_internal.h"
#include "core/strsearch.h"

namespace {

constexpr uint64_t kMaxLoadBytes = FileStoreW::kMaxLoadBytes;
constexpr unsigned kQuickLookBytes = 2048;
constexpr unsigned kOpenAttempts = 5;
constexpr unsigned kRetryWaitMs = 200;

void realWait(unsigned milliseconds) {
  struct timespec ts {};
  ts.tv_sec = milliseconds / 1000;
  ts.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

std::atomic<FileRetryWaitHook> g_waitHook{nullptr};

std::string asciiMode(const char16_t* mode) {
  std::string out;
  for (const char16_t* p = mode ? mode : u"rb"; *p; ++p) out.push_back(*p < 0x80 ? static_cast<char>(*p) : '?');
  return out;
}

bool isWhite(char16_t c) { return c != 0 && isSystemWhiteSpace(c); }

bool hasHtmlStart(const char16_t* text) {
  return text && (findNoCase(text, u"<!doctype") >= 0 || findNoCase(text, u"<html") >= 0);
}

bool startsWithNoCase(const char16_t* text, const char16_t* prefix) {
  return compareNoCaseN(text, prefix, qzStrLen(prefix)) == 0 && qzStrLen(text) >= qzStrLen(prefix);
}

const char16_t* const kAtRules[] = {u"charset", u"font-face", u"import", u"media", u"namespace", u"page",
                                    u"phonetic-alphabet"};

bool atRuleFollows(const char16_t* afterAt) {
  for (const char16_t* name : kAtRules)
    if (startsWithNoCase(afterAt, name)) return true;
  return false;
}

}  // namespace

namespace filestore_detail {

void retryWait(unsigned milliseconds) {
  FileRetryWaitHook hook = g_waitHook.load();
  if (hook) hook(milliseconds);
  else realWait(milliseconds);
}

std::string nativePath(const char16_t* name) {
  if (!name) return std::string();
  return utf16ToUtf8(std::u16string_view(name, qzStrLen(name)));
}

std::u16string errorText(int errorNumber) {
  char buffer[256];
  const char* text = strerror_r(errorNumber, buffer, sizeof buffer);
  std::u16string out;
  for (const char* p = text; p && *p; ++p) out.push_back(static_cast<unsigned char>(*p));
  return out;
}

std::u16string decimal(long long value) {
  std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

}  // namespace filestore_detail

using filestore_detail::decimal;
using filestore_detail::errorText;
using filestore_detail::nativePath;
using filestore_detail::retryWait;

void setFileRetryWaitHook(FileRetryWaitHook hook) { g_waitHook.store(hook); }

int FileStoreW::loadFile(const char16_t* path, const char16_t* mode, int codePage, unsigned flags) {
  if (!path) return kFailure;
  // A path wholly in double quotes is unquoted first, pair after pair (as long as something is
  // left inside them).
  std::u16string unquoted;
  {
    const char16_t* first = path;
    size_t n = qzStrLen(path);
    while (n >= 3 && first[0] == u'"' && first[n - 1] == u'"') {
      ++first;
      n -= 2;
    }
    if (first != path) {
      unquoted.assign(first, n);
      path = unquoted.c_str();
    }
  }
  const std::string native = nativePath(path);
  const std::string narrowMode = asciiMode(mode);
  const unsigned attempts = (flags & kLoadRetryOpen) ? kOpenAttempts : 1;
  FILE* file = nullptr;
  int lastError = 0;
  unsigned tried = 0;
  while (tried < attempts) {
    ++tried;
    file = std::fopen(native.c_str(), narrowMode.c_str());
    if (file) {
      // A folder opens on this system but is no file to read.
      struct stat st {};
      if (fstat(fileno(file), &st) == 0 && S_ISDIR(st.st_mode)) {
        std::fclose(file);
        file = nullptr;
        errno = EISDIR;
      }
    }
    if (file) break;
    lastError = errno;
    if (tried < attempts) retryWait(kRetryWaitMs);
  }
  if (!file) {
    std::u16string text = u"can't open \"";
    text += path;
    text += u"\" in ";
    text += decimal(tried);
    text += u" try(ies); error ";
    text += decimal(lastError);
    text += u": ";
    text += errorText(lastError);
    recordError(kErrOpen, text);
    return kFailure;
  }
  int result;
  try {
    result = loadFileEx(&file, false, codePage, flags);
  } catch (...) {
    std::fclose(file);
    throw;
  }
  std::fclose(file);
  fileName.setString(path);
  return result;
}

int FileStoreW::loadFileEx(FILE** file, bool closeFile, int codePage, unsigned flags) {
  if (!file || !*file) {
    recordError(kErrNullFile, u"loadFileEx() passed a nullptr FILE *");
    return kFailure;
  }
  const int32_t hint = documentTypeHint;
  clear(0);
  documentTypeHint = hint;
  int result = loadWholeFile(*file, codePage, flags & kLoadDecoderMask);
  if (closeFile) {
    std::fclose(*file);
    *file = nullptr;
  }
  if (result == kFailure) {
    clear(kClearKeepErrors);
    documentTypeHint = hint;
    return kFailure;
  }
  splitLoadedText();
  return kSuccess;
}

int FileStoreW::loadWholeFile(FILE* file, int codePage, unsigned flags) {
  if (!file) return kFailure;
  if (fseeko(file, 0, SEEK_END) != 0) {
    recordError(kErrSeekEnd, u"fseek() failed in loadWholeFile()");
    return kFailure;
  }
  const off_t size = ftello(file);
  if (size < 0) {
    recordError(kErrTell, u"ftell() failed in loadWholeFile()");
    return kFailure;
  }
  if (size == 0) {
    decodedText.clear(true);
    settings[0] = 0;
    return kSuccess;
  }
  uint64_t n = static_cast<uint64_t>(size);
  bool cutShort = false;
  if ((flags & kLoadFirst2048) && n > kQuickLookBytes) {
    n = kQuickLookBytes;
    cutShort = true;
  }
  if (n > kMaxLoadBytes) {
    std::u16string text = u"file too large to load in loadWholeFile() (";
    text += decimal(static_cast<long long>(n));
    text += u" bytes; at most ";
    text += decimal(static_cast<long long>(kMaxLoadBytes));
    text += u")";
    recordError(kErrTooLarge, text);
    return kFailure;
  }
  if (fseeko(file, 0, SEEK_SET) != 0) {
    recordError(kErrSeekStart, u"fseek() failed in loadWholeFile()");
    return kFailure;
  }
  std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[n + 2]);
  if (!buffer) {
    recordError(kErrNoMemory, u"new char[] failed in loadWholeFile()");
    return kFailure;
  }
  size_t got = std::fread(buffer.get(), 1, n, file);
  buffer[n] = 0;
  buffer[n + 1] = 0;
  if (got < n) {
    recordError(kErrRead, u"fread() failed in loadWholeFile()");
    return kFailure;
  }
  return setFromBytes(buffer.get(), n + 2, codePage, flags | (cutShort ? kInternalDataCutShort : 0));
}

void FileStoreW::splitLoadedText() {
  lines.clear();
  currentLineText = nullptr;
  settings[2] = 0;
  lineBreakKind = 0;
  decodedText.scanPos = 0;
  // A line read here holds no line break, so it goes in as one whole line (what addText with
  // flags 0 makes of it) without being scanned again. Each line's block is read straight into
  // place and then handed to the stored line; an empty line is stored without a block.
  StrStoreW line(0, size_t(0));
  bool firstLine = true;
  while (decodedText.readLine(&line, firstLine ? &lineBreakKind : nullptr)) {
    firstLine = false;
    if (lines.inarray == lines.allocated) lines.updateArrayLength(lines.inarray + 10);
    lines.items[lines.inarray++] = line.length ? new StrStoreW(std::move(line)) : new StrStoreW(0, size_t(0));
  }
}

bool getFileSize(const char16_t* path, uint64_t* size) {
  if (size) *size = 0;
  if (!path) return false;
  struct stat st {};
  if (stat(nativePath(path).c_str(), &st) != 0) return false;
  if (size && S_ISREG(st.st_mode)) *size = static_cast<uint64_t>(st.st_size);
  return true;
}

bool detectFileKind(const char16_t* path, unsigned* flags) {
  if (flags) *flags = 0;
  FileStoreW store;
  if (store.loadFile(path, u"rb", -1, FileStoreW::kLoadFirst2048 | FileStoreW::kLoadRefuseBinary) !=
      FileStoreW::kSuccess) {
    if (flags && store.errors && store.errors->code == FileStoreW::kErrBinary) *flags |= 0x01;
    return false;
  }
  return store.containsHtmlStart();
}

bool FileStoreW::containsHtmlStart() const {
  for (uint32_t i = 0; i < lines.inarray; ++i)
    if (lines.items[i] && hasHtmlStart(lines.items[i]->buffer)) return true;
  return false;
}

bool FileStoreW::startsWithFunctionKeyword() const {
  for (uint32_t i = 0; i < lines.inarray; ++i) {
    const StrStoreW* line = lines.items[i];
    const char16_t* p = line && line->buffer ? line->buffer : u"";
    while (isWhite(*p)) ++p;
    if (startsWithNoCase(p, u"function")) return true;
    for (const char16_t* q = p; *q; ++q)
      if (*q == u'<' || *q == u'{') return false;
  }
  return false;
}

bool FileStoreW::startsWithXmlDeclaration() const {
  for (uint32_t i = 0; i < lines.inarray; ++i) {
    const StrStoreW* line = lines.items[i];
    const char16_t* p = line && line->buffer ? line->buffer : u"";
    while (isWhite(*p)) ++p;
    if (!*p) continue;
    return std::char_traits<char16_t>::compare(p, u"<?xml", 5) == 0 && qzStrLen(p) >= 5;
  }
  return false;
}

void TextKindSniffer::scanLines() {
  kindFlags = (kindFlags & ~0x0Fu) | kScanned;
  decided = true;
  lineIndex = 0;
  if (!text || text->lines.inarray == 0) return;
  lineCount = text->lines.inarray;
  for (; lineIndex < lineCount; ++lineIndex) {
    const StrStoreW* line = text->lines.items[lineIndex];
    if (!line) continue;
    current = line->buffer;
    bool css = detect(0);
    if (decided) {
      if (css) kindFlags |= kCss;
      return;
    }
  }
}

bool TextKindSniffer::detect(unsigned mode) {
  decided = true;
  if (!current) return false;
  while (isWhite(*current)) ++current;
  if (startsWithNoCase(current, u"function")) {
    kindFlags |= kScript;
    return false;
  }
  if (mode == 1) {
    if (*current == u'@' && atRuleFollows(current + 1)) return true;
    if (*current) return false;
    decided = false;
    return false;
  }
  for (;; ++current) {
    const char16_t c = *current;
    if (!c) {
      decided = false;
      return false;
    }
    if (c == u'/') {
      if (current[1] == u'*') return true;
      if (current[1] == u'/') {
        kindFlags |= kScript;
        return false;
      }
      continue;
    }
    if (c == u'@') {
      if (atRuleFollows(current + 1)) return true;
      continue;
    }
    if (c == u'{') {
      ++current;
      for (;;) {
        while (isWhite(*current)) ++current;
        if (*current) break;
        // End of the line: go on with the next one, when there is a usable one.
        if (!text || lineIndex + 1 >= lineCount) break;
        const StrStoreW* next = text->lines.items[lineIndex + 1];
        if (!next || !next->buffer) break;
        ++lineIndex;
        current = next->buffer;
      }
      if (*current == u'"') {
        kindFlags |= kJson;
        return false;
      }
      return true;
    }
    if (c == u'<') {
      if (startsWithNoCase(current, u"<!doctype html")) kindFlags |= kHtml5Doctype;
      else if (startsWithNoCase(current, u"<!doctype") || startsWithNoCase(current, u"<html")) kindFlags |= kDoctypeOrHtml;
      return false;
    }
  }
}
