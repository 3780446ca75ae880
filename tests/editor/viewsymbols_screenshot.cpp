// Screenshots of the started main window: View > Editor > Special Symbols on and off over a page
// with tabs, trailing spaces and line ends; and the editor font chosen in Editor Options after OK
// and a new start (the editor draws with it, the dialog names it).
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFontInfo>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>

#include "app/editoroptionsdialogbase.h"
#include "app/editoroptionsrecord.h"
#include "app/editorsettings.h"
#include "app/settingsstore.h"
#include "app/treehelpers.h"
#include "document/document.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "editor/editoroptionsdialog.h"
#include "editor/view/viewcommands.h"
#include "tests/editor/restartedwindow.h"
#include "tests/editor/startedwindow.h"
#include "tests/support/screenshot.h"

namespace orvane::test {
namespace {

namespace fs = std::filesystem;

TEST(ViewSymbolsScreenshot, SpecialSymbolsOnAndOff) {
  ScopedXdgHome home;
  qtApp();
  FakeEngine engine;
  RecordingPresenter boxes;
  TempDir dir;
  const fs::path page = dir.path() / "symbols.html";
  writeFileBytes(page, "<ul>\n\t<li>tab before</li>   \n\t\t<li>two tabs</li>\n  <li>two spaces</li>\n</ul>\n");
  std::unique_ptr<EditorApplication> app;
  MainWindow* window = startWindow(app, page);
  appSettings()->Flags2V45 &= ~EditorSettings::kSymbolsButton;
  window->applyViewSettings(4);
  QAction* item = window->findChild<QAction*>(QStringLiteral("ViewSpecialSymbols"));
  ASSERT_NE(item, nullptr);
  ASSERT_TRUE(item->isEnabled());
  item->trigger();
  EXPECT_EQ(window->primaryView->whitespaceVisibility(), QsciScintilla::WsVisible);
  EXPECT_TRUE(window->primaryView->eolVisibility());
  EXPECT_TRUE(window->viewCommands().ViewSymbolsBtn->isChecked());
  EXPECT_FALSE(saveScreenshot(window, "special-symbols-on").empty());
  window->viewCommands().ViewSymbolsBtn->trigger();
  EXPECT_EQ(window->primaryView->whitespaceVisibility(), QsciScintilla::WsInvisible);
  EXPECT_FALSE(window->primaryView->eolVisibility());
  EXPECT_FALSE(saveScreenshot(window, "special-symbols-off").empty());
  stopWindow(app, window);
}

TEST(ViewSymbolsScreenshot, EditorFontKeptAfterOkAndANewStart) {
  ScopedXdgHome home;
  qtApp();
  FakeEngine engine;
  ScriptedPresenter boxes{mb::kIdOk};
  installEditorOptionsDialog();
  TempDir dir;
  const fs::path page = dir.path() / "page.html";
  writeFileBytes(page, "<!DOCTYPE html>\n<html>\n<head><title>Font</title></head>\n<body>\n<p>The editor font "
                       "chosen in Editor Options.</p>\n</body>\n</html>\n");
  const QFont chosen(QStringLiteral("DejaVu Serif"), 15);
  {
    std::unique_ptr<EditorApplication> app;
    MainWindow* window = startWindow(app, page);
    inEditorOptions(window, [&](EditorOptionsDialog* dialog) {
      dialog->services.chooseFont = [&](QWidget*, QFont& font) {
        font = chosen;
        return true;
      };
      qobject_cast<QPushButton*>(dialog->control("ChangeFontBtn"))->click();
      EXPECT_FALSE(saveScreenshot(dialog, "editor-font-chosen-before-ok").empty());
      dialog->OKBtn->click();
    });
    EXPECT_TRUE(window->close());
    stopWindow(app, window);
  }
  std::unique_ptr<EditorApplication> app;
  MainWindow* window = startWindow(app, page);
  EXPECT_EQ(appEditorOptions()->EditorFont.name.toU16String(), u"DejaVu Serif");
  EXPECT_EQ(QFontInfo(window->primaryView->editorFont()).family(), QStringLiteral("DejaVu Serif"));
  EXPECT_FALSE(saveScreenshot(window, "editor-font-after-restart").empty());
  inEditorOptions(window, [](EditorOptionsDialog* dialog) {
    EXPECT_EQ(dialog->FontLabel->text(), QStringLiteral("Font: DejaVu Serif, 15pt"));
    EXPECT_FALSE(saveScreenshot(dialog, "editor-font-dialog-after-restart").empty());
  });
  EXPECT_TRUE(window->close());
  stopWindow(app, window);
  setEditorOptionsDialogFactory({});
}

}  // namespace
}  // namespace orvane::test
