// The Help menu's commands: the program's help, the web pages it names, the About box, the update
// check, the startup tips, and the troubleshooting report copied to the clipboard with the kind of
// the network connection it names. Dynamic help: a look at the caret of the active edit view
// shortly after the caret, the focus or the shown document changed, the scan of its line, and the
// dynamic help item's caption and the status-bar help text. An idle window does no work for it.
#include "editor/help/helpcommands.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QNetworkInformation>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/enginebinding.h"
#include "app/productfacts.h"
#include "app/runtimestate.h"
#include "app/tips.h"
#include "app/treehelpers.h"
#include "document/editadapter.h"
#include "document/editview.h"
#include "editor/dynamichelp.h"
#include "editor/mainenginecalls.h"
#include "editor/troubleshooting.h"
#include "engine/include/qelvalidator.h"

namespace {

// The addresses of the Help menu's web links that the program's facts do not name.
constexpr char16_t kW3cHomePage[] = u"https://www.w3.org/";
constexpr char16_t kRecommendedResourcesPage[] = u"https://orvane.example/resources";
constexpr char16_t kHtml51SpecPage[] = u"https://www.w3.org/TR/html51/";
constexpr char16_t kWhatwgHtmlPage[] = u"https://html.spec.whatwg.org/multipage/";
constexpr char16_t kAmpHtmlSpecPage[] =
    u"https://amp.dev/documentation/guides-and-tutorials/learn/spec/amphtml/";

RuntimeState* helpEngineState() { return editorApplication ? editorApplication->engineState : nullptr; }

QAction* dynamicHelpItem() {
  RuntimeState* state = helpEngineState();
  return state ? static_cast<QAction*>(state->onlineHelpItem) : nullptr;
}

bool engineKnows(int32_t id, std::u16string_view name) {
  const std::u16string text(name);
  return engineKnowsName(id, text.c_str()) != 0;
}

}  // namespace

HelpCommands::HelpCommands(WindowFrame& frame) : CommandFamily(frame, "HelpCommands") {}

