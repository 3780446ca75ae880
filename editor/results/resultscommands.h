// The results pane's commands: which optional pages of the results window are shown (their
// toggles in the "Results Window Tabs" submenu), what a change of page fills, the results pop-up
// menu and the tabs' pop-up menu with their options and the message options, the Message Window,
// Clear Results and sorting by a column, choosing a message in the results window's lists and
// trees (the caret goes to its place) and stepping through the messages of the visible page (Next
// Message, Previous Message).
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

// The items of other families and of the window that the results pop-up menus show among the
// family's own, in the window's order (null: not there).
struct ResultsPopupParts {
  QAction* validate = nullptr;
  QAction* hideResultsWindow = nullptr;
  QAction* checkLinks = nullptr;
  QAction* stopCheckingLinks = nullptr;
  QMenu* linksColumns = nullptr;
  QAction* resetLinkCache = nullptr;
  QAction* networkOptions = nullptr;
  QAction* exportLinksAll = nullptr;
  QAction* exportLinksBad = nullptr;
  QAction* exportLinksCsvAll = nullptr;
  QMenu* copyToClipboard = nullptr;
  QMenu* saveToFile = nullptr;
  // Other Options' More Options (the options commands') and the results lists' Refresh.
  QAction* moreOptions = nullptr;
  QAction* refreshView = nullptr;
  // The items whose icons Copy Link and Open Link in Browser show.
  QAction* copy = nullptr;
  QAction* browser = nullptr;
};

class ResultsCommands : public CommandFamily {
 public:
  explicit ResultsCommands(WindowFrame& frame);

  // Makes Next Message and Previous Message and connects the message lists' selection and clicks
  // (once, when the results window's pages are set up).
  void makeItems();
  // Makes the "Results Window Tabs" submenu of the View menu: the optional pages' toggles and All
  // Tabs; the tabs' pop-up menu's Hide Results Window and Tabs; Clear Results; connects the
  // Message Window's item (made in the View menu when it is there), the page changes and the
  // column clicks (once, when the results window's pages are set up).
  void makePageItems(QMenu* tabsPopup, QAction* messageWindowItem);
  // Sets out the results pop-up menu and the tabs' pop-up menu with the family's items and the
  // parts of others, and gives the lists, trees and page tabs their menus (once, after the Links
  // page's items are made).
  void makePopupMenus(const ResultsPopupParts& parts);

  // Makes the View menu's Next and Previous Results Window Tab (after a separator) and their
  // editor toolbar buttons, Previous first (once, with the View menu's tool items).
  void makeTabStepItems();
  // Makes the results pop-up's Other Options submenu (when no one made it yet) with Single Click
  // Focus and Select Text, checked from the settings as it opens (once, with the menus).
  void makeOtherOptionsItems(QMenu* tabsPopup);

  // Next and Previous Results Window Tab: the next visible tab either way round (wrapping); the
  // results window is shown instead while it is hidden.
  void showNextResultsPage();
  void showPreviousResultsPage();
  // Steps the results window's pages by direction (1 next, -1 previous), skipping hidden ones.
  void stepResultsPage(int direction);
  // Single Click Focus and Select Text flip their settings bits (Select Text refreshes the lists).
  void toggleMessageSingleClick();
  void toggleResultsSelect();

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
  // Shows the optional pages by their bits; an active page that gets hidden gives way to the Main
  // page (the interface refresh's part for the pages).
  void updatePageVisibility();
  // The toggles' check marks follow the pages' bits (as the submenu opens).
  void updatePageChecks();

  // A change of page fills the page (the scratch pads are loaded on first use).
  void pageChanged();
  // Hides the results window (the tabs' pop-up's F9), and the page control's close button, which
  // hides it while it is shown.
  void closeResultsWindow();
  void closeResultsWindowIfShown();
  // Clear Results, and a click on a column's heading of a message list or the tag counts.
  void clearResults();
  void sortMessages(QTreeWidget* list, int column);
  void sortTagCounts(int column);
  // May the Message Window close now (asks while it is locked open); the View menu's Message.
  bool confirmCloseMessageWindow();
  void toggleMessageWindow();

