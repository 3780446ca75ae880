// The document tabs: stepping between them, moving and closing them, and their menus.
#pragma once

#include <QPoint>

#include "editor/windowframe.h"

class QAction;
class QTabBar;

class TabCommands : public CommandFamily {
 public:
  explicit TabCommands(WindowFrame& frame);

  // Makes Previous and Next Document (the View menu's first items) and the editor toolbar's First
  // and Last Document buttons.
  void makeItems();
  // Makes the View menu's First and Last Document items, which run the buttons; they come after
  // the View menu's items made before them.
  void makeFirstLastItems();
  // Previous and Next Document (and their Ctrl+Tab keys) follow the count of a strip's tabs.
  void updateItems(const QTabBar* tabs);
  // The View menu's document items as it opens, by the strip's count and current tab.
  void updateViewMenuItems(const QTabBar* tabs);
  // The First and Last buttons follow a strip's visible tabs (null: the current strip).
  void updateFirstLastButtons(QTabBar* tabs);

  // The previous and the next tab of the current strip, round past the ends; hidden tabs are not
  // skipped. The browser's Back and Forward buttons (sender) leave the editor page where it is.
  void showPreviousDocument(QObject* sender = nullptr);
  void showNextDocument(QObject* sender = nullptr);
  // The first visible tab (the last when every other is hidden); the tab selection's result.
  int showFirstDocument();
  // The last visible tab (the first when every other is hidden).
  void showLastDocument();
  // A middle click closes the document of the tab under the mouse; other buttons do nothing.
  void closeTabOnMiddleClick(QTabBar* tabs, Qt::MouseButton button, QPoint position);

  QAction* ViewPreviousDocument = nullptr;
  QAction* ViewNextDocument = nullptr;
  QAction* ViewFirstDocument = nullptr;
  QAction* ViewLastDocument = nullptr;
  QAction* FirstTabBtn = nullptr;
  QAction* LastTabBtn = nullptr;
};
