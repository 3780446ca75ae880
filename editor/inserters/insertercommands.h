// Text inserters and insertion: the inserter toolbars, Repeat Last, the Tags menu and the line commands.
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <string>

#include "editor/windowframe.h"

class EditView;
class InserterItem;
class QAction;
class QMenu;
struct TagsMenuRow;

class InserterCommands : public CommandFamily {
 public:
  explicit InserterCommands(WindowFrame& frame);

  // ---- The inserter toolbars and their items (insertercommands.cpp) ----
  // Makes the View menu's Inserters submenu with its toggles and the Inserters submenu of
  // configurationFiles (the Options menu's Edit Configuration Files, or the Options menu itself)
  // with each inserter's Edit and Reload Configuration; the inserters' items run through the family
  // from then on.
  void makeInserterMenus(QMenu* configurationFiles);
  // Flags 1: open the inserter's configuration file in a new tab; 2: rebuild its toolbar from the
  // file; 0x10: hide it and clear its bit. Nothing without the inserter or while shutting down. 0.
  int openOrReloadInserter(int32_t id, int flags);
  // View > Inserters: each item shows or hides its inserter's toolbar; All and None all of them.
  void toggleHtmlInserter();
  void toggleCssInserter();
  void togglePhpInserter();
  void toggleUserInserter();
  void toggleJavaScriptInserter();
  void showAllInserters();
  void hideAllInserters();
  // The View > Inserters items' check marks follow the inserters shown (as the submenu opens).
  void checkShownInserters();
  // Options > Edit Configuration Files > Inserters: opens an inserter's configuration file in a
  // tab, or rebuilds its toolbar from the file.
  void editInserterConfiguration(int32_t id);
  void reloadInserterConfiguration(int32_t id);
  // An inserter item chosen from its toolbar (or again by Repeat Last).
  void runInserterItem(QAction* item, InserterItem* record);
  void runInserterProgram(InserterItem* record);
  // Starts an inserter's program; 0 started, else 2 (no such file) or 5 (not executable) or -1.
  using InserterProgramStarter = std::function<int(const QString& program, const QStringList& arguments)>;
  static void setInserterProgramStarter(InserterProgramStarter starter);
  QMenu* ViewInserters = nullptr;
  QMenu* OptionsInserters = nullptr;

  // ---- Text insertion, Repeat Last, the Tags menu and the line commands
  //      (textinsertioncommands.cpp) ----
  // The Tags menu's items from its table, in the window's Tags menu.
  void makeTagsMenu(QMenu* tags);
  // The Edit menu's Advanced submenu with the line commands, and the document views' key bindings
  // (once the edit views are set up).
  void makeLineItems();
  // Puts start before and end after the selection of the focused edit view (both at the caret
  // without one) as one undo step; options as insert_options (textinsertion.h); item: the inserter
  // item whose line texts apply, or null. Nothing when the focus is not on an edit view showing a
  // document; a read-only document gets a message box. 0. The family's commands insert through
  // the frame's insertTextPair, which runs this.
  int insertText(const char16_t* start, const char16_t* end, const InserterItem* item, int options);
  // Whether the document of the current tab declares XHTML in one of its first two lines.
  bool isCurrentDocumentXhtml();
  // Remembers a repeatable command's item for F4, offering the F4 tip when the same item is chosen
  // again by hand. The edit views as sender (and null) change nothing.
  // kind: 1 a menu command, 0 an inserter item (run again through runInserterItem).
  void rememberForRepeatLast(QObject* sender, int kind = 1);
  // F4 and Shift+F4: runs the remembered item again.
  void repeatLast();
  // A text item of the Tags menu: inserts its row's texts (item: the item chosen).
  void insertTagsItem(const TagsMenuRow& row, QObject* item);
  // Ctrl+B and Ctrl+I insert <strong> and <em> (strong) or <b> and <i>.
  void useStrongEmphasisKeys(bool strong);
  // The Edit menu's Advanced line commands; each acts on the focused edit view only.
  void deleteLine();
  void deleteToEndOfLine();
  void deleteWordToLeft();
  void deleteWordToRight();
  void duplicateLine();
  // Shift+Enter: a line break as Enter makes it.
  void newLine();
  // -1 nothing remembered, 0 an inserter item, 1 a menu item.
  int repeatLastKind = -1;
  QPointer<QObject> repeatLastItem;
  // The F4 tip is offered at most once per run.
  static inline bool repeatLastTipOffered = false;
  // Items of the Tags menu that others work on: Insert Color (the tools' command), Comment (an
  // inserter's icon), and the bold and italic items that take Ctrl+B and Ctrl+I.
  QAction* TagsColor = nullptr;
  QAction* TagsComment = nullptr;
  QAction* TagsTextSTRONG = nullptr;
  QAction* TagsTextEM = nullptr;
  QAction* TagsBold = nullptr;
  QAction* TagsItalic = nullptr;

  // The Tags menu's places for Insert Auto End Tag and the Insert Time/Date submenu, whose items and
  // commands are the tag commands'.
  QAction* TagsInsertAutoEndTag = nullptr;
  QMenu* TagsInsertTimeDateSubmenu = nullptr;

 private:
  // The View > Inserters toggles, in the order of the inserters' table.
  QAction* inserterToggles_[5] = {};
};
