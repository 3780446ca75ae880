// Writing a FileStoreW's lines to a file: the encoding and byte-order mark chosen from the flags,
// every line followed by the line break, byte for byte as described in filestorew.h.
//
// Every write, the flush and the close are checked: a failure, or a line that the chosen code page
// cannot represent, makes the writer return -1 with the reason in the store's error record. A file
// is never replaced in place: saveFile and writeFileWithMode write a new file in the same folder,
// flush it to the disk and rename it over the old one, so a failed save keeps the old file. The new
// file is created unnamed (O_TMPFILE) where the file system allows and only given a name once its
// content is on the disk; elsewhere it is a hidden ".<name>.<process id>.<hex>.tmp" file, created
// exclusively and locked while it is written, and a later save in the same folder removes such
// files whose process is gone (left by a save that was killed). A file the user may not write is
// not replaced, as a plain write would not be. Appending writes to the file itself and, when
// anything fails, cuts it back to its old length. A path that names a symbolic link saves to the
// file the link points at (created when it does not exist yet), and a replaced file keeps its
// permission bits, its owner and its group.
//
// Two kinds of file are written in place instead (the same file, so nothing about it changes but
// its bytes): a file with more than one name (hard links), so that every name shows the saved
// text, and a file whose owner or group the new file could not be given (another user's file
// that this user may write, a group this user is not in). The new bytes are made in memory first
// (a line the code page cannot hold fails there), the old ones are kept in a file of the backup
// folder (setSaveBackupFolder) and flushed, then the new ones are written over the old and the
// file is cut to their length. When that fails the old bytes are written back; the copy is
// removed once the file holds whole bytes again, and kept (the error names it) when it does not.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <random>
#include <string>

#include "core/codepages.h"
#include "core/filestorew.h"
#include "core/filestorew_internal.h"
#include "platform/utf8text.h"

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

std::atomic<bool> g_unnamedTempFiles{true};

constexpr size_t kTempBaseBytes = 100;  // of the target's name in a temporary file's name
constexpr size_t kTempHexDigits = 12;

std::string baseName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The hidden name of a temporary file of this process beside target: the target's name (cut so
// that the whole stays a valid file name), the process id and a random number.
std::string siblingTempPath(const std::string& target) {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  std::string base = baseName(target);
  if (base.size() > kTempBaseBytes) base.resize(kTempBaseBytes);
  char suffix[48];
  std::snprintf(suffix, sizeof suffix, ".%ld.%012llx.tmp", static_cast<long>(::getpid()),
                static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFull));
  return parentFolder(target) + "/." + base + suffix;
}

// The process id in a name made by siblingTempPath, or 0 when the name is not of that form.
pid_t writerOfTempName(const char* name) {
  const size_t n = std::strlen(name);
  const size_t tail = 1 + kTempHexDigits + 4;  // ".<hex>.tmp"
  if (name[0] != '.' || n < 1 + 1 + 2 + tail || std::strcmp(name + n - 4, ".tmp") != 0) return 0;
  const char* hex = name + n - tail;
  if (hex[0] != '.') return 0;
  for (size_t i = 1; i <= kTempHexDigits; ++i)
    if (!std::isxdigit(static_cast<unsigned char>(hex[i]))) return 0;
  const char* digitsEnd = hex;
  const char* p = digitsEnd;
  while (p > name + 1 && p[-1] >= '0' && p[-1] <= '9') --p;
  if (p == digitsEnd || p - name < 2 || p[-1] != '.' || digitsEnd - p > 9) return 0;
  long pid = std::strtol(p, nullptr, 10);
  return pid > 0 ? static_cast<pid_t>(pid) : 0;
}

// Removes the temporary files that saves of gone processes left in folder: files of the user's own
// whose writing process no longer exists and that nobody holds locked.
void removeAbandonedTempFiles(const std::string& folder) {
  int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return;
  DIR* dir = ::fdopendir(dirFd);
  if (!dir) {
    ::close(dirFd);
    return;
  }
  const uid_t me = ::geteuid();
  while (const dirent* entry = ::readdir(dir)) {
    const pid_t writer = writerOfTempName(entry->d_name);
    if (writer == 0 || writer == ::getpid()) continue;
    if (::kill(writer, 0) == 0 || errno != ESRCH) continue;
    int fd = ::openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == me && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
      ::unlinkat(dirFd, entry->d_name, 0);
    ::close(fd);
  }
  ::closedir(dir);
}

