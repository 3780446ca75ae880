// A settings store and a target list written by an earlier build of the program load unchanged:
// the main window's and the Batch Wizard's stored toolbar and panel layouts, an editor option, and
// the list's targets and options. The fixtures were written by that build (its types carried other
// names), so the object names and keys the stored layouts use are checked against real files.
#include <gtest/gtest.h>

#include <QAction>
#include <QDockWidget>
#include <QToolBar>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/editoroptionsrecord.h"
#include "app/targetlistoptions.h"
#include "batch/batchjob.h"
#include "batch/batchtarget.h"
#include "batch/ui/batchwizardwindow.h"
#include "tests/editor/restartedwindow.h"

namespace orvane::test {
namespace {

namespace fs = std::filesystem;

fs::path fixture(const char* name) {
  const char* source = std::getenv("ORVANE_TEST_SOURCE_DIR");
  return fs::path(source ? source : ".") / "tests/batch/ui/data/earlier-build" / name;
}

TEST(EarlierBuildFiles, SettingsLayoutsAndTargetListLoad) {
  ScopedXdgHome home;
  qtApp();
  FakeEngine engine;
  // The test folder holds no scheme files: the boxes about them are recorded, not shown.
  RecordingPresenter boxes;
  installBatchWizardWindow();
  const char* config = std::getenv("XDG_CONFIG_HOME");
  ASSERT_NE(config, nullptr);
  const fs::path store = fs::path(config) / "orvane";
  fs::create_directories(store);
  fs::permissions(store, fs::perms::owner_all, fs::perm_options::replace);
  fs::copy_file(fixture("current-user.reg"), store / "current-user.reg");
  fs::permissions(store / "current-user.reg", fs::perms::owner_read | fs::perms::owner_write,
                  fs::perm_options::replace);
  TempDir dir;
  const fs::path page = dir.path() / "page.html";
  writeFileBytes(page, "<!DOCTYPE html>\n<html><head><title>t</title></head><body></body></html>\n");
  const fs::path list = dir.path() / "site.lst";
  fs::copy_file(fixture("site.lst"), list);

  std::unique_ptr<EditorApplication> app;
  MainWindow* window = startWindow(app, page);
  EXPECT_EQ(appEditorOptions()->EditorFont.size, 13);
  EXPECT_EQ(window->dockWidgetArea(window->structureDock), Qt::LeftDockWidgetArea);
  EXPECT_EQ(window->toolBarArea(window->editorToolbar), Qt::LeftToolBarArea);
  EXPECT_EQ(window->toolBarArea(window->mainToolbar), Qt::TopToolBarArea);

  QAction* tools = window->findChild<QAction*>(QStringLiteral("ToolsBatchWizard"));
  ASSERT_NE(tools, nullptr);
  ASSERT_TRUE(tools->isEnabled()) << tools->toolTip().toStdString();
  tools->trigger();
  BatchWizardWindow* wizard = gBatchWizardWindow;
  ASSERT_NE(wizard, nullptr);
  wizard->firstUsePromptShown = true;
  wizard->show();
  EXPECT_EQ(wizard->toolBarArea(wizard->BatchWizardToolbar), Qt::BottomToolBarArea);

  const StrStoreW name(list.u16string().c_str());
  ASSERT_EQ(wizard->openTargetList(&name, 4), 0);
  BatchWizardTargetList* targets = currentBatchTargetList();
  ASSERT_EQ(targets->targets.inarray, 3u);
  std::vector<std::u16string> texts;
  for (size_t i = 0; i < targets->targets.inarray; ++i) {
    const BatchTarget* target = targets->targets.items[i];
    texts.push_back(target->text.toU16String());
    if (texts.back().rfind(u"http", 0) == 0) EXPECT_TRUE(target->flags & BatchTarget::kUrl);
  }
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ(texts, (std::vector<std::u16string>{u"/site/a.html", u"/site/pages/", u"http://127.0.0.1:9/x.html"}));
  EXPECT_EQ(currentTargetListOptions->c_str(TargetListOptions::kReportFile)->toU16String(),
            u"/home/ann/reports/site.htm");
  EXPECT_EQ(currentTargetListOptions->c_str(TargetListOptions::kExcludeStrings)->toU16String(), u"/site/old/");
  stopWindow(app, window);
}

}  // namespace
}  // namespace orvane::test
