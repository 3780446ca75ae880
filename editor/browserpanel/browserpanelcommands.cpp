// The browser panel: showing the document in the integrated browser, its docking and its options.
// The F8 items and their command, the browser toolbar's Go, Stop, page-source button and Options
// menu with its commands, and Open Link in Browser of the results pop-up menu.
#include "editor/browserpanel/browserpanelcommands.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QIcon>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/enginedialogs.h"
#include "app/messagebox.h"
#include "app/runtimestate.h"
#include "app/waits.h"
#include "core/stringarraystorew.h"
#include "editor/mainenginecalls.h"
#include "platform/registry.h"
#include "editor/windowguards.h"

namespace {

constexpr const char16_t* kAddressListKey = u"Software\\Kestrune\\Tarnwick v4\\Editor\\OpenInWebBrowser";
constexpr uint32_t kBrowserShown = 0x100000;  // Flags40
constexpr uint32_t kPathMapping = 0x400;       // Flags5: path mapping on
constexpr uint32_t kMapNavigatedOnly = 0x800;  // Flags5: map only the navigated address

using BrowserSite = WindowFrame::BrowserSite;

bool windowMayAct() { return editorApplication && programMayAct(); }

// An item of a menu with its hint (as status tip, and as tool tip: the caption without one).
QAction* menuItem(QMenu* menu, const char* name, const QString& caption, const QString& hint, bool checkable) {
  QAction* action = menu->addAction(caption);
  action->setObjectName(QString::fromLatin1(name));
  action->setStatusTip(hint);
  action->setToolTip(hint.isEmpty() ? caption : hint);
  action->setCheckable(checkable);
  return action;
}

}  // namespace

BrowserPanelCommands::BrowserPanelCommands(WindowFrame& frame) : CommandFamily(frame, "BrowserPanelCommands") {}

// ---- The items ----