// Creates the file for a new content of target: unnamed in target's folder when the file system
// allows (tempPath stays empty), else a new hidden file beside it (its name in tempPath). The
// file is locked for as long as it is open. fd or -1 with errno set.
int createNewContentFile(const std::string& target, std::string& tempPath) {
  tempPath.clear();
  if (g_unnamedTempFiles.load()) {
    int fd = ::open(parentFolder(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::flock(fd, LOCK_EX);
      return fd;
    }
    // Only a file system without unnamed files goes on to a named one.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return -1;
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    tempPath = siblingTempPath(target);
    int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::flock(fd, LOCK_EX);
      return fd;
    }
    if (errno != EEXIST) {
      tempPath.clear();
      return -1;
    }
  }
  tempPath.clear();
  errno = EEXIST;
  return -1;
}

// Gives an unnamed file a hidden name beside target (through /proc, which needs no privilege, else
// by its descriptor); false with errno set.
bool nameUnnamedFile(int fd, const std::string& target, std::string& tempPath) {
  char procPath[64];
  std::snprintf(procPath, sizeof procPath, "/proc/self/fd/%d", fd);
  int e = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    tempPath = siblingTempPath(target);
    if (::linkat(AT_FDCWD, procPath, AT_FDCWD, tempPath.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
    e = errno;
    if (e == EEXIST) continue;
    if (::linkat(fd, "", AT_FDCWD, tempPath.c_str(), AT_EMPTY_PATH) == 0) return true;
    if (errno == EEXIST) continue;
    break;
  }
  tempPath.clear();
  errno = e;
  return false;
}

// Whether the user may write target (an existing file), as opening it for writing would judge.
bool mayWrite(const std::string& target) { return ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) == 0; }

