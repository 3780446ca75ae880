// Documents into tabs: New and the templates, Open, Open From Web, the recent lists, and reloading after
// changes on disk; and File > Exit.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/pointerarray.h"
#include "editor/windowframe.h"

class QAction;
class QMenu;
class StrStoreExW;
class StringArrayStoreW;
class WebRequest;

class FileCommands : public CommandFamily {
 public:
  explicit FileCommands(WindowFrame& frame);

  // The File menu's items of the family: the templates submenu, Open and the Open button with its
  // drop-down, Open From Web, the recent lists' submenus, Reload and Reload All.
  void makeItems();
  // New and the File toolbar's New, Open From Web and Reload buttons, made once the window's image
  // lists have their final size.
  void makeNewItemAndButtons();
  // Reload follows whether the document in front can be reloaded.
  void updateItems(bool canReload);
  // File > Exit (Alt+F4), made after the families before it have made their File items: it goes
  // last and puts the File menu in its order (making and opening, saving and reloading, closing,
  // the rest, printing, Exit), each group after a separator.
  void makeExitItem();
  // File > Exit: closes the window; its close query runs the exit sequence, which asks about
  // modified documents and may keep the window open.
  void exitProgram();

  // ---- New documents and the templates submenu ----
  // File > New, the New button and the submenu's Blank Document: a blank document.
  void newDocument();
  // Builds "New from Template" unless it is built (the interface refresh's 0x2000): the ".txt"
  // templates of the user's and the shared folders, the shared "More" subfolder one level down.
  void buildTemplateMenu();
  // A template's text as a new untitled document (item: a template item of the submenu).
  void newFromTemplate(QAction* item);
  // Refresh: the submenu is built again at its next opening.
  void refreshTemplates();
  void showTemplatesHelp();

  // ---- Open ----
  // File > Open and Open with Encoding (sender: the item used; the latter asks for the encoding).
  void open(QObject* sender);
  // Opens the files chosen in the open dialog, or in the file-encoding dialog (flags 0x1, the
  // "Open with Encoding..." item or Shift held); flags 0x4 offers to remove a missing file from
  // the recent list. A given file name is proposed; initialFolder is the folder shown otherwise.
  void openFiles(QObject* sender, const char16_t* initialFolder, const char16_t* fileName, int codePage,
                 unsigned flags);

  // ---- Open From Web ----
  void openFromWeb();
  // Starts a download into a new file of this instance's temporary folder; flags 2: download a
  // copy of the request (the caller keeps it); otherwise the call takes it over.
  void startOpenFromWeb(WebRequest* request, const char16_t* fileName, int flags);
  // A finished download opens as a new document that keeps its request options.
  void openDownloadedDocument(WebRequest* request);
  // The Open From Web dialog: shows it and answers the request it built (null: canceled). The
  // program's own dialog unless a test puts another in its place.
  using OpenFromWebDialogRunner = std::function<WebRequest*(QWidget* owner)>;
  static void setOpenFromWebDialog(OpenFromWebDialogRunner dialog);
  // Web request options of downloads started for new tabs, kept until their completion opens them.
  std::vector<std::unique_ptr<WebRequest>> pendingDownloads;

  // ---- The recent files and folders ----
  void rememberRecentFile(const char16_t* path, int codePage);
  // The recent files' submenu and the Open button's drop-down from the settings' list.
  void buildRecentFilesMenu();
  bool buildRecentFilesMenu(StringArrayStoreW& list);
  void openRecentFile(QAction* item);
  void clearRecentFiles();
  // The folder submenus, built as they open.
  int buildOpenFromFolderMenu();
  int buildSaveToFolderMenu();
  void openFromFolder(QAction* item);
  void saveToFolder(QAction* item);
  void clearRecentFolders();
  // The folder submenus' items go with the folders they hold (the window goes).
  void clearFolderMenus();
  // The folder of a path: cut at its last "/" ("/" for a file in the root; whole without a "/").
  static std::u16string recentFolderOf(std::u16string_view path);
  // Removes a submenu's items, with the folder each holds.
  static void clearSubmenuItems(QMenu* submenu);

  // ---- Changes on disk and reloading ----
  // Flags and results as their tables: check 3 not checked, 0 nothing reloaded, 1 changed (check
  // only), 2 reloaded; reloadDocument 0 reloaded (or a reported failure), 1 none, 2 cannot, 3 not
  // reloaded, 4 canceled, 5 the page source refreshed from the browser. The user's answers travel
  // between the calls of one pass in the out-flags word.
  int checkFilesChangedOnDisk(int flags, uint32_t* outFlags);
  int reloadDocument(Document* document, int flags);
  void reloadAllDocuments(int flags);
  // File > Reload and Reload All.
  void reload();
  void reloadAll();
  // A Reload All pass runs.
  bool reloadAllInProgress = false;

  QAction* FileNew = nullptr;
  QAction* FileNewBtn = nullptr;
  QMenu* FileNewFromTemplate = nullptr;
  QAction* FileOpen = nullptr;
  QAction* FileOpenWithEncoding = nullptr;
  QMenu* FileOpenBtnMenu = nullptr;  // the drop-down of the File toolbar's Open button
  QAction* FileOpenFromTheWeb = nullptr;
  QAction* FileOpenFromTheWebBtn = nullptr;
  QMenu* FileRecentFiles = nullptr;
  QMenu* FileOpenFromRecentFolder = nullptr;
  QMenu* FileSaveAsToRecentFolder = nullptr;
  QAction* FileReload = nullptr;
  QAction* FileReloadAll = nullptr;
  QAction* FileReloadBtn = nullptr;
  QAction* FileExit = nullptr;

 private:
  // The items of one folder's names; kind 1 the user's folder, 0 the shared one, 2 its "More".
  void addTemplateItems(QMenu* parent, const PointerArrayManagerT<StrStoreExW>& names, int kind);
  // A folder submenu: the folders sorted without regard to case, then the clear item.
  int buildFolderMenu(QMenu* menu, const QString& hintStart, void (FileCommands::*choose)(QAction*));
};
