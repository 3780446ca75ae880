// The offer of a free update as the program's task dialog draws it (description, the "Disable
// automatic updates" check box and the footer), after a full check whose reply offers a newer
// version; and the quick check's notice box with its status text. Saved as screenshots.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>

#include <filesystem>

#include "app/editorsettings.h"
#include "app/messagebox.h"
#include "app/taskdialog.h"
#include "app/updatestate.h"
#include "editor/mainwindow.h"
#include "editor/updates/updatecommands.h"
#include "tests/app/updatekit.h"
#include "tests/editor/startedwindow.h"
#include "tests/support/screenshot.h"

namespace orvane::test {
namespace {

class DrawingPresenter : public MessageBoxPresenter {
 public:
  explicit DrawingPresenter(std::string name, int answer) : name_(std::move(name)), answer_(answer) {
    setMessageBoxPresenter(this);
  }
  ~DrawingPresenter() override { setMessageBoxPresenter(nullptr); }
  int present(QWidget* owner, const char16_t* content, const char16_t* caption, unsigned type,
              const char16_t* instruction, MessageBoxRequest* request) override {
    captions.push_back(caption ? caption : u"");
    TaskDialog dialog(buildMessageBoxModel(content, caption, type, instruction, request), owner, request);
    shot = saveScreenshot(&dialog, name_);
    return answer_;
  }
  std::vector<std::u16string> captions;
  std::filesystem::path shot;

 private:
  std::string name_;
  int answer_;
};

TEST(UpdatesScreenshot, TheOfferOfAFreeUpdate) {
  StartedWindow<MainWindow> started;
  MainWindow* window = started.window;
  if (!started.app->updateCheck) started.app->updateCheck = new UpdateCheckState;
  UpdateCheckState* state = updateCheckState();
  state->setMainWindow(window);
  window->show();
  appSettings()->Flags5 |= EditorSettings::kAutoUpdate;
  state->autoUpdate = new AutoUpdateRecord;
  state->autoUpdate->version = 180500;
  state->autoUpdate->url.setString(u"https://updates.example.org/files/orvane_18.5_amd64.deb");
  state->autoUpdate->description.setString(
      u"Orvane 18.5 checks CSS nesting, validates faster on large pages and fixes the spelling dialog's "
      u"word list.");

  DrawingPresenter presenter("update-offer", mb::kIdNo);
  window->updateCommands().offerUpdateDownload(state, appSettings());
  ASSERT_EQ(presenter.captions.size(), 1u);
  EXPECT_EQ(presenter.captions[0], u"Update Available");
  EXPECT_FALSE(presenter.shot.empty());
  EXPECT_EQ(state->autoUpdate, nullptr);  // No: the offer is dropped
}

TEST(UpdatesScreenshot, TheQuickCheckNoticeBox) {
  StartedWindow<MainWindow> started;
  MainWindow* window = started.window;
  window->show();
  appSettings()->QuickUpdateCheckLastMessage_proV180.setString(u"");
  DrawingPresenter presenter("update-notice", mb::kIdOk);
  window->updateCommands().parseUpdateReply(
      u":UPTODATE: :MSGBOX: ::Orvane 19 is coming: <b>join the preview</b> from the Help menu's web page.");
  ASSERT_EQ(presenter.captions.size(), 1u);
  EXPECT_EQ(presenter.captions[0], u"Orvane: New Update Notification");
  EXPECT_FALSE(presenter.shot.empty());
  EXPECT_FALSE(saveScreenshot(window, "update-notice-status").empty());
}

}  // namespace
}  // namespace orvane::test
