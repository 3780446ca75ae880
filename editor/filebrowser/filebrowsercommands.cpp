// The main window's two file-browser panes ("Shell 1" and "Shell 2"): each a folder tree above a
// file list with a drop-down of file filters, made the first time its panel is shown. A double
// click opens the selected files in new document tabs, in list order.
//
// On this platform a pane's tree and list are QTreeViews over QFileSystemModels (panesetup.h); the
// list shows the folder selected in the tree and keeps the chosen filter's patterns. A pane without
// a stored start folder shows the file system's root with no folder chosen. The models watch their
// folders while "Flags2V45" bit 0x100 is set, and F5 reads them again.
#include "editor/filebrowser/filebrowsercommands.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QMenu>
#include <QRegularExpression>
#include <QSplitter>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <string>

#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/runtimestate.h"
#include "app/splashwindow.h"
#include "app/waits.h"
#include "editor/panesetup.h"

namespace {

bool started() {
  RuntimeState* state = appEngineState();
  return state && state->startupFinished.load() && !state->shuttingDown.load() && !isApplicationTerminating();
}

QString qstring(const StrStoreW& text) {
  return QString::fromStdU16String(std::u16string(text.view()));
}

QFileSystemModel* modelOf(QWidget* view) {
  auto* tree = qobject_cast<QTreeView*>(view);
  return tree ? qobject_cast<QFileSystemModel*>(tree->model()) : nullptr;
}

// Re-reads a pane view's folder: the model is made to forget what it holds.
void rereadFolder(QTreeView* view) {
  QFileSystemModel* model = modelOf(view);
  if (!view || !model) return;
  const QString root = model->rootPath();
  const QString current = model->filePath(view->currentIndex());
  model->setRootPath(QString());
  model->setRootPath(root);
  view->setRootIndex(model->index(root));
  if (!current.isEmpty()) view->setCurrentIndex(model->index(current));
}

int firstPercent(const QSplitter* splitter) {
  const QList<int> sizes = splitter->sizes();
  const int total = sizes.value(0) + sizes.value(1);
  return total > 0 ? int((int64_t(sizes.value(0)) * 100 + total / 2) / total) : 0;
}

}  // namespace

FileBrowserCommands::FileBrowserCommands(WindowFrame& frame) : CommandFamily(frame, "FileBrowserCommands") {}

QSplitter* FileBrowserCommands::splitter(int pane) {
  QDockWidget* dock = frame_.fileBrowserDock(pane);
  return dock ? qobject_cast<QSplitter*>(dock->widget()) : nullptr;
}

void FileBrowserCommands::makeItems() {
  listPopupMenu = new QMenu(frame_.frameWidget());
  listPopupMenu->setObjectName(QStringLiteral("ShellListPopupMenu"));
  QAction* newFolderItem = makeMenuItem(listPopupMenu, "ShellListNewFolder", tr("&New Folder"));
  newFolderItem->setStatusTip(tr("Create a new folder in current folder."));
  connect(newFolderItem, &QAction::triggered, this, &FileBrowserCommands::newFolder);
  listPopupMenu->addSeparator();
  QAction* refreshItem = makeMenuItem(listPopupMenu, "ShellListRefresh", tr("&Refresh"));
  connect(refreshItem, &QAction::triggered, this, &FileBrowserCommands::refresh);

  struct Pane {
    QSplitter* splitter;
    QWidget** treePanel;
    QWidget** listPanel;
    QComboBox** filter;
    const char *treeName, *listName, *filterName;
  };
  const Pane panes[] = {{splitter(1), &firstTreePanel, &firstListPanel, &firstFilterBox, "ShellTree1Panel",
                         "ShellList1Panel", "ShellListFileFilterCombo"},
                        {splitter(2), &secondTreePanel, &secondListPanel, &secondFilterBox, "ShellTree2Panel",
                         "ShellList2Panel", "ShellListFileFilterCombo2"}};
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
    // The family goes with the window, before the boxes: no change reaches a window on its way out.
    connect(box, &QComboBox::currentIndexChanged, this, [this, box] { filterChanged(box); });
    pane.splitter->setSizes({40, 60});
  }
  connect(splitter(1), &QSplitter::splitterMoved, this, [this] { splitterMoved(1); });
  connect(splitter(2), &QSplitter::splitterMoved, this, [this] { splitterMoved(2); });
}

void FileBrowserCommands::makeRefreshItem() {
  ViewRefreshShellWindows = makeItem(Container::ViewMenu, "ViewRefreshShellWindows", tr("Refresh Shell Windows"),
                                     QString(), QKeySequence(Qt::Key_F5));
  connect(ViewRefreshShellWindows, &QAction::triggered, this, &FileBrowserCommands::refresh);
}

