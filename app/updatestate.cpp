// The update-check state, the downloaded-update record, the update folder and the signature check.
#include "app/updatestate.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <QByteArray>
#include <QUrl>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "app/asynchttpclient.h"
#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "core/pathprocessorw.h"
#include "core/registrykeychain.h"
#include "platform/utf8text.h"

namespace {

constexpr size_t kSignatureBytes = 64;
constexpr size_t kPublicKeyBytes = 32;

// A value of the settings root, with the system defaults file behind the user's settings.
std::u16string readRootSetting(const char16_t* name) {
  RegistryKeyChain probe(true);
  StrStoreW value(0, size_t(0));
  if (probe.openKeyReadOnly(kSettingsRootKey)) probe.readString(name, &value, 0);
  probe.closeKey();
  value.trim(0);
  return value.toU16String();
}

std::string toBytes(std::u16string_view text) {
  auto bytes = orvane::platform::utf16ToUtf8(text);
  return bytes ? *bytes : std::string();
}

// $XDG_CACHE_HOME when it is absolute, else $HOME/.cache; empty without either.
std::string cacheHome() {
  if (const char* v = std::getenv("XDG_CACHE_HOME"); v && v[0] == '/') return v;
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') return std::string(home) + "/.cache";
  return {};
}

// A real directory (not a link) of this user; private: also without group or other rights.
bool isOwnDirectory(const std::string& path, bool priv) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return false;
  return !priv || (st.st_mode & 077) == 0;
}

bool makeDirectory(const std::string& path) { return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST; }

// The update folder's path in bytes; made when create is set.
bool updateFolderBytes(std::string& out, bool create) {
  std::string base = cacheHome();
  if (base.empty()) return false;
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  if (create) {
    // The cache folder and everything above it may be missing on a fresh account.
    for (size_t at = base.find('/', 1);; at = base.find('/', at + 1)) {
      makeDirectory(base.substr(0, at));
      if (at == std::string::npos) break;
    }
  }
  const std::string program = base + "/orvane";
  const std::string updates = program + "/updates";
  if (create) makeDirectory(program);
  if (!isOwnDirectory(program, false)) return false;
  if (create) makeDirectory(updates);
  if (!isOwnDirectory(updates, true)) return false;
  out = updates;
  return true;
}

// The whole of a regular file opened without following a link; false when it cannot be read.
bool readRegularFile(const std::string& path, std::string& out, size_t exactSize = 0) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (exactSize == 0 || size_t(st.st_size) == exactSize);
  if (ok) {
    try {
      out.resize(size_t(st.st_size));
    } catch (const std::bad_alloc&) {
      ok = false;
    }
  }
  size_t done = 0;
  while (ok && done < out.size()) {
    const ssize_t n = ::read(fd, out.data() + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else done += size_t(n);
  }
  ::close(fd);
  return ok;
}

// Deletes a regular file (never a link's target, never a folder); a missing file is no error.
void removeRegularFile(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))) ::unlink(path.c_str());
}

bool decodePublicKey(std::string& key) {
  const std::u16string text = readRootSetting(kUpdatePublicKeyValue);
  if (text.empty()) return false;
  const auto decoded = QByteArray::fromBase64Encoding(QString::fromStdU16String(text).toLatin1(),
                                                      QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded || decoded.decoded.size() != qsizetype(kPublicKeyBytes)) return false;
  key.assign(decoded.decoded.constData(), size_t(decoded.decoded.size()));
  return true;
}

void openSettingsRoot(RegistryKeyChain& chain) {
  chain.reset(false);
  chain.registry->setRootKey(HKEY_CURRENT_USER);
  chain.openKey(kSettingsRootKey, true);
}

}  // namespace

// ---- The record ----

bool AutoUpdateRecord::setDownloadPathInTemp() {
  downloadPath.setString(u"");
  StrStoreW name(0, size_t(0));
  getUrlFileName(name, url.c_str(), 2);
  if (name.length == 0 || !isUpdatePackageName(name.view())) return false;
  StrStoreW folder(0, size_t(0));
  if (!getUpdateFolder(folder)) return false;
  downloadPath.setString(folder.c_str());
  downloadPath.append(u"/");
  downloadPath.append(name.c_str());
  flags |= kDownloadStarted;
  return true;
}

