// The results window's exports offscreen over the recording engine: the export flag table (where
// the output goes, its form, the tab's name and type), Save As on a saved-message tab, Selected
// Only leaving the focus where it was, a refused new tab exporting nothing, a bad-links export of
// a document without bad links, Ctrl+C in the message lists and trees, and the items' captions.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMenu>
#include <QTabBar>
#include <QTreeWidget>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/messagebox.h"
#include "app/runtimestate.h"
#include "document/document.h"
#include "document/documentexports.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "editor/documenttabbar.h"
#include "editor/filechooser.h"
#include "editor/files/savecommands.h"
#include "editor/mainwindow.h"
#include "editor/tabs/windowtabs.h"
#include "tests/editor/startedwindow.h"
#include "tests/support/fakeengine.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

// The save dialog: records how it was asked and cancels.
class CancelingChooser : public FileChooser {
 public:
  std::vector<FileDialogSetup> asked;
  bool chooseSave(QFileDialog*, const FileDialogSetup& setup, FileDialogAnswer&) override {
    asked.push_back(setup);
    return false;
  }
};

class ExportsTest : public StartedWindowSuite<MainWindow> {
 protected:
  void SetUp() override {
    window->CloseALLFiles(0x2 | 0x8);
    window->windowTabs().tabsReady = true;
    WindowTabs::tabSelectionDepth = 0;
    auto owned = std::make_unique<CancelingChooser>();
    chooser = owned.get();
    window->windowTabs().fileChooser = std::move(owned);
    appSettings()->LastSaveFileFolder.setString(dir.path().u16string().c_str());
    started->engine->answer("QELFreeHandle", FakeEngine::kAny, 0);
    source = validatedDocument();
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  }

  // A document with a result of two messages, the second one chosen.
  Document* validatedDocument() {
    NewFileTabRequest request;
    request.codePage = -1;
    request.text = u"<p>x</p>\n<p>y</p>";
    request.flags = 0x40;
    EXPECT_EQ(window->windowTabs().addNewFileTab(&request), 0);
    Document* document = request.newDocument;
    document->filePath.setString(u"/site/page.html");
    document->hasFilePath = true;
    document->resultHandle = 7;
    EditorMessageStore& store = *document->messageStore;
    for (int i = 0; i < 2; ++i) {
      auto* record = new EditorMessageRecord;
      record->type = i == 0 ? 1 : 2;
      record->typeName.assign(i == 0 ? u"Error" : u"Warning");
      record->line = i + 1;
      record->character = 3;
      record->text.setString(i == 0 ? u"first problem" : u"second problem");
      record->owner = document;
      store.records.add(record);
    }
    store.collected = true;
    store.counts = std::make_unique<IntStoreW>();
    store.counts->ensureCount(1, 0);
    (*store.counts)[0] = 2;
    document->currentMessage = store.records.items[1];
    return document;
  }
  // The engine's XML and CSV export lines, once each.
  void scriptEngineExports() {
    started->engine->answerText("QELGetString2W", 12005, u"<messages count=\"2\"/>");
    started->engine->answerNullText("QELGetString2W", 12005);
    started->engine->answerText("QELGetString2W", 12007, u"\"Type\",\"Line\"");
    started->engine->answerNullText("QELGetString2W", 12007);
  }
  int tabCount() { return window->primaryTabs->count(); }
  Document* lastTab() { return tabDocument(window->primaryTabs, tabCount() - 1); }
  static QString clipboard() { return QGuiApplication::clipboard()->text(); }

  TempDir dir;
  RecordingPresenter boxes;
  CancelingChooser* chooser = nullptr;
  Document* source = nullptr;
};

