// The box that reports the deletion of the remembered Open From the Web credentials, drawn as the
// program's task dialog over the started main window that owns it, and saved as a screenshot.
#include <gtest/gtest.h>

#include <QApplication>

#include <filesystem>

#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/messagebox.h"
#include "app/taskdialog.h"
#include "core/registrykeychain.h"
#include "editor/mainwindow.h"
#include "platform/registry.h"
#include "tests/editor/startedwindow.h"
#include "tests/support/registrytestsupport.h"
#include "tests/support/screenshot.h"
#include "web/openfromwebhistories.h"

namespace orvane::test {
namespace {

class DrawingPresenter : public MessageBoxPresenter {
 public:
  DrawingPresenter() { setMessageBoxPresenter(this); }
  ~DrawingPresenter() override { setMessageBoxPresenter(nullptr); }
  int present(QWidget* owner, const char16_t* content, const char16_t* caption, unsigned type,
              const char16_t* instruction, MessageBoxRequest* request) override {
    instructions.push_back(instruction ? instruction : u"");
    QWidget* parent = request && request->useOwnerWindow ? request->ownerWindow : owner;
    owners.push_back(parent);
    TaskDialog dialog(buildMessageBoxModel(content, caption, type, instruction, request), parent, request);
    shot = saveScreenshot(&dialog, "web-credentials-deleted");
    return mb::kIdOk;
  }
  std::vector<std::u16string> instructions;
  std::vector<QWidget*> owners;
  std::filesystem::path shot;
};

TEST(CredentialsScreenshot, TheSuccessBoxOverTheMainWindow) {
  StartedWindow<MainWindow> started;
  FakeSecrets secrets(true);
  MainWindow* window = started.window;
  window->show();
  QApplication::processEvents();

  EditorSettings* settings = appSettings();
  ASSERT_NE(settings, nullptr);
  RegistryKeyChain* chain = started.app->registry;
  ASSERT_TRUE(rememberWebHistoryEntry(*settings, WebHistory::Usernames, StrStoreW(u"alice"), chain));
  ASSERT_TRUE(rememberWebHistoryEntry(*settings, WebHistory::Passwords, StrStoreW(u"pw"), chain));
  ASSERT_EQ(secrets.secrets.size(), 2u);

  DrawingPresenter presenter;
  EXPECT_TRUE(deleteOpenFromWebCredentials(window, 1, 1));
  ASSERT_EQ(presenter.instructions.size(), 1u);
  EXPECT_EQ(presenter.instructions[0], u"Success!");
  EXPECT_EQ(presenter.owners[0], window);
  EXPECT_FALSE(presenter.shot.empty());
  EXPECT_TRUE(secrets.secrets.empty());
}

}  // namespace
}  // namespace orvane::test
