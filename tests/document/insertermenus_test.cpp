// The inserter toolbars on a plain main window (offscreen): a fixture's menu tree as rows, the
// build, show, hide and reload states of a toolbar with the load failure box, the close paths,
// and the hand-over of a chosen item.
#include <gtest/gtest.h>

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/runtimestate.h"
#include "core/exceptions.h"
#include "document/insertermenus.h"
#include "document/inserters.h"
#include "tests/app/appfakes.h"
#include "tests/app/widgettestapp.h"
#include "tests/document/inserterapp.h"
#include "tests/support/testsupport.h"

namespace {

using orvane::test::RecordingPresenter;
using orvane::test::TempDir;
using orvane::test::writeFileBytes;

std::u16string u16(const std::filesystem::path& p) { return QString::fromStdString(p.string()).toStdU16String(); }

class FakeHost : public InserterHost {
 public:
  FakeHost() {
    for (int image : {1, 2, 3, 21, 41}) {
      auto* action = new QAction(&window);
      action->setIcon(window.style()->standardIcon(image == 3 ? QStyle::SP_BrowserReload : QStyle::SP_FileIcon));
      icons[image] = action;
    }
  }
  QMainWindow* inserterWindow() override { return &window; }
  QAction* inserterIconSource(int image) override { return icons.count(image) ? icons[image] : nullptr; }
  void loadInterfaceSettings(int) override { log.push_back("load layout"); }
  void saveInterfaceSettings(int) override { log.push_back("save layout"); }
  void updateViewToggleChecks() override { log.push_back("view checks"); }
  int openOrReloadInserter(int id, int flags) override {
    log.push_back("open " + std::to_string(id) + " " + std::to_string(flags));
    return 0;
  }

  QMainWindow window;
  std::map<int, QAction*> icons;
  std::vector<std::string> log;
};

std::string narrow(const QString& s) { return s.toStdString(); }

// The toolbar's menus as rows: "path|caption|hint" for items, "path/|hint" for submenus,
// "path|-" for separators; a path is the level-1 caption and the submenu titles joined by '>'.
void walk(QMenu* menu, const std::string& path, std::vector<std::string>& rows) {
  for (QAction* action : menu->actions()) {
    if (action->isSeparator()) {
      rows.push_back(path + "|-");
    } else if (action->menu()) {
      const std::string sub = path + ">" + narrow(action->menu()->title());
      rows.push_back(sub + "/|" + narrow(action->toolTip() == action->text() ? QString() : action->toolTip()));
      walk(action->menu(), sub, rows);
    } else {
      rows.push_back(path + "|" + narrow(action->text()) + "|" + narrow(action->toolTip()));
    }
  }
}

std::vector<std::string> menuRows(QToolBar* toolbar) {
  std::vector<std::string> rows;
  for (QAction* action : toolbar->actions()) {
    auto* button = qobject_cast<QToolButton*>(toolbar->widgetForAction(action));
    if (button && button->menu()) walk(button->menu(), narrow(button->menu()->title()), rows);
  }
  return rows;
}

QAction* findAction(QToolBar* toolbar, const QString& text) {
  for (QAction* action : toolbar->findChildren<QAction*>())
    if (action->text() == text) return action;
  return nullptr;
}

const char kMenuFixture[] = R"(<qeltaginserterconfiguration>
<tag menu="M" caption="plain" hint="a &amp; b"/>
<tag menu="M" submenu="->S1->" caption="in s1"/>
<tag menu="M" submenu="S1" caption="also s1"/>
<tag menu="M" submenu="S1->S2" caption="deep"/>
<tag menu="M" submenu="S1->->S2" caption="deep2"/>
<tag menu="M" caption="S1" hint="an item named like the submenu"/>
<tag menu="M" submenu="S3" hint="dressed" image="3"/>
<tag menu="M" submenu="S3" caption="in s3"/>
<tag menu="M" flags="4"/>
<tag menu="M" caption="shifted" shiftprependtext="&lt;br&gt;" hint="line"/>
<tag caption="no menu"/>
<tag menu="N" caption="icon 4" image="4"/>
<tag menu="N" caption="icon 41" image="41"/>
</qeltaginserterconfiguration>)";

class InserterToolbarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app = orvane::test::makeInserterApplication();
    settings = dynamic_cast<EditorSettings*>(app->settings);
    settings->TextInserterFlags = 0;
    app->engineState->editorJobHandle.store(3);
    setInserterHost(&host);
    for (int slot = 0; slot < 5; ++slot) {
      const auto path = dir / ("cfg" + std::to_string(slot) + ".txt");
      writeFileBytes(path, kMenuFixture);
      inserter(slot)->configFile.setString(u16(path).c_str());
    }
  }
  void TearDown() override {
    setInserterItemRunner(nullptr);
    setInserterHost(nullptr);
    app.reset();
  }
  TextInserter* inserter(int slot) { return orvane::test::inserterAt(*app, slot); }

  TempDir dir;
  FakeHost host;
  std::unique_ptr<EditorApplication> app;
  EditorSettings* settings = nullptr;
};