TEST_F(ExportsTest, FlagsRouteEachExport) {
  struct Case {
    int flags;
    const char* clipboardStart;  // null: the clipboard keeps its text
    const char16_t* tabName;     // null: no export tab with a name
    int tabType;
    const char* tabStart;        // the first line of a new tab (null: no new tab)
  };
  const Case cases[] = {
      {0x02, "Zarerizuz message export for \"/site/page.html\":", nullptr, 0, nullptr},
      {0x22, "\"Type\",\"Line\"", nullptr, 0, nullptr},
      {0x06, "<messages count=\"2\"/>", nullptr, 0, nullptr},
      {0x08, "Warning in line 2 at character 3: ", nullptr, 0, nullptr},
      {0x40, nullptr, u"messageexport.txt", 8, "Zarerizuz message export for \"/site/page.html\":"},
      {0x60, nullptr, u"messageexport.csv", 40, "\"Type\",\"Line\""},
      {0x44, nullptr, u"messageexport.xml", 22, "<messages count=\"2\"/>"},
      {0x01, nullptr, nullptr, 0, "All link export for \"/site/page.html\":"},
      {0x11, nullptr, nullptr, 0, "Error link export for \"/site/page.html\":"},
      {0x21, nullptr, nullptr, 0, "Order,Link,Absolute URL,Status,Type,Bytes,Content-Type,Comment"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    scriptEngineExports();
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    window->windowTabs().selectTab(window->primaryTabs, source, 0);
    const int tabsBefore = tabCount();
    const size_t saveAsBefore = chooser->asked.size();
    window->saveCommands().exportMessages(c.flags);

    if (c.clipboardStart)
      EXPECT_TRUE(clipboard().startsWith(QString::fromUtf8(c.clipboardStart))) << clipboard().toStdString();
    else
      EXPECT_EQ(clipboard(), QStringLiteral("before"));
    if (!c.tabStart) {
      EXPECT_EQ(tabCount(), tabsBefore);
      EXPECT_EQ(chooser->asked.size(), saveAsBefore);
      continue;
    }
    ASSERT_EQ(tabCount(), tabsBefore + 1);
    Document* tab = lastTab();
    EXPECT_EQ(window->currentDocument(), tab);
    // The export's first line with text (link exports begin with an empty line).
    std::u16string first;
    for (int i = 0; i < tab->editDocument->linesCount() && first.empty(); ++i) first = tab->editDocument->lineText(i);
    EXPECT_EQ(QString::fromStdU16String(first), QString::fromUtf8(c.tabStart));
    int line = -1, column = -1;
    window->activeEditView()->getCursorPosition(&line, &column);
    EXPECT_EQ(line, 0);
    EXPECT_EQ(column, 0);
    if (c.tabName) {
      EXPECT_EQ(tab->filePath.toU16String(), c.tabName);
      EXPECT_TRUE(tab->hasFilePath);
      EXPECT_EQ(tab->documentType, c.tabType);
      EXPECT_EQ(tab->saveCodePage, -1);  // its encoding is found when it is saved
      // Save As follows on the new tab, proposing its name in the last save folder.
      ASSERT_EQ(chooser->asked.size(), saveAsBefore + 1);
      EXPECT_EQ(chooser->asked.back().title, u"Save As");
      EXPECT_EQ(chooser->asked.back().fileName, c.tabName);
      EXPECT_EQ(chooser->asked.back().folder, dir.path().u16string());
    } else {
      EXPECT_TRUE(tab->filePath.isEmpty());
      EXPECT_EQ(chooser->asked.size(), saveAsBefore);
    }
  }
}

// After Close All only the placeholder is left; exporting its messages or links into a new tab
// used to close it while it was still being read from.
TEST_F(ExportsTest, ExportsOfThePlaceholderKeepItOpenBesideTheExport) {
  for (const int flags : {0x44, 0x40, 0x01}) {
    SCOPED_TRACE(flags);
    window->saveCommands().closeAll();
    ASSERT_EQ(tabCount(), 1);
    Document* placeholder = tabDocument(window->primaryTabs, 0);
    ASSERT_TRUE(placeholder->flags & Document::kPlaceholder);
    scriptEngineExports();
    window->saveCommands().exportMessages(flags);
    ASSERT_EQ(tabCount(), 2);
    EXPECT_EQ(tabDocument(window->primaryTabs, 0), placeholder);
    EXPECT_EQ(window->currentDocument(), lastTab());
  }
}

TEST_F(ExportsTest, SelectedOnlyLeavesTheFocusOthersGiveItToTheEditor) {
  window->show();
  window->ResultsPanel->show();
  window->ResultsPageControl->setCurrentWidget(window->MessagesSheet);
  // The list shows in place of the hint of a document without results.
  window->MessagesPanel->hide();
  window->ResultsListView->show();
  QApplication::setActiveWindow(window);
  QApplication::processEvents();
  window->windowTabs().selectTab(window->primaryTabs, source, 0);
  for (int flags : {0x08, 0x02, 0x22}) {
    SCOPED_TRACE(flags);
    scriptEngineExports();
    window->ResultsListView->setFocus();
    QApplication::processEvents();
    if (window->focusWidget() != window->ResultsListView) GTEST_SKIP() << "no keyboard focus offscreen";
    window->saveCommands().exportMessages(flags);
    QApplication::processEvents();
    if (flags == 0x08)
      EXPECT_EQ(window->focusWidget(), window->ResultsListView);
    else
      EXPECT_EQ(window->focusWidget(), window->activeEditView());
  }
  window->hide();
}

TEST_F(ExportsTest, RefusedTabExportsNothingAndSelectedOnlyItemsCopy) {
  const int tabs = tabCount();
  app->engineState->shuttingDown = 1;
  for (int flags : {0x01, 0x40, 0x44}) window->saveCommands().exportMessages(flags);
  app->engineState->shuttingDown = 0;
  EXPECT_EQ(tabCount(), tabs);
  EXPECT_TRUE(chooser->asked.empty());
  EXPECT_EQ(clipboard(), QStringLiteral("before"));

  // The Selected Only item of the save submenu copies; it opens no tab.
  auto* item = window->findChild<QAction*>(QStringLiteral("ResultsPopupSaveToFileSelectedOnly"));
  ASSERT_NE(item, nullptr);
  item->trigger();
  EXPECT_TRUE(clipboard().startsWith(QStringLiteral("Warning in line 2"))) << clipboard().toStdString();
  EXPECT_EQ(tabCount(), tabs);
}

TEST_F(ExportsTest, CtrlCInListsAndTreesCopiesTheSelectedMessage) {
  window->windowTabs().selectTab(window->primaryTabs, source, 0);
  for (QTreeWidget* view : {window->ResultsListView, window->ResultsLineListView, window->ResultsTreeViewNew,
                            window->StyleMessagesTreeView}) {
    SCOPED_TRACE(view->objectName().toStdString());
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QKeyEvent press(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, QString(QChar(3)));
    QApplication::sendEvent(view, &press);
    EXPECT_TRUE(press.isAccepted());
    EXPECT_TRUE(clipboard().startsWith(QStringLiteral("Warning in line 2"))) << clipboard().toStdString();
    // Other keys go to the view.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QKeyEvent other(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(view, &other);
    EXPECT_EQ(clipboard(), QStringLiteral("before"));
  }
}

TEST_F(ExportsTest, ItemsCarryTheirCaptionsHintsAndFlags) {
  struct Case {
    const char* name;
    const char* caption;
    const char* hint;
  };
  const Case cases[] = {
      {"ResultsPopupCopyToClipboardInCSV", "As &CSV", "Copy messages to clipboard in CSV (Comma Separated Values) format."},
      {"ResultsPopupCopyToClipboardInXML", "As &XML", "Copy messages to clipboard in XML format."},
      {"ResultsPopupCopySelectedToClipboardInText", "&Selected Only",
       "Copy only the selected message to the clipboard (as text)."},
      {"ResultsPopupSaveToFileAsXML", "As &XML", ""},
      {"ResultsPopupExportLinksAll", "E&xport Links to Text (all)",
       "Create a text document with all the links, one per line. Allows easy cutting, pasting, and printing of links."},
      {"ResultsPopupExportLinksCSVAll", "Export Links to CSV (all)",
       "Create a text document in CSV format with all fields and links, one link per line."},
  };
  for (const Case& c : cases) {
    auto* item = window->findChild<QAction*>(QString::fromLatin1(c.name));
    ASSERT_NE(item, nullptr) << c.name;
    EXPECT_EQ(item->text(), QString::fromUtf8(c.caption));
    EXPECT_EQ(item->statusTip(), QString::fromUtf8(c.hint));
  }
  EXPECT_EQ(window->saveCommands().ResultsPopupCopyToClipboard->title(), QStringLiteral("Copy Messages to Clipboard"));
  EXPECT_EQ(window->saveCommands().ResultsPopupSaveToFile->menuAction()->statusTip(),
            QStringLiteral("Save (export) the validation messages to a file."));
  // The drop-down part of "Copy Messages to Clipboard" copies the messages as text.
  scriptEngineExports();
  window->windowTabs().selectTab(window->primaryTabs, source, 0);
  window->saveCommands().ResultsPopupCopyToClipboard->menuAction()->trigger();
  EXPECT_TRUE(clipboard().startsWith(QStringLiteral("Zarerizuz message export"))) << clipboard().toStdString();

  // The save commands' items.
  EXPECT_EQ(window->saveCommands().FileSaveAs->text(), QStringLiteral("Save &As..."));
  EXPECT_EQ(window->saveCommands().FileSaveAs->shortcut(), QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_S));
  EXPECT_EQ(window->saveCommands().FileSave->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
  EXPECT_EQ(window->saveCommands().FileSaveAll->text(), QStringLiteral("Sa&ve All"));
  EXPECT_EQ(window->saveCommands().FileSaveAll->statusTip(), QStringLiteral("Save all open documents that have changed."));
  EXPECT_EQ(window->saveCommands().FileSaveWithEncoding->statusTip(),
            QStringLiteral("Save the current document with a specified encoding."));
}

}  // namespace
}  // namespace orvane::test
