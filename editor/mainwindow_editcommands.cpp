// The main window's generic pop-up menu as it opens, and the small Help and Drag and Drop
// commands.
#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QMenu>
#include <QTreeWidget>

#include "app/editorapplication.h"
#include "app/editoroptionsrecord.h"
#include "app/editorsettings.h"
#include "app/enginebinding.h"
#include "app/enginedialogs.h"
#include "app/errorreporters.h"
#include "app/filedialogs.h"
#include "app/windowplacement.h"
#include "app/messagebox.h"
#include "app/runtimestate.h"
#include "app/tips.h"
#include "core/exceptions.h"
#include "document/editadapter.h"
#include "document/editview.h"
#include "document/insertermenus.h"
#include "editor/mainenginecalls.h"
#include "editor/files/savecommands.h"
#include "editor/mainwindow.h"
#include "editor/opendocuments/opendocumentscommands.h"
#include "editor/tools/toolcommands.h"
#include "engine/include/qelvalidator.h"

namespace {

// The addresses of the Help menu's web links.
constexpr char16_t kW3cHomePage[] = u"https://www.w3.org/";
constexpr char16_t kRecommendedResourcesPage[] = u"https://orvane.example/resources";
constexpr char16_t kHtml51SpecPage[] = u"https://www.w3.org/TR/html51/";
constexpr char16_t kWhatwgHtmlPage[] = u"https://html.spec.whatwg.org/multipage/";
constexpr char16_t kAmpHtmlSpecPage[] = u"https://amp.dev/documentation/guides-and-tutorials/learn/spec/amphtml/";

bool started() {
  RuntimeState* state = appEngineState();
  return programMayAct() && state->startupFinished.load();
}

}  // namespace

void MainWindow::buildEditingCommandItems() {
  // ---- Help ----
  const auto helpItem = [this](QMenu* menu, QAction* before, const char* name, const QString& caption,
                               const QString& hint) {
    auto* item = new QAction(caption, menu);
    item->setObjectName(QString::fromLatin1(name));
    if (!hint.isEmpty()) {
      item->setStatusTip(hint);
      item->setToolTip(hint);
    }
    menu->insertAction(before, item);
    return item;
  };
  QAction* about = helpItem(HelpMenu, nullptr, "HelpAboutQEL", tr("&About Orvane"),
                            tr("Shows the version and copyright information of this product."));
  connect(about, &QAction::triggered, this, [this, about] { HelpAboutQELClick(about); });
  QAction* check = helpItem(HelpMenu, about, "HelpCheckVersion", tr("Check for &Updates"),
                            tr("Use to check to see if you are using the latest version of this product."));
  connect(check, &QAction::triggered, this, [this, check] { HelpCheckVersionClick(check); });
  QAction* tips = helpItem(HelpMenu, check, "HelpStartupTips", tr("Startup &Tips"),
                           tr("Show the startup tips dialog box."));
  connect(tips, &QAction::triggered, this, &MainWindow::HelpStartupTipsClick);
  if (QMenu* links = HelpMenu->findChild<QMenu*>(QStringLiteral("Links"))) {
    links->menuAction()->setStatusTip(tr("Helpful web links."));
    QAction* firstLink = links->actions().value(0);
    connect(helpItem(links, firstLink, "LinksWorldWideWebConsortium", tr("&World Wide Web Consortium"),
                     tr("Information about web related formats (HTML, CSS, XML, etc.).")),
            &QAction::triggered, this, &MainWindow::LinksWorldWideWebConsortiumClick);
    connect(helpItem(links, firstLink, "LinksRecommendedResources", tr("&Recommended Resources"),
                     tr("Recommended software and other resources for web developers.")),
            &QAction::triggered, this, &MainWindow::LinksRecommendedResourcesClick);
    if (QMenu* specs = links->findChild<QMenu*>(QStringLiteral("LinksSpecs"))) {
      connect(helpItem(specs, nullptr, "LinksSpecsHTML51", tr("HTML 5.1"), QString::fromUtf16(kHtml51SpecPage)),
              &QAction::triggered, this, &MainWindow::LinksSpecsHTML51Click);
      connect(helpItem(specs, nullptr, "LinksSpecsHTML5WHATWG", tr("HTML5 (whatwg.org)"),
                       QString::fromUtf16(kWhatwgHtmlPage)),
              &QAction::triggered, this, &MainWindow::LinksSpecsHTML5WHATWGClick);
      connect(helpItem(specs, nullptr, "LinksSpecsAMPHTML", tr("AMP HTML Specification"),
                       QString::fromUtf16(kAmpHtmlSpecPage)),
              &QAction::triggered, this, &MainWindow::LinksSpecsAMPHTMLClick);
    }
  }

  // ---- The generic pop-up menu: its items follow the control it opens on ----
  connect(GenericEditPopup, &QMenu::aboutToShow, this, &MainWindow::GenericEditPopupPopup);

  // ---- The open-documents pop-up's Save and Close ----
  if (OpenDocsPopup) {
    QAction* head = OpenDocsPopup->actions().value(0);
    if (save_->OpenedSave) OpenDocsPopup->insertAction(head, save_->OpenedSave);
    openDocuments_->makePopupItems(OpenDocsPopup, head, save_->OpenedSave, tools_->copyListedPathItem);
  }
  if (QMenu* dragDrop = commandMenu("DragAndDropMenu"))
    connect(dragDrop, &QMenu::aboutToShow, this, &MainWindow::DragAndDropMenuPopup);
}

