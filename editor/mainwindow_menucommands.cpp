// Single commands of the main window's File, Search, Tools and Tags menus: Close Complete, the New
// from Template pop-up, the print options, the last Replace All results and the replace continue
// message, Quick Quote, the XHTML Basic 1.0 declaration, and the WCAG 1.0 and browser help pages;
// also the wiring of the results window's information panels and the Open Documents list's pop-up.
#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QTabBar>
#include <QTreeWidget>

#include "app/editorapplication.h"
#include "app/editoroptionsrecord.h"
#include "app/editorsettings.h"
#include "app/errorreporters.h"
#include "app/productfacts.h"
#include "app/runtimestate.h"
#include "document/document.h"
#include "document/editview.h"
#include "document/texttools.h"
#include "editor/closecomplete.h"
#include "editor/documenttabbar.h"
#include "editor/mainenginecalls.h"
#include "editor/mainwindow.h"

namespace {

bool commandsStarted() {
  RuntimeState* state = appEngineState();
  return state && state->startupFinished.load() && programMayAct();
}

// A left click on one of the results window's information panels.
class PanelClickFilter : public QObject {
 public:
  PanelClickFilter(MainWindow* form) : QObject(form), window_(form) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
      window_->MessagesPanelClick(watched);
      return true;
    }
    return false;
  }

 private:
  MainWindow* window_;
};

constexpr char16_t kXhtmlBasic10Declaration[] =
    u"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML Basic 1.0//EN\" "
    u"\"http://www.w3.org/TR/xhtml-basic/xhtml-basic10.dtd\">";

}  // namespace

QAction* MainWindow::addCommandItem(QMenu* menu, const char* name, const QString& caption,
                                    const QString& hint) {
  // An item that another command family has already placed keeps its place.
  if (auto* placed = findChild<QAction*>(QString::fromLatin1(name))) return placed;
  QAction* item = menu->addAction(caption);
  item->setObjectName(QString::fromLatin1(name));
  if (!hint.isEmpty()) {
    item->setToolTip(hint);
    item->setStatusTip(hint);
  }
  return item;
}

void MainWindow::buildMenuCommandItems() {
  QAction* closeComplete =
      addCommandItem(FileMenu, "FileCloseComplete", tr("Close Co&mplete"),
                     tr("Close all validated documents with no errors or warnings. (Alt+W)"));
  closeComplete->setShortcut(QKeySequence(Qt::ALT | Qt::Key_W));
  connect(closeComplete, &QAction::triggered, this, &MainWindow::FileCloseCompleteClick);
  QMenu* templates = FileMenu->addMenu(tr("New from &Template"));
  templates->setObjectName(QStringLiteral("FileNewFromTemplate"));
  connect(templates, &QMenu::aboutToShow, this, &MainWindow::FileNewFromTemplatePopup);

  FilePrintOptionsSubmenu = FileMenu->addMenu(tr("Pr&int Options"));
  FilePrintOptionsSubmenu->setObjectName(QStringLiteral("FilePrintOptionsSubmenu"));
  connect(FilePrintOptionsSubmenu, &QMenu::aboutToShow, this, &MainWindow::FilePrintOptionsSubmenuPopup);
  const struct {
    const char* name;
    const char* caption;
    void (MainWindow::*handler)();
  } printItems[] = {
      {"FilePrintLineNumbers", "Print &Line Numbers", &MainWindow::FilePrintLineNumbersClick},
      {"FilePrintHiddenText", "Print &Hidden/Folded Text", &MainWindow::FilePrintHiddenTextClick},
      {"FilePrintSpecialChars", "Print &Special Symbols", &MainWindow::FilePrintSpecialCharsClick}};
  for (const auto& row : printItems) {
    QAction* item = addCommandItem(FilePrintOptionsSubmenu, row.name, tr(row.caption));
    item->setCheckable(true);
    connect(item, &QAction::triggered, this, row.handler);
  }

  QAction* quote = addCommandItem(ToolsMenu, "ToolsQuote", tr("Quick &Quote Attribute Values"),
                                  tr("Put quotes around the attribute values of the document. (Ctrl+F10)"));
  quote->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F10));
  connect(quote, &QAction::triggered, this, &MainWindow::ToolsQuoteClick);

  if (auto* accessibility = findChild<QMenu*>(QStringLiteral("LinksAccessibility")))
    connect(addCommandItem(accessibility, "LinksWCAG10",
                           tr("Web Content Accessibility Guidelines 1.0 (WCAG 1.0)")),
            &QAction::triggered, this, &MainWindow::LinksWCAG10Click);
}