void BrowserPanelCommands::makeItems(QToolBar* bar, QAction* stopButton) {
  // F8: View > Windows and the editor toolbar.
  QMenu* windows = frame_.frameWidget()->findChild<QMenu*>(QStringLiteral("ViewWindows"));
  ViewWebBrowser = menuItem(windows ? windows : frame_.containerMenu(Container::ViewMenu), "ViewWebBrowser",
                            tr("&Web Browser"), tr("Show or hide the integrated web browser. (F8)"), true);
  ViewWebBrowser->setShortcut(QKeySequence(Qt::Key_F8));
  connect(ViewWebBrowser, &QAction::triggered, this, &BrowserPanelCommands::toggleBrowserPanel);
  ViewBrowserBtn = makeItem(Container::EditorToolbar, "ViewBrowserBtn", tr("Show/Hide Web Browser (F8)"),
                            tr("Show/Hide Web Browser (F8)"));
  ViewBrowserBtn->setCheckable(true);
  for (const char* icon : {"globe", "applications-internet", "internet-web-browser"})
    if (QIcon::hasThemeIcon(QString::fromLatin1(icon))) {
      ViewBrowserBtn->setIcon(QIcon::fromTheme(QString::fromLatin1(icon)));
      break;
    }
  connect(ViewBrowserBtn, &QAction::triggered, this, &BrowserPanelCommands::toggleBrowserPanel);

  // The path mapping submenu, also on a button of its own that the toolbar does not show.
  auto* pathMapping = new QMenu(tr("Path &Mapping"), bar);
  pathMapping->setObjectName(QStringLiteral("WBOptionsPathMappingSubmenu"));
  const auto mapItem = [pathMapping](const char* name, const QString& caption, const QString& hint, bool checkable) {
    QAction* item = pathMapping->addAction(caption);
    item->setObjectName(QString::fromLatin1(name));
    item->setStatusTip(hint);
    item->setToolTip(hint);
    item->setCheckable(checkable);
    return item;
  };
  pathMappingOn_ = mapItem("WBOptionsPathMappingEnable", tr("Enable Path &Mapping"),
                           tr("Enable path mapping when previewing."), true);
  connect(pathMappingOn_, &QAction::triggered, this, &BrowserPanelCommands::togglePathMapping);
  pathMapping->addSeparator();
  auto* mappings = new QActionGroup(pathMapping);
  mapInternalLinks_ = mapItem("WBOptionsPathMappingInternalLinks", tr("Map Internal Links"),
                              tr("Map the href and src links of the previewed document."), true);
  connect(mapInternalLinks_, &QAction::triggered, this, &BrowserPanelCommands::mapInternalLinks);
  mappings->addAction(mapInternalLinks_);
  mapNavigatedOnly_ = mapItem("WBOptionsPathMappingNavUrl", tr("Map Navigated URL Only"),
                              tr("Map only the URL used for navigation to the preview page."), true);
  connect(mapNavigatedOnly_, &QAction::triggered, this, &BrowserPanelCommands::mapNavigatedAddressOnly);
  mappings->addAction(mapNavigatedOnly_);
  pathMapping->addSeparator();
  QAction* mappingOptions =
      mapItem("WBOptionsPathMappingOptions", tr("Path Mapping &Options..."), tr("Setup path mappings."), false);
  connect(mappingOptions, &QAction::triggered, this, &BrowserPanelCommands::openPathMappingOptions);
  connect(pathMapping, &QMenu::aboutToShow, this, &BrowserPanelCommands::updatePathMappingChecks);
  auto* mappingButton = new QAction(tr("Path Mapping"), bar);
  mappingButton->setObjectName(QStringLiteral("WBOptionsPathMappingBtn"));
  mappingButton->setMenu(pathMapping);

  // Go before Stop, and the button of the page-source document.
  WBGoButton = new QAction(tr("Go"), bar);
  WBGoButton->setObjectName(QStringLiteral("WBGoButton"));
  WBGoButton->setToolTip(tr("Go to the address in the address box."));
  if (QIcon::hasThemeIcon(QStringLiteral("go-jump"))) WBGoButton->setIcon(QIcon::fromTheme(QStringLiteral("go-jump")));
  bar->insertAction(stopButton, WBGoButton);
  connect(WBGoButton, &QAction::triggered, this, &BrowserPanelCommands::go);
  connect(stopButton, &QAction::triggered, this, &BrowserPanelCommands::stop);
  bar->addSeparator();
  browserSourceAction = bar->addAction(tr("Goto Web Browser Source Tab in Editor"));
  browserSourceAction->setObjectName(QStringLiteral("TBItem9"));
  browserSourceAction->setToolTip(browserSourceAction->text());
  if (QIcon::hasThemeIcon(QStringLiteral("text-html")))
    browserSourceAction->setIcon(QIcon::fromTheme(QStringLiteral("text-html")));
  connect(browserSourceAction, &QAction::triggered, this, [this] { frame_.showBrowserSourceTab(); });

  // The Options menu.
  WBOptions = new QMenu(tr("Options"), bar);
  WBOptions->setObjectName(QStringLiteral("WBOptions"));
  auto* modes = new QActionGroup(WBOptions);
  browseMode_ = menuItem(WBOptions, "WBOptionsBrowse", tr("&Browse Mode"),
                         tr("In browse mode, the web browser can be used to browse the web while validating the "
                            "HTML source."),
                         true);
  modes->addAction(browseMode_);
  previewMode_ = menuItem(WBOptions, "WBOptionsPreview", tr("&Preview Mode"),
                          tr("In preview mode, the web browser shows a preview of the document being edited."), true);
  modes->addAction(previewMode_);
  connect(browseMode_, &QAction::triggered, this, &BrowserPanelCommands::useBrowseMode);
  connect(previewMode_, &QAction::triggered, this, &BrowserPanelCommands::usePreviewMode);
  WBOptions->addSeparator();
  autoRefresh_ = menuItem(WBOptions, "WBOptionsAutoRefresh", tr("Auto &Refresh in Preview Mode"),
                          tr("Automatically refresh the browser view when in preview mode."), true);
  connect(autoRefresh_, &QAction::triggered, this, &BrowserPanelCommands::toggleAutoRefresh);
  autoValidate_ = menuItem(WBOptions, "WBOptionsAutoValidate", tr("Auto &Validate in Browse Mode"),
                           tr("Automatically validate the page source as you browse the web when in browse mode."),
                           true);
  connect(autoValidate_, &QAction::triggered, this, &BrowserPanelCommands::toggleAutoValidate);
  WBOptions->addMenu(pathMapping);
  QMenu* quickDock = WBOptions->addMenu(tr("&Quick Dock"));
  quickDock->setObjectName(QStringLiteral("WBOptionsQuickDockSubmenu"));
  auto* docks = new QActionGroup(quickDock);
  dockBottom_ = menuItem(quickDock, "WBOptionsQuickDockBottom", tr("&Bottom"), QString(), true);
  docks->addAction(dockBottom_);
  connect(dockBottom_, &QAction::triggered, this, &BrowserPanelCommands::dockAtBottom);
  dockLeft_ = menuItem(quickDock, "WBOptionsQuickDockLeft", tr("&Left"), QString(), true);
  docks->addAction(dockLeft_);
  connect(dockLeft_, &QAction::triggered, this, &BrowserPanelCommands::dockAtLeft);
  dockRight_ = menuItem(quickDock, "WBOptionsQuickDockRight", tr("&Right"), QString(), true);
  docks->addAction(dockRight_);
  connect(dockRight_, &QAction::triggered, this, &BrowserPanelCommands::dockAtRight);
  dockTab_ = menuItem(quickDock, "WBOptionsQuickDockTab", tr("&Tab"), QString(), true);
  docks->addAction(dockTab_);
  connect(dockTab_, &QAction::triggered, this, &BrowserPanelCommands::dockAsPage);
  dockUndock_ = menuItem(quickDock, "WBOptionsQuickDockUndock", tr("&Undock"), QString(), true);
  docks->addAction(dockUndock_);
  connect(dockUndock_, &QAction::triggered, this, &BrowserPanelCommands::undock);
  connect(quickDock, &QMenu::aboutToShow, this, &BrowserPanelCommands::updateQuickDockChecks);
  WBOptions->addSeparator();
  hideWhenInactive_ = menuItem(WBOptions, "WBOptionsHideWhenInactive", tr("Hide When Inactive"),
                               tr("Hide the browser window when not active and not docked."), true);
  connect(hideWhenInactive_, &QAction::triggered, this, &BrowserPanelCommands::toggleHideWhenInactive);
  WBOptionsSilentMode = new QAction(tr("Silent Mode"), bar);
  WBOptionsSilentMode->setObjectName(QStringLiteral("WBOptionsSilentMode"));
  WBOptionsSilentMode->setCheckable(true);
  WBOptionsSilentMode->setStatusTip(tr("Don't display browser error messages."));
  connect(WBOptionsSilentMode, &QAction::triggered, this, &BrowserPanelCommands::setSilentMode);
  WBOptions->addAction(WBOptionsSilentMode);
  statusBar_ = menuItem(WBOptions, "WBOptionsStatusBar", tr("View S&tatus Bar"),
                        tr("View the browser status bar when not docked."), true);
  connect(statusBar_, &QAction::triggered, this, &BrowserPanelCommands::toggleStatusBar);
  WBOptions->addSeparator();
  QAction* find = menuItem(WBOptions, "WBOptionsFind", tr("&Find (on This Page)..."),
                           tr("Searches for text on this page."), false);
  connect(find, &QAction::triggered, this, &BrowserPanelCommands::findOnPage);
  QAction* print = menuItem(WBOptions, "WBOptionsPrint", tr("Pri&nt"), tr("Prints this page."), false);
  connect(print, &QAction::triggered, this, &BrowserPanelCommands::printPage);
  WBOptions->addSeparator();
  QAction* clear = menuItem(WBOptions, "WBOptionsClearHistory", tr("Reset Browser History"),
                            tr("Clear all entries in the integrated web browser history."), false);
  connect(clear, &QAction::triggered, this, &BrowserPanelCommands::clearHistory);
  WBOptions->addSeparator();
  QAction* help = menuItem(WBOptions, "WBOptionsHelp", tr("&Help with Integrated Web Browser"),
                           tr("Help with the integrated web browser."), false);
  connect(help, &QAction::triggered, this, &BrowserPanelCommands::showBrowserHelp);
  QAction* quickHelp = menuItem(WBOptions, "WBOptionsQuickHelp", tr("Q&uick Help"),
                                tr("Help with the integrated web browser options."), false);
  connect(quickHelp, &QAction::triggered, this, &BrowserPanelCommands::showQuickHelp);
  QAction* about = menuItem(WBOptions, "WBOptionsAbout", tr("&About the Browser"),
                            tr("Which browser engine shows the pages."), false);
  connect(about, &QAction::triggered, this, &BrowserPanelCommands::showAboutBrowser);
  connect(WBOptions, &QMenu::aboutToShow, this, &BrowserPanelCommands::updateOptionsChecks);
  auto* optionsButton = new QToolButton(bar);
  optionsButton->setObjectName(QStringLiteral("WBOptionsBtn"));
  optionsButton->setText(tr("Options"));
  optionsButton->setToolTip(tr("Options"));
  optionsButton->setMenu(WBOptions);
  optionsButton->setPopupMode(QToolButton::InstantPopup);
  if (QIcon::hasThemeIcon(QStringLiteral("configure")))
    optionsButton->setIcon(QIcon::fromTheme(QStringLiteral("configure")));
  bar->addWidget(optionsButton);
}

