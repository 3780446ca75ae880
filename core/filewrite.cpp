// Writing a FileStoreW's lines to a file: the encoding and byte-order mark chosen from the flags,
// every line followed by the line break, byte for byte as described in filestorew.h.
//
// Every write, the flush and the close are checked: a failure, or a line that the chosen code page
// cannot represent, makes the writer return -1 with the reason in the store's error record. A file
// is never replaced in place: saveFile and writeFileWithMode write a new file in the same folder
// (created exclusively, never through a link), flush it to the disk and rename it over the old one,
// so a failed save keeps the old file. Appending writes to the file itself and, when anything
// fails, cuts it back to its old length. A path that names a symbolic link saves to the file the
// link points at, and a replaced file keeps its permission bits.
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "core/codepages.h"
#include "core/filestorew.h"
#include "core/filestorew_internal.h"

using filestore_detail::decimal;
using filestore_detail::errorText;
using filestore_detail::nativePath;

namespace {

constexpr unsigned kRetryWaitMs = 200;

// Appends UTF-16 units as bytes, little- or big-endian.
void appendUtf16(std::string& out, const char16_t* units, size_t count, bool bigEndian) {
  for (size_t i = 0; i < count; ++i) {
    const char lo = static_cast<char>(units[i] & 0xFF);
    const char hi = static_cast<char>(units[i] >> 8);
    if (bigEndian) {
      out.push_back(hi);
      out.push_back(lo);
    } else {
      out.push_back(lo);
      out.push_back(hi);
    }
  }
}

// "error N: text" for an error number.
std::u16string errnoText(int e) { return u"error " + decimal(e) + u": " + errorText(e); }

mode_t currentUmask() {
  // Read without changing it: umask() would change it for every thread for a moment.
  if (FILE* status = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, status)) {
      if (std::strncmp(line, "Umask:", 6) == 0) {
        std::fclose(status);
        return static_cast<mode_t>(std::strtoul(line + 6, nullptr, 8));
      }
    }
    std::fclose(status);
  }
  return 022;
}

std::string parentFolder(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Creates a new, empty, exclusively created file beside target; fd or -1 with errno set.
int createSiblingFile(const std::string& target, std::string& tempPath) {
  const std::string folder = parentFolder(target);
  size_t slash = target.find_last_of('/');
  std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  static thread_local std::mt19937_64 random{std::random_device{}()};
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".%012llx", static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFull));
    tempPath = folder + "/." + base + suffix + ".tmp";
    int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

int FileStoreW::writeFileEx(FILE* file, int cp, int byteOrderMark, const char16_t* lineBreak, unsigned flags) {
  if (cp < 0 && codePage >= 0) cp = codePage;
  bool mark = byteOrderMark == -1 ? hasByteOrderMark : byteOrderMark != 0;
  if (flags & kWriteAppend) mark = false;
  int result = file ? writeLines(file, cp, mark, lineBreak, flags) : -1;
  if (!file) recordError(kErrSaveWrite, u"can't write: no file was given");
  if (flags & kWriteClearAfter) {
    lines.clear();
    currentLineText = nullptr;
  }
  return result;
}

int FileStoreW::writeLines(FILE* file, int cp, bool mark, const char16_t* lineBreak, unsigned flags) {
  if (!lineBreak) lineBreak = u"\r\n";
  const std::u16string_view breakText(lineBreak, qzStrLen(lineBreak));
  const bool ansi = cp == -1 || cp == 0 || cp < 0;
  if (ansi) cp = 0;

  // Encodes one text into bytes; false when the code page cannot represent it.
  auto encode = [&](std::u16string_view text, std::string& out) -> bool {
    out.clear();
    if (cp == 1200 || cp == 1201) {
      appendUtf16(out, text.data(), text.size(), cp == 1201);
      return true;
    }
    bool lossy = false;
    if (!encodeCodePage(cp, text, out, &lossy)) return false;
    return !lossy;
  };
  auto unrepresentable = [&](const std::u16string& what) {
    std::u16string message = what;
    message += u" cannot be written in code page ";
    message += decimal(cp);
    message += codePageConverterName(cp).empty() ? u" (not a known code page)"
                                                 : u": it holds characters the code page cannot represent";
    recordError(kErrUnrepresentable, message);
    return -1;
  };
  auto writeBytes = [&](const std::string& bytes) -> bool {
    if (bytes.empty()) return true;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size()) return true;
    recordError(kErrSaveWrite, u"can't write the file; " + errnoText(errno));
    return false;
  };

  std::string breakBytes;
  if (!encode(breakText, breakBytes)) return unrepresentable(u"the line break");

  std::string bytes;
  if (mark) {
    if (cp == 1200) bytes = "\xFF\xFE";
    else if (cp == 1201) bytes = "\xFE\xFF";
    else if (cp == 65001) bytes = "\xEF\xBB\xBF";
    if (!writeBytes(bytes)) return -1;
  }
  for (uint32_t i = 0; i < lines.inarray; ++i) {
    const StrStoreW* line = lines.items[i];
    if (!line) throw Exception(u"FileStoreW::writeFileEx(): line is nullptr");
    if (!encode(line->view(), bytes)) return unrepresentable(u"line " + decimal(i + 1));
    if (!writeBytes(bytes) || !writeBytes(breakBytes)) return -1;
  }
  if (std::fflush(file) != 0) {
    recordError(kErrSaveWrite, u"can't write the file; " + errnoText(errno));
    return -1;
  }
  return 0;
}

