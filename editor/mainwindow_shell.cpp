// The main window's two file-browser panes ("Shell 1" and "Shell 2"): each a folder tree above a
// file list with a drop-down of file filters, made the first time its panel is shown. A double
// click opens the selected files in new document tabs, in list order.
//
// On this platform a pane's tree and list are QTreeViews over QFileSystemModels (panesetup.h); the
// list shows the folder selected in the tree and keeps the chosen filter's patterns. A pane without
// a stored start folder shows the file system's root with no folder chosen. The models watch their
// folders while "Flags2V45" bit 0x100 is set, and F5 reads them again.
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QMenu>
#include <QSplitter>
#include <QTreeView>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <algorithm>

#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/runtimestate.h"
#include "app/splashwindow.h"
#include "app/waits.h"
#include "document/editviewsetup.h"
#include "editor/mainwindow.h"
#include "editor/panesetup.h"

namespace {

bool started() {
  RuntimeState* state = appEngineState();
  return state && state->startupFinished.load() && !state->shuttingDown.load() && !isApplicationTerminating();
}

QString qstring(const StrStoreW& text) { return QString::fromStdU16String(std::u16string(text.view())); }

QFileSystemModel* modelOf(QWidget* view) {
  auto* tree = qobject_cast<QTreeView*>(view);
  return tree ? qobject_cast<QFileSystemModel*>(tree->model()) : nullptr;
}

// Re-reads a pane view's folder: the model is made to forget what it holds.
void rereadFolder(QWidget* widget) {
  auto* view = qobject_cast<QTreeView*>(widget);
  QFileSystemModel* model = modelOf(widget);
  if (!view || !model) return;
  const QString root = model->rootPath();
  const QString current = model->filePath(view->currentIndex());
  model->setRootPath(QString());
  model->setRootPath(root);
  view->setRootIndex(model->index(root));
  if (!current.isEmpty()) view->setCurrentIndex(model->index(current));
}

}  // namespace

void MainWindow::buildShellPanes() {
  fileListPopupMenu = new QMenu(this);
  fileListPopupMenu->setObjectName(QStringLiteral("ShellListPopupMenu"));
  QAction* newFolder = viewItem(fileListPopupMenu, "ShellListNewFolder", tr("&New Folder"), false);
  newFolder->setStatusTip(tr("Create a new folder in current folder."));
  connect(newFolder, &QAction::triggered, this, [this] { newFolderInFileList(); });
  fileListPopupMenu->addSeparator();
  QAction* refresh = viewItem(fileListPopupMenu, "ShellListRefresh", tr("&Refresh"), false);
  connect(refresh, &QAction::triggered, this, [this] { ViewRefreshShellWindowsClick(); });

  struct Pane {
    QSplitter* splitter;
    QWidget** treePanel;
    QWidget** listPanel;
    QComboBox** filter;
    const char *treeName, *listName, *filterName;
  };
  const Pane panes[] = {{fileBrowser1Splitter, &ShellTree1Panel, &fileList1Panel, &firstFileFilterBox,
                         "ShellTree1Panel", "ShellList1Panel", "ShellListFileFilterCombo"},
                        {fileBrowser2Splitter, &ShellTree2Panel, &fileList2Panel, &secondFileFilterBox,
                         "ShellTree2Panel", "ShellList2Panel", "ShellListFileFilterCombo2"}};
  for (const Pane& pane : panes) {
    *pane.treePanel = new QWidget(pane.splitter);
    (*pane.treePanel)->setObjectName(QString::fromLatin1(pane.treeName));
    (new QVBoxLayout(*pane.treePanel))->setContentsMargins(0, 0, 0, 0);
    *pane.listPanel = new QWidget(pane.splitter);
    (*pane.listPanel)->setObjectName(QString::fromLatin1(pane.listName));
    auto* listLayout = new QVBoxLayout(*pane.listPanel);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(0);
    *pane.filter = new QComboBox(*pane.listPanel);
    (*pane.filter)->setObjectName(QString::fromLatin1(pane.filterName));
    (*pane.filter)->setMaxVisibleItems(15);
    listLayout->addWidget(*pane.filter);
    QComboBox* box = *pane.filter;
    connect(box, &QComboBox::currentIndexChanged, this, [this, box] {
      if (mainWindowInstance() == this) fileFilterBoxChanged(box);
    });
    pane.splitter->setSizes({40, 60});
  }
  connect(fileBrowser1Splitter, &QSplitter::splitterMoved, this, [this] { fileBrowser1SplitterMoved(); });
  connect(fileBrowser2Splitter, &QSplitter::splitterMoved, this, [this] { fileBrowser2SplitterMoved(); });
}

