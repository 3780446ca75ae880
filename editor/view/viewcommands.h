// The View menu's commands: the display toggles, word wrap, the gutter bars, folding, the toolbars,
// panels and status bar, the external viewer, the window's repaint and the status bar's fields.
#pragma once

#include <cstdint>

#include "editor/windowframe.h"

class QAction;
class QMenu;
class QObject;
class EditorSettings;

class ViewCommands : public CommandFamily {
 public:
  explicit ViewCommands(WindowFrame& frame);

  // Makes the View menu's items (Status Bar, Link Information Panel, the Editor, Menus and
  // Toolbars submenus, the Windows submenu's Document Structure and Open Documents), the editor
  // toolbar's view buttons and the status bar's pop-up item. The Windows submenu exists.
  void makeItems();
  // Makes the Edit menu's Fold submenu and Clear Highlights, the hidden Gutter item at the end of
  // the View menu, and takes the status bar fields' clicks, the splitters' moves and the main
  // toolbar's own close.
  void makeEditMenuItems();
  // Makes the Options menu's word-wrap items and the developer submenu's items.
  void makeOptionsItems();
  // Makes the View menu's Refresh Main Window (after the results window's tab items).
  void makeRefreshItem();

  // The external viewer's items follow whether the active view's document has text.
  void updateItems(bool hasText);
  // Check marks of the editor toolbar's buttons and the hidden Gutter item from the settings.
  void updateChecks();
  // The View menu's own check marks as it opens.
  void updateViewMenuChecks();
  // The Windows submenu's Document Structure and Open Documents check marks as it opens.
  void updateWindowsMenuChecks();
  // The Editor, Menus and Toolbars submenus' check marks as they open.
  void updateEditorMenu();
  void updateMenusMenu();
  void updateToolbarsMenu();
  // The Fold submenu as the Edit menu opens: enabled for a foldable active view, unless another
  // document view has the focus.
  void updateFoldMenu();

  // ---- Display toggles: each flips a bit of the settings and has the window apply them ----
  void toggleLineNumbers();
  void toggleGutter();
  void toggleRightMargin();
  // Shows or hides tabs, spaces and line ends as symbols in the document views.
  void toggleSpecialSymbols();
  void toggleSplitView();
  void toggleHorizontalSplit();
  void toggleFoldBar();
  void toggleBookmarkGutter();
  void toggleTagsMenu();
  void toggleDynamicHelp();
  void toggleMultiLineTabs();
  void toggleHorizontalRuler();
  void toggleVerticalRuler();
  void toggleWrapSymbol();
  void toggleTopTabs();
  void toggleLineHighlighting();
  // Word wrap and wrap at the right margin line (which switches word wrap on too) once started.
  void toggleWordWrap();
  void toggleWrapAtMargin();
  // All gutter bars (code folding, bookmarks, line numbers) at any time.
  void showAllGutterBars();
  // The developer-only submenu's items: nothing.
  void processSomething();
  void ignoreCrashItem();
  // Refresh Main Window: repaints the window and every control in it (against display corruption).
  void repaintWindow();

  // Opens the current document with the desktop's program for its type, saving it first when it
  // must be (asked, or at once when the options say so; sender: the item used, as the save takes it).
  void viewInExternalViewer(QObject* sender);

  // ---- Toolbars, panels and the status bar ----
  void toggleEditorToolbar();
  void toggleFileToolbar();
  void toggleMainToolbar();
  // The main toolbar was closed or shown by its own toggle: the setting follows it.
  void mainToolbarToggled();
  void showAllToolbars();
  void hideAllToolbars();
  void toggleLargeIcons();
  void toggleLockToolbars();
  void toggleStructure();
  void toggleOpenDocuments();
  void toggleStatusBar();
  void hideStatusBar();

  // ---- Folding and highlights of the active view ----
  void foldAllTopFolds();
  void foldAll();
  void unfoldAllTopFolds();
  void unfoldAll();
  void foldCurrentTop();
  // Fold All Here, Fold Tops Here, Unfold All Here and Unfold Tops Here, told apart by the item used.
  void foldHere(QObject* sender);
  void clearHighlights();

