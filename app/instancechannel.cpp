#include "app/instancechannel.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "app/debuglog.h"
#include "app/deferredcommands.h"
#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/messagebox.h"
#include "app/runtimestate.h"
#include "app/splashwindow.h"
#include "app/startup.h"
#include "core/hash.h"
#include "core/strcut.h"
#include "engine/include/qelvalidator.h"
#include "platform/utf8text.h"

namespace {

uid_t (*gPeerUidSource)(int) = nullptr;

// The uid of the peer of a connected local socket; (uid_t)-1 when it cannot be told.
uid_t peerUid(int descriptor) {
  if (gPeerUidSource) return gPeerUidSource(descriptor);
  struct ucred credentials {};
  socklen_t size = sizeof credentials;
  if (::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return static_cast<uid_t>(-1);
  return credentials.uid;
}

void logLine(const std::u16string& text) {
  EditorApplication* application = editorApplication;
  if (application && (application->flags & EditorApplication::kDebugLogOn)) writeDebugLog(application, text.c_str());
}

std::u16string widen(const std::string& text) { return orvane::platform::utf8ToUtf16(text); }

uint32_t get32(const char* p) {
  return uint32_t(uint8_t(p[0])) | uint32_t(uint8_t(p[1])) << 8 | uint32_t(uint8_t(p[2])) << 16 |
         uint32_t(uint8_t(p[3])) << 24;
}

struct Candidate {
  std::string path;
  bool defaultGroup = false;
  int64_t age = 0;  // modification time in nanoseconds
};

// The hand-over sockets of the caption group (any group for a null caption), in the order to try.
std::vector<Candidate> candidates(const std::u16string* caption) {
  std::vector<Candidate> found;
  const std::string folder = qel::runtimeFolder();
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return found;
  const std::string own = "handover-" + std::to_string(instanceChannelCaptionHash(caption)) + "-";
  const std::string defaults = "handover-" + std::to_string(instanceChannelCaptionHash(nullptr)) + "-";
  while (dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.rfind("handover-", 0) != 0) continue;
    if (caption && name.rfind(own, 0) != 0) continue;
    struct stat facts {};
    const std::string path = folder + "/" + name;
    if (::lstat(path.c_str(), &facts) != 0 || !S_ISSOCK(facts.st_mode)) continue;
    found.push_back({path, name.rfind(defaults, 0) == 0,
                     int64_t(facts.st_mtim.tv_sec) * 1000000000 + facts.st_mtim.tv_nsec});
  }
  ::closedir(dir);
  std::sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) {
    if (a.defaultGroup != b.defaultGroup) return a.defaultGroup;
    return a.age < b.age;
  });
  return found;
}

// A connection to a live instance of this user: the descriptor, or -1 after removing the stale
// sockets met on the way.
int connectToInstance(const std::u16string* caption) {
  for (const Candidate& c : candidates(caption)) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (c.path.size() >= sizeof address.sun_path) {
      ::close(fd);
      continue;
    }
    std::memcpy(address.sun_path, c.path.c_str(), c.path.size() + 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      const int error = errno;
      ::close(fd);
      if (error == ECONNREFUSED || error == ENOENT) ::unlink(c.path.c_str());  // nobody listens any more
      continue;
    }
    if (peerUid(fd) != ::getuid()) {
      ::close(fd);
      continue;
    }
    return fd;
  }
  return -1;
}

// Writes the frame and waits for the one-byte answer.
HandoverResult sendFrame(int fd, const std::string& frame, int timeoutMs) {
  size_t sent = 0;
  while (sent < frame.size()) {
    const ssize_t n = ::send(fd, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return HandoverResult::Refused;
    sent += size_t(n);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return HandoverResult::Refused;
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, int(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return HandoverResult::Refused;
    char answer = 0;
    const ssize_t n = ::recv(fd, &answer, 1, 0);
    if (n < 0 && errno == EINTR) continue;
    return n == 1 && answer == 1 ? HandoverResult::Taken : HandoverResult::Refused;
  }
}

QLocalServer* listenOn(QObject* owner, const std::string& path) {
  auto* server = new QLocalServer(owner);
  server->setSocketOptions(QLocalServer::UserAccessOption);
  const QString name = QString::fromStdString(path);
  QLocalServer::removeServer(name);  // a socket left by an earlier process of the same id
  if (!server->listen(name)) {
    logLine(u"Message window: cannot listen on " + widen(path));
    delete server;
    return nullptr;
  }
  return server;
}

bool isAbsoluteOrAddress(const std::u16string& word) {
  return word.empty() || word[0] == u'/' || word.find(u"://") != std::u16string::npos;
}

}  // namespace

uint32_t instanceChannelCaptionHash(const std::u16string* caption) {
  const std::u16string text = caption ? *caption : std::u16string(kDefaultInstanceChannelCaption);
  return hashlittle(text.data(), text.size() * sizeof(char16_t), 0);
}

void setPeerUidSourceForTesting(uid_t (*source)(int)) { gPeerUidSource = source; }

std::string channelFrameOf(const std::u16string& text) {
  const uint64_t size = 8 + uint64_t(text.size()) * 2;
  if (size > qel::kChannelFrameLimit) return {};
  std::string frame;
  frame.reserve(size);
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) frame.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  put32(qel::kChannelMessage);
  put32(static_cast<uint32_t>(text.size()));
  for (char16_t c : text) {
    frame.push_back(static_cast<char>(c & 0xFF));
    frame.push_back(static_cast<char>(c >> 8));
  }
  return frame;
}

