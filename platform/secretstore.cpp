#include "platform/secretstore.h"

#include "platform/utf8text.h"

#include <sys/random.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>

#ifdef ORVANE_HAVE_LIBSECRET
#include <libsecret/secret.h>
#endif

namespace orvane::platform {
namespace {

bool sessionBusPresent() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || *runtime != '/') return false;
  struct stat st {};
  std::string bus = std::string(runtime) + "/bus";
  return ::stat(bus.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

#ifdef ORVANE_HAVE_LIBSECRET
const SecretSchema* schema() {
  static const SecretSchema s = [] {
    SecretSchema v{};
    v.name = "org.orvane.Secret";
    v.flags = SECRET_SCHEMA_NONE;
    v.attributes[0].name = "reference";
    v.attributes[0].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
    return v;
  }();
  return &s;
}
#endif

class SecretServiceBackend final : public SecretBackend {
 public:
  bool available() override {
#ifdef ORVANE_HAVE_LIBSECRET
    return sessionBusPresent();
#else
    return false;
#endif
  }

  bool store(const std::string& reference, std::u16string_view label, std::u16string_view secret) override {
#ifdef ORVANE_HAVE_LIBSECRET
    if (!available()) return false;
    auto label8 = utf16ToUtf8(label);
    auto secret8 = utf16ToUtf8(secret);
    if (!label8 || !secret8) return false;
    GError* error = nullptr;
    gboolean ok = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label8->c_str(), secret8->c_str(),
                                             nullptr, &error, "reference", reference.c_str(), nullptr);
    // Wipe our copy of the secret before it is freed.
    std::fill(secret8->begin(), secret8->end(), '\0');
    if (error) g_error_free(error);
    return ok;
#else
    return false;
#endif
  }

  std::optional<std::u16string> lookup(const std::string& reference) override {
#ifdef ORVANE_HAVE_LIBSECRET
    if (!available()) return std::nullopt;
    GError* error = nullptr;
    gchar* found = secret_password_lookup_sync(schema(), nullptr, &error, "reference", reference.c_str(), nullptr);
    if (error) g_error_free(error);
    if (!found) return std::nullopt;
    std::u16string out = utf8ToUtf16(found);
    secret_password_free(found);
    return out;
#else
    return std::nullopt;
#endif
  }

  bool clear(const std::string& reference) override {
#ifdef ORVANE_HAVE_LIBSECRET
    if (!available()) return false;
    GError* error = nullptr;
    // FALSE without an error means that no item was filed under the reference: it is gone already.
    gboolean removed = secret_password_clear_sync(schema(), nullptr, &error, "reference", reference.c_str(), nullptr);
    const bool failed = error != nullptr;
    if (error) g_error_free(error);
    return removed || !failed;
#else
    return false;
#endif
  }
};

SecretServiceBackend defaultBackend;
std::atomic<SecretBackend*> testBackend{nullptr};

SecretBackend& backend() {
  SecretBackend* b = testBackend.load();
  return b ? *b : defaultBackend;
}

}  // namespace

bool secretServiceAvailable() { return backend().available(); }

bool storeSecret(const std::string& reference, std::u16string_view label, std::u16string_view secret) {
  return backend().store(reference, label, secret);
}

std::optional<std::u16string> lookupSecret(const std::string& reference) { return backend().lookup(reference); }

bool clearSecret(const std::string& reference) { return backend().clear(reference); }

std::string newSecretReference() {
  unsigned char bytes[16];
  size_t got = 0;
  while (got < sizeof bytes) {
    ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("getrandom failed");
    }
    got += static_cast<size_t>(n);
  }
  static const char hex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    out += hex[b >> 4];
    out += hex[b & 15];
  }
  return out;
}

SecretBackend* setSecretBackendForTesting(SecretBackend* backend) { return testBackend.exchange(backend); }

}  // namespace orvane::platform