void MainWindow::createSecondFileBrowser() {
  EditorSettings* settings = appSettings();
  if (!settings) return;
  struct Pane {
    QDockWidget* panel;
    QWidget** tree;
    QWidget** list;
    int flags;
    const char16_t* name;
    StrStoreW* folder;
  };
  const Pane panes[] = {
      {fileBrowserDock1, &shellTree1, &shellList1, 1, u"Shell 1", &settings->SelectedFolder},
      {fileBrowserDock2, &shellTree2, &shellList2, 2, u"Shell 2", &settings->SelectedFolder2}};
  for (const Pane& pane : panes) {
    if (pane.panel->isHidden() || *pane.tree || appEngineState()->hasStateFlags(RuntimeState::kStartingUp)) continue;
    setSplashStatus(u"Creating and initializing shell...", 0);
    // A start folder that is gone is forgotten.
    if (pane.folder->length > 0 && !QFileInfo(qstring(*pane.folder)).isDir()) pane.folder->setString(u"");
    createShellObjects(pane.tree, pane.list, pane.flags, pane.name, *pane.folder);
  }
}

void MainWindow::createShellObjects(QWidget** treeField, QWidget** listField, int paneFlags,
                                    const char16_t* windowName, const StrStoreW& startFolder) {
  RuntimeState* state = appEngineState();
  EditorSettings* settings = appSettings();
  if (*treeField || !state || !settings || state->hasStateFlags(RuntimeState::kStartingUp)) return;
  const bool first = paneFlags == 1;
  const std::u16string name = windowName ? windowName : u"";
  setStatusBarText((u"Creating shell objects for '" + name + u"' window...").c_str(), 0);
  // The tree.
  auto* tree = new QTreeView(this);
  tree->setObjectName(first ? QStringLiteral("shellTree1") : QStringLiteral("shellTree2"));
  *treeField = tree;
  setupShellTree(tree);
  QWidget* treePanel = first ? ShellTree1Panel : ShellTree2Panel;
  tree->setParent(treePanel);
  treePanel->layout()->addWidget(tree);
  // The list.
  auto* list = new QTreeView(this);
  list->setObjectName(first ? QStringLiteral("shellList1") : QStringLiteral("shellList2"));
  *listField = list;
  setUpFileList(list);
  QWidget* listPanel = first ? fileList1Panel : fileList2Panel;
  list->setParent(listPanel);
  listPanel->layout()->addWidget(list);
  // The list follows the tree's selected folder.
  QFileSystemModel* treeModel = modelOf(tree);
  QFileSystemModel* listModel = modelOf(list);
  listModel->setNameFilterDisables(false);
  auto follow = [tree, list, treeModel, listModel] {
    const QString folder = treeModel->filePath(tree->currentIndex());
    if (folder.isEmpty()) return;
    listModel->setRootPath(folder);
    list->setRootIndex(listModel->index(folder));
  };
  connect(tree->selectionModel(), &QItemSelectionModel::currentChanged, list, follow);
  // The folders watched or not.
  const bool watch = settings->Flags2V45 & 0x100;
  treeModel->setOption(QFileSystemModel::DontWatchForChanges, !watch);
  listModel->setOption(QFileSystemModel::DontWatchForChanges, !watch);
  treeModel->setRootPath(QDir::rootPath());
  if (startFolder.length > 0) {
    const QModelIndex startIndex = treeModel->index(qstring(startFolder));
    tree->setCurrentIndex(startIndex);
    tree->scrollTo(startIndex);
    follow();
  }
  // The filters, once per run; the pane's stored choice.
  loadShellFileFilters();
  QComboBox* box = first ? firstFileFilterBox : secondFileFilterBox;
  const int index = first ? settings->fileBrowserFilter1 : settings->fileBrowserFilter2;
  {
    const QSignalBlocker quiet(box);
    box->setCurrentIndex(std::clamp(index, 0, std::max(0, box->count() - 1)));
  }
  fileFilterBoxChanged(box);
  // By name until the stored columns say otherwise.
  list->sortByColumn(0, Qt::AscendingOrder);
  restoreFileListColumns(list, first ? settings->fileList1ColumnWidths : settings->fileList2ColumnWidths);
  setStatusBarText((u"Done creating shell objects for '" + name + u"' window...").c_str(), 0);
}

