// Saving and closing documents, with the save question, and the exports of the results window's
// messages and links: Save, Save with Encoding, Save As, Save Copy/Backup, Save All and their
// buttons, Close and Close All, and the export items of the results pop-up menu.
#pragma once

#include <cstdint>
#include <memory>

#include "editor/windowframe.h"

class QAction;
class QKeyEvent;
class QMenu;
class QTreeWidget;

class SaveCommands : public CommandFamily {
 public:
  explicit SaveCommands(WindowFrame& frame);

  // Makes the File menu's save and close items, the main toolbar's Save and Save All buttons, the
  // editor pop-up menu's Save and the open-documents list's Save.
  void makeItems();
  // Makes the File toolbar's Close button and the editor toolbar's small Close (first on it), which
  // run Close and are enabled with it.
  void makeCloseButtons();
  // Makes the export submenus and items of the results pop-up menu (the results menu places them;
  // the results tabs' pop-up menu gets the copy and save submenus) and takes Ctrl+C from the
  // results window's message lists and trees.
  void makeExportItems(QMenu* resultsTabsPopup);
  // Save All (and its button) follows whether some document is unsaved (or Shift is held); Save
  // (and its button) whether the document in front may be saved, unless there is none.
  void updateItems(bool saveAllOn, const Document* document);

  // ---- Saving ----
  // Saves one document (flags: 0x1 save as, 0x2 only when needed, 0x4 no changed-on-disk check,
  // 0x8 skip read-only, 0x10 a copy, 0x20 write the copy, 0x40 ask the encoding, 0x80 write a
  // chosen name, 0x100 one encoding for all). 0 saved or nothing to do, 1 canceled, -6 the write
  // failed, -5 shutting down, -1 no document, -3 no tab strip, -4 no tab set, -7 no tab, -2 the
  // tab caption failed. The window's saveFileTab runs it.
  int saveDocument(QTabBar* tabs, Document* document, const char16_t* initialFolder, int flags);
  // Save: the current document; with Save with Encoding the encoding is asked, with the
  // open-documents list's Save the document selected there is saved.
  void save(QObject* sender = nullptr);
  void saveAs();
  void saveCopy();
  // Save All; with Shift held every open document is saved again in one encoding, asked first.
  void saveAll();

  // ---- Closing ----
  // Closes a document's tab, asking to save a modified document (flags: 0x1 the question offers
  // Cancel, 0x2 no question, 0x4 no status text, 0x10 select no following tab, 0x40 leave the tab
  // strips, 0x1000 quiet, 0x4000 save without asking, 0x8000 offer Save All, 0x10000 ask and save
  // without closing; 0x20 and 0x2000 go on to the tab selection). 0 closed, 1 canceled, 2 not
  // ready, 3 closed after Save All was chosen, negative on errors.
  int closeDocument(QTabBar* tabs, Document* document, unsigned flags);
  // Closes every document (flags: 0x2 no save questions, 0x8 leave the tab strips, 0x10 only ask
  // and save). 1 when a close was canceled or failed, 2 not ready, 0 otherwise.
  int closeAllDocuments(int flags);
  // Closes every document of a tab strip, the last first, offering Save All (flags: 0x1 leave the
  // tab strips, 0x4 no save questions, 0x10 only ask and save). 1 canceled, -3 a close failed, 2
  // not ready, 0 otherwise.
  int closeAllInStrip(QTabBar* tabs, unsigned flags);
  // Close (the document of the active view's tab strip) and Close All.
  void close();
  void closeAll();

  // ---- Exports ----
  // Flags: 0x01 the links into a new tab (0x10 only the bad ones), 0x02 the messages onto the
  // clipboard, 0x04 as XML, 0x08 only the selected message (onto the clipboard, the focus stays),
  // 0x20 as CSV, 0x40 the messages into a new tab named after the format, then Save As.
  void exportMessages(int flags);
  void copyMessages();
  void copyMessagesAsCsv();
  void copyMessagesAsXml();
  void copySelectedMessage();
  void saveMessages();
  void saveMessagesAsCsv();
  void saveMessagesAsXml();
  void exportLinks();
  void exportBadLinks();
  void exportLinksAsCsv();
  // Ctrl+C in a message list, and Enter or the character 3 in a message tree (Enter goes to the
  // message's place): the selected message is copied; true when the key was taken.
  bool messageListKeyPressed(QKeyEvent* event);
  bool messageTreeKeyPressed(QTreeWidget* view, QKeyEvent* event);

  QAction* FileSave = nullptr;
  QAction* FileSaveWithEncoding = nullptr;
  QAction* FileSaveAs = nullptr;
  QAction* FileSaveCopy = nullptr;
  QAction* FileSaveAll = nullptr;
  QAction* FileSaveBtn = nullptr;
  QAction* FileSaveAllBtn = nullptr;
  QAction* EditorPopupSave = nullptr;
  QAction* OpenedSave = nullptr;
  QAction* FileClose = nullptr;
  QAction* FileCloseAll = nullptr;
  QMenu* ResultsPopupCopyToClipboard = nullptr;
  QMenu* ResultsPopupSaveToFile = nullptr;
  QAction* ResultsPopupExportLinksAll = nullptr;
  QAction* ResultsPopupExportLinksBad = nullptr;
  QAction* ResultsPopupExportLinksCSVAll = nullptr;

  // The one encoding of a Save All with Shift held, once chosen for its first document.
  struct SaveAllEncoding {
    int32_t codePage = 0;
    bool signature = false;
  };
  std::unique_ptr<SaveAllEncoding> saveAllEncoding;

 private:
  // 0 all saved or skipped, 1 canceled, -3 a save failed, -4 shutting down, -1/-2 no set or list.
  int saveAllInStrip(QTabBar* tabs, unsigned mode);
  // The caption and the status bar's document state follow the document in front (after closes
  // that selected no tab of their own).
  void showFrontDocumentState();
};
