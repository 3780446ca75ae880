// A screenshot of the offer to install a downloaded update before a check (with one document unsaved).
#include <gtest/gtest.h>

#include "app/taskdialog.h"
#include "tests/app/updatefakes.h"
#include "tests/support/screenshot.h"

namespace orvane::test {
namespace {

class ScreenshotPresenter : public MessageBoxPresenter {
 public:
  std::filesystem::path shot;
  ScreenshotPresenter() { setMessageBoxPresenter(this); }
  ~ScreenshotPresenter() override { setMessageBoxPresenter(nullptr); }
  int present(QWidget* owner, const char16_t* content, const char16_t* caption, unsigned type,
              const char16_t* instruction, MessageBoxRequest* request) override {
    MessageBoxModel m = buildMessageBoxModel(content, caption, type, instruction, request);
    TaskDialog dialog(m, owner, request);
    shot = saveScreenshot(&dialog, "update-install-before-check");
    return mb::kIdNo;
  }
};

TEST(UpdateScreenshots, InstallOfferBeforeACheck) {
  UpdateEnvironment env;
  TestKey key;
  UpdateEnvironment::setRootValue(kUpdatePublicKeyValue, key.publicBase64());
  env.recordDownload(key);
  setAllDocumentsSavedCheck([](const AppOwnedList*) { return false; });
  ScreenshotPresenter presenter;
  EXPECT_FALSE(installDownloadedUpdate(4));
  setAllDocumentsSavedCheck({});
  EXPECT_FALSE(presenter.shot.empty());
}

}  // namespace
}  // namespace orvane::test
