// The main window's printing (Print and the preview window's placement), the engine
// text tools of the Tools menu, the link at the caret of the editor's and the generic pop-up
// menus, and the small Help, open-documents and Drag and Drop commands.
#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QMenu>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QScreen>
#include <QPrinterInfo>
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
#include "app/printeroptions.h"
#include "app/runtimestate.h"
#include "app/tips.h"
#include "core/exceptions.h"
#include "document/editadapter.h"
#include "document/editview.h"
#include "document/insertermenus.h"
#include "document/texttools.h"
#include "editor/linkatcaret.h"
#include "editor/mainenginecalls.h"
#include "editor/files/savecommands.h"
#include "editor/mainwindow.h"
#include "engine/include/qelvalidator.h"

namespace {

constexpr char16_t kMissingPrinter[] = u"Invalid (or not set) default system printer";

// The addresses of the Help menu's web links.
constexpr char16_t kW3cHomePage[] = u"https://www.w3.org/";
constexpr char16_t kRecommendedResourcesPage[] = u"https://orvane.example/resources";
constexpr char16_t kHtml51SpecPage[] = u"https://www.w3.org/TR/html51/";
constexpr char16_t kWhatwgHtmlPage[] = u"https://html.spec.whatwg.org/multipage/";
constexpr char16_t kAmpHtmlSpecPage[] = u"https://amp.dev/documentation/guides-and-tutorials/learn/spec/amphtml/";


MainWindow::PrintDialogRunner& printDialogRunner() {
  static MainWindow::PrintDialogRunner runner;
  return runner;
}

bool runPrintDialog(QPrinter& printer, QWidget* owner) {
  if (printDialogRunner()) return printDialogRunner()(printer, owner);
  QPrintDialog dialog(&printer, owner);
  return dialog.exec() == QDialog::Accepted;
}

bool started() {
  RuntimeState* state = appEngineState();
  return programMayAct() && state->startupFinished.load();
}

// The modal operation counter of the window, taken back however the operation ends.
class ModalCount {
 public:
  explicit ModalCount(int& count) : count_(count) { ++count_; }
  ~ModalCount() { --count_; }
  ModalCount(const ModalCount&) = delete;
  ModalCount& operator=(const ModalCount&) = delete;

 private:
  int& count_;
};

}  // namespace

void MainWindow::setPrintDialogRunner(PrintDialogRunner runner) { printDialogRunner() = std::move(runner); }