int FileStoreW::writeFile(FILE* file, const char16_t* lineBreak, unsigned flags) {
  int cp;
  bool mark = hasByteOrderMark;
  if (flags & kWriteUtf16Le) cp = 1200;
  else if (flags & kWriteAnsi) cp = 0;
  else if (flags & kWriteUtf8) cp = 65001;
  else if (flags & kWriteUtf16Be) cp = 1201;
  else {
    cp = codePage < 0 ? 0 : codePage;
    if (cp == 0) {
      if (flags & (kWriteUtf8IfNone | kWriteUtf8NoMarkIfNone)) {
        cp = 65001;
        if (flags & kWriteUtf8NoMarkIfNone) mark = false;
      } else if (flags & kWriteUtf16LeIfNone) {
        cp = 1200;
      }
    }
  }
  if (flags & kWriteNoMark) mark = false;
  return writeFileEx(file, cp, mark ? 1 : 0, lineBreak, flags);
}

int FileStoreW::saveFile(const StrStoreW& path, const char16_t* lineBreak, unsigned flags) {
  const bool append = (flags & kWriteAppend) != 0;
  return saveAtomically(path, append, append ? u"ab" : u"wb", kErrSaveOpen, 1, -1, -1, lineBreak, flags, true);
}

int FileStoreW::writeFileWithMode(const StrStoreW& path, int cp, int byteOrderMark, const char16_t* lineBreak,
                                  unsigned flags) {
  const bool append = (flags & kWriteAppend) != 0;
  return saveAtomically(path, append, append ? u"ab" : u"wb", kErrOpenWithMode, 5, cp, byteOrderMark, lineBreak,
                        flags, false);
}

int FileStoreW::saveAtomically(const StrStoreW& path, bool append, const char16_t* modeText, int openErrorCode,
                               int tries, int cp, int byteOrderMark, const char16_t* lineBreak, unsigned flags,
                               bool chooseFromFlags) {
  std::string target = nativePath(path.c_str());
  // Saving through a symbolic link writes the file it points at.
  struct stat linkInfo {};
  if (!target.empty() && ::lstat(target.c_str(), &linkInfo) == 0 && S_ISLNK(linkInfo.st_mode)) {
    if (char* resolved = ::realpath(target.c_str(), nullptr)) {
      target = resolved;
      ::free(resolved);
    }
  }

  struct stat old {};
  const bool existed = !target.empty() && ::stat(target.c_str(), &old) == 0;

  // Open (with the caller's number of tries).
  std::string tempPath;
  int fd = -1;
  int openError = 0;
  for (int attempt = 1; attempt <= tries; ++attempt) {
    if (target.empty()) {
      errno = ENOENT;
    } else if (append) {
      fd = ::open(target.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    } else {
      fd = createSiblingFile(target, tempPath);
    }
    if (fd >= 0) break;
    openError = errno;
    if (attempt < tries) {
      filestore_detail::retryWait(kRetryWaitMs);
    }
  }
  if (fd < 0) {
    std::u16string message;
    if (openErrorCode == kErrOpenWithMode) {
      message = u"cannot open \"";
      message += path.view();
      message += u"\" for writing with mode \"";
      message += modeText;
      message += u"\"; is there a write permission problem?";
    } else {
      message = u"can't open \"";
      message += path.view();
      message += u"\" for writing; " + errnoText(openError);
    }
    recordError(openErrorCode, message);
    if (flags & kWriteClearAfter) {
      lines.clear();
      currentLineText = nullptr;
    }
    return -1;
  }

  off_t originalSize = 0;
  if (append) {
    struct stat st {};
    if (::fstat(fd, &st) == 0) originalSize = st.st_size;
  } else {
    mode_t mode = existed ? (old.st_mode & 07777) : (0666 & ~currentUmask());
    ::fchmod(fd, mode);
  }

  FILE* file = ::fdopen(fd, append ? "ab" : "wb");
  if (!file) {
    ::close(fd);
    if (!append) ::unlink(tempPath.c_str());
    recordError(kErrSaveWrite, u"can't write \"" + path.toU16String() + u"\": no stream");
    return -1;
  }

  int result;
  try {
    result = chooseFromFlags ? writeFile(file, lineBreak, flags) : writeFileEx(file, cp, byteOrderMark, lineBreak, flags);
  } catch (...) {
    std::fclose(file);
    if (append) ::truncate(target.c_str(), originalSize);
    else ::unlink(tempPath.c_str());
    throw;
  }

  auto failWith = [&](int32_t code, const char16_t* what, int e) {
    std::u16string message = u"can't ";
    message += what;
    message += u" \"";
    message += path.view();
    message += u"\"; " + errnoText(e);
    recordError(code, message);
  };

  if (result == 0 && ::fsync(fileno(file)) != 0 && errno != EINVAL && errno != EROFS) {
    failWith(kErrSaveWrite, u"write", errno);
    result = -1;
  }
  if (result != 0 && append) ::ftruncate(fileno(file), originalSize);
  if (std::fclose(file) != 0 && result == 0) {
    failWith(kErrSaveWrite, u"write", errno);
    result = -1;
    if (append) ::truncate(target.c_str(), originalSize);
  }
  if (append) {
    if (result != 0 && !existed) ::unlink(target.c_str());
    return result;
  }
  if (result != 0) {
    ::unlink(tempPath.c_str());
    return -1;
  }
  if (::rename(tempPath.c_str(), target.c_str()) != 0) {
    int e = errno;
    ::unlink(tempPath.c_str());
    failWith(kErrSaveReplace, u"replace", e);
    return -1;
  }
  // Make the new name itself durable.
  int dirFd = ::open(parentFolder(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  return 0;
}
