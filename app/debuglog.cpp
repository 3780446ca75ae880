#include "app/debuglog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "app/editorapplication.h"
#include "app/runtimestate.h"
#include "core/ansicodepage.h"
#include "platform/utf8text.h"

namespace {

// $XDG_STATE_HOME/orvane (else ~/.local/state/orvane), made 0700 with its missing parents.
std::string stateFolder() {
  std::string base;
  if (const char* v = std::getenv("XDG_STATE_HOME"); v && v[0] == '/') {
    base = v;
  } else if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
    base = std::string(home) + "/.local/state";
  } else {
    return {};
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  const std::string folder = base + "/orvane";
  for (size_t pos = 1; pos != std::string::npos;) {
    pos = folder.find('/', pos + 1);
    const std::string part = folder.substr(0, pos);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return {};
  }
  return folder;
}

}  // namespace

const char16_t* getDebugLogPath(EditorApplication* application) {
  if (!application) return u"";
  if (!application->debugLogPath) {
    auto* path = new StrStoreW(0, size_t(0));
    const std::string folder = stateFolder();
    if (!folder.empty()) {
      const std::u16string text = orvane::platform::utf8ToUtf16(folder + "/QELDebugLog.txt");
      path->setString(text.c_str());
    }
    application->debugLogPath = path;
  }
  return application->debugLogPath->c_str();
}

void writeDebugLog(EditorApplication* application, const char16_t* text) {
  const char16_t* path = getDebugLogPath(application);
  if (!path || !*path) return;
  const auto bytes = orvane::platform::utf16ToUtf8(path);
  if (!bytes) return;
  const int fd = ::open(bytes->c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid()) {
    std::string line = utf16ToAnsi(text ? std::u16string_view(text) : std::u16string_view());
    line += "\r\n";
    // One write per line, so that lines of two writers never interleave.
    const char* p = line.data();
    size_t left = line.size();
    while (left > 0) {
      const ssize_t n = ::write(fd, p, left);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      p += n;
      left -= size_t(n);
    }
  }
  ::close(fd);
}

bool getTempFolder(EditorApplication* application, StrStoreW* folder) {
  if (!folder) return false;
  if (application && application->engineState && !application->engineState->instanceFolder().isEmpty()) {
    folder->setString(application->engineState->instanceFolder().c_str());
    return true;
  }
  folder->setString(nullptr);
  return false;
}

const char16_t* getPlatformName() { return u"Linux"; }
