// The question a close of the main window asks about a modified document, drawn as the program's
// task dialog and saved as a screenshot; Cancel keeps the window open.
#include <gtest/gtest.h>

#include <QApplication>

#include <filesystem>

#include "app/messagebox.h"
#include "app/runtimestate.h"
#include "app/taskdialog.h"
#include "document/document.h"
#include "document/editdocument.h"
#include "editor/mainwindow.h"
#include "editor/tabs/windowtabs.h"
#include "tests/editor/startedwindow.h"
#include "tests/support/screenshot.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

class DrawingPresenter : public MessageBoxPresenter {
 public:
  DrawingPresenter() { setMessageBoxPresenter(this); }
  ~DrawingPresenter() override { setMessageBoxPresenter(nullptr); }
  int present(QWidget* owner, const char16_t* content, const char16_t* caption, unsigned type,
              const char16_t* instruction, MessageBoxRequest* request) override {
    captions.push_back(caption ? caption : u"");
    TaskDialog dialog(buildMessageBoxModel(content, caption, type, instruction, request), owner, request);
    shot = saveScreenshot(&dialog, "exit-save-question");
    return mb::kIdCancel;
  }
  std::vector<std::u16string> captions;
  std::filesystem::path shot;
};

TEST(ExitScreenshot, CloseAsksAboutTheModifiedDocument) {
  TempDir dir;
  StartedWindow<MainWindow> started;
  MainWindow* window = started.window;
  window->resize(1000, 640);
  window->show();
  const std::filesystem::path page = dir.path() / "page.html";
  writeFileBytes(page, "<p>one</p>\n");
  NewFileTabRequest request;
  request.codePage = -1;
  request.hasFileName = true;
  request.fileName = page.u16string();
  request.flags = 0x40;
  ASSERT_EQ(window->windowTabs().addNewFileTab(&request), 0);
  request.newDocument->editDocument->insert(0, u"<h1>Title</h1>\n");
  QApplication::processEvents();
  EXPECT_FALSE(saveScreenshot(window, "exit-modified-window").empty());

  DrawingPresenter presenter;
  EXPECT_FALSE(window->close());
  ASSERT_EQ(presenter.captions.size(), 1u);
  EXPECT_EQ(presenter.captions[0], u"Orvane: Save Changes?");
  EXPECT_FALSE(presenter.shot.empty());
  EXPECT_TRUE(window->isVisible());
}

}  // namespace
}  // namespace orvane::test