// ---- Showing and hiding ----

void BrowserPanelCommands::toggleBrowserPanel() {
  if (!started()) return;
  EditorSettings* settings = appSettings();
  if (!settings) return;
  const BrowserSite site = frame_.browserPanelSite();
  if ((settings->Flags40 & kBrowserShown) && (site == BrowserSite::Preview || site == BrowserSite::Browser)) {
    if (!frame_.browserPageInFront()) {
      frame_.autoRefreshPreview(nullptr, 1);
      if (RuntimeState* state = appEngineState()) state->setStateFlags(RuntimeState::kSkipPreviewRefresh);
      frame_.showBrowserPage(previewMode());
    } else {
      frame_.showLastEditorPage();
    }
  } else if (windowMayAct()) {
    settings->Flags40 ^= kBrowserShown;
    frame_.updateWebBrowserPanel(0);
  }
  frame_.updateBrowserViewChecks();
}

// ---- The Options menu ----

void BrowserPanelCommands::updateOptionsChecks() {
  const EditorSettings* settings = appSettings();
  if (!settings) return;
  previewMode_->setChecked(settings->Flags2V45 & EditorSettings::kBrowserPreviewMode);
  browseMode_->setChecked(!(settings->Flags2V45 & EditorSettings::kBrowserPreviewMode));
  autoRefresh_->setChecked(settings->Flags2V45 & EditorSettings::kBrowserAutoRefresh);
  autoValidate_->setChecked(settings->Flags2V45 & EditorSettings::kBrowserAutoValidate);
  hideWhenInactive_->setChecked(settings->Flags3 & EditorSettings::kBrowserHiddenWhileInactive);
  statusBar_->setChecked(settings->Flags3 & EditorSettings::kBrowserStatusBar);
  WBOptionsSilentMode->setChecked(settings->Flags5 & 0x1);
}

