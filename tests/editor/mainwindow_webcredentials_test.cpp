// The main window's exit and the remembered Open From the Web credentials: with password security
// on (the default), closing the window deletes the stored passwords and their Secret Service items
// while the user names stay; with it off both stay.
#include <gtest/gtest.h>

#include <memory>

#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "core/registrykeychain.h"
#include "editor/mainwindow.h"
#include "platform/registry.h"
#include "tests/editor/startedwindow.h"
#include "tests/support/registrytestsupport.h"
#include "web/openfromwebhistories.h"

namespace orvane::test {
namespace {

bool keyStored(WebHistory which) {
  return Registry().keyExists(u"\\" + std::u16string(webHistoryKey(which)));
}

TEST(MainWindowWebCredentials, TheExitDeletesThePasswordsWhilePasswordSecurityIsOn) {
  for (bool security : {true, false}) {
    SCOPED_TRACE(security ? "password security on" : "password security off");
    FakeSecrets secrets(true);
    auto started = std::make_unique<StartedWindow<MainWindow>>();
    ScriptedPresenter boxes{mb::kIdOk};
    MainWindow* window = started->window;
    window->show();
    EditorSettings* settings = appSettings();
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->Flags3 & EditorSettings::kPasswordSecurity);  // on by default
    if (!security) settings->Flags3 &= ~EditorSettings::kPasswordSecurity;

    RegistryKeyChain* chain = started->app->registry;
    ASSERT_TRUE(rememberWebHistoryEntry(*settings, WebHistory::Usernames, StrStoreW(u"alice"), chain));
    ASSERT_TRUE(rememberWebHistoryEntry(*settings, WebHistory::Passwords, StrStoreW(u"first-pw"), chain));
    ASSERT_TRUE(rememberWebHistoryEntry(*settings, WebHistory::Passwords, StrStoreW(u"second-pw"), chain));
    ASSERT_EQ(secrets.secrets.size(), 3u);

    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(keyStored(WebHistory::Usernames));
    EXPECT_EQ(keyStored(WebHistory::Passwords), !security);
    // Only the user name is left on the keyring when the passwords went.
    ASSERT_EQ(secrets.secrets.size(), security ? 1u : 3u);
    if (security) EXPECT_EQ(secrets.secrets.begin()->second, u"alice");
    EXPECT_TRUE(boxes.boxes.empty());  // the exit's deletion shows no box
    started.reset();
  }
}

}  // namespace
}  // namespace orvane::test
