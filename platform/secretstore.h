// Passwords kept in the desktop's Secret Service (through libsecret) when the session offers one.
// Each secret is filed under a random reference (attribute "reference" of the schema
// "org.orvane.Secret"); the settings store keeps only that reference. When there is no session
// bus or no service answers, every call reports failure and the caller keeps the value its own way.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvane::platform {

// What keeps the secrets: the Secret Service by default; tests put their own in its place.
class SecretBackend {
 public:
  virtual ~SecretBackend() = default;
  // True when a service may be asked (a session bus is there); a call can still fail.
  virtual bool available() = 0;
  virtual bool store(const std::string& reference, std::u16string_view label, std::u16string_view secret) = 0;
  virtual std::optional<std::u16string> lookup(const std::string& reference) = 0;
  virtual bool clear(const std::string& reference) = 0;
};

bool secretServiceAvailable();
// Stores (or replaces) the secret under reference; false when no service took it.
bool storeSecret(const std::string& reference, std::u16string_view label, std::u16string_view secret);
std::optional<std::u16string> lookupSecret(const std::string& reference);
// Removes the secret; true also when none was filed under reference, false when the service
// could not be asked or refused.
bool clearSecret(const std::string& reference);
// A new random reference (32 hexadecimal digits).
std::string newSecretReference();

// Puts backend in place of the Secret Service (null: the Secret Service again) and returns the one
// it replaces (null for the Secret Service). Not owned.
SecretBackend* setSecretBackendForTesting(SecretBackend* backend);

}  // namespace orvane::platform
