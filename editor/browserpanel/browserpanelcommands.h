// The browser panel: showing the document in the integrated browser, its docking and its options.
#pragma once

#include <string>

#include "editor/windowframe.h"

class QAction;
class QMenu;
class QToolBar;

// The integrated browser panel's commands: showing and hiding it (F8), the browser toolbar's Go,
// Stop, page-source button and Options menu (browse and preview modes, automatic refresh and
// validation, Quick Dock, hiding while inactive, the status bar, find and print on the page, the
// address history, help and about), and opening a link of the Links page in the browser. The
// panel's docking, the main page control's pages and the preview are the window's.
class BrowserPanelCommands : public CommandFamily {
 public:
  // The settings the panel's commands and the window's panel follow: the preview mode (else
  // browse mode) and whether the panel is shown.
  static bool previewMode();
  static void setPreviewMode(bool on);
  static bool browserShownSetting();

  explicit BrowserPanelCommands(WindowFrame& frame);

  // Makes the View menu's and the editor toolbar's F8 items, and on the browser toolbar Go (before
  // its Stop button, which it connects), the page-source button and the Options menu with its
  // button, its path mapping submenu and Silent Mode.
  void makeItems(QToolBar* bar, QAction* stopButton);

  // F8: shows or hides the panel; docked as a page, brings its page or the editors forward.
  void toggleBrowserPanel();
  // The Options menu.
  void updateOptionsChecks();
  void usePreviewMode();
  void useBrowseMode();
  void toggleAutoRefresh();
  void toggleAutoValidate();
  void toggleHideWhenInactive();
  void toggleStatusBar();
  void updateQuickDockChecks();
  void dockAtBottom();
  void dockAtLeft();
  void dockAtRight();
  void dockAsPage();
  void undock();
  void findOnPage();
  void printPage();
  void clearHistory();
  void showBrowserHelp();
  void showQuickHelp();
  void showAboutBrowser();
  // Silent Mode (the browser shows no error boxes of its own): set as the item's check mark says,
  // or switched.
  void setSilentMode(bool on);
  void toggleSilentMode();
  // The path mapping submenu: mapping on or off, what it maps (the links of the previewed document,
  // or only the address navigated to), its options, and the check marks.
  void togglePathMapping();
  void mapInternalLinks();
  void mapNavigatedAddressOnly();
  void openPathMappingOptions();
  void updatePathMappingChecks();
  // The browser toolbar's Stop and Go (the address in the address box, kept in the history).
  void stop();
  void go();
  // Opens the link of the run-time item (the sender's "linkAddress") in the browser: http, https
  // and file addresses only.
  void openLinkInBrowser(QObject* sender);

  QAction* ViewWebBrowser = nullptr;
  QAction* ViewBrowserBtn = nullptr;
  QAction* WBGoButton = nullptr;
  QAction* browserSourceAction = nullptr;
  QMenu* WBOptions = nullptr;
  QAction* WBOptionsSilentMode = nullptr;
  // The text last looked for on the page.
  std::u16string lastBrowserFind;

 private:
  QAction* browseMode_ = nullptr;
  QAction* previewMode_ = nullptr;
  QAction* autoRefresh_ = nullptr;
  QAction* autoValidate_ = nullptr;
  QAction* hideWhenInactive_ = nullptr;
  QAction* statusBar_ = nullptr;
  QAction* pathMappingOn_ = nullptr;
  QAction* mapInternalLinks_ = nullptr;
  QAction* mapNavigatedOnly_ = nullptr;
  QAction* dockBottom_ = nullptr;
  QAction* dockLeft_ = nullptr;
  QAction* dockRight_ = nullptr;
  QAction* dockTab_ = nullptr;
  QAction* dockUndock_ = nullptr;
};