void BrowserPanelCommands::usePreviewMode() {
  if (!started()) return;
  if (frame_.browserPanelSite() == BrowserSite::Browser) {
    frame_.showBrowserPage(true);
    return;
  }
  setPreviewMode(true);
  frame_.updateBrowserNavCaptions();
  frame_.updatePreview(nullptr, 0xf);
}

void BrowserPanelCommands::useBrowseMode() {
  if (!started()) return;
  if (frame_.browserPanelSite() == BrowserSite::Preview) {
    frame_.showBrowserPage(false);
    return;
  }
  setPreviewMode(false);
  frame_.updateBrowserNavCaptions();
}

void BrowserPanelCommands::toggleAutoRefresh() {
  if (EditorSettings* settings = appSettings()) settings->Flags2V45 ^= EditorSettings::kBrowserAutoRefresh;
}

void BrowserPanelCommands::toggleAutoValidate() {
  if (EditorSettings* settings = appSettings()) settings->Flags2V45 ^= EditorSettings::kBrowserAutoValidate;
}

void BrowserPanelCommands::toggleHideWhenInactive() {
  EditorSettings* settings = appSettings();
  if (!settings) return;
  settings->Flags3 ^= EditorSettings::kBrowserHiddenWhileInactive;
  frame_.updateInterface(0x100);
}

