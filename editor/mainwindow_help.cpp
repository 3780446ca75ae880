// The main window's Help menu commands: the troubleshooting report copied to the clipboard, and the
// kind of the network connection it names.
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QNetworkInformation>
#include <QToolBar>
#include <QToolButton>

#include "app/editorsettings.h"
#include "app/productfacts.h"
#include "app/treehelpers.h"
#include "editor/mainenginecalls.h"
#include "editor/mainwindow.h"
#include "editor/troubleshooting.h"

void MainWindow::buildHelpMenuItems() {
  const auto add = [this](QMenu* menu, const char* name, const QString& caption, void (MainWindow::*handler)()) {
    QAction* item = menu->addAction(caption);
    item->setObjectName(QString::fromLatin1(name));
    connect(item, &QAction::triggered, this, handler);
    return item;
  };
  HelpContents->setText(tr("&Help"));
  HelpContents->setToolTip(tr("Shows the program's help (Ctrl+F1)."));
  HelpContents->setShortcut(QKeySequence(QStringLiteral("Ctrl+F1")));
  connect(HelpContents, &QAction::triggered, this, &MainWindow::HelpContentsClick);
  // The main toolbar's Help button: a click shows the help, its drop-down the Help menu.
  HelpContentsBtn = MainToolbarSPX->addAction(HelpContents->icon(), tr("Help"));
  HelpContentsBtn->setObjectName(QStringLiteral("HelpContentsBtn"));
  HelpContentsBtn->setToolTip(tr("Shows the program's help (Ctrl+F1)."));
  HelpContentsBtn->setMenu(mirrorMenu(HelpMenu, MainToolbarSPX));
  connect(HelpContentsBtn, &QAction::triggered, this, &MainWindow::HelpContentsClick);
  if (auto* button = qobject_cast<QToolButton*>(MainToolbarSPX->widgetForAction(HelpContentsBtn)))
    button->setPopupMode(QToolButton::MenuButtonPopup);
  add(ToolsMenu, "ToolsHelp", tr("&Help with Tools"), &MainWindow::ToolsHelpClick);
  add(HelpMenu, "HelpOnline", tr("&Online Help"), &MainWindow::HelpOnlineClick);
  add(HelpMenu, "LinksQELHome", tr("Ho&me Page"), &MainWindow::LinksQELHomeClick);
  QMenu* links = HelpMenu->addMenu(tr("&Links"));
  links->setObjectName(QStringLiteral("Links"));
  add(links, "LinksSupport", tr("&Support Page"), &MainWindow::LinksSupportClick);
  add(links, "LinksWhatsNew", tr("What's &New?"), &MainWindow::LinksWhatsNewClick);
  QMenu* specs = links->addMenu(tr("&Specifications"));
  specs->setObjectName(QStringLiteral("LinksSpecs"));
  add(specs, "LinksSpecsHTML5", tr("W3C HTML5"), &MainWindow::LinksSpecsHTML5Click);
  add(specs, "LinksSpecsCSS", tr("W3C CSS Home Page"), &MainWindow::LinksSpecsCSSClick);
  add(specs, "LinksSpecsXHTML11", tr("XHTML 1.1"), &MainWindow::LinksSpecsXHTML11Click);
  QMenu* access = links->addMenu(tr("&Accessibility"));
  access->setObjectName(QStringLiteral("LinksAccessibility"));
  add(access, "LinksWCAG20", tr("Web Content Accessibility Guidelines 2.0 (WCAG 2.0)"), &MainWindow::LinksWCAG20Click);
  add(access, "LinksSection508Accessibility", tr("Section 508 Accessibility"),
      &MainWindow::LinksSection508AccessibilityClick);
  CopyProgramInfoToClipboard = HelpMenu->addAction(tr("Copy Program Info to Clipboard"));
  CopyProgramInfoToClipboard->setObjectName(QStringLiteral("CopyProgramInfoToClipboard"));
  const QString hint = tr("Copies information about the program and the computer to the clipboard.");
  CopyProgramInfoToClipboard->setToolTip(hint);
  CopyProgramInfoToClipboard->setStatusTip(hint);
  connect(CopyProgramInfoToClipboard, &QAction::triggered, this, [this] { CopyProgramInfoToClipboardClick(); });
}

uint8_t MainWindow::getWebConnectionType() {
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

void MainWindow::CopyProgramInfoToClipboardClick() {
  const std::u16string report = buildTroubleshootingReport(gatherTroubleshootingSources(this, getWebConnectionType()));
  QGuiApplication::clipboard()->setText(QString::fromStdU16String(report));
  showMessage(u"Program information that may be helpful with troubleshooting has been copied to the clipboard.\n\n"
              u"You can now paste this information into emails or messages that you send to Kestrune LLC.",
              u"Orvane: Information Copied", 2, u"Program information has been copied.", nullptr);
}

void MainWindow::HelpContentsClick() { engineDisplayHelp(this, main_engine::kHelpTopic, u"getting_started.htm"); }
void MainWindow::ToolsHelpClick() { engineDisplayHelp(this, main_engine::kHelpTopic, u"tools.htm"); }
void MainWindow::HelpOnlineClick() { engineDisplayHelp(this, main_engine::kHelpWebAddress, product::kOnlineHelpPage); }
void MainWindow::LinksQELHomeClick() { engineDisplayHelp(this, main_engine::kHelpWebAddress, product::kHomePage); }
void MainWindow::LinksSupportClick() { engineDisplayHelp(this, main_engine::kHelpWebAddress, product::kSupportPage); }
void MainWindow::LinksWhatsNewClick() { engineDisplayHelp(this, main_engine::kHelpWebAddress, product::kWhatsNewPage); }
void MainWindow::LinksSpecsHTML5Click() { engineDisplayHelp(this, main_engine::kHelpWebAddress, product::kHtml5SpecPage); }
void MainWindow::LinksSpecsCSSClick() { engineDisplayHelp(this, main_engine::kHelpWebAddress, product::kCssHomePage); }
void MainWindow::LinksSpecsXHTML11Click() {
  engineDisplayHelp(this, main_engine::kHelpWebAddress, product::kXhtml11SpecPage);
}
void MainWindow::LinksWCAG20Click() { engineDisplayHelp(this, main_engine::kHelpWebAddress, product::kWcag20Page); }
void MainWindow::LinksSection508AccessibilityClick() {
  engineDisplayHelp(this, main_engine::kHelpWebAddress, product::kSection508Page);
}

void MainWindow::askQuestionClick() {
  setStatusBarText(u"Opening web page to ask a question, please wait...", 4);
  openAskQuestionPage();
}

void MainWindow::dynamicHelpItemClick() {
  if (dynamicHelpKind < 0 || dynamicHelpName.length == 0) {
    EditorSettings* settings = appSettings();
    if (settings && (settings->Flags5 & EditorSettings::kDynamicHelp))
      setStatusBarText(u"Move cursor near a recognized tag or CSS property before using dynamic help.", 0x12);
    else
      setStatusBarText(u"Dyanmic Help is not on. Choose 'View->Menus->Dynamic Help' to turn it on.", 0x18);
    return;
  }
  setStatusBarText(u"Opening dynamic help web page, please wait...", 4);
  if (!openOnlineHelpPage(dynamicHelpKind, dynamicHelpName.c_str()))
    setStatusBarText(u"A problem occurred opening the help page.", 2);
}