void MainWindow::loadShellFileFilters() {
  if (shellFiltersLoaded) return;
  shellFiltersLoaded = true;
  EditorSettings* settings = appSettings();
  if (!settings) return;
  std::vector<std::u16string> filters;
  settings->FileFilters.toUnicodeStringArray(filters);
  for (QComboBox* box : {firstFileFilterBox, secondFileFilterBox}) {
    const QSignalBlocker quiet(box);
    box->clear();
    for (const std::u16string& filter : filters) box->addItem(QString::fromStdU16String(filter));
    if (!filters.empty()) box->setCurrentIndex(0);
  }
}

void MainWindow::fileFilterBoxChanged(QComboBox* box) {
  EditorSettings* settings = appSettings();
  if (!settings) return;
  QWidget* list = box == firstFileFilterBox ? shellList1 : box == secondFileFilterBox ? shellList2 : nullptr;
  QFileSystemModel* model = modelOf(list);
  if (!model) return;
  const QString text = box->currentText();
  const qsizetype open = text.indexOf(u'(');
  if (open < 0) return;
  QString patterns = text.mid(open + 1).trimmed();
  if (!patterns.endsWith(u')')) return;
  patterns.chop(1);
  QStringList filters;
  for (const QString& pattern : patterns.split(QRegularExpression(QStringLiteral("[;,]")), Qt::SkipEmptyParts))
    filters.append(pattern.trimmed());
  // "*.*" means every file here, also those without a dot.
  if (filters.contains(QStringLiteral("*.*"))) filters = {QStringLiteral("*")};
  model->setNameFilters(filters);
  (box == firstFileFilterBox ? settings->fileBrowserFilter1 : settings->fileBrowserFilter2) =
      box->currentIndex();
}

void MainWindow::toggleFileBrowser1() {
  EditorSettings* settings = appSettings();
  if (!started() || !settings) return;
  settings->Flags4 ^= EditorSettings::kFirstShellPane;
  applyViewSettings(0);
}

void MainWindow::toggleFileBrowser2() {
  EditorSettings* settings = appSettings();
  if (!started() || !settings) return;
  settings->Flags4 ^= EditorSettings::kSecondShellPane;
  applyViewSettings(0);
}

// A pane's panel shown or hidden by the user: the pane is made when first shown, and its bit
// follows. A panel shown or hidden by the view settings themselves is not the user's choice, and a
// panel hidden with its window, or behind another tab, is still not hidden itself.
void MainWindow::shellPaneVisibleChanged(QDockWidget* panel, uint32_t bit) {
  RuntimeState* state = appEngineState();
  EditorSettings* settings = appSettings();
  if (!state || !settings || !state->viewSettingsGate || state->shuttingDown.load()) return;
  const bool shown = !panel->isHidden();
  if (shown) createSecondFileBrowser();
  if (bool(settings->Flags4 & bit) == shown) return;
  settings->Flags4 ^= bit;
  applyViewSettings(0);
}

void MainWindow::fileBrowserDock1VisibilityChanged() {
  shellPaneVisibleChanged(fileBrowserDock1, EditorSettings::kFirstShellPane);
}

