// Screenshots of live spelling (an HTML document whose misspelled words carry their squiggles) and
// of the menu bar and the Toggle Bookmark submenu after the first idle pass.
#include <gtest/gtest.h>

#include <Qsci/qscilexerhtml.h>
#include <Qsci/qsciscintilla.h>

#include <QApplication>

#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/runtimestate.h"
#include "editor/idletasks.h"
#include "editor/spellcheckcomponent.h"
#include "tests/app/appfakes.h"
#include "tests/support/recordingwindows.h"
#include "tests/support/screenshot.h"
#include "tests/support/testsupport.h"

TEST(EditorScreenshots, LiveSpelling) {
  orvane::test::ScopedXdgHome home;
  static int argc = 1;
  static char name[] = "orvane-editor-screenshots";
  static char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  SpellCheckComponent component((home.root() / "data").string(), (home.root() / "program").string());
  QsciScintilla view;
  QsciLexerHTML lexer;
  view.setLexer(&lexer);
  view.resize(640, 200);
  view.setText(QString::fromUtf8("<p class=\"intro\">Thiss is a tset of live speling.</p>\n"
                                 "<p>Tags and &nbsp; references are skipped.</p>\n"));
  view.show();
  component.AddControl(&view);
  component.checkNow();
  EXPECT_FALSE(orvane::test::saveScreenshot(&view, "live-spelling").empty());
}

namespace {

// The main window's parts that the first idle pass builds items into: a menu bar with an Edit menu
// holding the two bookmark submenus, and one empty tab set.
class MenuHost : public orvane::test::RecordingIdleTaskHost {
 public:
  MenuHost() {
    window.setMenuBar(&bar);
    bar.addMenu(QStringLiteral("&File"));
    QMenu* edit = bar.addMenu(QStringLiteral("&Edit"));
    toggle = edit->addMenu(QStringLiteral("Toggle &Bookmark"));
    gotoMenu = edit->addMenu(QStringLiteral("&Goto Bookmark"));
    bar.addMenu(QStringLiteral("&Help"));
    window.setCentralWidget(&tabs);
  }
  bool mainWindowExists() const override { return true; }
  int setStatusBarText(const char16_t*, int) override { return 1; }
  QMenu* toggleBookmarkMenu() override { return toggle; }
  QMenu* gotoBookmarkMenu() override { return gotoMenu; }
  QMenuBar* mainMenuBar() override { return &bar; }
  QWidget* getCurrentTabControl() override { return &tabs; }
  QWidget* firstTabControl() override { return &tabs; }
  int tabCount(QWidget*) override { return 0; }
  int tabIndex(QWidget*) override { return 0; }
  void setTabIndex(QWidget*, int) override {}
  TabDocumentFacts documentOfTab(QWidget*, int) override { return {}; }
  int AddNewFileTab(const NewFileTabRequest&) override { return 0; }
  EditView* editView1() override { return nullptr; }
  EditView* editView2() override { return nullptr; }
  EditDocument* masterEditDocument() override { return nullptr; }

  QMainWindow window;
  QMenuBar bar;
  QWidget tabs;
  QMenu* toggle = nullptr;
  QMenu* gotoMenu = nullptr;
};

}  // namespace

TEST(EditorScreenshots, FirstIdlePassMenus) {
  orvane::test::ScopedXdgHome home;
  auto app = orvane::test::makeSettingsApplication();
  appSettings()->Flags5 |= EditorSettings::kDynamicHelp;
  {
    MenuHost host;
    IdleTasks tasks(&host);
    tasks.goFirstTimeIdleStuff();
    static_cast<QAction*>(editorApplication->engineState->onlineHelpItem)->setText(QStringLiteral("Dynamic Help"));
    host.window.resize(720, 300);
    host.window.show();
    EXPECT_FALSE(orvane::test::saveScreenshot(&host.window, "idle-menu-bar").empty());
    host.toggle->popup(host.window.mapToGlobal(QPoint(40, 30)));
    QApplication::processEvents();
    EXPECT_FALSE(orvane::test::saveScreenshot(host.toggle, "idle-toggle-bookmark-menu").empty());
    host.toggle->hide();
    tasks.FiveMinuteTimer.stop();
  }
  app.reset();
}
