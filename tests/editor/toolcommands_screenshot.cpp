// The started main window under the virtual X server: Print Preview of a fixture page and the
// external viewer's save question with its check box, each saved as a screenshot; Insert Color
// puts the chosen colour into the page.
#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QPrintPreviewWidget>
#include <QTimer>

#include <filesystem>
#include <string>

#include "app/editoroptionsrecord.h"
#include "app/messagebox.h"
#include "app/runtimestate.h"
#include "app/taskdialog.h"
#include "document/document.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "editor/mainwindow.h"
#include "editor/tabs/windowtabs.h"
#include "editor/tools/toolcommands.h"
#include "tests/editor/startedwindow.h"
#include "tests/support/screenshot.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

// Draws each box as the program's task dialog, saves it and answers Don't Save.
class DrawingPresenter : public MessageBoxPresenter {
 public:
  DrawingPresenter() { setMessageBoxPresenter(this); }
  ~DrawingPresenter() override { setMessageBoxPresenter(nullptr); }
  int present(QWidget* owner, const char16_t* content, const char16_t* caption, unsigned type,
              const char16_t* instruction, MessageBoxRequest* request) override {
    captions.push_back(caption ? caption : u"");
    TaskDialog dialog(buildMessageBoxModel(content, caption, type, instruction, request), owner, request);
    shot = saveScreenshot(&dialog, "viewer-save-question");
    return mb::kIdFirstCustom + 1;
  }
  std::vector<std::u16string> captions;
  std::filesystem::path shot;
};

TEST(ToolCommandsScreenshot, PreviewTheSaveQuestionAndInsertColor) {
  TempDir dir;
  StartedWindow<MainWindow> started;
  MainWindow* window = started.window;
  window->resize(1000, 680);
  window->show();
  window->activateWindow();
  QApplication::setActiveWindow(window);
  const std::filesystem::path page = dir.path() / "fixture.html";
  std::string text = "<!DOCTYPE html>\n<html lang=\"en\">\n<head><title>Fixture</title></head>\n<body>\n";
  for (int i = 1; i <= 70; ++i) text += "<p>Paragraph " + std::to_string(i) + " of the fixture page.</p>\n";
  text += "</body>\n</html>\n";
  writeFileBytes(page, text);
  NewFileTabRequest request;
  request.codePage = -1;
  request.hasFileName = true;
  request.fileName = page.u16string();
  ASSERT_EQ(window->windowTabs().addNewFileTab(&request), 0);
  EditView* view = window->activeEditView();
  ASSERT_NE(view, nullptr);
  view->setFocus();
  QApplication::processEvents();
  ASSERT_EQ(activeWindowControl(), view);

  // Print Preview: the dialog with the page drawn in it.
  appEditorOptions()->PrintFlags = EditorOptionsRecord::kPrintLineNumbers;
  std::filesystem::path previewShot;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
      timer.stop();
      QApplication::processEvents();
      // It opens at a size and zoom where the page can be read, not as a small window with the
      // page a speck.
      EXPECT_GE(dialog->width(), 600);
      EXPECT_GE(dialog->height(), 450);
      if (auto* view = dialog->findChild<QPrintPreviewWidget*>()) {
        EXPECT_EQ(view->zoomMode(), QPrintPreviewWidget::FitToWidth);
        EXPECT_GE(view->zoomFactor(), 0.5);
      } else {
        ADD_FAILURE() << "no preview view";
      }
      previewShot = saveScreenshot(dialog, "print-preview");
      dialog->reject();
    }
  });
  timer.start(200);
  window->findChild<QAction*>(QStringLiteral("FilePrintPreview"))->trigger();
  timer.stop();
  EXPECT_FALSE(previewShot.empty());
  EXPECT_EQ(window->engineDialogCount(), 0);

  // Insert Color at the caret.
  ToolCommands::setColorDialogRunner([](QColorDialog*, QColor& chosen) {
    chosen = QColor(0x12, 0xab, 0xef);
    return true;
  });
  view->setFocus();
  view->setCursorPosition(0, 0);
  window->findChild<QAction*>(QStringLiteral("TagsColor"))->trigger();
  ToolCommands::setColorDialogRunner({});
  EXPECT_EQ(request.newDocument->editDocument->text().substr(0, 7), u"#12abef");

  // View with the external viewer: the modified page is to be saved first; the question shows the
  // check box.
  DrawingPresenter presenter;
  window->findChild<QAction*>(QStringLiteral("ViewExternalViewer"))->trigger();
  ASSERT_EQ(presenter.captions.size(), 1u);
  EXPECT_EQ(presenter.captions[0], u"Orvane: Save Document Now?");
  EXPECT_FALSE(presenter.shot.empty());
  EXPECT_TRUE(started.engine->callsOf("QELDisplayHelpW(").empty());
  request.newDocument->editDocument->setModified(false);
}

}  // namespace
}  // namespace orvane::test