void HelpCommands::makeItems() {
  QMenu* helpMenu = frame_.containerMenu(Container::HelpMenu);
  const QString hint = tr("Shows the program's help (Ctrl+F1).");
  HelpContents = makeMenuItem(helpMenu, "HelpContents", tr("&Help"), QString(), QKeySequence(QStringLiteral("Ctrl+F1")));
  HelpContents->setIcon(QApplication::style()->standardIcon(QStyle::SP_DialogHelpButton));
  HelpContents->setToolTip(hint);
  connect(HelpContents, &QAction::triggered, this, &HelpCommands::showHelpContents);
  // The main toolbar's Help button: a click shows the help, its drop-down the Help menu.
  HelpContentsBtn = makeItem(Container::MainToolbar, "HelpContentsBtn", tr("Help"));
  HelpContentsBtn->setIcon(HelpContents->icon());
  HelpContentsBtn->setToolTip(hint);
  HelpContentsBtn->setMenu(mirrorMenu(helpMenu, frame_.frameWidget(), this));
  connect(HelpContentsBtn, &QAction::triggered, this, &HelpCommands::showHelpContents);
  for (QObject* place : HelpContentsBtn->associatedObjects())
    if (auto* bar = qobject_cast<QToolBar*>(place))
      if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(HelpContentsBtn)))
        button->setPopupMode(QToolButton::MenuButtonPopup);
  connect(makeMenuItem(frame_.containerMenu(Container::ToolsMenu), "ToolsHelp", tr("&Help with Tools")),
          &QAction::triggered, this, &HelpCommands::showToolsHelp);
  connect(makeMenuItem(helpMenu, "HelpOnline", tr("&Online Help")), &QAction::triggered, this,
          &HelpCommands::showOnlineHelp);
  connect(makeMenuItem(helpMenu, "LinksQELHome", tr("Ho&me Page")), &QAction::triggered, this,
          &HelpCommands::openHomePage);
  Links = helpMenu->addMenu(tr("&Links"));
  Links->setObjectName(QStringLiteral("Links"));
  Links->menuAction()->setStatusTip(tr("Helpful web links."));
  connect(makeMenuItem(Links, "LinksWorldWideWebConsortium", tr("&World Wide Web Consortium"),
                       tr("Information about web related formats (HTML, CSS, XML, etc.).")),
          &QAction::triggered, this, &HelpCommands::openW3cHomePage);
  connect(makeMenuItem(Links, "LinksRecommendedResources", tr("&Recommended Resources"),
                       tr("Recommended software and other resources for web developers.")),
          &QAction::triggered, this, &HelpCommands::openRecommendedResourcesPage);
  connect(makeMenuItem(Links, "LinksSupport", tr("&Support Page")), &QAction::triggered, this,
          &HelpCommands::openSupportPage);
  connect(makeMenuItem(Links, "LinksWhatsNew", tr("What's &New?")), &QAction::triggered, this,
          &HelpCommands::openWhatsNewPage);
  // The web standards' pages: the older ones first, their addresses as hints, a separator, then the rest.
  QMenu* specs = Links->addMenu(tr("&Specifications"));
  specs->setObjectName(QStringLiteral("LinksSpecs"));
  connect(makeMenuItem(specs, "LinksSpecsHTML401", tr("HTML 4.01"),
                       QString::fromUtf16(product::kHtml401SpecPage)),
          &QAction::triggered, this, &HelpCommands::openHtml401Specification);
  connect(makeMenuItem(specs, "LinksSpecsXHTML10", tr("XHTML 1.0"),
                       QString::fromUtf16(product::kXhtml10SpecPage)),
          &QAction::triggered, this, &HelpCommands::openXhtml10Specification);
  connect(makeMenuItem(specs, "LinksSpecsCSS21", tr("CSS 2.1"), QString::fromUtf16(product::kCss21SpecPage)),
          &QAction::triggered, this, &HelpCommands::openCss21Specification);
  connect(makeMenuItem(specs, "LinksSpecsCSS1", tr("CSS1"), QString::fromUtf16(product::kCss1SpecPage)),
          &QAction::triggered, this, &HelpCommands::openCss1Specification);
  specs->addSeparator();
  connect(makeMenuItem(specs, "LinksSpecsHTML5", tr("W3C HTML5")), &QAction::triggered, this,
          &HelpCommands::openHtml5Specification);
  connect(makeMenuItem(specs, "LinksSpecsCSS", tr("W3C CSS Home Page")), &QAction::triggered, this,
          &HelpCommands::openCssHomePage);
  connect(makeMenuItem(specs, "LinksSpecsXHTML11", tr("XHTML 1.1")), &QAction::triggered, this,
          &HelpCommands::openXhtml11Specification);
  connect(makeMenuItem(specs, "LinksSpecsHTML51", tr("HTML 5.1"), QString::fromUtf16(kHtml51SpecPage)),
          &QAction::triggered, this, &HelpCommands::openHtml51Specification);
  connect(makeMenuItem(specs, "LinksSpecsHTML5WHATWG", tr("HTML5 (whatwg.org)"),
                       QString::fromUtf16(kWhatwgHtmlPage)),
          &QAction::triggered, this, &HelpCommands::openWhatwgHtmlPage);
  connect(makeMenuItem(specs, "LinksSpecsAMPHTML", tr("AMP HTML Specification"),
                       QString::fromUtf16(kAmpHtmlSpecPage)),
          &QAction::triggered, this, &HelpCommands::openAmpHtmlSpecification);
  QMenu* access = Links->addMenu(tr("&Accessibility"));
  access->setObjectName(QStringLiteral("LinksAccessibility"));
  connect(makeMenuItem(access, "LinksWCAG20", tr("Web Content Accessibility Guidelines 2.0 (WCAG 2.0)")),
          &QAction::triggered, this, &HelpCommands::openWcag20Guidelines);
  connect(makeMenuItem(access, "LinksSection508Accessibility", tr("Section 508 Accessibility")), &QAction::triggered,
          this, &HelpCommands::openSection508Page);
  connect(makeMenuItem(access, "LinksWCAG10", tr("Web Content Accessibility Guidelines 1.0 (WCAG 1.0)")),
          &QAction::triggered, this, &HelpCommands::openWcag10Guidelines);
  CopyProgramInfoToClipboard =
      makeMenuItem(helpMenu, "CopyProgramInfoToClipboard", tr("Copy Program Info to Clipboard"),
                   tr("Copies information about the program and the computer to the clipboard."));
  connect(CopyProgramInfoToClipboard, &QAction::triggered, this, &HelpCommands::copyProgramInfoToClipboard);
  HelpStartupTips =
      makeMenuItem(helpMenu, "HelpStartupTips", tr("Startup &Tips"), tr("Show the startup tips dialog box."));
  connect(HelpStartupTips, &QAction::triggered, this, &HelpCommands::showStartupTips);
  HelpCheckVersion =
      makeMenuItem(helpMenu, "HelpCheckVersion", tr("Check for &Updates"),
                   tr("Use to check to see if you are using the latest version of this product."));
  connect(HelpCheckVersion, &QAction::triggered, this, &HelpCommands::checkForUpdates);
  HelpAboutQEL = makeMenuItem(helpMenu, "HelpAboutQEL", tr("&About Orvane"),
                              tr("Shows the version and copyright information of this product."));
  connect(HelpAboutQEL, &QAction::triggered, this, [this] { showAbout(HelpAboutQEL); });
}

