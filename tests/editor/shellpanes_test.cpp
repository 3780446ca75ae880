// The file-browser panes over a temporary folder: made when first shown (only pane 2 at start),
// the filter boxes filled once, a forgotten start folder, the filters chosen, F5 without panes,
// and files double-clicked opening in list order.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDockWidget>
#include <QFileSystemModel>
#include <QTreeView>

#include <chrono>
#include <filesystem>

#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/runtimestate.h"
#include "editor/filebrowser/filebrowsercommands.h"
#include "editor/mainwindow.h"
#include "tests/editor/startedwindow.h"

namespace orvane::test {
namespace {

class TestWindow : public MainWindow {
 public:
  std::vector<std::u16string> opened;
  int AddNewFileTab(const NewFileTabRequest& request) override {
    opened.push_back(request.fileName);
    EXPECT_EQ(request.codePage, -1);
    EXPECT_TRUE(request.hasFileName);
    return 0;
  }
};

QFileSystemModel* modelOf(QWidget* view) {
  return qobject_cast<QFileSystemModel*>(qobject_cast<QTreeView*>(view)->model());
}

TEST(ShellPanes, CreatedWhenShownFilteredAndOpeningInListOrder) {
  StartedWindow<TestWindow> started;
  TestWindow* window = started.window;
  EditorSettings* settings = appSettings();
  TempDir dir;
  for (const char* name : {"b.html", "a.css", "c.html"}) writeFileBytes(dir.path() / name, "<p>x</p>");
  const QString folder = QString::fromStdString(dir.path().string());

  // F5 before any pane was shown does nothing.
  window->fileBrowserCommands().refresh();
  EXPECT_EQ(window->fileBrowserCommands().firstTree, nullptr);
  EXPECT_EQ(window->fileBrowserCommands().secondTree, nullptr);

  // Only pane 2 shown: pane 2 is made, both filter boxes are filled.
  settings->SelectedFolder.setString((dir.path() / "gone").u16string().c_str());
  settings->SelectedFolder2.setString(dir.path().u16string().c_str());
  settings->Flags4 = (settings->Flags4 & ~EditorSettings::kFirstShellPane) | EditorSettings::kSecondShellPane;
  window->applyViewSettings(0);
  ASSERT_NE(window->fileBrowserCommands().secondTree, nullptr);
  ASSERT_NE(window->fileBrowserCommands().secondList, nullptr);
  EXPECT_EQ(window->fileBrowserCommands().firstTree, nullptr);
  const int filters = window->fileBrowserCommands().secondFilterBox->count();
  EXPECT_GE(filters, 17);
  EXPECT_EQ(window->fileBrowserCommands().firstFilterBox->count(), filters);
  EXPECT_EQ(window->fileBrowserCommands().firstFilterBox->itemText(0), QStringLiteral("All Files (*.*)"));

  // Choosing a filter gives the list its patterns and stores the choice.
  QFileSystemModel* list = modelOf(window->fileBrowserCommands().secondList);
  const int css = window->fileBrowserCommands().secondFilterBox->findText(QStringLiteral("CSS Files (*.css)"));
  ASSERT_GE(css, 0);
  window->fileBrowserCommands().secondFilterBox->setCurrentIndex(css);
  EXPECT_EQ(list->nameFilters(), QStringList{QStringLiteral("*.css")});
  EXPECT_EQ(settings->fileBrowserFilter2, css);
  // An entry whose patterns do not end in ")" changes nothing.
  window->fileBrowserCommands().secondFilterBox->addItem(QStringLiteral("Broken (*.html"));
  window->fileBrowserCommands().secondFilterBox->setCurrentIndex(window->fileBrowserCommands().secondFilterBox->count() - 1);
  EXPECT_EQ(list->nameFilters(), QStringList{QStringLiteral("*.css")});
  EXPECT_EQ(settings->fileBrowserFilter2, css);

  // Pane 1 later: its box keeps the items; its start folder, deleted, is forgotten.
  settings->Flags4 |= EditorSettings::kFirstShellPane;
  window->applyViewSettings(0);
  ASSERT_NE(window->fileBrowserCommands().firstTree, nullptr);
  EXPECT_EQ(settings->SelectedFolder.length, 0u);
  EXPECT_EQ(window->fileBrowserCommands().firstFilterBox->count(), filters);
  window->fileBrowserCommands().refresh();

  // Three files selected and double-clicked open in the list's order.
  window->fileBrowserCommands().secondFilterBox->setCurrentIndex(0);
  auto* view = qobject_cast<QTreeView*>(window->fileBrowserCommands().secondList);
  const QModelIndex root = list->index(folder);
  const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (list->rowCount(root) < 3 && std::chrono::steady_clock::now() < end)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  ASSERT_EQ(list->rowCount(root), 3);
  ASSERT_EQ(view->rootIndex(), root);
  std::vector<std::u16string> shown;
  for (int row = 0; row < 3; ++row) shown.push_back(list->filePath(list->index(row, 0, root)).toStdU16String());
  view->selectAll();
  window->openFromFileList(view, list->index(1, 0, root));
  EXPECT_EQ(window->opened, shown);

  // The exit sequence reads the panes' folders back.
  StrStoreW selected(u"");
  EXPECT_TRUE(window->selectedFolder(2, selected));
  EXPECT_EQ(selected.toU16String(), dir.path().u16string());
}

TEST(ShellPanes, NothingBeforeTheStartIsFinished) {
  StartedWindow<TestWindow> started;
  TestWindow* window = started.window;
  appEngineState()->startupFinished = 0;
  const uint32_t flags4 = appSettings()->Flags4;
  window->fileBrowserCommands().toggleFirstPane();
  window->fileBrowserCommands().newFolder();
  window->fileBrowserCommands().refresh();
  EXPECT_EQ(appSettings()->Flags4, flags4);
  appEngineState()->startupFinished = 1;
  window->fileBrowserCommands().toggleFirstPane();
  EXPECT_EQ(appSettings()->Flags4, flags4 ^ EditorSettings::kFirstShellPane);
}

}  // namespace
}  // namespace orvane::test
