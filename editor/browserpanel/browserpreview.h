// BrowserPreview: the window's side of the integrated browser and the preview. It makes the browser
// control the first time the panel is shown, previews the current document (through its temporary
// copy) or an address, runs the browser toolbar's Back, Forward, Refresh and Stop, refreshes the
// preview by itself, docks the panel at the window's edges, floating or as a page of the main page
// control, follows those pages, and copies a loaded page's source into the page-source document.
// The panel's menu and toolbar commands are BrowserPanelCommands'.
#pragma once

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <string>

#include "editor/windowframe.h"

class Document;
class MainWindow;
class QTimer;
class WebBrowserControl;

class BrowserPreview : public QObject {
  Q_OBJECT

 public:
  using BrowserSite = WindowFrame::BrowserSite;

  // The window it works for: its controls and docks, the tab selection, the status text and boxes,
  // and the members tests stand in for on the window (the preview copy's writer, whether the
  // program is active, the preview, the page-source copy, the history and the panel's maximizing).
  explicit BrowserPreview(MainWindow& window);

  // ---- The browser control and the preview (browserpreview.cpp) ----
  // Makes the browser control (tests and the program install the factory; none: it cannot be made).
  using WebBrowserFactory = std::function<WebBrowserControl*(QWidget* parent)>;
  static void setWebBrowserFactory(WebBrowserFactory factory);
  bool createWebBrowser();
  // Makes the browser toolbar's Back, Forward and Refresh and connects them with Stop and the
  // address box's Enter, and has the address box follow its panel's width (once, from the
  // window's construction).
  void makeNavigationItems();
  // The address box fills the width of its panel on the browser toolbar.
  void fitAddressBoxToPanel();
  // The panel shown or hidden as the settings say (flags 0x8: without navigating).
  void updateWebBrowserPanel(unsigned flags);
  // Shows an address, the current document's preview copy (flags 0x8) or the address box's text
  // (0x10); 0x1 the panel is not brought up first, 0x2 the address goes into the address box, 0x4
  // the refresh timer restarts, 0x40 the start location of the mode, 0x80 a busy browser is not
  // stopped, 0x100 nothing when the copy is shown already. -1 nothing to show, 0 shown or to be
  // shown once the browser is ready, 1 the current document has no text, 3 nothing to do.
  int updatePreview(const char16_t* text, int flags);
  // A preview asked for while the browser was busy or its page not complete: the browser goes to
  // its address once it is idle and its page complete. True when it went now.
  bool showPendingPreview();
  // The same after the handlers of the event that is being handled.
  void showPendingPreviewLater();
  // flags 0x1: a document (document), 0x2: an address (address), 0x4 (with 0x1): it must have text.
  bool canPreviewDocument(Document* document, int flags);
  bool canPreviewAddress(const std::u16string& address);
  void reloadBrowserPage(QObject* sender = nullptr);
  void goBackInBrowser(QObject* sender = nullptr);
  void goForwardInBrowser(QObject* sender = nullptr);
  // The back/forward message: 1 forward, 0 back, anything else nothing.
  void handleBackForward(int direction);
  int selectWBSourceTab(int flags);
  void updateBrowserNavCaptions();
  // The preview copy of a document (the document's writer, flags 4): 0 written, 1 the previous copy
  // is in use, negative when it cannot be written.
  int writePreviewCopy(Document* document);
  // The document the integrated browser shows (WBMainPanel's tag), and reloading its page.
  Document* webBrowserDocument() { return previewedDocument; }
  void refreshWebBrowser();

  // ---- The panel (browserpreview_panel.cpp) ----
  // Lays out the panel and its toolbar, has the browser panel commands make their items and follows
  // the panel's own changes (once, from the window's construction).
  void setUp();
  BrowserSite browserPanelSite() const;
  bool browserTabDocked() const;
  // Docks the panel at a site (size across the dock, 0: as it is), keeping whether it is shown.
  void dockBrowserPanel(BrowserSite site, int size);
  void quickDock(BrowserSite site);
  // Docked: the panel takes its dock's whole length; the other panels there keep only their least.
  void maximizeWebBrowserPanel();
  // The F8 items' check marks.
  void updateBrowserViewChecks();
  void moveEditorsTo(QWidget* page);
  void browserDockVisibilityChanged();
  bool showBrowserIfHidden(int flags);
  // A page of the main page control came forward.
  void mainPageChanged(int index);
  // Adds an address at the front of the browser's history (a duplicate in other letter case moves
  // up); false when the list refused it.
  bool addBrowserHistoryEntry(const std::u16string& address);
  // The handlers of the browser's signals.
  void onBrowserCommandStateChange();
  void onBrowserStatusTextChange(const QString& text);
  void onBrowserTitleChange(const QString& title);
  void onBrowserDocumentComplete();
  void onBrowserCloseRequested();
  // Whether the program is the active application (the automatic refresh waits otherwise).
  bool programIsActiveApplication() const;
  bool autoRefreshPreview(QObject* sender, int flags);
  void onWebBrowserRefreshTick();

  // ---- The page source (browserpreview_source.cpp) ----
  // The WB Source document (flags 1: made when missing, 2: only found); null without either bit.
  Document* getWBSourceDocument(int* index, int flags);
  // Copies the loaded page's source into the WB Source document (flags 1: from the finished page,
  // 2: forced); 4 not running normally, 3 the browser hidden, 2 busy, 1 not complete, 0 done or
  // nothing to do, -2 no WB Source document, -3 no address, -4 no page source. A page still busy or
  // not complete is taken as soon as the browser is idle (sourcePending); a call while a source is
  // being taken is done after it (sourceWanted).
  int copyPageSource(QObject* sender, int flags);
  // One take of the page's source into the WB Source document (copyPageSource's work once the
  // browser's state allows it): the same answers.
  int takePageSource(QObject* sender, int flags);
  // Writes the browser's page source into a new file of this instance's temporary folder (path out,
  // the caller removes it), however long the browser takes: 0, or 0x8000FFFF when there is none.
  int savePageSourceToFile(WebBrowserControl* browser, QString& path);
  // Brings the WB Source document to the front once the program has started.
  void showSourceTab();

  // ---- State ----
  QPointer<WebBrowserControl> webBrowser;  // reads null once the control is gone
  QTimer* webBrowserRefreshTimer = nullptr;
  // The browser has been sent to an address (not only asked to go to one).
  bool browserNavigated = false;
  // The address the preview asked for last, to be shown once the browser is ready for it.
  bool previewPending = false;
  std::u16string pendingPreviewAddress;
  bool browserTipPosted = false;
  bool redockingBrowser = false;
  // Set while a page of the main page control comes forward: the panel it docks is shown only at the end.
  bool pageComing = false;
  int previousPageIndex = -1;
  uint64_t lastAutoRefreshTick = 0;
  bool lastAutoRefreshValid = false;
  std::u16string lastSourceUrl;
  // The page's source is to be taken once the browser is idle and the page complete.
  bool sourcePending = false;
  // A source is being taken (the browser writes it while events are processed); the flags of the
  // calls that came meanwhile, taken after it.
  bool takingSource = false;
  int sourceWanted = 0;
  Document* previewedDocument = nullptr;  // WBMainPanel's Tag

 private:
  MainWindow& window_;
};