void BrowserPanelCommands::toggleStatusBar() {
  EditorSettings* settings = appSettings();
  if (!settings) return;
  settings->Flags3 ^= EditorSettings::kBrowserStatusBar;
  frame_.updateInterface(0x100);
}

void BrowserPanelCommands::updateQuickDockChecks() {
  const BrowserSite site = frame_.browserPanelSite();
  dockBottom_->setChecked(site == BrowserSite::Bottom);
  dockLeft_->setChecked(site == BrowserSite::Left);
  dockRight_->setChecked(site == BrowserSite::Right);
  dockTab_->setChecked(site == BrowserSite::Preview || site == BrowserSite::Browser);
  dockUndock_->setChecked(site == BrowserSite::Floating);
}

void BrowserPanelCommands::dockAtBottom() { frame_.quickDock(BrowserSite::Bottom); }
void BrowserPanelCommands::dockAtLeft() { frame_.quickDock(BrowserSite::Left); }
void BrowserPanelCommands::dockAtRight() { frame_.quickDock(BrowserSite::Right); }

void BrowserPanelCommands::dockAsPage() { frame_.showBrowserPage(previewMode()); }

void BrowserPanelCommands::undock() {
  const BrowserSite before = frame_.browserPanelSite();
  const bool wasPage = before == BrowserSite::Preview || before == BrowserSite::Browser;
  frame_.dockBrowserPanel(BrowserSite::Floating, 0);
  // The user is not left on an empty page.
  if (wasPage && browserShownSetting() && frame_.browserPageInFront()) frame_.showLastEditorPage();
}

void BrowserPanelCommands::findOnPage() {
  WebBrowserControl* browser = frame_.webBrowserControl();
  if (!started() || !browser || browser->isBusy() || browser->location().isEmpty()) return;
  MessageBoxRequest request;
  request.inputType = MessageBoxRequest::kInputEdit;
  request.inputText = new StrStoreW(lastBrowserFind.c_str());
  const int answer = showMessageBox(frame_.frameWidget(), u"Find on this page:", u"Orvane: Find on Page",
                                    mb::kOkCancel | mb::kIconQuestion, u"Find (on This Page)", &request);
  // The browser may have gone while the box was open.
  browser = frame_.webBrowserControl();
  if (answer != mb::kIdOk || !request.inputText || !browser) return;
  lastBrowserFind = request.inputText->toU16String();
  if (!lastBrowserFind.empty()) browser->findText(QString::fromStdU16String(lastBrowserFind));
}