TEST_F(InserterToolbarTest, MenuTreeOfTheFixture) {
  settings->TextInserterFlags = 1;
  inserter(0)->refreshToolbar(1);
  QToolBar* toolbar = inserter(0)->toolbar;
  ASSERT_NE(toolbar, nullptr);
  const std::vector<std::string> expected = {
      "M|plain|a & b",
      "M>S1/|",
      "M>S1|in s1|in s1",
      "M>S1|also s1|also s1",
      "M>S1>S2/|",
      "M>S1>S2|deep|deep",
      "M>S1>S2|deep2|deep2",
      "M|S1|an item named like the submenu",
      "M>S3/|dressed",
      "M>S3|in s3|in s3",
      "M|-",
      "M|\xE2\x80\xA2 shifted|line (SHIFT prepends \"<br>\")",
      "|no menu|no menu",
      "N|icon 4|icon 4",
      "N|icon 41|icon 41",
  };
  EXPECT_EQ(menuRows(toolbar), expected);

  // The dressed submenu holds its item and the icon of File > Reload; image 4 gives no icon.
  QAction* dressed = nullptr;
  for (QMenu* menu : toolbar->findChildren<QMenu*>())
    if (menu->title() == "S3") dressed = menu->menuAction();
  ASSERT_NE(dressed, nullptr);
  ASSERT_NE(inserterItemOf(dressed), nullptr);
  EXPECT_EQ(inserterItemOf(dressed)->hint->view(), u"dressed");
  EXPECT_EQ(dressed->icon().cacheKey(), host.icons[3]->icon().cacheKey());
  EXPECT_TRUE(findAction(toolbar, "icon 4")->icon().isNull());
  EXPECT_FALSE(findAction(toolbar, "icon 41")->icon().isNull());
  // Captions keep "&" as written; the hint is shown as it stands.
  EXPECT_EQ(findAction(toolbar, "plain")->toolTip(), "a & b");
}

TEST_F(InserterToolbarTest, BuildShowHideAndReload) {
  TextInserter& tag = *inserter(0);
  tag.refreshToolbar(1);  // bit clear, no toolbar: nothing
  EXPECT_EQ(tag.toolbar, nullptr);
  EXPECT_TRUE(host.log.empty());

  settings->TextInserterFlags = 1;
  tag.refreshToolbar(1);
  QToolBar* toolbar = tag.toolbar;
  ASSERT_NE(toolbar, nullptr);
  EXPECT_EQ(toolbar->objectName(), "TagInserterMenuSPX");
  EXPECT_EQ(toolbar->windowTitle(), "HTML Inserter");
  EXPECT_EQ(toolbar->allowedAreas(), Qt::AllToolBarAreas);
  EXPECT_TRUE(toolbar->isMovable());
  EXPECT_TRUE(toolbar->isFloatable());
  EXPECT_EQ(host.window.toolBarArea(toolbar), Qt::TopToolBarArea);
  EXPECT_EQ(inserterOfToolbar(toolbar), &tag);
  EXPECT_FALSE(toolbar->isHidden());
  EXPECT_EQ(host.log, std::vector<std::string>{"load layout"});

  // A changed file changes nothing until the inserter is reloaded.
  writeFileBytes(dir / "cfg0.txt", "<qeltaginserterconfiguration><tag caption=\"new\"/></qeltaginserterconfiguration>");
  tag.refreshToolbar(16);
  EXPECT_TRUE(toolbar->isHidden());
  tag.refreshToolbar(1);
  EXPECT_EQ(tag.toolbar, toolbar);
  EXPECT_FALSE(toolbar->isHidden());
  EXPECT_EQ(findAction(toolbar, "new"), nullptr);
  settings->TextInserterFlags = 0;
  tag.refreshToolbar(1);
  EXPECT_TRUE(toolbar->isHidden());

  // Reload: destroyed with the layout saved and the visibility word kept, then built anew.
  settings->TextInserterFlags = 0x7003;
  tag.refreshToolbar(4);
  EXPECT_EQ(tag.toolbar, nullptr);
  EXPECT_EQ(settings->TextInserterFlags, 0x7003u);
  tag.refreshToolbar(1);
  ASSERT_NE(tag.toolbar, nullptr);
  EXPECT_NE(findAction(tag.toolbar, "new"), nullptr);
  EXPECT_EQ(host.log, (std::vector<std::string>{"load layout", "save layout", "load layout"}));
}

