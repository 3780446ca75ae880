#include "notify.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "qelvalidator.h"

namespace qelengine {

namespace {

constexpr int kConnectWaitMs = 250;
constexpr int kWriteWaitMs = 250;

struct Socket {
  int fd = -1;
  ~Socket() {
    if (fd >= 0) ::close(fd);
  }
};

bool waitFor(int fd, short events, int ms) {
  pollfd p{fd, events, 0};
  int r;
  do r = ::poll(&p, 1, ms);
  while (r < 0 && errno == EINTR);
  return r == 1 && (p.revents & events) != 0;
}

void appendLe32(std::string& out, uint32_t v) {
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<char>((v >> (8 * k)) & 0xff));
}

}  // namespace

bool postToInstanceChannel(int32_t windowId, const QString& text) {
  const std::string folder = qel::runtimeFolder();
  if (!qel::runtimeFolderIsUsable(folder)) return false;
  const std::string path = qel::instanceChannelSocketPath(static_cast<uint32_t>(windowId));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof(address.sun_path)) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

  std::string frame;
  appendLe32(frame, static_cast<uint32_t>(qel::kNotifyMessage));
  appendLe32(frame, static_cast<uint32_t>(text.size()));
  for (QChar c : text) {
    frame.push_back(static_cast<char>(c.unicode() & 0xff));
    frame.push_back(static_cast<char>(c.unicode() >> 8));
  }
  if (frame.size() > qel::kChannelFrameLimit) return false;

  Socket s;
  s.fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (s.fd < 0) return false;
  if (::connect(s.fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    if (errno != EINPROGRESS && errno != EAGAIN) return false;
    if (!waitFor(s.fd, POLLOUT, kConnectWaitMs)) return false;
    int error = 0;
    socklen_t length = sizeof(error);
    if (::getsockopt(s.fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) return false;
  }
  // Only a window of our own user gets the text.
  ucred peer{};
  socklen_t peerLength = sizeof(peer);
  if (::getsockopt(s.fd, SOL_SOCKET, SO_PEERCRED, &peer, &peerLength) != 0 || peer.uid != ::getuid()) return false;

  size_t sent = 0;
  while (sent < frame.size()) {
    const ssize_t n = ::send(s.fd, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      if (!waitFor(s.fd, POLLOUT, kWriteWaitMs)) return false;
    } else {
      return false;
    }
  }
  return true;  // the one-byte answer is not awaited
}

}  // namespace qelengine