uint8_t HelpCommands::getWebConnectionType() {
  // The connection-state backend is loaded on the first call and kept for the run; each call asks again.
  static const bool loaded = QNetworkInformation::loadDefaultBackend();
  QNetworkInformation* info = loaded ? QNetworkInformation::instance() : nullptr;
  if (!info) return kWebConnectionUnknown;
  if (info->supports(QNetworkInformation::Feature::Reachability) &&
      info->reachability() == QNetworkInformation::Reachability::Disconnected)
    return kWebConnectionNone;
  if (!info->supports(QNetworkInformation::Feature::TransportMedium)) return kWebConnectionUnknown;
  switch (info->transportMedium()) {
    case QNetworkInformation::TransportMedium::Ethernet:
    case QNetworkInformation::TransportMedium::WiFi: return kWebConnectionLan;
    case QNetworkInformation::TransportMedium::Cellular: return kWebConnectionModem;
    default: return kWebConnectionUnknown;
  }
}

void HelpCommands::copyProgramInfoToClipboard() {
  const std::u16string report = frame_.troubleshootingReport();
  QGuiApplication::clipboard()->setText(QString::fromStdU16String(report));
  frame_.showMessage(u"Program information that may be helpful with troubleshooting has been copied to the clipboard.\n\n"
              u"You can now paste this information into emails or messages that you send to Kestrune LLC.",
              u"Orvane: Information Copied", 2, u"Program information has been copied.", nullptr);
}

void HelpCommands::showHelpContents() { engineDisplayHelp(frame_.frameWidget(), main_engine::kHelpTopic, u"getting_started.htm"); }
void HelpCommands::showToolsHelp() { engineDisplayHelp(frame_.frameWidget(), main_engine::kHelpTopic, u"tools.htm"); }
void HelpCommands::showOnlineHelp() { engineDisplayHelp(frame_.frameWidget(), main_engine::kHelpWebAddress, product::kOnlineHelpPage); }
void HelpCommands::openHomePage() { engineDisplayHelp(frame_.frameWidget(), main_engine::kHelpWebAddress, product::kHomePage); }
void HelpCommands::openSupportPage() { engineDisplayHelp(frame_.frameWidget(), main_engine::kHelpWebAddress, product::kSupportPage); }
void HelpCommands::openWhatsNewPage() { engineDisplayHelp(frame_.frameWidget(), main_engine::kHelpWebAddress, product::kWhatsNewPage); }
void HelpCommands::openHtml5Specification() { engineDisplayHelp(frame_.frameWidget(), main_engine::kHelpWebAddress, product::kHtml5SpecPage); }
void HelpCommands::openCssHomePage() { engineDisplayHelp(frame_.frameWidget(), main_engine::kHelpWebAddress, product::kCssHomePage); }
void HelpCommands::openXhtml11Specification() {
  engineDisplayHelp(frame_.frameWidget(), main_engine::kHelpWebAddress, product::kXhtml11SpecPage);
}
void HelpCommands::openWcag20Guidelines() { engineDisplayHelp(frame_.frameWidget(), main_engine::kHelpWebAddress, product::kWcag20Page); }
void HelpCommands::openSection508Page() {
  engineDisplayHelp(frame_.frameWidget(), main_engine::kHelpWebAddress, product::kSection508Page);
}