void MainWindow::buildEditingCommandItems() {
  // The inserters' items run through the window while it exists.
  QPointer<MainWindow> self(this);
  setInserterItemRunner([self](QAction* action, InserterItem* item) {
    if (self) self->runInserterItem(action, item);
  });

  // ---- Printing ----
  QAction* print = commandItem("FilePrint");
  print->setStatusTip(tr("Print only the current document. (Ctrl+P)"));
  print->setToolTip(print->statusTip());
  print->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
  connect(print, &QAction::triggered, this, [this, print] { FilePrintClick(print); });
  if (QAction* button = commandItem("FilePrintBtn")) {
    button->setStatusTip(tr("Print only the current document (Ctrl+P)."));
    button->setToolTip(button->statusTip());
    connect(button, &QAction::triggered, this, [this, button] { FilePrintClick(button); });
  }
  QAction* preview = new QAction(tr("Print Pre&view..."), FileMenu);
  preview->setObjectName(QStringLiteral("FilePrintPreview"));
  preview->setStatusTip(tr("Show how the current document will look when printed."));
  preview->setToolTip(preview->statusTip());
  // After Print; Save Copy after Save As.
  const auto insertAfter = [this](QAction* anchor, QAction* action) {
    const QList<QAction*> items = FileMenu->actions();
    const qsizetype at = items.indexOf(anchor);
    FileMenu->insertAction(at >= 0 ? items.value(at + 1) : nullptr, action);
  };
  insertAfter(print, preview);
  connect(preview, &QAction::triggered, this, &MainWindow::FilePrintPreviewClick);

  // ---- The generic pop-up menu: the link items first, Print after Select All ----
  QAction* first = GenericEditPopup->actions().value(0);
  const auto popupItem = [this](const char* name, const QString& caption, const QString& hint) {
    auto* item = new QAction(caption, GenericEditPopup);
    item->setObjectName(QString::fromLatin1(name));
    item->setStatusTip(hint);
    return item;
  };
  QAction* copyLink = popupItem("GenericEditPopupCopyLink", tr("Copy Link"), tr("Copy the link under the cursor to the clipboard."));
  QAction* openLink = popupItem("GenericEditPopupOpenLink", tr("Open Link"), tr("Open the link under the cursor."));
  auto* linkSeparator = new QAction(GenericEditPopup);
  linkSeparator->setSeparator(true);
  linkSeparator->setObjectName(QStringLiteral("GenericEditPopupOpenLinkSep"));
  GenericEditPopup->insertActions(first, {copyLink, openLink, linkSeparator});
  connect(copyLink, &QAction::triggered, this, &MainWindow::GenericEditPopupCopyLinkClick);
  connect(openLink, &QAction::triggered, this, &MainWindow::GenericEditPopupOpenLinkClick);
  // Print between the clipboard items and Select All, each group after a separator.
  QAction* popupPrint = popupItem("GenericMemoPopupPrint", tr("Print"), QString());
  auto* printSeparator = new QAction(GenericEditPopup);
  printSeparator->setSeparator(true);
  printSeparator->setObjectName(QStringLiteral("GenericMemoPopupPrintSep"));
  QAction* selectAll = commandItem("GenericMemoPopupSelectAll");
  GenericEditPopup->insertActions(selectAll && GenericEditPopup->actions().contains(selectAll) ? selectAll : nullptr,
                                  {popupPrint, printSeparator});
  connect(popupPrint, &QAction::triggered, this, [this, popupPrint] { FilePrintClick(popupPrint); });
  connect(GenericEditPopup, &QMenu::aboutToShow, this, &MainWindow::GenericEditPopupPopup);

  // ---- The engine text tools, around Quick Quote Attribute Values ----
  QAction* quote = commandItem("ToolsQuote") ? commandItem("ToolsQuote")
                                             : findChild<QAction*>(QStringLiteral("ToolsQuote"));
  const auto tool = [this](const char* name, const QString& caption, const QString& hint, QKeySequence key,
                           void (MainWindow::*handler)()) {
    auto* item = new QAction(caption, ToolsMenu);
    item->setObjectName(QString::fromLatin1(name));
    item->setStatusTip(hint);
    item->setToolTip(hint);
    if (!key.isEmpty()) item->setShortcut(key);
    connect(item, &QAction::triggered, this, handler);
    return item;
  };
  QAction* lower = tool("ToolsLowercase", tr("Quick &Lowercase Tags"),
                        tr("Change tag names, attributes, and attribute values to lowercase. May not work properly "
                           "with documents containing scripts! (Ctrl+F6)"),
                        QKeySequence(Qt::CTRL | Qt::Key_F6), &MainWindow::ToolsLowercaseClick);
  QAction* strip = tool("ToolsStrip", tr("Quick &Remove Tags/Extract Text"),
                        tr("Removes tags and their attributes from the current document. (Ctrl+F8)"),
                        QKeySequence(Qt::CTRL | Qt::Key_F8), &MainWindow::ToolsStripClick);
  QAction* upper = tool("ToolsUppercase", tr("Quick &Uppercase Tags"),
                        tr("Change tag names, attributes, and attribute values to uppercase. May not work properly "
                           "with documents containing scripts!"),
                        QKeySequence(), &MainWindow::ToolsUppercaseClick);
  QAction* templ = tool("ToolsTemplate", tr("&Template"),
                        tr("Process the current document with the template tool. (Ctrl+F7)"),
                        QKeySequence(Qt::CTRL | Qt::Key_F7), &MainWindow::ToolsTemplateClick);
  const QList<QAction*> toolsItems = ToolsMenu->actions();
  const qsizetype at = quote ? toolsItems.indexOf(quote) : -1;
  QAction* afterQuote = at >= 0 ? toolsItems.value(at + 1) : nullptr;
  ToolsMenu->insertAction(quote, lower);
  ToolsMenu->insertActions(afterQuote, {strip, upper, templ});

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

  // ---- The open-documents pop-up's Save and Close ----
  if (OpenDocsPopup) {
    auto* close = new QAction(tr("&Close"), OpenDocsPopup);
    close->setObjectName(QStringLiteral("OpenedClose"));
    close->setStatusTip(tr("Close this document."));
    close->setToolTip(close->statusTip());
    QAction* head = OpenDocsPopup->actions().value(0);
    if (save_->OpenedSave) OpenDocsPopup->insertAction(head, save_->OpenedSave);
    OpenDocsPopup->insertAction(head, close);
    connect(close, &QAction::triggered, this, &MainWindow::OpenedCloseClick);
    connect(OpenDocsPopup, &QMenu::aboutToShow, this, &MainWindow::OpenDocsPopupPopup);
  }
  if (QMenu* dragDrop = commandMenu("DragAndDropMenu"))
    connect(dragDrop, &QMenu::aboutToShow, this, &MainWindow::DragAndDropMenuPopup);
}

