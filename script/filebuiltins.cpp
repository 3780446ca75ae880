// File and folder built-ins: existsFile, existsFolder, getFileInfo (last write time in UTC) and
// deleteFile (only while destructive built-ins are enabled). Paths are used as given; links are
// followed.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string>

#include "core/codepages.h"
#include "script/builtinframe.h"

namespace {

// The path as the file system takes it; false for a text with a U+0000, which names no file.
bool nativePath(const StrStoreW& path, std::string* out) {
  const std::u16string_view v = path.view();
  if (v.find(char16_t(0)) != std::u16string_view::npos) return false;
  *out = utf16ToUtf8(v);
  return true;
}

// Errors that mean the path names nothing.
bool notFound(int e) { return e == ENOENT || e == ENOTDIR || e == ENAMETOOLONG || e == ELOOP; }

bool fileExists(const StrStoreW& path) {
  std::string p;
  if (!nativePath(path, &p) || p.empty()) return false;
  struct stat st {};
  if (::stat(p.c_str(), &st) == 0) return !S_ISDIR(st.st_mode);
  if (errno != EACCES) return false;
  // Access denied on the way: look for the name in its parent folder, when that can be read.
  const size_t slash = p.find_last_of('/');
  const std::string parent = slash == std::string::npos ? "." : (slash == 0 ? "/" : p.substr(0, slash));
  const std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
  // A folder that may be listed but not searched still tells its names and their kinds.
  DIR* dir = ::opendir(parent.c_str());
  if (!dir) return false;
  bool found = false;
  while (const dirent* e = ::readdir(dir)) {
    if (name == e->d_name) {
      found = e->d_type != DT_DIR;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

bool folderExists(const StrStoreW& path) {
  std::string p;
  if (!nativePath(path, &p) || p.empty()) return false;
  struct stat st {};
  if (::stat(p.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  // Any reason other than "not found" (access denied, for one) counts as an existing folder.
  return !notFound(errno);
}

}  // namespace

void InterpreterW::existsBuiltin(VariableStore& result, QZProgramStore& p, bool folder) {
  BuiltinFrame::run(*this, p, folder ? 82 : 81, [&](BuiltinFrame& frame) {
    result.setUndefined();
    if (!frame.enter()) return;
    StrStoreW& path = frame.text();
    getStringArgument(path, p);
    if (scriptErrorPending(p) || !frame.close()) return;
    result.setInteger((folder ? folderExists(path) : fileExists(path)) ? 1 : 0);
  });
}

void InterpreterW::process_getFileInfo(VariableStore& result, QZProgramStore& p) {
  BuiltinFrame::run(*this, p, 86, [&](BuiltinFrame& frame) {
    result.setUndefined();
    if (!frame.enter()) return;
    StrStoreW path(0, size_t(0));
    getStringArgument(path, p);
    if (scriptErrorPending(p)) return;
    int32_t flags = 0;
    if (frame.optionalComma()) {
      flags = getIntArgument(p);
      if (scriptErrorPending(p)) return;
    }
    if (!frame.close()) return;
    std::string native;
    if (path.length == 0 || flags == 0 || !nativePath(path, &native)) return;
    // Regular files only, opened without blocking: a FIFO or a device never holds the job.
    const int fd = ::open(native.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    if (!regular || !(flags & 1)) return;
    struct tm utc {};
    const time_t written = st.st_mtim.tv_sec;
    if (!::gmtime_r(&written, &utc)) return;
    result.setType(VariableStore::typeArray);
    const std::pair<const char16_t*, int> fields[] = {
        {u"lastwrite_year", utc.tm_year + 1900}, {u"lastwrite_month", utc.tm_mon + 1}, {u"lastwrite_day", utc.tm_mday},
        {u"lastwrite_hour", utc.tm_hour},        {u"lastwrite_min", utc.tm_min},       {u"lastwrite_sec", utc.tm_sec},
    };
    for (const auto& [key, value] : fields)
      if (VariableStore* element = result.getElementByKey(VariableStore::fromString(key), false))
        element->setInteger(value);
  });
}

void InterpreterW::process_deleteFile(VariableStore& result, QZProgramStore& p) {
  BuiltinFrame::run(*this, p, 72, [&](BuiltinFrame& frame) {
    result.setInteger(0);
    if (!frame.enter()) return;
    StrStoreW& path = frame.text();
    getStringArgument(path, p);
    if (scriptErrorPending(p) || !frame.close()) return;
    if (!(options & 1)) return;  // destructive built-ins disabled: the file stays
    std::string native;
    if (!nativePath(path, &native) || native.empty()) return;
    // unlink refuses folders; whether a read-only file goes is the file system's rule.
    result.setInteger(::unlink(native.c_str()) == 0 ? 1 : 0);
  });
}