void AutoUpdateRecord::startTimer(std::function<void()> onTimer) {
  delete progressTimer.data();
  progressTimer = nullptr;
  if (!downloadClient) return;
  auto* timer = new QTimer(downloadClient);
  timer->setInterval(1000);
  QObject::connect(timer, &QTimer::timeout, timer, std::move(onTimer));
  timer->start();
  progressTimer = timer;
}

void AutoUpdateRecord::clear() {
  url.setString(u"");
  downloadPath.setString(u"");
  description.setString(u"");
  flags = 0;
  version = 0;
  delete progressTimer.data();
  progressTimer = nullptr;
}

void AutoUpdateRecord::abandonDownload() {
  deleteHttpClient(nullptr, &downloadClient);
  delete progressTimer.data();
  progressTimer = nullptr;
  // The package may still be arriving under its ".part" name, or waiting for its signature.
  if (isNamedInUpdateFolder(downloadPath)) {
    const std::string file = toBytes(downloadPath.view());
    for (const char* suffix : {"", ".part", ".sig"}) removeRegularFile(file + suffix);
  }
  clear();
}

// ---- The state ----

UpdateCheckState::UpdateCheckState() {
  const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
  std::srand(static_cast<unsigned>(ticks));
  setUpdateStateLink(this);
}

UpdateCheckState::~UpdateCheckState() {
  if (updateStateLink() == this) setUpdateStateLink(nullptr);
  if (!savedAtExit) {
    savedAtExit = true;
    saveTipFlags();
  }
  delete autoUpdate;
  autoUpdate = nullptr;
}

void UpdateCheckState::saveOnExit() {
  if (savedAtExit) return;
  savedAtExit = true;
  saveTipFlags();
}

void UpdateCheckState::saveTipFlags() {
  EditorApplication* application = editorApplication;
  if (!application || !application->registry) return;
  RegistryKeyChain& chain = *application->registry;
  openSettingsRoot(chain);
  chain.writeInteger(u"ACTipFlags", 2147483647);
  chain.closeKey();
}

void UpdateCheckState::setConfigurationVersion(const char16_t* version) { configVersion.setString(version ? version : u""); }

void UpdateCheckState::setDownloadedUpdate(const StrStoreW& file, int32_t version) {
  delete autoUpdate;
  autoUpdate = new AutoUpdateRecord;
  autoUpdate->downloadPath = file;
  autoUpdate->version = version;
  autoUpdate->flags = AutoUpdateRecord::kDownloaded;
}

bool UpdateCheckState::installDownloadedUpdate(int mode) { return ::installDownloadedUpdate(unsigned(mode)); }

void UpdateCheckState::forgetDownloadedUpdate(const StrStoreW& file, int flags) {
  ::forgetDownloadedUpdate(&file, unsigned(flags));
}

bool UpdateCheckState::downloadRunning() const { return autoUpdate && autoUpdate->downloadRunning(); }

void UpdateCheckState::abandonDownload() {
  if (autoUpdate) autoUpdate->abandonDownload();
}

UpdateCheckState* updateCheckState() {
  EditorApplication* application = editorApplication;
  return application ? dynamic_cast<UpdateCheckState*>(application->updateCheck) : nullptr;
}

void addUpdateCheckFactory(AppFactories& factories) {
  factories.updateCheck = []() -> AppOwned* { return new UpdateCheckState; };
}

// ---- Settings and the update folder ----

std::u16string updateCheckEndpoint() {
  const std::u16string text = readRootSetting(kUpdateServiceAddressValue);
  if (text.empty()) return {};
  const QUrl address(QString::fromStdU16String(text), QUrl::StrictMode);
  if (!address.isValid() || address.scheme() != QLatin1String("https") || address.host().isEmpty() ||
      !address.userInfo().isEmpty() || address.hasQuery() || address.hasFragment())
    return {};
  QString base = address.toString(QUrl::FullyEncoded);
  while (base.endsWith(u'/')) base.chop(1);
  return base.toStdU16String() + kUpdateCheckPath;
}