// ==== Printing ====

void MainWindow::FilePrintClick(QObject* sender) {
  if (!started()) return;
  EditView* view = nullptr;
  if (sender && sender->objectName() == QLatin1String("GenericMemoPopupPrint") && GenericEditPopup)
    view = qobject_cast<EditView*>(GenericEditPopup->property("popupControl").value<QObject*>());
  if (!view) {
    QWidget* focused = activeWindowControl();
    if (!focused || focused->metaObject() != &EditView::staticMetaObject) return;
    view = static_cast<EditView*>(focused);
  }
  ModalCount modal(engineDialogCount_);
  std::u16string failure;
  try {
    preparePrintTask(view);
    EditViewPrintTask* task = RuntimeState::GetPrintTask(appEngineState());
    QPrinter& printer = task->Printer->printer();
    if (!runPrintDialog(printer, this)) return;
    // Printing to a device needs a printer; a file needs none.
    if (printer.outputFormat() == QPrinter::NativeFormat && printer.printerName().isEmpty() &&
        QPrinterInfo::defaultPrinterName().isEmpty())
      throw Exception(kMissingPrinter);
    if (task->print(view) < 0) throw Exception(u"The printer could not start the document.");
    return;
  } catch (const Exception& error) {
    failure = error.message();
  } catch (const std::exception& error) {
    failure = QString::fromUtf8(error.what()).toStdU16String();
  }
  // One report: the box, with advice in its footer when no printer is set up.
  StrStoreW content(u"An error occurred while trying to print the document.");
  MessageBoxRequest request;
  reportPrinterError(failure, &content, &request);
  showMessageBox(this, content.c_str(), u"Orvane: Printing Error", mb::kErrorBox,
                 u"A printing error occurred.", &request);
}

void MainWindow::preparePrintTask(EditView* view) {
  if (!view) return;
  RuntimeState* state = appEngineState();
  RuntimeState::GetPrinter(state);
  EditViewPrintTask* task = RuntimeState::GetPrintTask(state);
  StrStoreW title(0, size_t(0));
  getViewTitle(view, title, 0);
  if (!task) return;
  task->Title = QString::fromStdU16String(title.toU16String());
  const EditorOptionsRecord* options = appEditorOptions();
  const uint32_t flags = options ? options->PrintFlags : 0;
  unsigned printOptions = 0;
  if (flags & EditorOptionsRecord::kPrintLineNumbers) printOptions |= EditViewPrintTask::poPrintLineNumbers;
  if (flags & EditorOptionsRecord::kPrintHiddenText) printOptions |= EditViewPrintTask::poPrintHiddenText;
  if (flags & EditorOptionsRecord::kPrintSpecialSymbols) printOptions |= EditViewPrintTask::poPrintSpecialChars;
  task->Options = printOptions;
}

void MainWindow::printPreviewShown(QObject* sender) {
  auto* form = qobject_cast<QWidget*>(sender);
  EditorSettings* settings = appSettings();
  if (!form || !settings) return;
  centerWindowOnOwner(settings->PrintPreviewFormPosition, form);
  // Never placed before (or kept at a size where the pages are specks): the preview takes most of
  // the screen, centred over the window, and shows the page at the width of its view.
  const QRect screen = (form->screen() ? form->screen() : QGuiApplication::primaryScreen())->availableGeometry();
  const QSize readable(std::min(screen.width() * 4 / 5, 1100), screen.height() * 9 / 10);
  if (form->width() < readable.width() / 2 || form->height() < readable.height() / 2) {
    const QRect over = isVisible() ? frameGeometry() : screen;
    QRect placed(QPoint(0, 0), readable);
    placed.moveCenter(over.center());
    placed.moveLeft(std::clamp(placed.left(), screen.left(), std::max(screen.left(), screen.right() - readable.width())));
    placed.moveTop(std::clamp(placed.top(), screen.top(), std::max(screen.top(), screen.bottom() - readable.height())));
    form->setGeometry(placed);
  }
  if (auto* view = form->findChild<QPrintPreviewWidget*>()) view->setZoomMode(QPrintPreviewWidget::FitToWidth);
}