void FileBrowserCommands::makeWindowItems(QMenu* windows) {
  ViewShell1 =
      makeMenuItem(windows, "ViewShell1", tr("Shell 1"), QString(), QKeySequence(Qt::ALT | Qt::Key_F9));
  ViewShell1->setCheckable(true);
  connect(ViewShell1, &QAction::triggered, this, &FileBrowserCommands::toggleFirstPane);
  ViewShell2 = makeMenuItem(windows, "ViewShell2", tr("Shell 2"));
  ViewShell2->setCheckable(true);
  connect(ViewShell2, &QAction::triggered, this, &FileBrowserCommands::toggleSecondPane);
  // The editor toolbar's File Browser button switches the first pane.
  ViewShell1Btn = makeItem(Container::EditorToolbar, "ViewShell1Btn", tr("File Browser"));
  ViewShell1Btn->setCheckable(true);
  connect(ViewShell1Btn, &QAction::triggered, this, &FileBrowserCommands::toggleFirstPane);
}

void FileBrowserCommands::updateWindowItems() {
  EditorSettings* settings = appSettings();
  if (!settings) return;
  ViewShell1->setChecked(settings->Flags4 & EditorSettings::kFirstShellPane);
  ViewShell2->setChecked(settings->Flags4 & EditorSettings::kSecondShellPane);
}

void FileBrowserCommands::makeShownPanes() {
  EditorSettings* settings = appSettings();
  if (!settings) return;
  struct Pane {
    QDockWidget* panel;
    QTreeView* tree;
    int number;
    const char16_t* name;
    StrStoreW* folder;
  };
  const Pane panes[] = {{frame_.fileBrowserDock(1), firstTree, 1, u"Shell 1", &settings->SelectedFolder},
                        {frame_.fileBrowserDock(2), secondTree, 2, u"Shell 2", &settings->SelectedFolder2}};
  for (const Pane& pane : panes) {
    if (pane.panel->isHidden() || pane.tree || appEngineState()->hasStateFlags(RuntimeState::kStartingUp))
      continue;
    setSplashStatus(u"Creating and initializing shell...", 0);
    // A start folder that is gone is forgotten.
    if (pane.folder->length > 0 && !QFileInfo(qstring(*pane.folder)).isDir()) pane.folder->setString(u"");
    makePane(pane.number, pane.name, *pane.folder);
  }
}

void FileBrowserCommands::makePane(int pane, const char16_t* windowName, const StrStoreW& startFolder) {
  RuntimeState* state = appEngineState();
  EditorSettings* settings = appSettings();
  const bool first = pane == 1;
  QTreeView*& treeField = first ? firstTree : secondTree;
  QTreeView*& listField = first ? firstList : secondList;
  if (treeField || !state || !settings || state->hasStateFlags(RuntimeState::kStartingUp)) return;
  const std::u16string name = windowName ? windowName : u"";
  frame_.setStatusBarText((u"Creating shell objects for '" + name + u"' window...").c_str(), 0);
  // The tree, then the list: each named, set up, and laid into its panel.
  const auto makeView = [this](const QString& objectName, QTreeView*& field, void (*setUp)(QTreeView*),
                               QWidget* panel) {
    auto* view = new QTreeView(frame_.frameWidget());
    view->setObjectName(objectName);
    field = view;
    setUp(view);
    view->setParent(panel);
    panel->layout()->addWidget(view);
    return view;
  };
  QTreeView* tree = makeView(first ? QStringLiteral("shellTree1") : QStringLiteral("shellTree2"), treeField,
                             setupShellTree, first ? firstTreePanel : secondTreePanel);
  QTreeView* list = makeView(first ? QStringLiteral("shellList1") : QStringLiteral("shellList2"), listField,
                             setUpFileList, first ? firstListPanel : secondListPanel);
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
  loadFilters();
  QComboBox* box = first ? firstFilterBox : secondFilterBox;
  const int index = first ? settings->fileBrowserFilter1 : settings->fileBrowserFilter2;
  {
    const QSignalBlocker quiet(box);
    box->setCurrentIndex(std::clamp(index, 0, std::max(0, box->count() - 1)));
  }
  filterChanged(box);
  // By name until the stored columns say otherwise.
  list->sortByColumn(0, Qt::AscendingOrder);
  restoreFileListColumns(list, first ? settings->fileList1ColumnWidths : settings->fileList2ColumnWidths);
  frame_.setStatusBarText((u"Done creating shell objects for '" + name + u"' window...").c_str(), 0);
}

void FileBrowserCommands::loadFilters() {
  if (filtersLoaded) return;
  filtersLoaded = true;
  EditorSettings* settings = appSettings();
  if (!settings) return;
  std::vector<std::u16string> filters;
  settings->FileFilters.toUnicodeStringArray(filters);
  for (QComboBox* box : {firstFilterBox, secondFilterBox}) {
    const QSignalBlocker quiet(box);
    box->clear();
    for (const std::u16string& filter : filters) box->addItem(QString::fromStdU16String(filter));
    if (!filters.empty()) box->setCurrentIndex(0);
  }
}