  // ---- The status bar's fields and the splitters ----
  // A click on the caret position's field goes to a line; one on the INS field switches overwrite.
  void statusFieldClicked(QObject* field);
  // The splitters' first panes as percentages, kept in the settings once started.
  void rememberViewsSplit();
  void rememberStructureSplit();

  // The View menu.
  QAction* ViewLinkInfoPanel = nullptr;
  QAction* ViewExternalViewer = nullptr;
  QAction* ViewStatusBar = nullptr;
  QAction* ViewGutter = nullptr;
  QMenu* ViewEditorSubmenu = nullptr;
  QAction* ViewSplitView = nullptr;
  QAction* ViewHorzSplit = nullptr;
  QMenu* ViewGutterBars = nullptr;
  QAction* ViewLineNumbers = nullptr;
  QAction* ViewBookmarkGutter = nullptr;
  QAction* ViewFoldBar = nullptr;
  QAction* ViewAllGutterBars = nullptr;
  QAction* ViewHorzRuler = nullptr;
  QAction* ViewVertRuler = nullptr;
  QAction* ViewRightMargin = nullptr;
  QAction* ViewSpecialSymbols = nullptr;
  QAction* ViewWordWrap = nullptr;
  QAction* ViewWordWrapAtMargin = nullptr;
  QAction* ViewWrapBookmark = nullptr;
  QAction* ViewLineHighlighting = nullptr;
  QAction* ViewMultiLineTabs = nullptr;
  QAction* ViewEditorMainTabs = nullptr;
  QMenu* ViewMenus = nullptr;
  QAction* ViewMenusTag = nullptr;
  QAction* ViewMenusDynamicHelp = nullptr;
  QMenu* ViewToolbars = nullptr;
  QAction* ViewToolbarsEditor = nullptr;
  QAction* ViewToolbarsFile = nullptr;
  QAction* ViewToolbarsMain = nullptr;
  QAction* ViewToolbarsAll = nullptr;
  QAction* ViewToolbarsNone = nullptr;
  QAction* ViewToolbarsLargeIcons = nullptr;
  QAction* ViewToolbarsLockToolbars = nullptr;
  QAction* ViewStructure = nullptr;
  QAction* ViewOpenDocuments = nullptr;
  // The main toolbar's external viewer and the editor toolbar's view buttons.
  QAction* ViewExternalBtn = nullptr;
  QAction* ViewSplitViewBtn = nullptr;
  QAction* ViewHorzSplitBtn = nullptr;
  QAction* ViewGutterBtn = nullptr;
  QAction* ViewLineNumbersBtn = nullptr;
  QAction* OptionsWordWrapBtn = nullptr;
  QAction* ViewSymbolsBtn = nullptr;
  QAction* LineHighlightButton = nullptr;
  // The status bar's pop-up menu.
  QAction* HideStatusBar = nullptr;
  // The Options menu.
  QAction* OptionsWordWrap = nullptr;
  QAction* OptionsWrapAtMargin = nullptr;
  // The Edit menu's Fold submenu and Clear Highlights.
  QMenu* FoldSubmenu = nullptr;
  QAction* EditFoldFoldAllTopFolds = nullptr;
  QAction* EditFoldFoldAll = nullptr;
  QAction* EditFoldUnfoldAllTopFolds = nullptr;
  QAction* EditFoldUnfoldAll = nullptr;
  QAction* EditFoldFoldCurrentTop = nullptr;
  QAction* EditFoldFoldAllHere = nullptr;
  QAction* EditFoldFoldTopsHere = nullptr;
  QAction* EditFoldUnfoldAllHere = nullptr;
  QAction* EditFoldUnfoldTopsHere = nullptr;
  QAction* EditClearHighlights = nullptr;
  // The developer-only submenu's items.
  QAction* OstrelProcessSomething = nullptr;
  QAction* CrashItem = nullptr;
  // The View menu's repaint.
  QAction* ViewRefreshMainWindow = nullptr;

 private:
  // Flips a bit of a settings word; false when there are no settings.
  static bool flip(uint32_t EditorSettings::*word, uint32_t bit);
  // A checkable item of a submenu of the family's own.
  QAction* makeCheckable(QMenu* menu, const char* name, const QString& text, const QString& hint = QString());
  // A submenu of the View menu at its place.
  QMenu* makeViewSubmenu(const char* name, const QString& title);
};