  // The pop-up menus as they open: the results menu adapts to the page in front, the document and
  // the selection; the Links, Other Options and Message Options submenus show their states.
  void preparePopupMenu();
  void prepareTabsPopupMenu();
  void updateOptionChecks();
  void updateLinksChecks();
  void prepareMessageOptions();
  // Show Only Bad Links When >500.
  void toggleOnlyBadLinks();
  // Copies the absolute addresses of the selected Links rows, one a line.
  void copyLinkToClipboard();
  // Opens the link of the run-time item (the sender) in a new tab.
  void openLinkInEditor(QObject* sender);
  // Other Options.
  void toggleJumpToFirstMessage();
  void toggleLargerFont();
  void toggleMessageWindowShowsAll();
  void toggleMessageWindowLock();
  // Message Options: the flag items (the sender carries the flag), the type overrides and the
  // disabling by ID or exact text (the sender carries the ID or text), the engine options' pages
  // and the quick help.
  void enableMessageFlag(QObject* sender);
  void disableMessageFlag(QObject* sender);
  void showFlagHelp(QObject* sender);
  void changeMessageType(QObject* sender);
  void disableMessagesById(QObject* sender);
  void disableMessagesByText(QObject* sender);
  void showFlagOptions();
  void showMessageIdOptions();
  void showMessageOptionsHelp();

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
  QAction* ViewResultsPagesLinksColumns = nullptr;
  QAction* ResultsListClear = nullptr;
  QAction* ResultsTabPopupHideResultsWindow = nullptr;
  QMenu* ResultsTabPopupTabs = nullptr;
  QMenu* ResultsPopupMessageOptions = nullptr;
  QMenu* ResultsPopupOptions = nullptr;
  QMenu* ResultsPopupLinks = nullptr;

 private:
  // Flips a page's bit of the settings (by its row of the pages' table).
  void togglePage(size_t page);
  // The window as the engine's calls take their owner.
  intptr_t ownerHandle() { return reinterpret_cast<intptr_t>(frame_.frameWidget()); }
  // Loads the scratch pads' files (on the Scratch page's first showing).
  void loadScratchPads();
  void addMessageFlagItem(int flag);
  // Flips a flag item's program flag after asking (enable true: switch it on).
  void changeMessageFlag(QObject* sender, bool enable);
  void listSelectionChanged(QTreeWidget* sender, QTreeWidgetItem* item, bool selected);
  void showNoMessagesBox();
  void stepInList(QTreeWidget* list, int options);
  void stepInTree(QTreeWidget* tree, int options);
  void stepBackInList(QTreeWidget* list);
  void stepBackInTree(QTreeWidget* tree);

  // The pages' toggles in the order of the pages' table.
  std::vector<QAction*> pageItems_;
  QMenu* tabsPopup_ = nullptr;
  QMenu* tabLinks_ = nullptr;
  QAction* messageOptionsSeparator_ = nullptr;
  QAction* changeTypeItems_[5] = {};
  QMenu* changeTypeMenu_ = nullptr;
  QAction* disableById_ = nullptr;
  QAction* disableByText_ = nullptr;
  QAction* onlyBadLinks_ = nullptr;
  QAction* jumpToFirst_ = nullptr;
  QAction* selectText_ = nullptr;
  QAction* singleClickFocus_ = nullptr;
  QAction* largerFont_ = nullptr;
  QAction* showsAll_ = nullptr;
  QAction* showMessageWindow_ = nullptr;
  QAction* lockMessageWindow_ = nullptr;
  QAction* validateItem_ = nullptr;
  QAction* exportLinksAll_ = nullptr;
  QAction* exportLinksBad_ = nullptr;
  QMenu* copyToClipboard_ = nullptr;
  QAction* copyItem_ = nullptr;
  QAction* browserItem_ = nullptr;
  // The run-time items of the Links page's selected link (made at each opening on that page).
  std::vector<QAction*> runtimeLinkItems_;
  // How often the Links page became the active page in this run.
  int linksPageActivations_ = 0;
  EditorMessageRecord* lastJumpMessage = nullptr;  // only compared, never used
  uint64_t lastJumpTime = 0;
};
