// The Open Documents pane's commands: its list's clicks and column sorting, Refresh, AutoSize
// Columns, and the pane's pop-up menu with Close.
#pragma once

#include "editor/windowframe.h"

class QAction;
class QMenu;

class OpenDocumentsCommands : public CommandFamily {
 public:
  explicit OpenDocumentsCommands(WindowFrame& frame);

  // Makes the list's columns menu with AutoSize Columns, set as the list's pop-up menu.
  void makeColumnsMenu();
  // Makes Refresh among the list's own items and connects the list's clicks and its header's
  // column clicks.
  void makeListItems();
  // Makes Close in the pane's pop-up menu before `before` (null: at the end) and prepares the
  // menu as it opens. saveItem and copyPathItem, the other families' items there that act on the
  // selected document, follow the selection with Close (either may be null).
  void makePopupItems(QMenu* popup, QAction* before, QAction* saveItem, QAction* copyPathItem);

  // The pop-up menu's items follow whether a document is selected in the list.
  void updatePopupMenu();
  // Closes the document selected in the list.
  void closeSelectedDocument();
  // Fills the list again and gives the focus back to the document view.
  void refreshList();
  // Each column takes the width of its contents.
  void autoSizeColumns();
  // Brings the document of the clicked row to the front.
  void showClickedDocument();
  // The list is sorted by a column (0 to 3), which the settings remember.
  void sortByColumn(int column);

  QAction* OpenedClose = nullptr;
  QAction* OpenedRefresh = nullptr;
  QAction* OpenedAutoSize = nullptr;
  QMenu* OpenedPopupMenu = nullptr;

 private:
  QMenu* popup_ = nullptr;
  QAction* saveItem_ = nullptr;
  QAction* copyPathItem_ = nullptr;
};
