// The editor's pop-up menu: its items enabled by the active view, the clipboard and the current
// document, and "Open File" resolving a selected name against a saved document's folder.
#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>

#include "app/editorapplication.h"
#include "app/runtimestate.h"
#include "document/document.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "editor/edit/editcommands.h"
#include "editor/mainwindow.h"
#include "editor/tabs/windowtabs.h"
#include "tests/editor/startedwindow.h"

namespace orvane::test {
namespace {

class TestWindow : public MainWindow {
 public:
  std::vector<std::u16string> requested;
  int AddNewFileTab(const NewFileTabRequest& request) override {
    requested.push_back(request.fileName);
    return 0;
  }
  // While countingSaves: each save counted, none written.
  bool countingSaves = false;
  int saves = 0;
  int saveFileTab(QTabBar* tabs, Document* document, const char16_t* initialFolder, int flags) override {
    if (!countingSaves) return MainWindow::saveFileTab(tabs, document, initialFolder, flags);
    ++saves;
    return 0;
  }
};

class EditorPopupTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { started = new StartedWindow<TestWindow>; }
  static void TearDownTestSuite() {
    delete started;
    started = nullptr;
  }
  void SetUp() override {
    window()->CloseALLFiles(0x2 | 0x8);
    window()->requested.clear();
  }
  static TestWindow* window() { return started->window; }
  Document* open(const char16_t* text, const std::u16string& path = u"") {
    NewFileTabRequest request;
    request.text = text;
    static_cast<MainWindow*>(window())->windowTabs().addNewFileTab(&request);
    Document* document = request.newDocument;
    if (document && !path.empty()) {
      document->filePath.setString(path.c_str());
      document->hasFilePath = true;
    }
    window()->activeEditView_ = window()->primaryView;
    return document;
  }
  bool enabled(const char* name) {
    return window()->findChild<QAction*>(QString::fromLatin1(name))->isEnabled();
  }
  static inline StartedWindow<TestWindow>* started = nullptr;
  RecordingPresenter boxes;
};

TEST_F(EditorPopupTest, ItemsEnabledByViewClipboardAndDocument) {
  struct Case {
    const char* what;
    const char16_t* text;
    bool readOnlyView;
    const char* clipboard;
    bool paste, insert, notBlank;
  };
  const Case cases[] = {
      {"editable document, clipboard text", u"<p>x</p>", false, "x", true, true, true},
      {"read-only view, clipboard text", u"<p>x</p>", true, "x", false, false, true},
      {"empty clipboard", u"<p>x</p>", false, nullptr, false, true, true},
      {"blank view", u"  \n\t ", false, "x", true, true, false},
  };
  for (const Case& c : cases) {
    open(c.text);
    window()->primaryView->setViewReadOnly(c.readOnlyView);
    if (c.clipboard)
      QGuiApplication::clipboard()->setText(QString::fromLatin1(c.clipboard));
    else
      QGuiApplication::clipboard()->clear();
    window()->editCommands().updatePopupMenu();
    EXPECT_TRUE(enabled("EditorPopupSave")) << c.what;
    EXPECT_EQ(enabled("EditorPopupPaste"), c.paste) << c.what;
    EXPECT_EQ(enabled("EditorPopupInsert"), c.insert) << c.what;
    for (const char* name : {"EditorPopupSelectAll", "EditorPopupValidate", "EditorPopupValidateWithWizard",
                             "EditorPopupFoldSubmenu", "EditorPopupGotoBookmarkLink", "EditorPopupToggleBookmarkLink"})
      EXPECT_EQ(enabled(name), c.notBlank) << c.what << " " << name;
    EXPECT_EQ(window()->editCommands().EditToggleBookmark->isEnabled(), c.notBlank) << c.what;
    // Without a link under the caret the link items and their separator are hidden.
    for (const char* name : {"EditorPopupCopyLink", "EditorPopupOpenLink", "EditorPopupOpenLinkSep"})
      EXPECT_FALSE(window()->findChild<QAction*>(QString::fromLatin1(name))->isVisible()) << name;
    window()->primaryView->setViewReadOnly(false);
    window()->CloseALLFiles(0x2 | 0x8);
  }
  // No document: nothing to save.
  window()->editCommands().updatePopupMenu();
  EXPECT_FALSE(enabled("EditorPopupSave"));
}

TEST_F(EditorPopupTest, MenuInItsDesignedOrder) {
  QStringList names;
  for (QAction* item : window()->EditorPopupMenu->actions())
    if (!item->isSeparator() || !item->objectName().isEmpty()) names << item->objectName();
  EXPECT_EQ(names.mid(0, 6), (QStringList{"EditorPopupCopyLink", "EditorPopupOpenLink", "EditorPopupOpenLinkSep",
                                          "EditorPopupValidate", "EditorPopupValidateWithWizard", "EditorPopupReload"}));
  EXPECT_EQ(names.last(), QStringLiteral("TBXItem5"));
  auto* insert = window()->findChild<QAction*>(QStringLiteral("EditorPopupInsert"));
  // The Insert submenu shows the Tags menu's own items; the Tags menu stays the menu bar's, so its
  // items' shortcuts keep working.
  ASSERT_NE(insert->menu(), nullptr);
  emit insert->menu()->aboutToShow();
  EXPECT_EQ(insert->menu()->actions(), window()->idlePass().TagsMenu->actions());
  EXPECT_NE(window()->idlePass().TagsMenu->menuAction(), insert);
  for (const char* name : {"File2", "TBXSubmenuItem3"}) {
    auto* link = window()->findChild<QAction*>(QString::fromLatin1(name));
    ASSERT_NE(link, nullptr) << name;
    ASSERT_NE(link->menu(), nullptr) << name;
    EXPECT_NE(link->menu(), window()->FileMenu);
    EXPECT_NE(link->menu(), window()->ViewMenu);
  }
  EXPECT_NE(window()->FileMenu->menuAction(), window()->findChild<QAction*>(QStringLiteral("File2")));
  auto* selection = window()->findChild<QAction*>(QStringLiteral("EditorPopupSelection"));
  ASSERT_NE(selection->menu(), nullptr);
  EXPECT_NE(selection->menu()->findChild<QAction*>(QStringLiteral("EditorPopupOpenFile")), nullptr);
}

TEST_F(EditorPopupTest, OpenFileResolvesAgainstASavedDocument) {
  struct Case {
    const char* what;
    const char16_t* text;
    std::u16string path;
    std::u16string requested;
  };
  const Case cases[] = {
      {"sibling of a saved document", u"b.html", u"/srv/site/a.html", u"/srv/site/b.html"},
      {"unsaved document: handed on as it is", u"b.html", u"", u"b.html"},
      {"two lines: the first names the file", u"b.html\nc.html", u"/srv/site/a.html", u"/srv/site/b.html"},
      {"two lines ending in CR LF", u"sub/b.html\r\nc.html", u"/srv/site/a.html", u"/srv/site/sub/b.html"},
      {"an absolute path stays", u"/etc/hosts", u"/srv/site/a.html", u"/etc/hosts"},
  };
  for (const Case& c : cases) {
    open(c.text, c.path);
    window()->primaryView->selectAll();
    window()->requested.clear();
    window()->editCommands().openSelectedFileName();
    EXPECT_EQ(window()->requested, std::vector<std::u16string>{c.requested}) << c.what;
    window()->CloseALLFiles(0x2 | 0x8);
  }
  // Nothing selected: nothing opened.
  open(u"b.html", u"/srv/site/a.html");
  window()->requested.clear();
  window()->editCommands().openSelectedFileName();
  EXPECT_TRUE(window()->requested.empty());
}

// The pop-up's Reload and Save run their command once: one question, one save.
TEST_F(EditorPopupTest, ReloadAndSaveRunTheirCommandOnce) {
  open(u"<p>unsaved</p>");
  const auto item = [](const char* name) {
    QAction* action = window()->findChild<QAction*>(QString::fromLatin1(name));
    action->setEnabled(true);
    return action;
  };
  // An untitled document cannot be reloaded: the box that says so comes once.
  item("EditorPopupReload")->trigger();
  size_t refusals = 0;
  for (const PresentedBox& box : boxes.boxes) refusals += box.caption == u"Orvane: Can't Reload";
  EXPECT_EQ(refusals, 1u);
  window()->countingSaves = true;
  item("EditorPopupSave")->trigger();
  window()->countingSaves = false;
  EXPECT_EQ(window()->saves, 1);
}

}  // namespace
}  // namespace orvane::test