bool isUpdateCheckConfigured() { return !updateCheckEndpoint().empty(); }

bool getUpdateFolder(StrStoreW& out) {
  std::string folder;
  if (!updateFolderBytes(folder, true)) return false;
  out.setString(orvane::platform::utf8ToUtf16(folder).c_str());
  return true;
}

int removeAbandonedUpdateDownloads() {
  std::string folder;
  if (!updateFolderBytes(folder, false)) return 0;
  DIR* listing = ::opendir(folder.c_str());
  if (!listing) return 0;
  int removed = 0;
  constexpr std::string_view kPart = ".part";
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name(entry->d_name);
    if (name.size() <= kPart.size() || name.substr(name.size() - kPart.size()) != kPart) continue;
    const std::string path = folder + "/" + std::string(name);
    // Only the user's regular files, never through a link; the open never blocks.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlink(path.c_str()) == 0)
      ++removed;
    ::close(fd);
  }
  ::closedir(listing);
  return removed;
}

bool isUpdatePackageName(std::u16string_view name) {
  constexpr std::u16string_view kEnding = u".deb";
  if (name.size() <= kEnding.size() || name.size() > 255 || name.substr(name.size() - kEnding.size()) != kEnding)
    return false;
  for (char16_t c : name) {
    const bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'.' ||
                    c == u'_' || c == u'+' || c == u'-';
    if (!ok) return false;
  }
  return true;
}

bool isNamedInUpdateFolder(const StrStoreW& path) {
  const std::u16string_view text = path.view();
  const size_t slash = text.rfind(u'/');
  if (slash == std::u16string_view::npos || !isUpdatePackageName(text.substr(slash + 1))) return false;
  std::string folder;
  return updateFolderBytes(folder, false) && toBytes(text.substr(0, slash)) == folder;
}

bool isInUpdateFolder(const StrStoreW& path) {
  if (!isNamedInUpdateFolder(path)) return false;
  const std::u16string_view text = path.view();
  struct stat st {};
  return ::lstat(toBytes(text).c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

// ---- The downloaded update ----

bool isUpdatePublicKeyConfigured() {
  std::string key;
  return decodePublicKey(key);
}

bool isFileSignatureValid(const char16_t* path) {
  if (!path || !*path) return false;
  std::string key;
  if (!decodePublicKey(key)) return false;
  const std::string file = toBytes(path);
  std::string data, signature;
  if (file.empty() || !readRegularFile(file, data) || !readRegularFile(file + ".sig", signature, kSignatureBytes))
    return false;
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> publicKey(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                                  key.size()),
      &EVP_PKEY_free);
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!publicKey || !context) return false;
  if (EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, publicKey.get()) != 1) return false;
  return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                          reinterpret_cast<const unsigned char*>(data.data()), data.size()) == 1;
}

bool isUpdateReadyToInstall(AutoUpdateRecord* record) {
  if (!record || !(record->flags & AutoUpdateRecord::kDownloaded)) return false;
  if (isInUpdateFolder(record->downloadPath) && isFileSignatureValid(record->downloadPath.c_str())) return true;
  forgetDownloadedUpdate(&record->downloadPath, 0);
  record->clear();
  return false;
}

void forgetDownloadedUpdate(const StrStoreW* path, unsigned flags) {
  if (path && path->length > 0 && isInUpdateFolder(*path)) {
    const std::string file = toBytes(path->view());
    removeRegularFile(file);
    removeRegularFile(file + ".sig");
  }
  EditorApplication* application = editorApplication;
  if (!application || !application->registry) return;
  RegistryKeyChain& chain = *application->registry;
  if (!(flags & 0x01)) openSettingsRoot(chain);
  chain.deleteValue(u"AutoUpdateFilename");
  chain.deleteValue(u"AutoUpdateVersion");
  if (!(flags & 0x01)) chain.closeKey();
}

void deleteHttpClient(UpdateCheckState*, AsyncHttpClient** slot) {
  if (!slot || !*slot) return;
  AsyncHttpClient* client = *slot;
  *slot = nullptr;
  client->abort();
  client->blockSignals(true);
  client->deleteLater();
}

void idleHook() {}
