// The main window's panes and toolbars set-up: run-time settings of the page controls, the document
// tab strips, the file-browser panes, the toolbars, the result trees and list views and the dockable
// panels, scaled for the screen's pixels per inch; the stored text of a file list's column widths
// and sort column; enabling both main windows at once; and the owner window of engine dialogs. The
// controls are handed in; the main window's handlers and the Batch Wizard window are reached
// through DocumentWindowServices.
//
// Controls: page controls are QTabWidgets, document tabs QTabBars, the file browser's list and
// folder tree QTreeViews over a QFileSystemModel, toolbars QToolBars and the menu bar a QMenuBar,
// result trees and list views QTreeWidgets, dockable panels QDockWidgets.
//
// Qt has no counterpart for the tab strips' cut corners, row indent and overlap, gradients, card
// frame colours, hot-track colours and tab-list menu button: they are left out. A tab bar has no
// rows either: it scrolls, and the multi-line rule is still decided and kept on the bar.
//
// Column-width text: the integer list "1," count "," then the sort column, -1, -1 and each
// column's width ("1,7,2,-1,-1,200,80,120,150,"). The sort column is 0 for none, else the column's
// number from 1, negative for a descending sort.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/strstoreexw.h"

class QDockWidget;
class QMenuBar;
class QObject;
class QTabBar;
class QTabWidget;
class QToolBar;
class QTreeView;
class QTreeWidget;

// Flags 8 the results window's page control (tabs on top), 0x10 the main page control; 0, or -1
// for a null control.
int scaleTabControlMetrics(QTabWidget* control, int flags);

// The file browser's file list (details view, several selected, hidden files shown, dragging and
// dropping files, its pop-up menu and double-click) and folder tree (folders only, hidden ones too).
// Each makes its QFileSystemModel when it has no model.
void setUpFileList(QTreeView* list);
void setupShellTree(QTreeView* tree);

// Flags 1 the first set-up (no tabs, movable, at the bottom, no tab stop, the editor pop-up menu and
// the window's handlers), then as flags 2: the colour and the multi-line rule.
void setupDocumentTabs(QTabBar* tabs, int flags);
// The multi-line rule: the option (Flags5 bit 0x4000) is on and at most maxDocuments are open.
bool documentTabsMultiLine(uint32_t flags5, int openDocuments, int maxDocuments);
// What the last set-up decided for the bar.
bool documentTabsMultiLine(const QTabBar* tabs);

// Flags 1 the main menu bar's toolbar, 2 the Batch Wizard's, 4, 8, 0x10, 0x20 the other toolbars:
// item margins scaled for the screen; a menu bar's toolbar cannot be closed.
void setupToolbar(QToolBar* toolbar, int flags);
// Flags 1 or 2: the menu bar stays in its window (shortcuts work there).
void setupToolbar(QMenuBar* menuBar, int flags);

// Kinds: 1 the grouped-messages tree, 2 style messages, 8 accessibility, 0x10 all three (the main
// window's). Rows of the scaled item height (16 for 0 or less); an item whose kResultTreeRichText
// data is true (a group caption) shows its text as rich text. 0, or -1 for a null tree.
int setupTreeViews(QTreeWidget* tree, int kind, int itemHeight);
constexpr int kResultTreeRichText = 0x0100 + 40;  // Qt::UserRole + 40
// The row height the last set-up gave the tree; 0 when it had none.
int resultTreeRowHeight(const QTreeWidget* tree);

// The column-width text of a sort column and the columns' widths.
void columnWidthText(int sortColumn, const std::vector<int>& widths, StrStoreExW& out);
// What a column-width text restores into a list of columnCount columns at a density: nothing for
// fewer than 5 values or fewer than 4 columns; the sort column when it is not 0 and within
// -columnCount..columnCount; each width above scaled 5 and below scaled 1024 pixels. Widths beyond
// the list's columns are ignored.
struct ColumnRestore {
  std::optional<int> sortColumn;
  std::vector<std::optional<int>> widths;
};
ColumnRestore columnsFromWidthText(const StrStoreExW& text, int columnCount, int pixelsPerInch);
void restoreFileListColumns(QTreeView* list, const StrStoreExW& text);
// Null list: the text stays.
void saveFileListColumns(QTreeView* list, StrStoreExW& text);
// The sort column of a list in the column-width text's form, and setting it.
int shellListSortColumn(const QTreeView* list);
void setFileListSortColumn(QTreeView* list, int sortColumn);

// On a screen other than 96 pixels per inch, the panel's title-bar buttons get scaled 19 pixels.
void scaleTitleBarButtons(QDockWidget* panel);
// The button size the last call gave the panel; 0 when none.
int titleBarButtonSize(const QDockWidget* panel);
// Empties a list view and turns its hot tracking off.
void clearListView(QTreeWidget* list);
// Enables or disables the main window and the Batch Wizard window (when they exist).
void setMainWindowsEnabled(bool enabled);
// The owner of engine dialogs: 0 without flag 1; the Batch Wizard window for its About menu item;
// else the main window, or 0 without one. The window's QWidget* as an integer.
intptr_t getOwnerWindowHandle(QObject* sender, int flags);
