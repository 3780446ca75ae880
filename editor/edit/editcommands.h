// Undo and Redo, Cut, Copy and Paste, the bookmarks and the editor's own help, and the editor's
// and the generic pop-up menus.
#pragma once

#include <functional>

#include "editor/windowframe.h"

class Document;
class EditDocument;
class EditView;
class QAction;
class QMenu;

class EditCommands : public CommandFamily {
 public:
  explicit EditCommands(WindowFrame& frame);

  // Makes Undo and Redo with the major-change items, Cut, Copy and Paste (the Edit menu, the main
  // toolbar, both pop-up menus and the hidden keys), the bookmark submenus and the Help item of
  // the editor pop-up's Selection submenu; the generic pop-up menu follows its control as it opens.
  void makeItems();
  // Gives the document views the window's editing keys and the bookmarks' markers.
  void connectViews(EditView* primary, EditView* secondary);
  // The items follow the view the enabling is judged by (elsewhere: the focus is on another
  // control), whether it may be written, and the current document's major-change copies.
  void updateItems(EditView* view, bool writable, bool elsewhere, Document* document);

  // Undo and Redo of the focused control; past its history, the current document's major change
  // (a tool's whole-document copy) after a question.
  void undo();
  void redo();
  void undoLastMajorChange();
  void redoLastMajorChange();
  // Runs one undo or redo step of a control; a failure is told in the status bar as what
  // ("Undo", "Redo") followed by " failed: " and the message, or " failed.". False when it failed.
  bool runGuardedEditStep(const char16_t* what, const std::function<void()>& step);
  // Puts the current document's undo (or redo) copy in its place: 0 swapped, 1 nothing to swap,
  // 2 declined, -1 the document is not in its list.
  int swapMajorChange(bool undo);
  // The clipboard commands (sender: the generic pop-up's items act on the control it opened on).
  void cut(QObject* sender = nullptr);
  void copy(QObject* sender = nullptr);
  void paste(QObject* sender = nullptr);
  // The numbered bookmarks 0 to 9 of the active view's document.
  void toggleBookmark(int n);
  void goToBookmark(int n);
  // A bookmark submenu as it opens: the Toggle items check the bookmarks set, the Go to items
  // enable them.
  void updateBookmarkMenu(QMenu* menu, bool toggle);
  // The Edit menu as it opens: the major-change items name the tool whose change they undo or redo.
  void updateEditMenu();
  void showSelectionHelp();

  // Makes the editor pop-up menu of both document views and both tab strips in its order: the
  // link items, the other commands' items in their places, the submenus that show the Tags, Fold,
  // File, Search and View menus and the bookmarks, and the Selection submenu with the selection
  // tools, Open File and Help (which the Edit menu's Selection submenu shows too).
  void makePopupMenu();
  // The pop-up menu as it opens, on the active edit view: the link items show only on a web link;
  // the other items follow the view, the clipboard and the current document.
  void updatePopupMenu();
  // The generic pop-up menu as it opens on an edit view or a memo (none other: it is left as it
  // is): that control becomes the active one, and the items follow it and the clipboard.
  void updateGenericPopupMenu();
  // Open File: the file named on the first line of the active view's selection (relative to a
  // saved document's folder) opens in a new tab.
  void openSelectedFileName();

  // Pastes that looked at the clipboard for text in this run (at most three do).
  int pasteCheckCount = 0;
  QAction* EditUndo = nullptr;
  QAction* EditUndoBtn = nullptr;
  QAction* EditRedo = nullptr;
  QAction* EditRedoBtn = nullptr;
  QAction* EditRedoHidden = nullptr;
  QAction* EditUndoLastMajorChange = nullptr;
  QAction* EditRedoLastMajorChange = nullptr;
  QAction* EditCut = nullptr;
  QAction* EditCutBtn = nullptr;
  QAction* EditCopy = nullptr;
  QAction* EditCopyBtn = nullptr;
  QAction* EditPaste = nullptr;
  QAction* EditPasteBtn = nullptr;
  QAction* EditorPopupCut = nullptr;
  QAction* EditorPopupCopy = nullptr;
  QAction* EditorPopupPaste = nullptr;
  QAction* EditorPopupHelp = nullptr;
  QAction* EditorPopupCopyLink = nullptr;
  QAction* EditorPopupOpenLink = nullptr;
  QAction* EditorPopupOpenLinkSep = nullptr;
  QAction* EditorPopupInsert = nullptr;
  QAction* EditorPopupFoldSubmenu = nullptr;
  QAction* EditorPopupSelection = nullptr;
  QAction* EditorPopupGotoBookmarkLink = nullptr;
  QAction* EditorPopupToggleBookmarkLink = nullptr;
  QMenu* EditToggleBookmark = nullptr;
  QMenu* EditGotoBookmark = nullptr;

 private:
  // The current document of the editing commands (the current tab set's; reported when there is
  // no tab set).
  Document* currentDocumentForEditing();
  // The control a clipboard command acts on: the generic pop-up's control, else the focused one.
  QObject* clipboardTarget(QObject* sender);
  // The bodies with their attempt number (0 the command, 1 to 10 the retries of a busy clipboard).
  void cutAttempt(QObject* sender, int attempt);
  void copyAttempt(QObject* sender, int attempt);
  void pasteAttempt(QObject* sender, int attempt);
  void runClipboardStep(QObject* sender, int attempt, void (EditCommands::*body)(QObject*, int),
                        void (*step)(QObject*), QObject* target);
  // The editor document shown in the active view's tab set, or null.
  EditDocument* bookmarkDocument();

  // The other commands' items the pop-up menu enables as it opens.
  QAction* popupSave_ = nullptr;
  QAction* popupSelectAll_ = nullptr;
  QAction* popupValidate_ = nullptr;
  QAction* popupValidateWithWizard_ = nullptr;
};
