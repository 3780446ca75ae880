// The results pane's commands: which optional pages of the results window are shown (their
// toggles in the "Results Window Tabs" submenu), choosing a message in the results window's lists
// and trees (the caret goes to its place) and stepping through the messages of the visible page
// (Next Message, Previous Message).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "editor/windowframe.h"

class QAction;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;
struct EditorMessageRecord;

class ResultsCommands : public CommandFamily {
 public:
  explicit ResultsCommands(WindowFrame& frame);

  // Makes Next Message and Previous Message and connects the message lists' selection and clicks
  // (once, when the results window's pages are set up).
  void makeItems();
  // Makes the "Results Window Tabs" submenu of the View menu: the optional pages' toggles and All
  // Tabs (once, when the results window's pages are set up).
  void makePageItems();

  // The optional pages' toggles: each flips its page's bit; Warnings is shown or hidden at once,
  // the others by the interface refresh.
  void toggleWarningsPage();
  void toggleLinePage();
  void toggleGroupedPage();
  void toggleAccessibilityPage();
  void toggleStylesPage();
  void toggleLinksPage();
  void toggleStructurePage();
  void toggleScratchPage();
  // All Tabs: every optional page but Warnings.
  void showAllResultsPages();
  // The toggles' check marks follow the pages' bits (as the submenu opens).
  void updatePageChecks();

  // Moves to a message unless the same one was moved to less than 750 ms ago (a click and its
  // selection event move once); noMove 1 makes it current without moving.
  void jumpToMessage(Document* document, EditorMessageRecord* message, int noMove);
  // Options: 0x08 no move; 0x10 take the message from a view (0x02 the visible page's, 0x01
  // Grouped, 0x04 Styles, 0x20 Accessibility tree, 0x40 the Line list, which wins).
  int jumpToSelectedMessage(EditorMessageRecord* message, int options);
  // A click (flags 1) or double-click (2) in a list or tree: its selected row's message, and the
  // focus to the editor when the settings say so (the frame's jumpToMessageFromView).
  void jumpToSelectedRowMessage(QObject* sender, int flags);
  // A tree's selection changed (null: no tree).
  void treeSelectionChanged(QTreeWidget* tree);
  // Options: 0x02 errors and warnings only; 0x04, 0x08, 0x10, 0x20 first switch to the Main,
  // Grouped, Styles, Accessibility page; 0x40 leave the focus where it is.
  void stepMessage(QObject* sender, int options);
  // Next Message (Alt+Down) and Previous Message (Alt+Up).
  void showNextMessage(QObject* sender = nullptr);
  void showPreviousMessage(QObject* sender = nullptr);
  // The message selected on the visible results page, or null.
  EditorMessageRecord* selectedMessage();
  // The list or tree of a results page; null for the other pages.
  QTreeWidget* messagesViewOfPage(QWidget* sheet);

  QMenu* ViewWindowsResultsWindowTabs = nullptr;
  QAction* ViewNextMessage = nullptr;
  QAction* ViewPreviousMessage = nullptr;

 private:
  // Flips a page's bit of the settings (by its row of the pages' table).
  void togglePage(size_t page);
  void listSelectionChanged(QTreeWidget* sender, QTreeWidgetItem* item, bool selected);
  void showNoMessagesBox();
  void stepInList(QTreeWidget* list, int options);
  void stepInTree(QTreeWidget* tree, int options);
  void stepBackInList(QTreeWidget* list);
  void stepBackInTree(QTreeWidget* tree);

  // The pages' toggles in the order of the pages' table.
  std::vector<QAction*> pageItems_;
  EditorMessageRecord* lastJumpMessage = nullptr;  // only compared, never used
  uint64_t lastJumpTime = 0;
};