ChannelFrame readChannelFrame(std::string_view bytes, std::u16string* text, size_t* frameBytes) {
  if (bytes.size() < 8) return ChannelFrame::incomplete;
  const uint32_t message = get32(bytes.data());
  const uint32_t units = get32(bytes.data() + 4);
  if (message != qel::kChannelMessage || uint64_t(units) * 2 + 8 > qel::kChannelFrameLimit) return ChannelFrame::refused;
  const size_t size = 8 + size_t(units) * 2;
  if (bytes.size() < size) return ChannelFrame::incomplete;
  text->assign(units, u'\0');
  for (uint32_t i = 0; i < units; ++i)
    (*text)[i] = char16_t(uint8_t(bytes[8 + 2 * i]) | uint8_t(bytes[9 + 2 * i]) << 8);
  *frameBytes = size;
  return ChannelFrame::whole;
}

InstanceChannel::InstanceChannel(QObject* owner) : QObject(owner) {
  setObjectName(QStringLiteral("TQELEditorMessageWindow"));
  id_ = static_cast<uint32_t>(::getpid());
  const std::string problem = qel::prepareRuntimeFolder(qel::runtimeFolder());
  if (!problem.empty()) {
    logLine(u"Message window: no channel, the folder " + widen(qel::runtimeFolder()) + u" cannot be used: " +
            widen(problem));
    return;
  }
  RuntimeState* state = editorApplication ? editorApplication->engineState : nullptr;
  const std::u16string caption = state && state->instanceChannelName ? state->instanceChannelName->toU16String() : u"";
  handover_ = listenOn(this, qel::handoverSocketPath(instanceChannelCaptionHash(caption.empty() ? nullptr : &caption),
                                                     ::getpid()));
  channel_ = listenOn(this, qel::instanceChannelSocketPath(id_));
  for (QLocalServer* server : {handover_, channel_})
    if (server) connect(server, &QLocalServer::newConnection, this, [this, server] { accept(server); });
}

InstanceChannel::~InstanceChannel() {
  for (QLocalServer* server : {handover_, channel_})
    if (server) server->close();  // removes the socket file
}

bool InstanceChannel::listening() const { return handover_ && channel_; }

void InstanceChannel::accept(QLocalServer* server) {
  while (QLocalSocket* socket = server->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    if (peerUid(int(socket->socketDescriptor())) != ::getuid()) {
      logLine(u"Message window: a connection of another user was refused");
      socket->abort();
      continue;
    }
    // A peer that sends nothing complete within 10 seconds is dropped.
    QTimer::singleShot(10000, socket, [socket] { socket->abort(); });
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrame(socket); });
    if (socket->bytesAvailable() > 0) readFrame(socket);
  }
}

void InstanceChannel::readFrame(QLocalSocket* socket) {
  const QByteArray received = socket->peek(qel::kChannelFrameLimit);
  std::u16string text;
  size_t frameBytes = 0;
  switch (readChannelFrame(std::string_view(received.constData(), size_t(received.size())), &text, &frameBytes)) {
    case ChannelFrame::incomplete: return;
    case ChannelFrame::refused:
      logLine(u"Message window: a frame that is not ours or too long was refused");
      socket->abort();
      return;
    case ChannelFrame::whole: socket->read(qint64(frameBytes)); break;
  }
  EditorApplication* application = editorApplication;
  RuntimeState* state = application ? application->engineState : nullptr;
  char answer = 0;
  if (state && !state->shuttingDown.load() && !text.empty()) {
    RuntimeState::postCommand(state, text.c_str(), RuntimeState::kPostFromOutside);
    answer = 1;
  }
  socket->write(&answer, 1);
  socket->flush();
  socket->disconnectFromServer();
}