void BrowserPanelCommands::printPage() {
  bool printed = false;
  try {
    WebBrowserControl* browser = frame_.webBrowserControl();
    printed = browser && browser->printPage(frame_.frameWidget());
  } catch (const std::exception&) {
    printed = false;
  }
  if (!printed)
    frame_.setStatusBarText(u"Print failed. Is printing supported and enabled? Is the page fully loaded?", 0x12);
}

void BrowserPanelCommands::clearHistory() {
  EditorSettings* settings = appSettings();
  if (!settings) return;
  settings->OpenInWebBrowser.clear();
  if (editorApplication && editorApplication->registry)
    settings->OpenInWebBrowser.saveToRegistry(editorApplication->registry, HKEY_CURRENT_USER, kAddressListKey, -1, 0);
  // The drop-down empties; the text in the box stays.
  QComboBox* box = frame_.browserAddressBox();
  const QString text = box->currentText();
  box->clear();
  box->setEditText(text);
  frame_.setStatusBarText(u"Cleared integrated web browser history.", 4);
}

void BrowserPanelCommands::showBrowserHelp() {
  engineDisplayHelp(frame_.frameWidget(), main_engine::kHelpTopic, u"integrated_web_browser.htm");
}

void BrowserPanelCommands::showQuickHelp() {
  MessageBoxRequest request;
  request.ownerWindow = frame_.browserPanel();
  request.useOwnerWindow = 1;
  showMessageBox(
      nullptr,
      u"Browse Mode: When in browse mode, you can use the integrated web browser as a normal browser, and "
      u"the HTML "
      u"source is shown in a \"WB Source\" tab in the editor. This lets you easily validate HTML as you "
      u"browse the web "
      u"and is great for checking the HTML output of dynamic pages made with languages like ASP and "
      u"PHP.\\n\\n"
      u"Preview Mode: When in preview mode, the browser will change to show the currently selected document "
      u"being "
      u"edited. This allows you see how your documents look in a browser while you work on them.\\n\\n"
      u"Auto Refresh in Preview Mode: Check this option to automatically refresh the browser view every few "
      u"seconds "
      u"when in preview mode. This allows you to see the effect of your changes as you edit the source "
      u"document in "
      u"the editor. The web browser must be in preview mode for this option to have an effect.\\n\\n"
      u"Auto Validate in Browse Mode: Check this option to automatically validate the page source as you "
      u"browse the "
      u"web in the integrated web browser. The web browser must be in browse mode for this option to have an "
      u"effect.",
      u"Orvane: Web Browser Quick Help", mb::kIconInformation, u"Web Browser Quick Help", &request);
}

void BrowserPanelCommands::showAboutBrowser() {
  WebBrowserControl* browser = frame_.webBrowserControl();
  if (!browser) return;
  const QString about = browser->aboutText();
  if (about.isEmpty()) return;
  const std::u16string text = u"The integrated web browser shows pages with " + about.toStdU16String() + u".";
  showMessageBox(frame_.frameWidget(), text.c_str(), u"Orvane: About the Web Browser", mb::kInformationBox,
                 u"About the Web Browser", nullptr);
}

void BrowserPanelCommands::setSilentMode(bool on) {
  if (EditorSettings* settings = appSettings()) settings->Flags5 = on ? (settings->Flags5 | 0x1) : (settings->Flags5 & ~0x1u);
  if (WebBrowserControl* browser = frame_.webBrowserControl()) browser->setSilent(on);
}

void BrowserPanelCommands::toggleSilentMode() {
  EditorSettings* settings = appSettings();
  if (!settings) return;
  settings->Flags5 ^= 0x1;
  WebBrowserControl* browser = frame_.webBrowserControl();
  if (!browser) return;
  const bool silent = settings->Flags5 & 0x1;
  browser->setProperty("Silent", silent);
  WBOptionsSilentMode->setChecked(silent);
}

// ---- Path mapping ----