void FileBrowserCommands::filterChanged(QComboBox* box) {
  EditorSettings* settings = appSettings();
  if (!settings) return;
  QTreeView* list = box == firstFilterBox ? firstList : box == secondFilterBox ? secondList : nullptr;
  QFileSystemModel* model = modelOf(list);
  if (!model) return;
  const QString text = box->currentText();
  const qsizetype open = text.indexOf(u'(');
  if (open < 0) return;
  QString patterns = text.mid(open + 1).trimmed();
  if (!patterns.endsWith(u')')) return;
  patterns.chop(1);
  QStringList filters;
  for (const QString& pattern :
       patterns.split(QRegularExpression(QStringLiteral("[;,]")), Qt::SkipEmptyParts))
    filters.append(pattern.trimmed());
  // "*.*" means every file here, also those without a dot.
  if (filters.contains(QStringLiteral("*.*"))) filters = {QStringLiteral("*")};
  model->setNameFilters(filters);
  (box == firstFilterBox ? settings->fileBrowserFilter1 : settings->fileBrowserFilter2) = box->currentIndex();
}

void FileBrowserCommands::togglePane(uint32_t bit) {
  EditorSettings* settings = appSettings();
  if (!started() || !settings) return;
  settings->Flags4 ^= bit;
  frame_.applyViewSettings(0);
}

void FileBrowserCommands::toggleFirstPane() {
  togglePane(EditorSettings::kFirstShellPane);
}

void FileBrowserCommands::toggleSecondPane() {
  togglePane(EditorSettings::kSecondShellPane);
}

// A panel shown or hidden by the view settings themselves is not the user's choice, and a panel
// hidden with its window, or behind another tab, is still not hidden itself.
void FileBrowserCommands::paneVisibilityChanged(int pane) {
  RuntimeState* state = appEngineState();
  EditorSettings* settings = appSettings();
  if (!state || !settings || !state->viewSettingsGate || state->shuttingDown.load()) return;
  const uint32_t bit = pane == 1 ? EditorSettings::kFirstShellPane : EditorSettings::kSecondShellPane;
  const bool shown = !frame_.fileBrowserDock(pane)->isHidden();
  if (shown) makeShownPanes();
  if (bool(settings->Flags4 & bit) == shown) return;
  settings->Flags4 ^= bit;
  frame_.applyViewSettings(0);
}

void FileBrowserCommands::splitterMoved(int pane) {
  if (EditorSettings* settings = appSettings(); settings && started())
    (pane == 1 ? settings->HorzSplit2PositionV16 : settings->HorzSplit2Position2V16) =
        firstPercent(splitter(pane));
}

void FileBrowserCommands::refresh() {
  if (!started()) return;
  if (firstTree) {
    rereadFolder(firstList);
    rereadFolder(firstTree);
  }
  if (secondTree) {
    rereadFolder(secondList);
    rereadFolder(secondTree);
  }
}

void FileBrowserCommands::newFolder() {
  if (!started()) return;
  struct Pane {
    QTreeView* list;
    QDockWidget* panel;
  };
  for (const Pane& pane :
       {Pane{firstList, frame_.fileBrowserDock(1)}, Pane{secondList, frame_.fileBrowserDock(2)}}) {
    QTreeView* list = pane.list;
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

void FileBrowserCommands::showSelectedFolder(QTreeView* tree) {
  if (!tree || (tree != firstTree && tree != secondTree)) return;
  QFileSystemModel* model = modelOf(tree);
  if (!model) return;
  frame_.setStatusBarText(model->filePath(tree->currentIndex()).toStdU16String().c_str(), 0);
}

void FileBrowserCommands::openFromList(QTreeView* list, const QModelIndex& index) {
  if (!started() || !list || (list != firstList && list != secondList)) return;
  QFileSystemModel* model = modelOf(list);
  if (!model) return;
  // A folder opens in the pane itself.
  if (index.isValid() && model->isDir(index)) {
    QTreeView* tree = list == firstList ? firstTree : secondTree;
    if (QFileSystemModel* treeModel = modelOf(tree))
      tree->setCurrentIndex(treeModel->index(model->filePath(index)));
    return;
  }
  QModelIndexList rows = list->selectionModel()->selectedRows(0);
  std::sort(rows.begin(), rows.end(),
            [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
  for (const QModelIndex& row : rows) {
    if (model->isDir(row)) continue;
    const QString path = model->filePath(row);
    if (path.isEmpty()) continue;
    frame_.openFileInNewTab(path.toStdU16String());
  }
}

void FileBrowserCommands::saveListColumns(int pane, StrStoreExW& text) {
  saveFileListColumns(pane == 1 ? firstList : secondList, text);
}

bool FileBrowserCommands::selectedFolder(int pane, StrStoreW& out) const {
  QTreeView* tree = pane == 1 ? firstTree : secondTree;
  QFileSystemModel* model = modelOf(tree);
  if (!model) return false;
  out.setString(model->filePath(tree->currentIndex()).toStdU16String().c_str());
  return true;
}

void FileBrowserCommands::applyWatchSetting() {
  EditorSettings* settings = appSettings();
  if (!settings) return;
  for (QTreeView* view : {firstTree, firstList, secondTree, secondList})
    if (QFileSystemModel* model = modelOf(view))
      model->setOption(QFileSystemModel::DontWatchForChanges, !(settings->Flags2V45 & 0x100));
}
