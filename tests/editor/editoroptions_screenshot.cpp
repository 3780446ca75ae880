// Screenshots of the Editor Options dialog opened from the started main window: the blank Editor
// page, the Line Highlighting page, the Results Window page and the Fonts and Colors page with its
// three coloured sample lines.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include "app/treehelpers.h"
#include "editor/editoroptionsdialog.h"
#include "editor/mainwindow.h"
#include "editor/options/optionscommands.h"
#include "tests/editor/startedwindow.h"
#include "tests/support/screenshot.h"

namespace orvane::test {
namespace {

TEST(EditorOptionsScreenshot, PagesOfTheDialog) {
  StartedWindow<MainWindow> started;
  installEditorOptionsDialog();
  started.window->show();
  QApplication::processEvents();
  bool ran = false;
  QTimer::singleShot(200, [&] {
    auto* dialog = dynamic_cast<EditorOptionsDialog*>(sharedEditorOptionsDialog());
    ASSERT_NE(dialog, nullptr);
    ran = true;
    const struct {
      const char16_t* node;
      const char* picture;
    } pages[] = {{u"Editor", "editor-options-editor"},
                 {u"Line Highlighting", "editor-options-line-highlighting"},
                 {u"Results Window", "editor-options-results-window"},
                 {u"Fonts and Colors", "editor-options-fonts-and-colors"}};
    for (const auto& page : pages) {
      ASSERT_NE(selectTreeNodeByText(dialog->EditorOptionsTreeView, page.node), nullptr);
      QApplication::processEvents();
      EXPECT_FALSE(saveScreenshot(dialog, page.picture).empty());
    }
    dialog->CancelBtn->click();
  });
  started.window->optionsCommands().showEditorOptions(0);
  EXPECT_TRUE(ran);
  destroySharedEditorOptionsDialog();
  setEditorOptionsDialogFactory({});
}

}  // namespace
}  // namespace orvane::test