void HelpCommands::openW3cHomePage() {
  engineDisplayHelp(frame_.frameWidget(), main_engine::kHelpWebAddress, kW3cHomePage);
}
void HelpCommands::openRecommendedResourcesPage() {
  engineDisplayHelp(frame_.frameWidget(), main_engine::kHelpWebAddress, kRecommendedResourcesPage);
}
void HelpCommands::openHtml401Specification() {
  engineDisplayHelp(frame_.frameWidget(), main_engine::kHelpWebAddress, product::kHtml401SpecPage);
}
void HelpCommands::openXhtml10Specification() {
  engineDisplayHelp(frame_.frameWidget(), main_engine::kHelpWebAddress, product::kXhtml10SpecPage);
}
void HelpCommands::openCss21Specification() {
  engineDisplayHelp(frame_.frameWidget(), main_engine::kHelpWebAddress, product::kCss21SpecPage);
}
void HelpCommands::openCss1Specification() {
  engineDisplayHelp(frame_.frameWidget(), main_engine::kHelpWebAddress, product::kCss1SpecPage);
}
void HelpCommands::openHtml51Specification() {
  engineDisplayHelp(frame_.frameWidget(), main_engine::kHelpWebAddress, kHtml51SpecPage);
}
void HelpCommands::openWhatwgHtmlPage() {
  engineDisplayHelp(frame_.frameWidget(), main_engine::kHelpWebAddress, kWhatwgHtmlPage);
}
void HelpCommands::openAmpHtmlSpecification() {
  engineDisplayHelp(frame_.frameWidget(), main_engine::kHelpWebAddress, kAmpHtmlSpecPage);
}
void HelpCommands::openWcag10Guidelines() {
  engineDisplayHelp(frame_.frameWidget(), main_engine::kHelpWebAddress, product::kWcag10Page);
}

void HelpCommands::showAbout(QObject* sender) {
  // The Batch Wizard's About item shows the box over the wizard's window while it exists.
  QWidget* owner = frame_.updateBoxOwner(sender);
  if (!QEL.QELDisplayMessage) return;
  if (QEL.QELDisplayMessage(reinterpret_cast<intptr_t>(owner), qel::kMessageAbout, 1) == 1)
    frame_.checkForUpdatesNow(sender, 0);
}

void HelpCommands::checkForUpdates() { frame_.checkForUpdatesNow(HelpCheckVersion, 0); }

void HelpCommands::showStartupTips() { showStartupTip(3); }

void HelpCommands::askQuestion() {
  frame_.setStatusBarText(u"Opening web page to ask a question, please wait...", 4);
  openAskQuestionPage();
}

void HelpCommands::openDynamicHelpPage() {
  if (dynamicHelpKind < 0 || dynamicHelpName.length == 0) {
    EditorSettings* settings = appSettings();
    if (settings && (settings->Flags5 & EditorSettings::kDynamicHelp))
      frame_.setStatusBarText(u"Move cursor near a recognized tag or CSS property before using dynamic help.", 0x12);
    else
      frame_.setStatusBarText(u"Dyanmic Help is not on. Choose 'View->Menus->Dynamic Help' to turn it on.", 0x18);
    return;
  }
  frame_.setStatusBarText(u"Opening dynamic help web page, please wait...", 4);
  if (!openOnlineHelpPage(dynamicHelpKind, dynamicHelpName.c_str()))
    frame_.setStatusBarText(u"A problem occurred opening the help page.", 2);
}