HandoverResult handOverToRunningInstance(const std::u16string& text, const std::u16string* caption, int timeoutMs) {
  const int fd = connectToInstance(caption);
  if (fd < 0) return HandoverResult::NoInstance;
  const std::string frame = channelFrameOf(text);
  const HandoverResult result = frame.empty() ? HandoverResult::Refused : sendFrame(fd, frame, timeoutMs);
  ::close(fd);
  return result;
}

std::u16string absoluteCommandLine(const std::u16string& commandLine, const std::u16string& folder) {
  struct Token {
    std::u16string word;
    bool quotedWord;
  };
  // The words as the receiving instance's command queue takes them (takeCommandWord): a quoted
  // word is whole, with its doubled quotes standing for one.
  std::vector<Token> tokens;
  std::u16string_view rest(commandLine);
  for (;;) {
    size_t i = 0;
    while (i < rest.size() && (rest[i] == u' ' || (rest[i] >= u'\t' && rest[i] <= u'\r'))) ++i;
    if (i == rest.size()) break;
    const bool quoted = rest[i] == u'"';
    tokens.push_back({takeCommandWord(rest), quoted});
  }
  if (tokens.empty()) return {};
  std::u16string first = tokens[0].word;
  for (char16_t& c : first)
    if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
  // Which words name files: a document list; after "-o" or "-v" the documents that follow; after a
  // Batch Wizard command or "-veofile" the one word that follows.
  size_t from = 0, to = tokens.size();
  if (!first.empty() && first[0] == u'-') {
    if (first == u"-o" || first == u"-v") {
      from = 1;
    } else if (first.rfind(u"-b", 0) == 0 || first == u"-veofile") {
      from = 1;
      to = std::min<size_t>(2, tokens.size());
    } else {
      to = 0;
    }
  }
  std::u16string out;
  for (size_t i = 0; i < tokens.size(); ++i) {
    std::u16string word = tokens[i].word;
    const bool file = i >= from && i < to && !(word.size() > 0 && word[0] == u'-');
    if (file && !isAbsoluteOrAddress(word)) word = folder + u"/" + word;
    if (!out.empty()) out += u' ';
    const bool needsQuotes =
        tokens[i].quotedWord || word.empty() || word.find_first_of(u" \t\r\n\"") != std::u16string::npos;
    out += needsQuotes ? quoteCommandWord(word) : word;
  }
  return out;
}

bool handOverStartup() {
  EditorApplication* application = editorApplication;
  RuntimeState* state = application ? application->engineState : nullptr;
  if (!state) return false;
  const std::string problem = qel::prepareRuntimeFolder(qel::runtimeFolder());
  if (!problem.empty()) {
    logLine(u"Start-up: no hand-over, the folder " + widen(qel::runtimeFolder()) + u" cannot be used: " +
            widen(problem));
    return false;
  }
  std::u16string captionText = state->instanceChannelName ? state->instanceChannelName->toU16String() : u"";
  const std::u16string* caption = captionText.empty() ? nullptr : &captionText;
  std::u16string text = absoluteCommandLine(state->commandLine.toU16String(), QDir::currentPath().toStdU16String());

  const int probe = connectToInstance(caption);
  if (probe < 0) return false;
  ::close(probe);
  if (text.empty()) {
    EditorSettings* settings = appSettings();
    if (settings && (settings->Flags2V45 & EditorSettings::kAskRunAnotherInstance)) {
      MessageBoxRequest request;
      request.setFooterInfo(u"This question can be disabled in the 'Startup' page at 'Options->Editor Options'.", 0);
      const int answer = showMessageBox(
          nullptr,
          u"Another instance of Orvane is already running.\n\nNote that running another instance is not "
          u"recommended "
          u"due to potential conflicts among running instances when changing program options and/or "
          u"disabling/enabling flags.\n\nDo you still want to run another instance?",
          u"Orvane: Run Another Instance?", mb::kQuestionBox, u"Run another instance?", &request);
      // Only Yes runs another instance; backing out of the box brings the running one to the front.
      if (answer == mb::kIdYes) {
        showSplashWindow();
        return false;
      }
    }
    text = u"-BringToFront";
  }
  if (handOverToRunningInstance(text, caption) == HandoverResult::Taken) return true;
  // Nothing is lost: the running instance did not take the text, so this one starts with it.
  logLine(u"Start-up: the running instance did not take the command line; starting another instance");
  showSplashWindow();
  return false;
}
