// WindowTabs: the window's document tabs. It opens documents into tabs (the one road by which a
// document comes into being, with the checks of what is opened and the placeholder that keeps every
// tab set from being empty), makes a document current (its tab, its text in the edit view, the
// editor page, the focus and what follows the current document) with the guards that keep
// selections from nesting, sets a document's saved and changed marks, and holds the open dialog's
// state that the file commands share. The tab commands that step through the tabs are TabCommands'.
#pragma once

#include <cstdint>
#include <memory>

#include "editor/filechooser.h"

class Document;
class EditDocument;
class MainWindow;
class QFileDialog;
class QObject;
class QTabBar;
class QWidget;
class StrStoreW;
struct NewFileTabRequest;

class WindowTabs {
 public:
  // The window it works for: its controls and views, the browser preview, the status text and boxes,
  // the families it hands on to and the members tests stand in for on the window (validation, the
  // results' refresh, the changed-on-disk check, the recent files).
  explicit WindowTabs(MainWindow& window);
  WindowTabs(const WindowTabs&) = delete;
  WindowTabs& operator=(const WindowTabs&) = delete;

  // ---- Opening documents (windowtabs.cpp) ----
  // Opens a document into a new tab (the request's out fields are written back).
  int addNewFileTab(NewFileTabRequest* request);
  // Gives every empty tab set its placeholder document.
  int updateTabControls();
  // The queue's documents (web addresses are downloaded).
  void openDocument(const StrStoreW& pathOrUrl, uint32_t afterOpen);

  // ---- Selecting tabs and the documents' marks (windowtabs_selection.cpp) ----
  // Makes a document current (flags and results as the selection's table); state: the
  // changed-on-disk check's state word, or null.
  int selectTabWork(QTabBar* tabs, Document* document, unsigned flags, uint32_t* state = nullptr);
  // The guarded selection: 6 while tabs are rebuilt, 5 inside another selection (unless 0x8000);
  // otherwise selectTabWork's result. state: its flag word, or null.
  int selectTab(QTabBar* tabs, Document* document, unsigned flags, uint32_t* state = nullptr);
  // The same by index (null tabs: the current strip): 4 without tabs, -5 without a strip; an index
  // beyond the last means the last, a negative one the selected tab (the first when none is).
  int selectTabWithIndex(QWidget* tabControl, int index, int flags, uint32_t* state);
  // A tab strip's current tab changed: its document is selected and its view takes the focus.
  void tabControlChanged(QTabBar* tabs);
  void setFileSaved(Document* document);
  void setFileChanged(Document* document);
  // A document's modified state changed: its tab and list marks, Save All, and for the current
  // document the status panel and the caption follow at once.
  void documentModifiedChanged(EditDocument* text);

  // Guarded selections under way (one counter for the program).
  static inline int tabSelectionDepth = 0;
  bool tabSwitchInProgress = false;
  bool focusEditorOnTabChange = true;
  bool tabsReady = true;

  // ---- The open dialog, as the file commands run it ----
  std::unique_ptr<FileChooser> fileChooser = std::make_unique<FileChooser>();
  std::unique_ptr<EncodingChooser> encodingChooser;  // created on first use
  int openFilterIndex = 1;                           // the open dialog's filter for this session
  QFileDialog* openDialog = nullptr;

 private:
  MainWindow& window_;
};
