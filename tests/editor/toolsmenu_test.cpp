// The Tools menu over the started window: the outside text editor found in the user's setting or
// the machine-wide keys and started with the document's path as one argument, its boxes, and the
// popup's enabling of the document commands, with the one-time hiding of the editor's command.
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QTabWidget>
#include <QTemporaryDir>

#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/runtimestate.h"
#include "document/document.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "editor/mainwindow.h"
#include "editor/tools/externalprogram.h"
#include "editor/tabs/windowtabs.h"
#include "editor/tools/toolcommands.h"
#include "platform/registry.h"
#include "tests/editor/scriptedboxes.h"
#include "tests/editor/startedwindow.h"
#include "tests/support/registrytestsupport.h"

namespace orvane::test {
namespace {

constexpr const char16_t* kOptions = u"Software\\Kestrune\\Tarnwick v4\\Editor\\Options";
constexpr const char16_t* kUedit64 = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\uedit64.exe";
constexpr const char16_t* kUedit32 = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Uedit32.exe";

// The system defaults file naming an editor for every user.
constexpr const char* kDefaultsWithEditor =
    "[Software\\Kestrune\\Tarnwick v4\\Editor\\Options]\n\"UltraEditPath\" = string \"/opt/shared/uedit\"\n";

class ToolsMenuTest : public StartedWindowSuite<MainWindow> {
 protected:
  void SetUp() override {
    app->engineState->startupFinished = 1;
    window->CloseALLFiles(0x2 | 0x8);
    clearStore();
    window->toolCommands().textEditorPath.reset();
    started.clear();
    boxes.reset();
    setExternalProgramStarter([this](const QString& program, const QStringList& arguments) {
      started.emplace_back(program, arguments);
      return startResult;
    });
  }
  void TearDown() override { setExternalProgramStarter({}); }
  static void clearStore() {
    Registry machine;
    machine.setRootKey(HKEY_LOCAL_MACHINE);
    for (const char16_t* key : {kUedit64, kUedit32}) machine.deleteKey(key);
    Registry user;
    if (user.openKey(kOptions, false)) user.deleteValue(u"UltraEditPath");
  }
  static void put(HKEY root, const char16_t* key, const char16_t* name, const QString& value) {
    Registry store;
    store.setRootKey(root);
    ASSERT_TRUE(store.openKey(key, true));
    store.writeString(name, value.toStdU16String());
  }
  Document* openSaved(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<p>saved</p>\n");
    file.close();
    NewFileTabRequest request;
    request.hasFileName = true;
    request.fileName = path.toStdU16String();
    static_cast<MainWindow*>(window)->windowTabs().addNewFileTab(&request);
    window->activeEditView_ = window->primaryView;
    return window->currentDocument();
  }
  std::vector<std::pair<QString, QStringList>> started;
  bool startResult = true;
  ScriptedPresenter boxes;
};

TEST_F(ToolsMenuTest, TheOutsideEditorFoundAndStartedWithOneArgument) {
  QTemporaryDir folder;
  const QString path = folder.filePath("a page \"quoted\" $HOME.html");
  struct Case {
    const char* what;
    QString userSetting, uedit32;
    const char* defaults;  // the system defaults file's text, or null for none
    bool starts;
    QString expected;  // the program started, or empty for the not-found box
  };
  const Case cases[] = {
      {"the user's setting first", "/opt/ue/uedit", "/opt/other/uedit32", nullptr, true, "/opt/ue/uedit"},
      {"a missing file is used all the same", "/nowhere/uedit", "", nullptr, false, "/nowhere/uedit"},
      {"only Uedit32 registered", "", "/opt/ue32/uedit32", nullptr, true, "/opt/ue32/uedit32"},
      {"the value only in the defaults file", "", "/opt/ue32/uedit32", kDefaultsWithEditor, true, "/opt/shared/uedit"},
      {"the user's own value before the defaults file", "/opt/ue/uedit", "", kDefaultsWithEditor, true,
       "/opt/ue/uedit"},
      {"nothing", "", "", nullptr, true, ""},
  };
  ScopedConfigDirs configDirs;
  for (const Case& c : cases) {
    SetUp();
    std::filesystem::remove(configDirs.defaultsFile());
    if (c.defaults) writeFileBytes(configDirs.defaultsFile(), c.defaults);
    if (!c.userSetting.isEmpty()) put(HKEY_CURRENT_USER, kOptions, u"UltraEditPath", c.userSetting);
    if (!c.uedit32.isEmpty()) put(HKEY_LOCAL_MACHINE, kUedit32, u"", c.uedit32);
    startResult = c.starts;
    ASSERT_NE(openSaved(path), nullptr);
    window->toolCommands().editWithTextEditorItem->trigger();
    if (c.expected.isEmpty()) {
      EXPECT_TRUE(started.empty()) << c.what;
      ASSERT_EQ(boxes.boxes.size(), 1u) << c.what;
      EXPECT_EQ(boxes.boxes[0].caption, u"Orvane: UltraEdit/UEStudio Not Found");
      EXPECT_EQ(boxes.boxes[0].instruction, u"A required program was not found.");
      EXPECT_NE(boxes.boxes[0].footer.find(u"These products are available from <a href=\"https://"), std::u16string::npos);
      continue;
    }
    ASSERT_EQ(started.size(), 1u) << c.what;
    EXPECT_EQ(started[0].first, c.expected) << c.what;
    EXPECT_EQ(started[0].second, QStringList{path}) << c.what;
    if (c.starts) {
      EXPECT_TRUE(boxes.boxes.empty()) << c.what;
    } else {
      ASSERT_EQ(boxes.boxes.size(), 1u) << c.what;
      EXPECT_EQ(boxes.boxes[0].caption, u"Orvane: Could Not Open With UltraEdit/UEStudio");
      EXPECT_EQ(boxes.boxes[0].content, u"An error occurred opening this document with \"" + c.expected.toStdU16String() + u"\".");
    }
  }
  // An unsaved document: the save question is not answered with a save, nothing starts.
  SetUp();
  put(HKEY_LOCAL_MACHINE, kUedit32, u"", "/opt/ue32/uedit32");
  NewFileTabRequest request;
  request.text = u"<p>new</p>";
  static_cast<MainWindow*>(window)->windowTabs().addNewFileTab(&request);
  window->toolCommands().editWithTextEditorItem->trigger();
  EXPECT_TRUE(started.empty());
}

TEST_F(ToolsMenuTest, PopupEnablesByTheActiveDocumentAndHidesAMissingEditor) {
  // An editor found at the first popup: its command stays shown and follows the document.
  window->toolCommands().toolsMenuPrepared = false;
  put(HKEY_LOCAL_MACHINE, kUedit32, u"", "/opt/ue32/uedit32");
  struct Case {
    const char* what;
    const char16_t* text;
    bool readOnly;
    bool anyText, writableText;
  };
  const Case cases[] = {
      {"empty", u"", false, false, false},
      {"blanks only", u"  \n\t \n", false, false, false},
      {"read-only with text", u"<p>x</p>", true, true, false},
      {"writable with text", u"<p>x</p>", false, true, true},
  };
  const char* writableItems[] = {"ToolsTidy", "ToolsTidyNoDialog", "ToolsLowercase", "ToolsUppercase", "ToolsStrip",
                                 "ToolsTemplate", "ToolsQuote"};
  for (const Case& c : cases) {
    window->CloseALLFiles(0x2 | 0x8);
    NewFileTabRequest open;
    open.text = c.text;
    static_cast<MainWindow*>(window)->windowTabs().addNewFileTab(&open);
    window->activeEditView_ = window->primaryView;
    open.newDocument->editDocument->setReadOnly(c.readOnly);
    emit window->ToolsMenu->aboutToShow();
    EXPECT_EQ(window->toolCommands().editWithTextEditorItem->isEnabled(), c.anyText) << c.what;
    for (const char* name : writableItems) {
      auto* item = window->findChild<QAction*>(QString::fromLatin1(name));
      ASSERT_NE(item, nullptr) << name;
      EXPECT_EQ(item->isEnabled(), c.writableText) << c.what << " " << name;
    }
    open.newDocument->editDocument->setReadOnly(false);
  }
  EXPECT_TRUE(window->toolCommands().editWithTextEditorItem->isVisible());

  // The first popup without an editor hides its command for good.
  clearStore();
  window->toolCommands().textEditorPath.reset();
  window->toolCommands().toolsMenuPrepared = false;
  emit window->ToolsMenu->aboutToShow();
  EXPECT_FALSE(window->toolCommands().editWithTextEditorItem->isVisible());
  EXPECT_FALSE(window->toolCommands().textEditorSeparator->isVisible());
  put(HKEY_LOCAL_MACHINE, kUedit32, u"", "/opt/ue32/uedit32");
  emit window->ToolsMenu->aboutToShow();
  EXPECT_FALSE(window->toolCommands().editWithTextEditorItem->isVisible());
}

TEST_F(ToolsMenuTest, SmallMenuHandlersThroughTheirItems) {
  EditorSettings* settings = appSettings();
  ASSERT_NE(settings, nullptr);
  // View > Menus > Drag and Drop: first in the submenu, shows and hides the Drag and Drop menu.
  auto* menus = window->findChild<QMenu*>(QStringLiteral("ViewMenus"));
  ASSERT_NE(menus, nullptr);
  QAction* dragAndDrop = menus->actions().value(0);
  ASSERT_NE(dragAndDrop, nullptr);
  EXPECT_EQ(dragAndDrop->objectName(), "ViewMenusDragAndDrop");
  EXPECT_EQ(dragAndDrop->text(), "&Drag and Drop");
  EXPECT_EQ(dragAndDrop->statusTip(),
            "Toggle whether the Drag and Drop Menu is visible. Most people do not use this menu.");
  QAction* dragMenu = window->idlePass().DragAndDropMenu->menuAction();
  const uint32_t before = settings->Flags4;
  for (bool shown : {!(before & 0x1), bool(before & 0x1)}) {
    dragAndDrop->trigger();
    EXPECT_EQ(bool(settings->Flags4 & 0x1), shown);
    EXPECT_EQ(dragMenu->isVisible(), shown);
    emit menus->aboutToShow();
    EXPECT_EQ(dragAndDrop->isChecked(), shown);
    EXPECT_EQ(settings->Flags4 & ~0x1u, before & ~0x1u);
  }

  // The results window's Line tab: twice leaves it as it was; once while active shows Messages.
  auto* line = window->findChild<QAction*>(QStringLiteral("ViewResultsPagesLine"));
  ASSERT_NE(line, nullptr);
  QTabWidget* pages = window->ResultsPageControl;
  auto lineShown = [&] { return pages->isTabVisible(pages->indexOf(window->LineSheet)); };
  settings->Flags4 |= 0x200;
  window->updateInterface(0x10000);
  ASSERT_TRUE(lineShown());
  line->trigger();
  EXPECT_FALSE(lineShown());
  line->trigger();
  EXPECT_TRUE(lineShown());
  EXPECT_TRUE(settings->Flags4 & 0x200);
  pages->setCurrentWidget(window->LineSheet);
  line->trigger();
  EXPECT_FALSE(lineShown());
  EXPECT_FALSE(settings->Flags4 & 0x200);
  EXPECT_EQ(pages->currentWidget(), window->MessagesSheet);
  line->trigger();
  EXPECT_TRUE(lineShown());

  // "Crash" sits in the developer submenu, which the user never sees; it changes nothing.
  auto* crash = window->findChild<QAction*>(QStringLiteral("CrashItem"));
  ASSERT_NE(crash, nullptr);
  EXPECT_TRUE(window->OstrelSubmenu->actions().contains(crash));
  EXPECT_FALSE(window->OstrelSubmenu->menuAction()->isVisible());
  const uint32_t flags = settings->Flags4;
  crash->trigger();
  EXPECT_EQ(settings->Flags4, flags);
}

}  // namespace
}  // namespace orvane::test