namespace {

// The control the generic pop-up menu was opened on, when it is an edit view or a memo.
QObject* genericPopupControl(QMenu* menu) {
  QObject* control = menu ? menu->property("popupControl").value<QObject*>() : nullptr;
  if (qobject_cast<EditView*>(control) || qobject_cast<QPlainTextEdit*>(control)) return control;
  return nullptr;
}

}  // namespace

void MainWindow::GenericEditPopupPopup() {
  QObject* control = genericPopupControl(GenericEditPopup);
  if (!control) return;
  // The menu works on the control it was opened on.
  if (auto* widget = qobject_cast<QWidget*>(control)) trySetActiveControl(this, widget);
  const QList<QAction*> items = GenericEditPopup->actions();
  const auto item = [&items](const char* name) -> QAction* {
    for (QAction* action : items)
      if (action->objectName() == QLatin1String(name)) return action;
    return nullptr;
  };
  const auto set = [&](const char* name, bool visible, bool enabled) {
    if (QAction* action = item(name)) {
      action->setVisible(visible);
      action->setEnabled(enabled);
    }
  };
  tools_->updatePopupItems(control);
  const bool readOnly = editIsReadOnly(control);
  const bool selection = editIsSelectionAvailable(control);
  const bool blank = editIsBlank(control);
  const QMimeData* clipboard = QGuiApplication::clipboard()->mimeData();
  set("GenericMemoPopupPaste", true, !readOnly && clipboard && clipboard->hasText());
  set("GenericMemoPopupCut", true, !readOnly && selection);
  set("GenericMemoPopupCopy", true, selection);
  set("GenericMemoPopupSelectAll", true, !blank);
}

// ==== Help ====

void MainWindow::HelpAboutQELClick(QObject* sender) {
  QWidget* owner = this;
  if (sender && sender == batchWizardHelpAbout() && batchWizardExists()) owner = windowWidget();
  if (!QEL.QELDisplayMessage) return;
  if (QEL.QELDisplayMessage(reinterpret_cast<intptr_t>(owner), qel::kMessageAbout, 1) == 1)
    checkForUpdatesNow(sender, 0);
}

void MainWindow::HelpCheckVersionClick(QObject* sender) { checkForUpdatesNow(sender, 0); }
void MainWindow::HelpStartupTipsClick() { showStartupTip(3); }

void MainWindow::LinksWorldWideWebConsortiumClick() {
  engineDisplayHelp(this, main_engine::kHelpWebAddress, kW3cHomePage);
}
void MainWindow::LinksRecommendedResourcesClick() {
  engineDisplayHelp(this, main_engine::kHelpWebAddress, kRecommendedResourcesPage);
}
void MainWindow::LinksSpecsHTML51Click() { engineDisplayHelp(this, main_engine::kHelpWebAddress, kHtml51SpecPage); }
void MainWindow::LinksSpecsHTML5WHATWGClick() {
  engineDisplayHelp(this, main_engine::kHelpWebAddress, kWhatwgHtmlPage);
}
void MainWindow::LinksSpecsAMPHTMLClick() { engineDisplayHelp(this, main_engine::kHelpWebAddress, kAmpHtmlSpecPage); }

// ==== Drag and Drop ====

void MainWindow::DragAndDropMenuPopup() {
  const EditorOptionsRecord* options = appEditorOptions();
  const EditorSettings* settings = appSettings();
  const auto check = [this](const char* name, bool on) {
    if (auto* item = findChild<QAction*>(QString::fromLatin1(name))) item->setChecked(on);
  };
  check("DragDropUseZarerizuz", options && (options->Flags40 & 0x1));
  check("DragDropUseTool", options && (options->Flags40 & 0x2));
  check("DragDropViewDragDropWindow", settings && (settings->Flags40 & 0x1000));
}
