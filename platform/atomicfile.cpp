#include "platform/atomicfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace orvane::platform {

std::optional<AtomicWriteError> writeFileAtomically(const std::string& target, std::string_view bytes, unsigned mode,
                                                    const std::function<void(const std::string&)>& beforeRename) {
  const size_t slash = target.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  std::string temp = dir + "/." + base + ".tmp-XXXXXX";
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return AtomicWriteError{"cannot create a temporary file in " + dir, errno};
  auto failed = [&](const std::string& what) {
    const int err = errno;
    if (fd >= 0) ::close(fd);
    ::unlink(temp.c_str());
    return AtomicWriteError{what, err};
  };
  if (::fchmod(fd, mode_t(mode)) != 0) return failed("cannot set the mode of " + temp);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return failed("cannot write " + temp);
    }
    done += size_t(n);
  }
  if (::fsync(fd) != 0) return failed("cannot flush " + temp);
  const int closed = ::close(fd);
  fd = -1;
  if (closed != 0) return failed("cannot write " + temp);
  if (beforeRename) beforeRename(temp);
  if (::rename(temp.c_str(), target.c_str()) != 0) return failed("cannot replace " + target);
  const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  return std::nullopt;
}

}  // namespace orvane::platform
