#include "secrets.h"

#include <sys/stat.h>

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>

#include "files.h"

#ifdef QEL_HAVE_LIBSECRET
#include <dlfcn.h>
#include <libsecret/secret.h>
#endif

namespace qelengine {

namespace {

constexpr char kSettingAttribute[] = "setting";
constexpr char kSettingName[] = "proxy-password";

// Overwrites a copy of the secret before it is released.
void wipe(QByteArray& bytes) {
  std::fill(bytes.begin(), bytes.end(), '\0');
  bytes.clear();
}

// Where the secret goes. lookup() answers false when no service answered; an answer with nothing
// stored gives an empty text.
class SecretBackend {
 public:
  virtual ~SecretBackend() = default;
  virtual bool available() = 0;
  virtual bool lookup(QString* out) = 0;
  virtual bool store(const QString& secret) = 0;
  virtual bool clear() = 0;
};

bool sessionBusPresent() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || *runtime != '/') return false;
  struct stat st{};
  const std::string bus = std::string(runtime) + "/bus";
  return ::stat(bus.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

#ifdef QEL_HAVE_LIBSECRET
// libsecret, loaded when the Secret Service is first asked: it brings GIO, libgcrypt and more, which a
// process that never stores a proxy password should not load with the engine.
struct LibSecret {
  decltype(&secret_password_lookup_sync) lookup = nullptr;
  decltype(&secret_password_store_sync) store = nullptr;
  decltype(&secret_password_clear_sync) clear = nullptr;
  decltype(&secret_password_free) free = nullptr;
  decltype(&g_error_free) errorFree = nullptr;
};

// Null when libsecret cannot be loaded (the Secret Service then counts as absent).
const LibSecret* libSecret() {
  static const LibSecret* loaded = []() -> const LibSecret* {
    void* module = dlopen("libsecret-1.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!module) return nullptr;
    static LibSecret l;
    l.lookup = reinterpret_cast<decltype(l.lookup)>(dlsym(module, "secret_password_lookup_sync"));
    l.store = reinterpret_cast<decltype(l.store)>(dlsym(module, "secret_password_store_sync"));
    l.clear = reinterpret_cast<decltype(l.clear)>(dlsym(module, "secret_password_clear_sync"));
    l.free = reinterpret_cast<decltype(l.free)>(dlsym(module, "secret_password_free"));
    l.errorFree = reinterpret_cast<decltype(l.errorFree)>(dlsym(module, "g_error_free"));
    return l.lookup && l.store && l.clear && l.free && l.errorFree ? &l : nullptr;
  }();
  return loaded;
}

const SecretSchema* schema() {
  static const SecretSchema s = [] {
    SecretSchema v{};
    v.name = "org.orvane.engine.ProxyPassword";
    v.flags = SECRET_SCHEMA_NONE;
    v.attributes[0].name = kSettingAttribute;
    v.attributes[0].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
    return v;
  }();
  return &s;
}
#endif

class SecretServiceBackend final : public SecretBackend {
 public:
  bool available() override {
#ifdef QEL_HAVE_LIBSECRET
    return sessionBusPresent() && libSecret();
#else
    return false;
#endif
  }

  bool lookup(QString* out) override {
#ifdef QEL_HAVE_LIBSECRET
    if (!available()) return false;
    GError* error = nullptr;
    const LibSecret& secret = *libSecret();
    gchar* found = secret.lookup(schema(), nullptr, &error, kSettingAttribute, kSettingName, nullptr);
    if (error) {
      secret.errorFree(error);
      if (found) secret.free(found);
      return false;
    }
    *out = found ? QString::fromUtf8(found) : QString();
    if (found) secret.free(found);
    return true;
#else
    (void)out;
    return false;
#endif
  }

  bool store(const QString& secret) override {
#ifdef QEL_HAVE_LIBSECRET
    if (!available()) return false;
    QByteArray utf8 = secret.toUtf8();
    GError* error = nullptr;
    const LibSecret& libsecret = *libSecret();
    const gboolean ok = libsecret.store(schema(), SECRET_COLLECTION_DEFAULT, "Validator engine proxy password",
                                        utf8.constData(), nullptr, &error, kSettingAttribute, kSettingName, nullptr);
    wipe(utf8);
    if (error) libsecret.errorFree(error);
    return ok;
#else
    (void)secret;
    return false;
#endif
  }

  bool clear() override {
#ifdef QEL_HAVE_LIBSECRET
    if (!available()) return false;
    GError* error = nullptr;
    const LibSecret& secret = *libSecret();
    secret.clear(schema(), nullptr, &error, kSettingAttribute, kSettingName, nullptr);
    // Nothing to remove is no failure: the service holds no password afterwards either way.
    if (error) {
      secret.errorFree(error);
      return false;
    }
    return true;
#else
    return false;
#endif
  }
};

// The test build's stand-in: one owner-only file per setting in the folder the environment names.
class SecretFolderBackend final : public SecretBackend {
 public:
  bool available() override { return !folder().isEmpty(); }

  bool lookup(QString* out) override {
    if (!available()) return false;
    const QString path = file();
    if (!QFile::exists(path)) {
      out->clear();
      return true;
    }
    QByteArray bytes;
    if (!readWholeFile(path, &bytes)) return false;
    *out = QString::fromUtf8(bytes);
    wipe(bytes);
    return true;
  }

  bool store(const QString& secret) override {
    if (!available()) return false;
    QByteArray utf8 = secret.toUtf8();
    const bool ok = writeFileAtomically(file(), utf8);
    wipe(utf8);
    return ok;
  }

  bool clear() override {
    if (!available()) return false;
    return !QFile::exists(file()) || QFile::remove(file());
  }

 private:
  static QString folder() { return QString::fromLocal8Bit(qgetenv("ORVANE_ENGINE_SECRET_TEST_DIR")); }
  static QString file() { return folder() + QLatin1Char('/') + QLatin1String(kSettingName); }
};

SecretServiceBackend g_serviceBackend;
SecretFolderBackend g_folderBackend;
std::atomic<SecretBackend*> g_backend{&g_serviceBackend};

std::mutex g_mutex;
QString g_sessionPassword;
// Set when the service refused the last change: the session's password is then the current one.
bool g_serviceBehind = false;

}  // namespace

QString keptProxyPassword() {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!g_serviceBehind) {
    QString found;
    if (g_backend.load()->lookup(&found)) g_sessionPassword = found;
  }
  return g_sessionPassword;
}

void keepProxyPassword(const QString& password) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_sessionPassword = password;
  SecretBackend* backend = g_backend.load();
  if (!backend->available()) {
    g_serviceBehind = false;
    return;
  }
  const bool ok = password.isEmpty() ? backend->clear() : backend->store(password);
  g_serviceBehind = !ok;
}

void useSecretFolderFromEnvironment() { g_backend.store(&g_folderBackend); }

}  // namespace qelengine
