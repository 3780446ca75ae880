// Talks to a real Secret Service, so it runs only when asked: inside a throw-away session, e.g.
//   dbus-run-session -- sh -c 'echo pw | gnome-keyring-daemon --unlock --components=secrets >/dev/null;
//                              ORVANE_SECRET_SERVICE_TEST=1 ./platform_secretstore_test'
// Never run it with the variable set in a desktop session: it would write into the user's keyring.
#include "platform/secretstore.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

bool asked() {
  const char* v = std::getenv("ORVANE_SECRET_SERVICE_TEST");
  return v && std::string(v) == "1";
}

TEST(SecretStore, ReferencesAreRandomAndDistinct) {
  std::string a = orvane::platform::newSecretReference(), b = orvane::platform::newSecretReference();
  EXPECT_EQ(a.size(), 32u);
  EXPECT_NE(a, b);
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
}

TEST(SecretStore, WithoutASessionBusNothingIsAvailable) {
  if (asked()) GTEST_SKIP() << "a session bus is there on purpose";
  std::string oldBus, oldRuntime;
  bool hadBus = false, hadRuntime = false;
  if (const char* v = std::getenv("DBUS_SESSION_BUS_ADDRESS")) oldBus = v, hadBus = true;
  if (const char* v = std::getenv("XDG_RUNTIME_DIR")) oldRuntime = v, hadRuntime = true;
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  ::setenv("XDG_RUNTIME_DIR", "/nonexistent-orvane-test", 1);
  EXPECT_FALSE(orvane::platform::secretServiceAvailable());
  EXPECT_FALSE(orvane::platform::storeSecret("0123", u"label", u"secret"));
  EXPECT_FALSE(orvane::platform::lookupSecret("0123").has_value());
  if (hadBus) ::setenv("DBUS_SESSION_BUS_ADDRESS", oldBus.c_str(), 1);
  if (hadRuntime) ::setenv("XDG_RUNTIME_DIR", oldRuntime.c_str(), 1);
  else ::unsetenv("XDG_RUNTIME_DIR");
}

TEST(SecretStore, StoresLooksUpReplacesAndClears) {
  if (!asked()) GTEST_SKIP() << "set ORVANE_SECRET_SERVICE_TEST=1 inside a private session to run";
  ASSERT_TRUE(orvane::platform::secretServiceAvailable());
  const std::string ref = orvane::platform::newSecretReference();
  const std::u16string secret = u"p\u00e4ss \U0001F511 word";
  ASSERT_TRUE(orvane::platform::storeSecret(ref, u"Orvane test", secret));
  EXPECT_EQ(orvane::platform::lookupSecret(ref), secret);
  ASSERT_TRUE(orvane::platform::storeSecret(ref, u"Orvane test", u"second"));
  EXPECT_EQ(orvane::platform::lookupSecret(ref), u"second");
  EXPECT_FALSE(orvane::platform::lookupSecret(orvane::platform::newSecretReference()).has_value());
  EXPECT_TRUE(orvane::platform::clearSecret(ref));
  EXPECT_FALSE(orvane::platform::lookupSecret(ref).has_value());
  EXPECT_TRUE(orvane::platform::clearSecret(ref));  // gone already: nothing left to clear
  // A text without a UTF-8 form is refused rather than changed.
  EXPECT_FALSE(orvane::platform::storeSecret(ref, u"Orvane test", std::u16string(1, char16_t(0xD800))));
}

}  // namespace
