// The links of the document: following, checking and listing them.
#pragma once

#include <string>

#include "editor/windowframe.h"

class QAction;
class QLabel;
class QMenu;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

// The Links page's commands: the link check of the current document (and the checker's start for
// a Batch Wizard job), Check and Stop following the checker's state, the page's toolbar and link
// information panel, the list's selection, double-click search and column sort, the link-checking
// options, help and support forum, the link information panel's switch, the column chooser and
// Reset Link Cache.
class LinkCommands : public CommandFamily {
 public:
  explicit LinkCommands(WindowFrame& frame);

  // The Links page's controls, which the window lays out, and the View menu's items that reach
  // the page.
  struct Page {
    QTreeWidget* list = nullptr;
    QWidget* infoPanel = nullptr;
    QLabel* link = nullptr;
    QLabel* absolute = nullptr;
    QToolBar* toolbar = nullptr;
    // The View menu's switch of the link information panel and its Links Tab Columns item.
    QAction* panelSwitch = nullptr;
    QAction* columnsItem = nullptr;
    // The Help menu's Links submenu, which takes the forum's link.
    QMenu* helpLinks = nullptr;
  };
  // Makes the page's toolbar buttons, the results pop-up menu's link-check items, the link
  // information panel's pop-up menu, the column chooser and the Help menu's forum link, and
  // connects the list's events (once, from the window's construction).
  void makeItems(const Page& page);

  // Check Links: the requeue mark honoured first, then the check with the Links page in front.
  void checkLinks();
  // The link check of the current document. Flags: 0x01 none (Check Links), 0x02 stay on the page
  // in front, 0x04 automatic check (0x10 also on stale results), 0x08 the Links page first. -1
  // shutting down; 0 no document, started, already running or an engine call failed; 2 automatic
  // on stale results; 3 automatic with nothing to check; 4 automatic while the document awaits its
  // validation result (or the rest of its intake).
  int runLinkCheck(int flags);
  void stopCheckingLinks();
  // Makes Reset Link Cache at the end of a results pop-up menu (the results commands give it its
  // place among the Links items later).
  void makeResetCacheItem(QMenu* popup);
  // Reset Link Cache: the engine forgets the links it checked, so that the next check checks
  // every link again.
  void resetLinkCheckCache();
  // Check Links and Stop follow the checker's state and the current document's links.
  void updateItems();
  // The Batch Wizard's start of the checker (flags 0x10: the fourth argument 0; 0x20: job flag
  // 0x10000): 2 running already, -1 no handle, -2 the job kind, -3 the run failed, 0 started.
  int startLinkCheckOnMainThread(int flags);
  void openLinkCheckingOptions();
  void showLinksHelp();
  void openSupportForum();
  // The list: a row's link in the information panel, the double-click search for the selected
  // link in the document (again: the next match), and the sort by a column.
  void showLinkInformation(QTreeWidgetItem* item);
  void findSelectedLink();
  void sortByColumn(int column);
  void toggleLinkInfoPanel();
  // The column chooser: its check marks (after keeping the shown columns in the settings), a column
  // item (its index in the chooser), All and Default.
  void saveColumnSettings();
  void updateColumnChecks();
  void toggleColumn(int index);
  void showAllColumns();
  void showDefaultColumns();

  QAction* LinksPlayBtn = nullptr;
  QAction* LinksStopBtn = nullptr;
  QAction* ResultsPopupCheckLinks = nullptr;
  QAction* ResultsPopupStopCheckingLinks = nullptr;
  QAction* ResultsPopupNetworkOptions = nullptr;
  QAction* ResultsPopupResetLinkCache = nullptr;
  QMenu* LinksColumns = nullptr;

 private:
  // An item of the page with its hint (as status and tool tip) and an editor image (-1: none).
  QAction* makePageItem(const char* name, const QString& caption, const QString& hint, int image,
                        int standardPixmap);

  Page page_;
  // The chooser's column items, in the order of its table.
  QAction* columnItems_[7] = {};
  // The link text the last double-click in the Links list searched for.
  std::u16string lastSearchedLinkText;
};