void MainWindow::connectCommandControls() {
  // The results window's information panels validate when clicked.
  auto* panelClicks = new PanelClickFilter(this);
  for (QWidget* panel : {static_cast<QWidget*>(MessagesPanel), LinksPanel}) {
    if (!panel) continue;
    panel->setCursor(Qt::PointingHandCursor);
    panel->installEventFilter(panelClicks);
  }
  // The Open Documents list's pop-up menu.
  if (OpenedListView && OpenDocsPopup) {
    OpenedListView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(OpenedListView, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { OpenDocsPopup->popup(OpenedListView->viewport()->mapToGlobal(at)); });
  }
  // The Tags menu's declarations (the menu comes with the command items).
  if (QMenu* tags = commandMenu("TagsMenu")) {
    QMenu* declarations = findChild<QMenu*>(QStringLiteral("TagsDeclarations"));
    if (!declarations) {
      declarations = tags->addMenu(tr("&Declarations"));
      declarations->setObjectName(QStringLiteral("TagsDeclarations"));
    }
    QAction* basic = addCommandItem(declarations, "TagsXHTMLBasic10", tr("XHTML Basic 1.0 Declaration"));
    connect(basic, &QAction::triggered, this, [this, basic] { TagsXHTMLBasic10Click(basic); });
  }
}

void MainWindow::MessagesPanelClick(QObject* sender) {
  if (!commandsStarted()) return;
  validate(sender, nullptr, -1, 1);
}

// ---- Close Complete ----

void MainWindow::FileCloseCompleteClick() {
  if (!commandsStarted()) return;
  RuntimeState* state = appEngineState();
  Document* current = currentDocument();
  QTabBar* tabs = primaryTabs;
  if (!tabs && activeEditView_)
    tabs = qobject_cast<QTabBar*>(activeEditView_->property("tag").value<QObject*>());
  if (!tabs) {
    reportFunctionError(0, u"getCurrentTabControl", u"retval is NULL");
    return;
  }
  std::vector<Document*> documents;
  if (state->openDocuments)
    for (uint32_t i = 0; i < state->openDocuments->inarray; ++i)
      documents.push_back(dynamic_cast<Document*>(state->openDocuments->at(i)));
  bool currentClosed = false;
  const CloseCompleteCounts counts = closeCompleteWalk(
      documents.size(), [&](size_t i) { return documents[i] && documents[i]->resultHandle >= 0; },
      [&](size_t i) { return documents[i]->getInteger(0x1000); },
      [&](size_t i) {
        Document* document = documents[i];
        // The document's own tab, wherever tabs have moved to; one without a tab is left alone.
        if (tabIndexOfDocument(tabs, document) < 0) return CloseAnswer::KeptOpen;
        const int answer = closeDocumentTab(tabs, document, 0x11);
        if (answer == 1) return CloseAnswer::Canceled;
        if (answer != 0 && answer != 3) return CloseAnswer::KeptOpen;
        if (document == current) currentClosed = true;
        return CloseAnswer::Closed;
      });
  if (current && !currentClosed) {
    if (tabsReady && tabSelectionDepth <= 0) {
      ++tabSelectionDepth;
      try {
        selectTabWork(nullptr, current, 0);
      } catch (...) {
        --tabSelectionDepth;
        throw;
      }
      --tabSelectionDepth;
    }
  } else if (currentClosed) {
    selectTabWithIndex(nullptr, 0, 0);
  }
  setStatusBarText(closeCompleteStatus(counts).c_str(), 4);
}

// ---- Templates and printing ----

void MainWindow::FileNewFromTemplatePopup() {
  updateInterface(0x2000);
}

void MainWindow::FilePrintOptionsSubmenuPopup() {
  EditorOptionsRecord* options = appEditorOptions();
  const uint32_t flags = options ? options->PrintFlags : 0;
  const auto check = [this](const char* name, bool on) {
    if (auto* item = findChild<QAction*>(QString::fromLatin1(name))) item->setChecked(on);
  };
  check("FilePrintHiddenText", flags & EditorOptionsRecord::kPrintHiddenText);
  check("FilePrintLineNumbers", flags & EditorOptionsRecord::kPrintLineNumbers);
  check("FilePrintSpecialChars", flags & EditorOptionsRecord::kPrintSpecialSymbols);
}

void MainWindow::FilePrintLineNumbersClick() {
  if (EditorOptionsRecord* options = appEditorOptions())
    options->PrintFlags ^= EditorOptionsRecord::kPrintLineNumbers;
}

void MainWindow::FilePrintHiddenTextClick() {
  if (EditorOptionsRecord* options = appEditorOptions())
    options->PrintFlags ^= EditorOptionsRecord::kPrintHiddenText;
}

void MainWindow::FilePrintSpecialCharsClick() {
  if (EditorOptionsRecord* options = appEditorOptions())
    options->PrintFlags ^= EditorOptionsRecord::kPrintSpecialSymbols;
}

// ---- Tools and tags ----

void MainWindow::ToolsQuoteClick() {
  runTextTool(ownerWindow(), 11, text_tool_flags::kApply);
  std::u16string caption;
  if (updateMainCaption(&caption)) setCaption(caption.c_str());
}

void MainWindow::TagsXHTMLBasic10Click(QObject* sender) {
  insertTextPair(kXhtmlBasic10Declaration, u"", nullptr, 3);
  rememberForRepeatLast(sender);
}

// ---- Help pages ----

void MainWindow::LinksWCAG10Click() {
  engineDisplayHelp(this, main_engine::kHelpWebAddress, product::kWcag10Page);
}