void MainWindow::printPreviewClosed(QObject* sender) {
  auto* form = qobject_cast<QWidget*>(sender);
  EditorSettings* settings = appSettings();
  if (!form || !settings) return;
  storeWindowPlacement(settings->PrintPreviewFormPosition, form);
}

// ==== The engine text tools ====

namespace {

void runToolAndRefreshCaption(MainWindow* form, int tool) {
  runTextTool(form->ownerWindow(), tool, text_tool_flags::kApply);
  std::u16string caption;
  if (form->updateMainCaption(&caption)) form->setCaption(caption.c_str());
}

}  // namespace

void MainWindow::ToolsLowercaseClick() { runToolAndRefreshCaption(this, 1); }
void MainWindow::ToolsUppercaseClick() { runToolAndRefreshCaption(this, 2); }
void MainWindow::ToolsStripClick() { runToolAndRefreshCaption(this, 3); }
void MainWindow::ToolsTemplateClick() { runToolAndRefreshCaption(this, 4); }

// ==== The link at the caret ====

bool MainWindow::hasLinkAtCaret(QObject*, QObject* control) {
  if (!control) return false;
  const EditPosition caret = editGetCaretPos(control);
  return isLinkAtColumn(editGetLineText(control, caret.line), caret.column);
}

void MainWindow::EditorPopupOpenLinkClick() { openLinkAtCaret(activeEditView_, 0); }
void MainWindow::EditorPopupCopyLinkClick() { copyToClipboardWithStatus(activeEditView_, 0); }

namespace {

// The control the generic pop-up menu was opened on, when it is an edit view or a memo.
QObject* genericPopupControl(QMenu* menu) {
  QObject* control = menu ? menu->property("popupControl").value<QObject*>() : nullptr;
  if (qobject_cast<EditView*>(control) || qobject_cast<QPlainTextEdit*>(control)) return control;
  return nullptr;
}

}  // namespace

void MainWindow::GenericEditPopupOpenLinkClick() { openLinkAtCaret(genericPopupControl(GenericEditPopup), 1); }
void MainWindow::GenericEditPopupCopyLinkClick() {
  copyToClipboardWithStatus(genericPopupControl(GenericEditPopup), 1);
}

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
  const bool link = hasLinkAtCaret(nullptr, control);
  for (const char* name : {"GenericEditPopupCopyLink", "GenericEditPopupOpenLink", "GenericEditPopupOpenLinkSep"})
    set(name, link, true);
  const bool readOnly = editIsReadOnly(control);
  const bool selection = editIsSelectionAvailable(control);
  const bool blank = editIsBlank(control);
  const QMimeData* clipboard = QGuiApplication::clipboard()->mimeData();
  set("GenericMemoPopupPaste", true, !readOnly && clipboard && clipboard->hasText());
  set("GenericMemoPopupCut", true, !readOnly && selection);
  set("GenericMemoPopupCopy", true, selection);
  set("GenericMemoPopupSelectAll", true, !blank);
  // A plain text box (the memo) is not printed.
  const bool printable = qobject_cast<EditView*>(control) != nullptr;
  set("GenericMemoPopupPrint", printable, printable && !blank);
  set("GenericMemoPopupPrintSep", printable, true);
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

// ==== Documents ====

void MainWindow::OpenDocsPopupPopup() {
  QTreeWidgetItem* row = OpenedListView ? OpenedListView->currentItem() : nullptr;
  Document* document = row && row->isSelected() ? documentOfListItem(row) : nullptr;
  if (save_->OpenedSave) save_->OpenedSave->setEnabled(document && document->isEditable());
  for (const char* name : {"OpenedClose", "OpenedCopyPath"})
    if (auto* item = OpenDocsPopup->findChild<QAction*>(QString::fromLatin1(name))) item->setEnabled(document);
}

void MainWindow::OpenedCloseClick() {
  QTreeWidgetItem* row = OpenedListView ? OpenedListView->currentItem() : nullptr;
  Document* document = row && row->isSelected() ? documentOfListItem(row) : nullptr;
  if (document) closeDocumentTab(nullptr, document, 0);
}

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