void BrowserPanelCommands::togglePathMapping() {
  EditorSettings* settings = appSettings();
  if (!settings) return;
  settings->Flags5 ^= kPathMapping;
  frame_.refreshBrowserPage();
}

void BrowserPanelCommands::mapInternalLinks() {
  EditorSettings* settings = appSettings();
  if (!settings) return;
  settings->Flags5 &= ~kMapNavigatedOnly;
  if (settings->Flags5 & kPathMapping) frame_.refreshBrowserPage();
}

void BrowserPanelCommands::mapNavigatedAddressOnly() {
  EditorSettings* settings = appSettings();
  if (!settings) return;
  settings->Flags5 |= kMapNavigatedOnly;
  if (settings->Flags5 & kPathMapping) frame_.refreshBrowserPage();
}

void BrowserPanelCommands::openPathMappingOptions() {
  if (!started()) return;
  ::openZarerizuzEngineOptions(reinterpret_cast<intptr_t>(frame_.frameWidget()), 128);
}

void BrowserPanelCommands::updatePathMappingChecks() {
  const EditorSettings* settings = appSettings();
  const uint32_t flags = settings ? settings->Flags5 : 0;
  pathMappingOn_->setChecked(flags & kPathMapping);
  mapInternalLinks_->setChecked(!(flags & kMapNavigatedOnly));
  mapNavigatedOnly_->setChecked(flags & kMapNavigatedOnly);
}

// ---- Stop, Go and the address history ----

void BrowserPanelCommands::stop() {
  if (WebBrowserControl* browser = frame_.webBrowserControl()) browser->stop();
}

void BrowserPanelCommands::go() {
  EditorSettings* settings = appSettings();
  QComboBox* box = frame_.browserAddressBox();
  const std::u16string address = box->currentText().trimmed().toStdU16String();
  if (address.empty() || !settings) return;
  if (!frame_.addBrowserHistoryEntry(address))
    showMessageBox(frame_.frameWidget(), u"addString() Error", u"Orvane: Error", 0, u"Error", nullptr);
  StringArrayStoreW& list = settings->OpenInWebBrowser;
  if (editorApplication && editorApplication->registry)
    list.saveToRegistry(editorApplication->registry, HKEY_CURRENT_USER, kAddressListKey, -1, 0);
  box->clear();
  for (uint32_t i = 0; i < list.inarray; ++i)
    if (list.items[i]) box->addItem(QString::fromStdU16String(list.items[i]->text.toU16String()));
  box->setEditText(QString::fromStdU16String(address));
  const std::u16string status = u"Navigating to: " + address;
  frame_.setStatusBarText(status.c_str(), 8);
  frame_.updatePreview(address.c_str(), 0);
}

void BrowserPanelCommands::openLinkInBrowser(QObject* sender) {
  const QString address = sender ? sender->property("linkAddress").toString() : QString();
  if (address.isEmpty()) return;
  // Only pages: a javascript: address would run in the page shown.
  const QString scheme = QUrl(address).scheme().toLower();
  if (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("file")) {
    frame_.setStatusBarText(u"The integrated web browser opens only http, https and file addresses.", 0x12);
    return;
  }
  setPreviewMode(false);
  frame_.browserAddressBox()->setEditText(address);
  go();
}

bool BrowserPanelCommands::previewMode() {
  const EditorSettings* settings = appSettings();
  return settings && (settings->Flags2V45 & EditorSettings::kBrowserPreviewMode);
}

void BrowserPanelCommands::setPreviewMode(bool on) {
  if (EditorSettings* settings = appSettings())
    settings->Flags2V45 = on ? (settings->Flags2V45 | EditorSettings::kBrowserPreviewMode)
                             : (settings->Flags2V45 & ~EditorSettings::kBrowserPreviewMode);
}

bool BrowserPanelCommands::browserShownSetting() {
  const EditorSettings* settings = appSettings();
  return settings && (settings->Flags40 & kBrowserShown);
}