void MainWindow::fileBrowserDock2VisibilityChanged() {
  shellPaneVisibleChanged(fileBrowserDock2, EditorSettings::kSecondShellPane);
}

namespace {
int firstPercent(const QSplitter* splitter) {
  const QList<int> sizes = splitter->sizes();
  const int total = sizes.value(0) + sizes.value(1);
  return total > 0 ? int((int64_t(sizes.value(0)) * 100 + total / 2) / total) : 0;
}
}  // namespace

void MainWindow::fileBrowser1SplitterMoved() {
  if (EditorSettings* settings = appSettings(); settings && started())
    settings->HorzSplit2PositionV16 = firstPercent(fileBrowser1Splitter);
}

void MainWindow::fileBrowser2SplitterMoved() {
  if (EditorSettings* settings = appSettings(); settings && started())
    settings->HorzSplit2Position2V16 = firstPercent(fileBrowser2Splitter);
}

void MainWindow::ViewRefreshShellWindowsClick() {
  if (!started()) return;
  if (shellTree1) {
    rereadFolder(shellList1);
    rereadFolder(shellTree1);
  }
  if (shellTree2) {
    rereadFolder(shellList2);
    rereadFolder(shellTree2);
  }
}

void MainWindow::newFolderInFileList() {
  if (!started()) return;
  struct Pane {
    QWidget* list;
    QDockWidget* panel;
  };
  for (const Pane& pane : {Pane{shellList1, fileBrowserDock1}, Pane{shellList2, fileBrowserDock2}}) {
    auto* list = qobject_cast<QTreeView*>(pane.list);
    QFileSystemModel* model = modelOf(list);
    if (!list || !model || pane.panel->isHidden() || !list->hasFocus()) continue;
    const QModelIndex folder = list->rootIndex();
    QString name = tr("New Folder");
    for (int n = 2; QFileInfo::exists(QDir(model->filePath(folder)).filePath(name)); ++n)
      name = tr("New Folder (%1)").arg(n);
    const QModelIndex made = model->mkdir(folder, name);
    if (made.isValid()) {
      list->setCurrentIndex(made);
      list->edit(made);
    }
    return;
  }
}

void MainWindow::ShellTreeChange(QTreeView* tree) {
  if (!tree || (tree != shellTree1 && tree != shellTree2)) return;
  QFileSystemModel* model = modelOf(tree);
  if (!model) return;
  setStatusBarText(model->filePath(tree->currentIndex()).toStdU16String().c_str(), 0);
}

void MainWindow::openFromFileList(QTreeView* list, const QModelIndex& index) {
  if (!started() || !list || (list != shellList1 && list != shellList2)) return;
  QFileSystemModel* model = modelOf(list);
  if (!model) return;
  // A folder opens in the pane itself.
  if (index.isValid() && model->isDir(index)) {
    QTreeView* tree = qobject_cast<QTreeView*>(list == shellList1 ? shellTree1 : shellTree2);
    if (QFileSystemModel* treeModel = modelOf(tree)) tree->setCurrentIndex(treeModel->index(model->filePath(index)));
    return;
  }
  QModelIndexList rows = list->selectionModel()->selectedRows(0);
  std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
  for (const QModelIndex& row : rows) {
    if (model->isDir(row)) continue;
    const QString path = model->filePath(row);
    if (path.isEmpty()) continue;
    NewFileTabRequest request;
    request.codePage = -1;
    request.hasFileName = true;
    request.fileName = path.toStdU16String();
    AddNewFileTab(static_cast<const NewFileTabRequest&>(request));
  }
}

void MainWindow::saveFileListColumns(int pane, StrStoreExW& text) {
  ::saveFileListColumns(qobject_cast<QTreeView*>(pane == 1 ? shellList1 : shellList2), text);
}

bool MainWindow::selectedFolder(int pane, StrStoreW& out) const {
  auto* tree = qobject_cast<QTreeView*>(pane == 1 ? shellTree1 : shellTree2);
  QFileSystemModel* model = modelOf(tree);
  if (!model) return false;
  out.setString(model->filePath(tree->currentIndex()).toStdU16String().c_str());
  return true;
}
