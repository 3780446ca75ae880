// The Help menu's commands (the web links, the About box, the update check, the startup tips) and
// the troubleshooting report; dynamic help, which follows the caret of the active edit view and
// offers the help page of the tag or property under it.
#pragma once

#include <cstdint>

#include "core/strstorew.h"
#include "editor/windowframe.h"

class QAction;
class QMenu;
class QTimer;

class HelpCommands : public CommandFamily {
 public:
  explicit HelpCommands(WindowFrame& frame);

  // Makes the Help menu's items, its button on the main toolbar and Tools > Help with Tools.
  void makeItems();

  void showHelpContents();
  void showToolsHelp();
  void showOnlineHelp();
  void openHomePage();
  void openSupportPage();
  void openWhatsNewPage();
  void openHtml5Specification();
  void openCssHomePage();
  void openXhtml11Specification();
  void openWcag20Guidelines();
  void openSection508Page();
  void openWcag10Guidelines();
  void openW3cHomePage();
  void openRecommendedResourcesPage();
  void openHtml401Specification();
  void openXhtml10Specification();
  void openCss21Specification();
  void openCss1Specification();
  void openHtml51Specification();
  void openWhatwgHtmlPage();
  void openAmpHtmlSpecification();
  // The About box, over the Batch Wizard's window when its own About item is the sender; the box's
  // update button starts a check.
  void showAbout(QObject* sender = nullptr);
  void checkForUpdates();
  void showStartupTips();
  // Copies the troubleshooting report to the clipboard and says so.
  void copyProgramInfoToClipboard();
  // The kind of the network connection: 0 Modem, 1 LAN, 2 None, 3 Unknown.
  static uint8_t getWebConnectionType();
  // The menu bar's dynamic help item: the help page of what the caret is at.
  void openDynamicHelpPage();
  // The menu bar's question item: the page to ask a question.
  void askQuestion();

  // Dynamic help follows the caret while its option is on (made at the first switch-on).
  void setupDynamicHelpTimer();
  void updateDynamicHelp();
  // Asks for a look at the caret shortly, while dynamic help follows it.
  void scheduleDynamicHelp();
  int updateDynamicHelpPane();
  bool findDynamicHelpItem(const char16_t* line, int index, int flags);
  bool dynamicHelpTimerEnabled() const { return dynamicHelpTimer && dynamicHelpFollowing; }
  void setDynamicHelpTimerEnabled(bool enabled);
  void freeDynamicHelpTimer();
  // The next look reads the caret's line again, wherever the caret is.
  void forgetDynamicHelpCaret();

  QAction* HelpContents = nullptr;
  QAction* HelpContentsBtn = nullptr;
  QAction* CopyProgramInfoToClipboard = nullptr;
  QAction* HelpStartupTips = nullptr;
  QAction* HelpCheckVersion = nullptr;
  QAction* HelpAboutQEL = nullptr;
  // The Help menu's Links submenu, where the link commands add the forum's link.
  QMenu* Links = nullptr;
  // Dynamic help looks at the caret once, this long after the caret, the focus or the shown
  // document last changed (a single shot: an idle window has no timer running for it).
  QTimer* dynamicHelpTimer = nullptr;
  static constexpr int kDynamicHelpDelayMs = 250;
  // Whether dynamic help follows the caret: on with the option, paused around the exit sequence.
  bool dynamicHelpFollowing = false;
  int dynamicHelpKind = -1;
  StrStoreW dynamicHelpName{0, size_t(0)};
  StrStoreW dynamicHelpLine{0, size_t(512)};
  int dynamicHelpCaretLine = -1;
  int dynamicHelpCaretColumn = -1;
};
