// The two file-browser panes: a folder tree over a file list with its filters, and opening what is chosen.
#pragma once

#include <cstdint>

#include "core/strstoreexw.h"
#include "core/strstorew.h"
#include "editor/windowframe.h"

class QAction;
class QComboBox;
class QMenu;
class QModelIndex;
class QSplitter;
class QTreeView;
class QWidget;

class FileBrowserCommands : public CommandFamily {
 public:
  explicit FileBrowserCommands(WindowFrame& frame);

  // Makes each pane's tree and list panels in its dock's splitter, with the list's filter box, and
  // the file list's pop-up menu (New Folder, Refresh).
  void makeItems();
  // The View menu's Refresh Shell Windows (F5), at its place in the View menu.
  void makeRefreshItem();
  // The Windows submenu's Shell 1 (Alt+F9) and Shell 2, at its end, and the editor toolbar's File
  // Browser button.
  void makeWindowItems(QMenu* windows);
  // The Windows submenu's Shell 1 and Shell 2 checked by the panes' bits.
  void updateWindowItems();

  // Makes the tree and list of each pane whose panel is shown and has none yet (not while the
  // window is under construction); a stored start folder that is gone is forgotten.
  void makeShownPanes();
  // Shell 1 and Shell 2: a pane's bit switched, and the view settings applied.
  void toggleFirstPane();
  void toggleSecondPane();
  // A pane's panel (1 or 2) shown or hidden by the user: the pane is made when first shown, and
  // its bit follows.
  void paneVisibilityChanged(int pane);
  // F5: the panes' folders read again.
  void refresh();
  // A new folder in the folder of the focused file list, its name open for editing.
  void newFolder();
  // The folder selected in a pane's tree, in the status bar.
  void showSelectedFolder(QTreeView* tree);
  // A double click in a file list: a folder opens in the pane, the selected files in new document
  // tabs in list order.
  void openFromList(QTreeView* list, const QModelIndex& index);
  // A pane's (1 or 2) list column text, and the folder selected in its tree (false without one).
  void saveListColumns(int pane, StrStoreExW& text);
  bool selectedFolder(int pane, StrStoreW& out) const;
  // The panes' models watch their folders while the setting asks for it.
  void applyWatchSetting();

  // The panes' trees and lists (null until made) and the lists' filter boxes.
  QTreeView* firstTree = nullptr;
  QTreeView* firstList = nullptr;
  QTreeView* secondTree = nullptr;
  QTreeView* secondList = nullptr;
  QComboBox* firstFilterBox = nullptr;
  QComboBox* secondFilterBox = nullptr;
  QMenu* listPopupMenu = nullptr;
  QAction* ViewRefreshShellWindows = nullptr;
  QAction* ViewShell1 = nullptr;
  QAction* ViewShell2 = nullptr;
  QAction* ViewShell1Btn = nullptr;

 private:
  // One pane's tree and list (pane 1 or 2); nothing when the tree exists or while the window is
  // under construction.
  void makePane(int pane, const char16_t* windowName, const StrStoreW& startFolder);
  // The filter boxes' items from the settings, once per run.
  void loadFilters();
  // A filter chosen: the list shows the files of its patterns, and the choice is stored.
  void filterChanged(QComboBox* box);
  // A pane's splitter moved: its position is stored.
  void splitterMoved(int pane);
  // A pane's bit switched by a click on Shell 1 or 2, or by its panel shown or hidden.
  void togglePane(uint32_t bit);
  QSplitter* splitter(int pane);

  QWidget* firstTreePanel = nullptr;
  QWidget* firstListPanel = nullptr;
  QWidget* secondTreePanel = nullptr;
  QWidget* secondListPanel = nullptr;
  bool filtersLoaded = false;
};