void HelpCommands::setupDynamicHelpTimer() {
  EditorSettings* settings = appSettings();
  const bool on = settings && (settings->Flags5 & EditorSettings::kDynamicHelp);
  if (QAction* item = dynamicHelpItem()) item->setVisible(on);
  if (on) {
    if (!dynamicHelpTimer) {
      // One look after a burst of caret moves (a held arrow key, typing) rather than one per move.
      dynamicHelpTimer = new QTimer(this);
      dynamicHelpTimer->setSingleShot(true);
      dynamicHelpTimer->setInterval(kDynamicHelpDelayMs);
      connect(dynamicHelpTimer, &QTimer::timeout, this, [this] { updateDynamicHelp(); });
      // The connections live as long as the timer: freeing it at exit ends them.
      auto look = [this] { scheduleDynamicHelp(); };
      for (int which : {1, 2})
        if (EditView* view = frame_.documentView(which))
          connect(view, &QsciScintilla::cursorPositionChanged, dynamicHelpTimer, look);
      for (int which : {1, 2})
        if (QTabBar* tabs = frame_.documentTabs(which)) connect(tabs, &QTabBar::currentChanged, dynamicHelpTimer, look);
      connect(qApp, &QApplication::focusChanged, dynamicHelpTimer, look);
    }
    dynamicHelpFollowing = true;
    scheduleDynamicHelp();
    return;
  }
  dynamicHelpFollowing = false;
  dynamicHelpKind = -1;
  dynamicHelpName.setString(u"");
  if (dynamicHelpTimer) dynamicHelpTimer->stop();
}

void HelpCommands::scheduleDynamicHelp() {
  if (dynamicHelpTimer && dynamicHelpFollowing) dynamicHelpTimer->start();
}

bool HelpCommands::findDynamicHelpItem(const char16_t* line, int index, int flags) {
  const auto hit = findDynamicHelpItemAt(line ? std::u16string_view(line) : std::u16string_view(), index, flags,
                                         engineKnows);
  if (!hit) return false;
  dynamicHelpName.setString(hit->name.c_str());
  dynamicHelpKind = hit->kind;
  return true;
}

void HelpCommands::updateDynamicHelp() {
  RuntimeState* state = helpEngineState();
  EditView* view = frame_.activeEditView();
  if (!state || state->shuttingDown.load() || QCoreApplication::closingDown() || !view) return;
  const EditPosition caret = editGetCaretPos(view);
  if (caret.column == dynamicHelpCaretColumn && caret.line == dynamicHelpCaretLine) return;
  dynamicHelpCaretColumn = caret.column;
  dynamicHelpCaretLine = caret.line;
  const std::u16string line = editGetLineText(view, caret.line);
  dynamicHelpLine.setString(line.c_str());
  const auto hit = scanDynamicHelp(dynamicHelpLine.view(), caret.column, engineKnows);
  if (!hit) return;
  dynamicHelpName.setString(hit->name.c_str());
  dynamicHelpKind = hit->kind;
  updateDynamicHelpPane();
}

int HelpCommands::updateDynamicHelpPane() {
  QAction* item = dynamicHelpItem();
  if (!item) return 0;
  const std::u16string name = dynamicHelpName.toU16String();
  const auto showHelp = [&](int32_t key, const char16_t* separator) {
    const char16_t* text = engineHelpText(key, name.c_str());
    if (!text || !*text) return;
    std::u16string shown;
    shown.reserve(100);
    shown += name;
    shown += separator;
    shown += text;
    frame_.setStatusBarText(shown.c_str(), 0);
  };
  switch (dynamicHelpKind) {
    case kDynamicHelpCssProperty:
      showHelp(main_engine::kHelpCssProperty, u": ");
      showHelp(main_engine::kHelpTag, u": ");
      break;
    case kDynamicHelpTag: showHelp(main_engine::kHelpTag, u": "); break;
    case kDynamicHelpFunction: showHelp(main_engine::kHelpFunction, u"(): "); break;
    default: break;
  }
  item->setText(QString::fromStdU16String(dynamicHelpCaption(dynamicHelpKind, name)));
  return 0;
}

void HelpCommands::setDynamicHelpTimerEnabled(bool enabled) {
  if (!dynamicHelpTimer) return;
  dynamicHelpFollowing = enabled;
  if (enabled)
    dynamicHelpTimer->start();  // one look catches up with what moved while it was paused
  else
    dynamicHelpTimer->stop();
}

void HelpCommands::freeDynamicHelpTimer() {
  delete dynamicHelpTimer;
  dynamicHelpTimer = nullptr;
  dynamicHelpFollowing = false;
}

void HelpCommands::forgetDynamicHelpCaret() {
  dynamicHelpCaretLine = -1;
  dynamicHelpCaretColumn = -1;
}