TEST_F(InserterToolbarTest, ReloadOfABrokenFileReportsAndClearsTheBit) {
  RecordingPresenter boxes;
  TextInserter& tag = *inserter(0);
  settings->TextInserterFlags = 1;
  tag.refreshToolbar(1);
  writeFileBytes(dir / "cfg0.txt", "<qeltaginserterconfiguration><tag caption=\"x\"");
  tag.refreshToolbar(4);
  tag.refreshToolbar(1);
  EXPECT_EQ(tag.toolbar, nullptr);
  EXPECT_EQ(settings->TextInserterFlags & 1u, 0u);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  const auto& box = boxes.boxes[0];
  const std::u16string start = u"Failed to load inserter configuration file \"" + u16(dir / "cfg0.txt") +
                               u"\".\n\nMake sure that the file exists and that it is in the correct format.\n\nError(s): ";
  EXPECT_EQ(box.content.substr(0, start.size()), start);
  EXPECT_GT(box.content.size(), start.size());
  EXPECT_EQ(box.caption, u"Orvane: Failed to Load Inserter Configuration");
  EXPECT_EQ(box.instruction, u"Error loading inserter configuration file.");
  EXPECT_EQ(box.type, 0x10010u);
  EXPECT_EQ(host.log.back(), "view checks");

  // A missing file: the box without an error part.
  boxes.boxes.clear();
  settings->TextInserterFlags = 1;
  tag.configFile.setString(u16(dir / "missing.txt").c_str());
  tag.refreshToolbar(1);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].content.find(u"Error(s)"), std::u16string::npos);
}

TEST_F(InserterToolbarTest, SilentWithoutTheEditorJobAndLayoutSkippedWithFlag32) {
  RecordingPresenter boxes;
  app->engineState->editorJobHandle.store(-1);
  settings->TextInserterFlags = 1 | 2;
  inserter(0)->configFile.setString(u16(dir / "missing.txt").c_str());
  inserter(0)->refreshToolbar(1);
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_EQ(settings->TextInserterFlags & 1u, 1u);
  EXPECT_EQ(inserter(0)->toolbar, nullptr);

  inserter(1)->refreshToolbar(1 | 32);
  EXPECT_NE(inserter(1)->toolbar, nullptr);
  EXPECT_TRUE(host.log.empty());
}

TEST_F(InserterToolbarTest, LoadInserterConfigsPassesTheFlagsOn) {
  settings->TextInserterFlags = 2 | 0x1000;
  AppOwnedList* list = app->engineState->inserters;
  loadInserterConfigs(list, 2 | 8);
  EXPECT_EQ(inserter(1)->toolbar, nullptr);
  loadInserterConfigs(list, 2 | 32);
  EXPECT_EQ(inserter(0)->toolbar, nullptr);
  ASSERT_NE(inserter(1)->toolbar, nullptr);
  ASSERT_NE(inserter(4)->toolbar, nullptr);
  EXPECT_TRUE(host.log.empty());
  loadInserterConfigs(list, 16);
  EXPECT_TRUE(inserter(1)->toolbar->isHidden());
  EXPECT_TRUE(inserter(4)->toolbar->isHidden());
  // Through the settings' hook, as the settings loader and the main window call it.
  ::loadInserterConfigs(2);
  EXPECT_FALSE(inserter(1)->toolbar->isHidden());
}

TEST_F(InserterToolbarTest, CloseButtonToggleActionAndChosenItems) {
  settings->TextInserterFlags = 1;
  inserter(0)->refreshToolbar(1);
  QToolBar* toolbar = inserter(0)->toolbar;
  host.window.show();
  toolbar->toggleViewAction()->trigger();
  QToolButton* close = nullptr;
  for (QToolButton* button : toolbar->findChildren<QToolButton*>())
    if (button->toolTip() == "Close") close = button;
  ASSERT_NE(close, nullptr);
  close->click();
  EXPECT_EQ(host.log, (std::vector<std::string>{"load layout", "open 1 16", "open 1 16"}));

  toolbar->show();
  std::vector<InserterItem*> chosen;
  setInserterItemRunner([&](QAction*, InserterItem* item) { chosen.push_back(item); });
  QAction* plain = findAction(toolbar, "plain");
  inserterItemSelect(plain, true);
  EXPECT_EQ(toolbar->windowTitle(), "a & b");
  plain->trigger();
  ASSERT_EQ(chosen.size(), 1u);
  EXPECT_EQ(chosen[0]->caption->view(), u"plain");
  EXPECT_EQ(toolbar->windowTitle(), "HTML Inserter");
  inserterItemSelect(plain, true);
  inserterItemSelect(plain, false);
  EXPECT_EQ(toolbar->windowTitle(), "HTML Inserter");
}

TEST(buildToolbarMenus, RefusesNullArguments) {
  InserterItemList items(true);
  QToolBar toolbar;
  try {
    ticlass::buildToolbarMenus(nullptr, nullptr);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.message(), u"ticlass::ConstructMenu2(): array is NULL");
  }
  try {
    ticlass::buildToolbarMenus(nullptr, &items);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.message(), u"ticlass::ConstructMenu2(): toolbar is NULL");
  }
  ticlass::buildToolbarMenus(&toolbar, &items);
  EXPECT_TRUE(toolbar.actions().isEmpty());
}

}  // namespace