// The file a path names with its symbolic links followed, also a link to a file that does not
// exist yet (which the save then creates); the path itself when it is no link, or when its links
// go round in a circle.
std::string followLinks(const std::string& path) {
  struct stat info {};
  if (path.empty() || ::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
  if (char* resolved = ::realpath(path.c_str(), nullptr)) {
    std::string target = resolved;
    ::free(resolved);
    return target;
  }
  std::string at = path;
  for (int hop = 0; hop < 40; ++hop) {
    if (::lstat(at.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return at;
    char link[PATH_MAX];
    const ssize_t n = ::readlink(at.c_str(), link, sizeof link);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof link) return path;
    const std::string to(link, static_cast<size_t>(n));
    at = to[0] == '/' ? to : parentFolder(at) + "/" + to;
  }
  return path;
}

// Gives a new file (fd, as fstat sees it in now) the owner and group of the file it replaces;
// false when that is not allowed (only a privileged user gives a file to another user, and a
// group only its members).
bool takeOverOwner(int fd, const struct stat& now, const struct stat& old) {
  const uid_t uid = old.st_uid != now.st_uid ? old.st_uid : static_cast<uid_t>(-1);
  const gid_t gid = old.st_gid != now.st_gid ? old.st_gid : static_cast<gid_t>(-1);
  if (uid == static_cast<uid_t>(-1) && gid == static_cast<gid_t>(-1)) return true;
  return ::fchown(fd, uid, gid) == 0;
}

std::mutex g_backupFolderLock;
std::string g_backupFolder;

std::string backupFolder() {
  {
    std::lock_guard<std::mutex> guard(g_backupFolderLock);
    if (!g_backupFolder.empty()) return g_backupFolder;
  }
  const char* tmp = std::getenv("TMPDIR");
  return tmp && tmp[0] == '/' ? tmp : "/tmp";
}

bool writeAllAt(int fd, const char* bytes, size_t count, off_t offset) {
  while (count > 0) {
    const ssize_t n = ::pwrite(fd, bytes, count, offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes += n;
    count -= static_cast<size_t>(n);
    offset += n;
  }
  return true;
}

bool readAll(int fd, std::string& out) {
  out.clear();
  char chunk[65536];
  for (off_t at = 0;;) {
    const ssize_t n = ::pread(fd, chunk, sizeof chunk, at);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return true;
    out.append(chunk, static_cast<size_t>(n));
    at += n;
  }
}

// The bytes of fd made those of `bytes` (written from the start, the file cut to their length)
// and flushed to the disk.
bool replaceContent(int fd, const std::string& bytes) {
  if (!writeAllAt(fd, bytes.data(), bytes.size(), 0)) return false;
  if (::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) return false;
  return ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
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
    else if (cp == 12000) bytes = std::string("\xFF\xFE\x00\x00", 4);
    else if (cp == 12001) bytes = std::string("\x00\x00\xFE\xFF", 4);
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

int FileStoreW::saveAtomically(const StrStoreW& path, bool append, const char16_t* modeText,
                               int openErrorCode, int tries, int cp, int byteOrderMark,
                               const char16_t* lineBreak, unsigned flags, bool chooseFromFlags) {
  // Saving through a symbolic link writes the file it points at.
  const std::string target = followLinks(nativePath(path.c_str()));

  struct stat old {};
  const bool existed = !target.empty() && ::stat(target.c_str(), &old) == 0;
  if (!append && !target.empty()) removeAbandonedTempFiles(parentFolder(target));
  // A file with more than one name keeps them all: it is written in place.
  if (!append && existed && S_ISREG(old.st_mode) && old.st_nlink > 1 && mayWrite(target))
    return saveInPlace(path, target, cp, byteOrderMark, lineBreak, flags, chooseFromFlags);

  // Open (with the caller's number of tries).
  std::string tempPath;
  int fd = -1;
  int openError = 0;
  for (int attempt = 1; attempt <= tries; ++attempt) {
    if (target.empty()) {
      errno = ENOENT;
    } else if (append) {
      fd = ::open(target.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    } else if (!existed || mayWrite(target)) {
      fd = createNewContentFile(target, tempPath);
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
  const bool unnamed = !append && tempPath.empty();

  off_t originalSize = 0;
  if (append) {
    struct stat st {};
    if (::fstat(fd, &st) == 0) originalSize = st.st_size;
  } else {
    // The new file takes over the old one's owner and group; where it may not, the old file is
    // written in place, so that they stay. (The mode is set after: a change of owner clears the
    // set-user and set-group bits.)
    struct stat now {};
    if (existed && S_ISREG(old.st_mode) && ::fstat(fd, &now) == 0 && !takeOverOwner(fd, now, old)) {
      ::close(fd);
      if (!tempPath.empty()) ::unlink(tempPath.c_str());
      return saveInPlace(path, target, cp, byteOrderMark, lineBreak, flags, chooseFromFlags);
    }
    mode_t mode = existed ? (old.st_mode & 07777) : (0666 & ~currentUmask());
    ::fchmod(fd, mode);
  }

  FILE* file = ::fdopen(fd, append ? "ab" : "wb");
  if (!file) {
    ::close(fd);
    if (!append && !unnamed) ::unlink(tempPath.c_str());
    recordError(kErrSaveWrite, u"can't write \"" + path.toU16String() + u"\": no stream");
    return -1;
  }

  // The lines are kept until the new file holds them: a retry on the named way needs them again.
  const unsigned writeFlags = unnamed ? (flags & ~kWriteClearAfter) : flags;
  int result;
  try {
    result = chooseFromFlags ? writeFile(file, lineBreak, writeFlags)
                             : writeFileEx(file, cp, byteOrderMark, lineBreak, writeFlags);
  } catch (...) {
    std::fclose(file);
    if (append) ::truncate(target.c_str(), originalSize);
    else if (!unnamed) ::unlink(tempPath.c_str());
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
  auto clearAfter = [&] {
    if (flags & kWriteClearAfter) {
      lines.clear();
      currentLineText = nullptr;
    }
  };

  if (result == 0 && ::fsync(fileno(file)) != 0 && errno != EINVAL && errno != EROFS) {
    failWith(kErrSaveWrite, u"write", errno);
    result = -1;
  }
  if (result == 0 && unnamed && !nameUnnamedFile(fileno(file), target, tempPath)) {
    // The file system made the file but cannot name it: write a named one instead.
    std::fclose(file);
    g_unnamedTempFiles.store(false);
    return saveAtomically(path, append, modeText, openErrorCode, tries, cp, byteOrderMark, lineBreak, flags,
                          chooseFromFlags);
  }
  if (unnamed) clearAfter();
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
    if (!tempPath.empty()) ::unlink(tempPath.c_str());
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

int FileStoreW::saveInPlace(const StrStoreW& path, const std::string& target, int cp, int byteOrderMark,
                            const char16_t* lineBreak, unsigned flags, bool chooseFromFlags) {
  auto fail = [&](const char16_t* what, int e, const std::u16string& more = std::u16string()) {
    std::u16string message = u"can't ";
    message += what;
    message += u" \"";
    message += path.view();
    message += u"\"; " + errnoText(e) + more;
    recordError(kErrSaveWrite, message);
    return -1;
  };

  // The new bytes, made in memory: nothing is touched when a line cannot be written.
  char* made = nullptr;
  size_t madeSize = 0;
  FILE* memory = ::open_memstream(&made, &madeSize);
  if (!memory) throw EOutOfMemoryError(u"FileStoreW::saveInPlace()");
  int result;
  try {
    result = chooseFromFlags ? writeFile(memory, lineBreak, flags)
                             : writeFileEx(memory, cp, byteOrderMark, lineBreak, flags);
  } catch (...) {
    std::fclose(memory);
    std::free(made);
    throw;
  }
  const bool closed = std::fclose(memory) == 0;
  const std::unique_ptr<char, decltype(&std::free)> own(made, &std::free);
  if (result != 0) return -1;
  if (!closed || !made) throw EOutOfMemoryError(u"FileStoreW::saveInPlace()");
  const std::string bytes(made, madeSize);

  int fd = ::open(target.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return fail(u"write", errno);
  // The old bytes, kept in a file of the backup folder until the new ones are on the disk.
  std::string oldBytes;
  if (!readAll(fd, oldBytes)) {
    const int e = errno;
    ::close(fd);
    return fail(u"read the old text of", e, u" (to keep a copy while it is written in place)");
  }
  std::string backup = backupFolder() + "/saved-" + baseName(target).substr(0, kTempBaseBytes) + ".XXXXXX";
  const int backupFd = ::mkostemp(backup.data(), O_CLOEXEC);
  if (backupFd < 0 || !writeAllAt(backupFd, oldBytes.data(), oldBytes.size(), 0) || ::fsync(backupFd) != 0) {
    const int e = errno;
    if (backupFd >= 0) {
      ::close(backupFd);
      ::unlink(backup.c_str());
    }
    ::close(fd);
    return fail(u"keep a copy of the old text of", e,
                u" (the copy goes to \"" + orvane::platform::utf8ToUtf16(backupFolder()) + u"\")");
  }
  ::close(backupFd);

  if (!replaceContent(fd, bytes)) {
    const int e = errno;
    const bool restored = replaceContent(fd, oldBytes);
    ::close(fd);
    if (restored) ::unlink(backup.c_str());
    return fail(u"write", e,
                restored ? std::u16string()
                         : u"; its old text is kept in \"" + orvane::platform::utf8ToUtf16(backup) + u"\"");
  }
  const int closedFile = ::close(fd);
  const int e = errno;
  ::unlink(backup.c_str());
  if (closedFile != 0 && e != EINTR) return fail(u"write", e);
  return 0;
}

void setUnnamedTempFilesAllowed(bool allowed) { g_unnamedTempFiles.store(allowed); }

void setSaveBackupFolder(const std::string& folder) {
  std::lock_guard<std::mutex> guard(g_backupFolderLock);
  g_backupFolder = folder;
}

std::string saveBackupFolder() {
  std::lock_guard<std::mutex> guard(g_backupFolderLock);
  return g_backupFolder;
}
