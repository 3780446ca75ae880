// Pieces the update tests of several layers share: an Ed25519 key pair made with OpenSSL, and the
// values of the settings root written and read as the program stores them.
#pragma once

#include <openssl/evp.h>

#include <QByteArray>
#include <filesystem>
#include <memory>
#include <string>

#include "app/editorsettings.h"
#include "core/registrykeychain.h"

namespace orvane::test {

// An Ed25519 key pair made for the test.
class TestKey {
 public:
  TestKey() : key_(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), &EVP_PKEY_free) {}
  std::string publicBase64() const {
    unsigned char raw[32];
    size_t n = sizeof raw;
    EVP_PKEY_get_raw_public_key(key_.get(), raw, &n);
    return QByteArray(reinterpret_cast<const char*>(raw), qsizetype(n)).toBase64().toStdString();
  }
  std::string sign(const std::string& data) const {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> c(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    unsigned char sig[64];
    size_t n = sizeof sig;
    EVP_DigestSignInit(c.get(), nullptr, nullptr, nullptr, key_.get());
    EVP_DigestSign(c.get(), sig, &n, reinterpret_cast<const unsigned char*>(data.data()), data.size());
    return std::string(reinterpret_cast<const char*>(sig), n);
  }

 private:
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key_;
};

inline void setSettingsRootValue(const char16_t* name, const std::string& value) {
  RegistryKeyChain chain(false);
  chain.registry->setRootKey(HKEY_CURRENT_USER);
  chain.openKey(kSettingsRootKey, true);
  const std::u16string text(value.begin(), value.end());
  chain.writeStringW(name, text.c_str(), 0);
  chain.closeKey();
}

inline void setSettingsRootInteger(const char16_t* name, int value) {
  RegistryKeyChain chain(false);
  chain.registry->setRootKey(HKEY_CURRENT_USER);
  chain.openKey(kSettingsRootKey, true);
  chain.writeInteger(name, value);
  chain.closeKey();
}

inline bool settingsRootValueExists(const char16_t* name) {
  RegistryKeyChain chain(false);
  chain.registry->setRootKey(HKEY_CURRENT_USER);
  chain.openKey(kSettingsRootKey, true);
  const bool exists = chain.valueExists(name);
  chain.closeKey();
  return exists;
}

// Forgets a downloaded update: the update folder emptied and the stored package name and version
// removed, as before the first download.
inline void forgetStoredDownload(const std::filesystem::path& updateFolder) {
  for (const auto& entry : std::filesystem::directory_iterator(updateFolder)) std::filesystem::remove_all(entry.path());
  RegistryKeyChain chain(false);
  chain.registry->setRootKey(HKEY_CURRENT_USER);
  chain.openKey(kSettingsRootKey, true);
  chain.deleteValue(u"AutoUpdateFilename");
  chain.deleteValue(u"AutoUpdateVersion");
  chain.closeKey();
}

}  // namespace orvane::test
