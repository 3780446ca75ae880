// The Tools menu and small single commands: the outside editor, printing, the engine's text tools, Insert
// Color and Close Complete.
//
// The Tools menu as it opens follows the active document; Tools > Batch Wizard shows the Batch
// Wizard. Printing: Print (the File menu, the main toolbar's button with the print options and the
// preview in its drop-down, the File toolbar's button and the generic pop-up menu), printer and
// page set-up, the print options and the print preview with its window's placement. The engine's
// text tools of the Tools menu and Convert Text File Format. The hand-off of the current document
// to an outside text editor (found in the user's settings or the store's machine-wide keys,
// started without a shell). The Tags menu's Insert Color and XHTML Basic 1.0 declaration. Close
// Complete. The document path commands (copy the path, open the folder) and the link under the
// caret (copy it, open it).
#include "editor/tools/toolcommands.h"

#include <QAction>
#include <QClipboard>
#include <QColorDialog>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinterInfo>
#include <QScreen>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>
#include <vector>

#include "app/editorapplication.h"
#include "app/editoroptionsrecord.h"
#include "app/editorsettings.h"
#include "app/enginedialogs.h"
#include "app/errorreporters.h"
#include "app/filedialogs.h"
#include "app/messagebox.h"
#include "app/printeroptions.h"
#include "app/productfacts.h"
#include "app/runtimestate.h"
#include "app/waits.h"
#include "app/windowplacement.h"
#include "core/charclass.h"
#include "core/exceptions.h"
#include "core/registrykeychain.h"
#include "core/shellopen.h"
#include "document/document.h"
#include "document/editadapter.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "document/texttools.h"
#include "editor/closecomplete.h"
#include "editor/filechooser.h"
#include "editor/linkatcaret.h"
#include "editor/mainenginecalls.h"

namespace {

// The commands act once the program has started and while it may act.
bool started() {
  RuntimeState* state = appEngineState();
  return programMayAct() && state && state->startupFinished.load();
}

// ---- Printing ----

constexpr char16_t kMissingPrinter[] = u"Invalid (or not set) default system printer";

ToolCommands::PrintDialogRunner& printDialogRunner() {
  static ToolCommands::PrintDialogRunner runner;
  return runner;
}

bool runPrintDialog(QPrinter& printer, QWidget* owner) {
  if (printDialogRunner()) return printDialogRunner()(printer, owner);
  QPrintDialog dialog(&printer, owner);
  return dialog.exec() == QDialog::Accepted;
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

// The texts of a printing command's error box.
struct PrintingErrorTexts {
  const char16_t* content;
  const char16_t* caption;
  const char16_t* instruction;
};

constexpr PrintingErrorTexts kPrinterSetupError{u"An error occurred during printer setup.",
                                                u"Orvane: Printer Setup Error",
                                                u"A printer setup error occurred."};
constexpr PrintingErrorTexts kPageSetupError{u"An error occurred during page setup.",
                                             u"Orvane: Page Setup Error", u"A page setup error occurred."};
constexpr PrintingErrorTexts kPreviewError{u"An error occurred while trying to preview the document.",
                                           u"Orvane: Previewing Error", u"A previewing error occurred."};

// Runs a printing command's steps; what they raise is reported once, in the command's error box,
// with advice in its footer when no printer is set up.
void runPrintingCommand(QWidget* owner, const PrintingErrorTexts& texts, const std::function<void()>& steps) {
  std::u16string failure;
  try {
    steps();
    return;
  } catch (const Exception& error) {
    failure = error.message();
  } catch (const std::exception& error) {
    failure = QString::fromUtf8(error.what()).toStdU16String();
  }
  StrStoreW content(texts.content);
  MessageBoxRequest request;
  reportPrinterError(failure, &content, &request);
  showMessageBox(owner, content.c_str(), texts.caption, mb::kErrorBox, texts.instruction, &request);
}

// The toolbar button that shows an item, or null.
QToolButton* toolButtonOf(QAction* item) {
  for (QObject* shown : item->associatedObjects())
    if (auto* button = qobject_cast<QToolButton*>(shown)) return button;
  return nullptr;
}

// ---- The outside text editor ----

constexpr const char16_t* kOptionsKey = u"Software\\Kestrune\\Tarnwick v4\\Editor\\Options";
constexpr const char16_t* kEditorPlaces[] = {
    u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\uedit64.exe",
    u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\uestudio.exe",
    u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Uedit32.exe",
};

// ---- Insertions ----

ToolCommands::ColorDialogRunner& colorDialogRunner() {
  static ToolCommands::ColorDialogRunner runner;
  return runner;
}

bool runColorDialog(QColorDialog* dialog, QColor& chosen) {
  if (colorDialogRunner()) return colorDialogRunner()(dialog, chosen);
  if (dialog->exec() != QDialog::Accepted) return false;
  chosen = dialog->selectedColor();
  return chosen.isValid();
}

constexpr char16_t kXhtmlBasic10Declaration[] =
    u"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML Basic 1.0//EN\" "
    u"\"http://www.w3.org/TR/xhtml-basic/xhtml-basic10.dtd\">";

// ---- Paths and links ----

// The document's full path or web address; empty without either.
std::u16string documentPath(Document* document) {
  StrStoreW title{0, size_t(0)};
  document->getDocumentTitle(title, 0x40a);
  return title.toU16String();
}

// A CSS style sheet shown in the control: its references are not HTML's.
bool showsStyleSheet(QObject* control) {
  RuntimeState* state = editorApplication ? editorApplication->engineState : nullptr;
  if (!state || state->shuttingDown.load() || !QCoreApplication::instance()) return false;
  auto* view = qobject_cast<EditView*>(control);
  if (!view || !view->editDocument()) return false;
  Document* info = findDocumentOfEditDocument(state->openDocuments, view->editDocument(), 1);
  return info && info->getDocumentType() == 11;
}

// The control the generic pop-up menu was opened on, when it is an edit view or a memo.
QObject* genericPopupControl(QMenu* menu) {
  QObject* control = menu ? menu->property("popupControl").value<QObject*>() : nullptr;
  if (qobject_cast<EditView*>(control) || qobject_cast<QPlainTextEdit*>(control)) return control;
  return nullptr;
}

}  // namespace

ToolCommands::ToolCommands(WindowFrame& frame) : CommandFamily(frame, "ToolCommands") {}

void ToolCommands::setPrintDialogRunner(PrintDialogRunner runner) {
  printDialogRunner() = std::move(runner);
}

void ToolCommands::setColorDialogRunner(ColorDialogRunner runner) {
  colorDialogRunner() = std::move(runner);
}

void ToolCommands::makeItems(QMenu* openDocumentsPopup) {
  QMenu* fileMenu = frame_.containerMenu(Container::FileMenu);

  // ---- File: the document paths and Close Complete ----
  connect(makeMenuItem(fileMenu, "FileCopyPathToClipboard", tr("Copy File Path to Clipboard"),
                       tr("Copy full file/URL path to the clipboard for pasting elsewhere.")),
          &QAction::triggered, this, &ToolCommands::copyDocumentPath);
  connect(makeMenuItem(fileMenu, "FileOpenFileLocation", tr("Open File Location"),
                       tr("Open the folder of the document in the file manager.")),
          &QAction::triggered, this, &ToolCommands::openFileLocation);
  copyListedPathItem = makeMenuItem(openDocumentsPopup, "OpenedCopyPath", tr("Copy as Path"),
                                    tr("Copy the full path of the document to the clipboard."));
  connect(copyListedPathItem, &QAction::triggered, this, &ToolCommands::copyListedDocumentPath);
  connect(makeMenuItem(fileMenu, "FileCloseComplete", tr("Close Co&mplete"),
                       tr("Close all validated documents with no errors or warnings. (Alt+W)"),
                       QKeySequence(Qt::ALT | Qt::Key_W)),
          &QAction::triggered, this, &ToolCommands::closeComplete);

  // ---- File: the print options (the set-up items first), Print and the toolbar's button ----
  printOptionsMenu = fileMenu->addMenu(tr("Pr&int Options"));
  printOptionsMenu->setObjectName(QStringLiteral("FilePrintOptionsSubmenu"));
  connect(printOptionsMenu, &QMenu::aboutToShow, this, &ToolCommands::updatePrintOptions);
  connect(makeMenuItem(printOptionsMenu, "FilePrinterSetup", tr("P&rinter Setup..."),
                       tr("Show the printer setup dialog box. You can change and configure printers here.")),
          &QAction::triggered, this, &ToolCommands::setUpPrinter);
  connect(makeMenuItem(printOptionsMenu, "FilePageSetup", tr("&Page Setup...")), &QAction::triggered, this,
          &ToolCommands::setUpPage);
  printOptionsMenu->addSeparator();
  printLineNumbersItem = makeMenuItem(printOptionsMenu, "FilePrintLineNumbers", tr("Print &Line Numbers"));
  printLineNumbersItem->setCheckable(true);
  connect(printLineNumbersItem, &QAction::triggered, this, &ToolCommands::togglePrintLineNumbers);
  printHiddenTextItem =
      makeMenuItem(printOptionsMenu, "FilePrintHiddenText", tr("Print &Hidden/Folded Text"));
  printHiddenTextItem->setCheckable(true);
  connect(printHiddenTextItem, &QAction::triggered, this, &ToolCommands::togglePrintHiddenText);
  printSpecialSymbolsItem =
      makeMenuItem(printOptionsMenu, "FilePrintSpecialChars", tr("Print &Special Symbols"));
  printSpecialSymbolsItem->setCheckable(true);
  connect(printSpecialSymbolsItem, &QAction::triggered, this, &ToolCommands::togglePrintSpecialSymbols);

  printItem = makeItem(Container::FileMenu, "FilePrint", tr("&Print..."),
                       tr("Print only the current document. (Ctrl+P)"), QKeySequence(Qt::CTRL | Qt::Key_P));
  connect(printItem, &QAction::triggered, this, [this] { print(printItem); });
  printButton = makeItem(Container::MainToolbar, "FilePrintBtn", tr("Print"),
                         tr("Print only the current document (Ctrl+P)."));
  connect(printButton, &QAction::triggered, this, [this] { print(printButton); });

  // ---- The generic pop-up menu: the link items first, Print before Select All ----
  QMenu* popup = frame_.containerMenu(Container::GenericPopup);
  const auto popupItem = [popup](const char* name, const QString& caption, const QString& hint) {
    auto* item = new QAction(caption, popup);
    item->setObjectName(QString::fromLatin1(name));
    item->setStatusTip(hint);
    return item;
  };
  const auto popupSeparator = [popup](const char* name) {
    auto* separator = new QAction(popup);
    separator->setSeparator(true);
    separator->setObjectName(QString::fromLatin1(name));
    return separator;
  };
  popupCopyLinkItem = popupItem("GenericEditPopupCopyLink", tr("Copy Link"),
                                tr("Copy the link under the cursor to the clipboard."));
  connect(popupCopyLinkItem, &QAction::triggered, this, &ToolCommands::copyPopupLink);
  popupOpenLinkItem =
      popupItem("GenericEditPopupOpenLink", tr("Open Link"), tr("Open the link under the cursor."));
  connect(popupOpenLinkItem, &QAction::triggered, this, &ToolCommands::openPopupLink);
  popupLinkSeparator = popupSeparator("GenericEditPopupOpenLinkSep");
  popup->insertActions(popup->actions().value(0), {popupCopyLinkItem, popupOpenLinkItem, popupLinkSeparator});
  popupPrintItem = popupItem("GenericMemoPopupPrint", tr("Print"), QString());
  connect(popupPrintItem, &QAction::triggered, this, [this] { print(popupPrintItem); });
  frame_.place(Container::GenericPopup, popupPrintItem);
  popupPrintSeparator = popupSeparator("GenericMemoPopupPrintSep");
  frame_.place(Container::GenericPopup, popupPrintSeparator);

  // ---- Tools: Convert Text File Format over the menu's help, then the engine's text tools ----
  QMenu* tools = frame_.containerMenu(Container::ToolsMenu);
  QAction* top = tools->actions().value(0);
  QAction* convert =
      makeMenuItem(tools, "ToolsConvert", tr("&Convert Text File Format..."),
                   tr("Change the text file format of a text file to DOS, Mac, or Unix, depending on "
                      "the options. (Ctrl+F9)"),
                   QKeySequence(Qt::CTRL | Qt::Key_F9));
  connect(convert, &QAction::triggered, this, &ToolCommands::convertTextFileFormat);
  if (top) {
    tools->insertAction(top, convert);
    tools->insertSeparator(top);
  }
  lowercaseItem =
      makeMenuItem(tools, "ToolsLowercase", tr("Quick &Lowercase Tags"),
                   tr("Change tag names, attributes, and attribute values to lowercase. May not work "
                      "properly with documents containing scripts! (Ctrl+F6)"),
                   QKeySequence(Qt::CTRL | Qt::Key_F6));
  connect(lowercaseItem, &QAction::triggered, this, &ToolCommands::lowercaseTags);
  quoteItem = makeMenuItem(tools, "ToolsQuote", tr("Quick &Quote Attribute Values"),
                           tr("Put quotes around the attribute values of the document. (Ctrl+F10)"),
                           QKeySequence(Qt::CTRL | Qt::Key_F10));
  connect(quoteItem, &QAction::triggered, this, &ToolCommands::quoteAttributeValues);
  removeTagsItem = makeMenuItem(tools, "ToolsStrip", tr("Quick &Remove Tags/Extract Text"),
                                tr("Removes tags and their attributes from the current document. (Ctrl+F8)"),
                                QKeySequence(Qt::CTRL | Qt::Key_F8));
  connect(removeTagsItem, &QAction::triggered, this, &ToolCommands::removeTags);
  uppercaseItem =
      makeMenuItem(tools, "ToolsUppercase", tr("Quick &Uppercase Tags"),
                   tr("Change tag names, attributes, and attribute values to uppercase. May not work "
                      "properly with documents containing scripts!"));
  connect(uppercaseItem, &QAction::triggered, this, &ToolCommands::uppercaseTags);
  templateItem = makeMenuItem(tools, "ToolsTemplate", tr("&Template"),
                              tr("Process the current document with the template tool. (Ctrl+F7)"),
                              QKeySequence(Qt::CTRL | Qt::Key_F7));
  connect(templateItem, &QAction::triggered, this, &ToolCommands::applyTemplate);
}

void ToolCommands::makeLateItems() {
  // ---- File: Print Preview after Print ----
  QMenu* fileMenu = frame_.containerMenu(Container::FileMenu);
  const QList<QAction*> fileItems = fileMenu->actions();
  const qsizetype at = fileItems.indexOf(printItem);
  QAction* afterPrint = at >= 0 ? fileItems.value(at + 1) : nullptr;
  printPreviewItem = makeMenuItem(fileMenu, "FilePrintPreview", tr("Print Previe&w"),
                                  tr("Preview how the current document would be printed."));
  fileMenu->insertAction(afterPrint, printPreviewItem);
  connect(printPreviewItem, &QAction::triggered, this, &ToolCommands::showPrintPreview);

  // ---- The Print button's drop-down: the print options and the preview ----
  QToolButton* button = toolButtonOf(printButton);
  auto* buttonMenu =
      new QMenu(button && button->parentWidget() ? button->parentWidget() : frame_.frameWidget());
  buttonMenu->setObjectName(QStringLiteral("FilePrintBtnMenu"));
  QMenu* options = mirrorMenu(printOptionsMenu, buttonMenu, this);
  options->setTitle(tr("Print &Options"));
  buttonMenu->addMenu(options);
  buttonMenu->addAction(printPreviewItem);
  printButton->setMenu(buttonMenu);
  if (button) button->setPopupMode(QToolButton::MenuButtonPopup);

  // ---- Tags: the table of the Tags menu places these items; they run the family's insertions ----
  QWidget* window = frame_.frameWidget();
  if (auto* color = window->findChild<QAction*>(QStringLiteral("TagsColor")))
    connect(color, &QAction::triggered, this, [this, color] { insertColor(color); });
  if (auto* basic = window->findChild<QAction*>(QStringLiteral("TagsXHTMLBasic10")))
    connect(basic, &QAction::triggered, this, [this, basic] { insertXhtmlBasicDeclaration(basic); });
}

void ToolCommands::makeToolsMenuItems() {
  QMenu* tools = frame_.containerMenu(Container::ToolsMenu);
  tools->addSeparator()->setObjectName(QStringLiteral("N30"));
  const QString hint = tr("Edit with UEStudio or UltraEdit (requires UEStudio or UltraEdit).");
  editWithTextEditorItem =
      new QAction(frame_.editorIcon(32, QStyle::SP_FileIcon), tr("Edit with UEStudio/UltraEdit"), tools);
  editWithTextEditorItem->setObjectName(QStringLiteral("EditWithUltraEdit"));
  editWithTextEditorItem->setToolTip(hint);
  editWithTextEditorItem->setStatusTip(hint);
  tools->addAction(editWithTextEditorItem);
  connect(editWithTextEditorItem, &QAction::triggered, this,
          [this] { editWithTextEditor(editWithTextEditorItem); });
  textEditorSeparator = tools->addSeparator();
  textEditorSeparator->setObjectName(QStringLiteral("ToolsUltraEditSep"));
  connect(tools, &QMenu::aboutToShow, this, [this] { updateToolsMenu(); });
}

void ToolCommands::makeBatchWizardItem() {
  QAction* wizard =
      makeMenuItem(frame_.containerMenu(Container::ToolsMenu), "ToolsBatchWizard", tr("&Batch Wizard"),
                   tr("View or open the Batch Wizard... (F2)"), QKeySequence(Qt::Key_F2));
  connect(wizard, &QAction::triggered, this, [this, wizard] { openBatchWizard(wizard); });
}

void ToolCommands::makePrintButtonCopy() {
  QToolBar* fileToolbar = frame_.containerToolbar(Container::FileToolbar);
  frame_.place(Container::FileToolbar,
               makeCopyItem(fileToolbar, "FilePrintSubmenuBtn", printItem, tr("Print")));
}

void ToolCommands::updateItems(bool hasText) {
  printButton->setEnabled(hasText);
  printItem->setEnabled(hasText);
}

void ToolCommands::updateToolsMenu() {
  RuntimeState* state = appEngineState();
  EditView* view = frame_.activeEditView();
  if (!editorApplication || !state || state->shuttingDown.load() || isApplicationTerminating() || !view)
    return;
  EditDocument* text = view->editDocument();
  const std::vector<std::u16string> lines = text ? text->lines() : std::vector<std::u16string>();
  const bool blank = editAreAllLinesBlank(&lines);
  const bool readOnly = text && text->readOnly();
  if (!toolsMenuPrepared) {
    toolsMenuPrepared = true;
    findTextEditor();
    if (!textEditorPath || textEditorPath->length == 0) {
      editWithTextEditorItem->setVisible(false);
      textEditorSeparator->setVisible(false);
    }
  }
  editWithTextEditorItem->setEnabled(!blank);
  for (QAction* item : {lowercaseItem, uppercaseItem, removeTagsItem, templateItem, quoteItem})
    item->setEnabled(!blank && !readOnly);
  frame_.updateOtherToolsMenuItems(blank, readOnly);
}

void ToolCommands::updatePopupItems(QObject* control) {
  const bool link = hasLinkAtCaret(control);
  for (QAction* item : {popupCopyLinkItem, popupOpenLinkItem, popupLinkSeparator}) {
    item->setVisible(link);
    item->setEnabled(true);
  }
  // A plain text box (the memo) is not printed.
  const bool printable = qobject_cast<EditView*>(control) != nullptr;
  popupPrintItem->setVisible(printable);
  popupPrintItem->setEnabled(printable && !editIsBlank(control));
  popupPrintSeparator->setVisible(printable);
  popupPrintSeparator->setEnabled(true);
}

// ==== Printing ====

void ToolCommands::print(QObject* sender) {
  if (!started()) return;
  EditView* view = nullptr;
  // The generic pop-up's Print prints the view the pop-up was opened on.
  QMenu* popup = frame_.containerMenu(Container::GenericPopup);
  if (sender && sender->objectName() == QLatin1String("GenericMemoPopupPrint") && popup)
    view = qobject_cast<EditView*>(popup->property("popupControl").value<QObject*>());
  if (!view) {
    QWidget* focused = activeWindowControl();
    if (!focused || focused->metaObject() != &EditView::staticMetaObject) return;
    view = static_cast<EditView*>(focused);
  }
  QWidget* owner = frame_.frameWidget();
  ModalCount modal(frame_.engineDialogCount());
  std::u16string failure;
  try {
    preparePrintTask(view);
    EditViewPrintTask* task = RuntimeState::GetPrintTask(appEngineState());
    QPrinter& printer = task->Printer->printer();
    if (!runPrintDialog(printer, owner)) return;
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
  showMessageBox(owner, content.c_str(), u"Orvane: Printing Error", mb::kErrorBox,
                 u"A printing error occurred.", &request);
}

void ToolCommands::preparePrintTask(EditView* view) {
  if (!view) return;
  RuntimeState* state = appEngineState();
  RuntimeState::GetPrinter(state);
  EditViewPrintTask* task = RuntimeState::GetPrintTask(state);
  StrStoreW title(0, size_t(0));
  frame_.printTitle(view, title, 0);
  if (!task) return;
  task->Title = QString::fromStdU16String(title.toU16String());
  const EditorOptionsRecord* options = appEditorOptions();
  const uint32_t flags = options ? options->PrintFlags : 0;
  unsigned printOptions = 0;
  if (flags & EditorOptionsRecord::kPrintLineNumbers) printOptions |= EditViewPrintTask::poPrintLineNumbers;
  if (flags & EditorOptionsRecord::kPrintHiddenText) printOptions |= EditViewPrintTask::poPrintHiddenText;
  if (flags & EditorOptionsRecord::kPrintSpecialSymbols)
    printOptions |= EditViewPrintTask::poPrintSpecialChars;
  task->Options = printOptions;
}

void ToolCommands::showPrintPreview() {
  if (!started()) return;
  // The focused edit view, whichever it is: a document, a scratch pad, the structure or the messages.
  auto* view = qobject_cast<EditView*>(activeWindowControl());
  if (!view) return;
  QWidget* owner = frame_.frameWidget();
  ModalCount modal(frame_.engineDialogCount());
  runPrintingCommand(owner, kPreviewError, [this, owner, view] {
    RuntimeState::GetPrinter(appEngineState());
    preparePrintTask(view);
    EditViewPrintTask* task = RuntimeState::GetPrintTask(appEngineState());
    task->applyPrinterSettings();
    QPrintPreviewDialog dialog(task, owner);
    dialog.setObjectName(QStringLiteral("LMDPrintPreviewDialog1"));
    // The pages are drawn inside the dialog's event loop: a failure there closes the dialog and is
    // reported after it, never thrown through the loop.
    QPointer<EditView> shown(view);
    std::u16string failure;
    bool failed = false;
    connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter*) {
      if (failed || !shown) return;
      try {
        task->printView(shown);
        return;
      } catch (const Exception& error) {
        failure = error.message();
      } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what()).toStdU16String();
      }
      failed = true;
      QTimer::singleShot(0, &dialog, &QDialog::reject);
    });
    placePrintPreview(&dialog);
    dialog.exec();
    rememberPrintPreviewPlacement(&dialog);
    if (failed) throw Exception(failure.c_str());
  });
}

void ToolCommands::placePrintPreview(QObject* preview) {
  auto* form = qobject_cast<QWidget*>(preview);
  EditorSettings* settings = appSettings();
  if (!form || !settings) return;
  centerWindowOnOwner(settings->PrintPreviewFormPosition, form);
  // Never placed before (or kept at a size where the pages are specks): the preview takes most of
  // the screen, centred over the window, and shows the page at the width of its view.
  const QRect screen =
      (form->screen() ? form->screen() : QGuiApplication::primaryScreen())->availableGeometry();
  const QSize readable(std::min(screen.width() * 4 / 5, 1100), screen.height() * 9 / 10);
  if (form->width() < readable.width() / 2 || form->height() < readable.height() / 2) {
    QWidget* window = frame_.frameWidget();
    const QRect over = window->isVisible() ? window->frameGeometry() : screen;
    QRect placed(QPoint(0, 0), readable);
    placed.moveCenter(over.center());
    placed.moveLeft(
        std::clamp(placed.left(), screen.left(), std::max(screen.left(), screen.right() - readable.width())));
    placed.moveTop(
        std::clamp(placed.top(), screen.top(), std::max(screen.top(), screen.bottom() - readable.height())));
    form->setGeometry(placed);
  }
  if (auto* view = form->findChild<QPrintPreviewWidget*>())
    view->setZoomMode(QPrintPreviewWidget::FitToWidth);
}

void ToolCommands::rememberPrintPreviewPlacement(QObject* preview) {
  auto* form = qobject_cast<QWidget*>(preview);
  EditorSettings* settings = appSettings();
  if (!form || !settings) return;
  storeWindowPlacement(settings->PrintPreviewFormPosition, form);
}

void ToolCommands::setUpPrinter() {
  if (!started()) return;
  QWidget* owner = frame_.frameWidget();
  runPrintingCommand(owner, kPrinterSetupError, [owner] {
    PrinterComponent* printer = RuntimeState::GetPrinter(appEngineState());
    printer->printSetupDialog(owner);
  });
}

void ToolCommands::setUpPage() {
  if (!started()) return;
  QWidget* owner = frame_.frameWidget();
  runPrintingCommand(owner, kPageSetupError, [owner] {
    PrinterComponent* printer = RuntimeState::GetPrinter(appEngineState());
    printer->pageSetupDialog(owner);
  });
}

void ToolCommands::updatePrintOptions() {
  EditorOptionsRecord* options = appEditorOptions();
  const uint32_t flags = options ? options->PrintFlags : 0;
  printHiddenTextItem->setChecked(flags & EditorOptionsRecord::kPrintHiddenText);
  printLineNumbersItem->setChecked(flags & EditorOptionsRecord::kPrintLineNumbers);
  printSpecialSymbolsItem->setChecked(flags & EditorOptionsRecord::kPrintSpecialSymbols);
}

void ToolCommands::togglePrintLineNumbers() {
  if (EditorOptionsRecord* options = appEditorOptions())
    options->PrintFlags ^= EditorOptionsRecord::kPrintLineNumbers;
}

void ToolCommands::togglePrintHiddenText() {
  if (EditorOptionsRecord* options = appEditorOptions())
    options->PrintFlags ^= EditorOptionsRecord::kPrintHiddenText;
}

void ToolCommands::togglePrintSpecialSymbols() {
  if (EditorOptionsRecord* options = appEditorOptions())
    options->PrintFlags ^= EditorOptionsRecord::kPrintSpecialSymbols;
}

// ==== The engine's text tools ====

namespace {

// Runs a text tool on the current document; the caption follows what the tool changed.
void runToolAndRefreshCaption(WindowFrame& frame, int tool) {
  runTextTool(reinterpret_cast<intptr_t>(frame.frameWidget()), tool, text_tool_flags::kApply);
  frame.refreshMainCaption();
}

}  // namespace

void ToolCommands::lowercaseTags() {
  runToolAndRefreshCaption(frame_, 1);
}
void ToolCommands::uppercaseTags() {
  runToolAndRefreshCaption(frame_, 2);
}
void ToolCommands::removeTags() {
  runToolAndRefreshCaption(frame_, 3);
}
void ToolCommands::applyTemplate() {
  runToolAndRefreshCaption(frame_, 4);
}
void ToolCommands::quoteAttributeValues() {
  runToolAndRefreshCaption(frame_, 11);
}

void ToolCommands::convertTextFileFormat() {
  if (!started()) return;
  EditorSettings* settings = appSettings();
  RuntimeState* state = appEngineState();
  if (!settings || !state) return;
  FileDialogSetup setup;
  setup.title = u"Select File to Convert";
  if (const EditorOptionsRecord* options = appEditorOptions())
    setup.defaultSuffix = options->DefaultFileExtension.toU16String();
  setup.nameFilters = fileDialogNameFilters(settings->FileDialogFilter);
  setup.multiple = false;  // one file; the Open command's own choice of several is its own
  // In the folder of the last converted file, with its name filled in.
  if (editorApplication && editorApplication->toolSettings) {
    const std::u16string last = editorApplication->toolSettings->LastToolFile.toU16String();
    const size_t slash = last.rfind(u'/');
    setup.folder = slash == std::u16string::npos ? std::u16string() : last.substr(0, slash == 0 ? 1 : slash);
    setup.fileName = slash == std::u16string::npos ? last : last.substr(slash + 1);
  }
  FileDialogAnswer answer;
  if (!frame_.chooseFileToOpen(setup, answer)) return;
  state->toolFileName.setString(answer.files.front().c_str());
  runTextTool(reinterpret_cast<intptr_t>(frame_.frameWidget()), 5, text_tool_flags::kFileMode);
}

// ==== The outside text editor ====

void ToolCommands::findTextEditor() {
  if (textEditorPath && textEditorPath->length > 0) return;
  if (!textEditorPath) textEditorPath = std::make_unique<StrStoreW>(0, size_t(0));
  // The user's setting (with the default-user mirror), read only.
  {
    RegistryKeyChain store(true);
    if (store.openKeyReadOnly(kOptionsKey)) {
      store.readString(u"UltraEditPath", textEditorPath.get(), 0);
      store.closeKeyNoResult();
    }
    store.closeKey();
  }
  // The machine-wide keys, where an administrator registers the editor.
  RegistryKeyChain machine(false);
  machine.registry->setRootKey(HKEY_LOCAL_MACHINE);
  for (const char16_t* key : kEditorPlaces) {
    if (textEditorPath->length > 0) break;
    if (!machine.openKeyReadOnly(key)) continue;
    machine.readString(u"", textEditorPath.get(), 0);
    machine.closeKeyNoResult();
  }
  machine.closeKey();
}

void ToolCommands::editWithTextEditor(QObject* sender) {
  RuntimeState* state = appEngineState();
  if (!editorApplication || !state || !state->startupFinished.load()) return;
  findTextEditor();
  if (!textEditorPath || textEditorPath->length == 0) {
    MessageBoxRequest request;
    request.flags = MessageBoxRequest::kLinks;
    const std::u16string site = product::kUltraEditPage;
    const std::u16string footer =
        u"These products are available from <a href=\"" + site + u"\">" + site + u"</a>.";
    request.setFooterInfo(footer.c_str(), 2);
    frame_.showMessage(
        u"This feature requires UltraEdit or UEStudio. Neither were found on this system.\\n\\nUltraEdit is "
        u"a "
        u"text, HEX, HTML, and programmer's editor with integrated support for Orvane. UEStudio includes all "
        u"the features of UltraEdit plus more.",
        u"Orvane: UltraEdit/UEStudio Not Found", 2, u"A required program was not found.", &request);
    destroyMessageBoxRequest(&request);
    return;
  }
  Document* document = frame_.currentDocument();
  if (!document) return;
  frame_.saveBeforeOutsideProgram(sender, document, u" before editing in UltraEdit");
  if (!document->hasFilePath || document->filePath.length == 0 || !document->editDocument ||
      document->editDocument->modified())
    return;
  StrStoreW path(0, size_t(0));
  document->getDocumentTitle(path, 0x102);
  const QString program = QString::fromStdU16String(textEditorPath->toU16String());
  // One argument, whatever the path holds.
  if (!frame_.startOutsideProgram(program, {QString::fromStdU16String(path.toU16String())})) {
    const std::u16string content =
        u"An error occurred opening this document with \"" + textEditorPath->toU16String() + u"\".";
    frame_.showMessage(content.c_str(), u"Orvane: Could Not Open With UltraEdit/UEStudio", 1,
                       u"Can't open document.", nullptr);
  }
}

// ==== Insertions of the Tags menu ====

void ToolCommands::insertColor(QObject* sender) {
  if (!insertColorDialog) {
    insertColorDialog = new QColorDialog(frame_.frameWidget());
    insertColorDialog->setObjectName(QStringLiteral("insertColorDialog"));
  }
  QColor chosen;
  if (!runColorDialog(insertColorDialog, chosen)) return;
  const std::u16string text =
      QString::asprintf("#%.2x%.2x%.2x", chosen.red(), chosen.green(), chosen.blue()).toStdU16String();
  runCommandGuarded([&] { frame_.insertAroundSelection(text.c_str(), nullptr, 0); });
  frame_.rememberItemForRepeatLast(sender);
}

void ToolCommands::insertXhtmlBasicDeclaration(QObject* sender) {
  frame_.insertAroundSelection(kXhtmlBasic10Declaration, u"", 3);
  frame_.rememberItemForRepeatLast(sender);
}

// ==== The Batch Wizard ====

void ToolCommands::openBatchWizard(QObject* sender) {
  RuntimeState* state = appEngineState();
  if (!state || !state->startupFinished.load()) return;
  ShowBatchWizard(sender, 0);
}

// ==== Close Complete ====

void ToolCommands::closeComplete() {
  if (!started()) return;
  RuntimeState* state = appEngineState();
  Document* current = frame_.currentDocument();
  QTabBar* tabs = frame_.documentTabs(1);
  if (!tabs && frame_.activeEditView())
    tabs = qobject_cast<QTabBar*>(frame_.activeEditView()->property("tag").value<QObject*>());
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
        const int answer = frame_.closeDocumentTab(tabs, document, 0x11);
        if (answer == 1) return CloseAnswer::Canceled;
        if (answer != 0 && answer != 3) return CloseAnswer::KeptOpen;
        if (document == current) currentClosed = true;
        return CloseAnswer::Closed;
      });
  if (current && !currentClosed) {
    // Back to the document that was in front (unless a tab selection is under way).
    frame_.selectTab(nullptr, current, 0);
  } else if (currentClosed) {
    frame_.selectTabWithIndex(nullptr, 0, 0);
  }
  frame_.setStatusBarText(closeCompleteStatus(counts).c_str(), 4);
}

// ==== Document paths ====

void ToolCommands::copyDocumentPathToClipboard(Document* document) {
  if (!document) return;
  const std::u16string path = documentPath(document);
  if (path.empty()) {
    frame_.setStatusBarText(u"Path NOT copied. Is a full path available?", 0x12);
    return;
  }
  QGuiApplication::clipboard()->setText(QString::fromStdU16String(path));
  frame_.setStatusBarText(u"Path copied.", 4);
}

void ToolCommands::copyListedDocumentPath() {
  QTreeWidget* list = frame_.openDocumentsList();
  QTreeWidgetItem* row = list ? list->currentItem() : nullptr;
  if (!row || !row->isSelected()) return;
  copyDocumentPathToClipboard(documentOfListItem(row));
}

void ToolCommands::copyDocumentPath() {
  copyDocumentPathToClipboard(frame_.currentDocument());
}

void ToolCommands::openFileLocation() {
  openDocumentFolder(frame_.currentDocument());
}

void ToolCommands::openDocumentFolder(Document* document) {
  if (!document) return;
  std::u16string path = documentPath(document);
  if (path.empty()) {
    frame_.setStatusBarText(u"Can't get the path. Is a full path available?", 0x12);
    return;
  }
  // A local document has an absolute path; web addresses end here.
  if (!path.starts_with(u'/')) {
    frame_.setStatusBarText(u"Not a local file.", 0x12);
    return;
  }
  while (!path.empty() && isAsciiWhiteSpace(path.back())) path.pop_back();
  if (path.size() > 1 && path.back() == u'/') path.pop_back();
  const size_t cut = path.rfind(u'/');
  const std::u16string folder = cut == 0 ? std::u16string(u"/") : path.substr(0, cut);
  openDocumentWithShell(0, folder.c_str(), 1);
  const std::u16string status = u"Opened \"" + folder + u"\".";
  frame_.setStatusBarText(status.c_str(), 0);
}

// ==== The link under the caret ====

bool ToolCommands::hasLinkAtCaret(QObject* control) {
  if (!control) return false;
  const EditPosition caret = editGetCaretPos(control);
  return isLinkAtColumn(editGetLineText(control, caret.line), caret.column);
}

void ToolCommands::getLinkAtCaret(StrStoreW* out, QObject* control, int flags) {
  if (!out) return;
  out->setString(u"");
  if (!control) return;
  const EditPosition caret = editGetCaretPos(control);
  const std::u16string line = editGetLineText(control, caret.line);
  const bool decode = !(flags & 1) && !showsStyleSheet(control);
  out->setString(findLinkAtColumn(line, caret.column, decode).c_str());
}

void ToolCommands::copyLinkAtCaret(QObject* control, int flags) {
  StrStoreW link{0, size_t(0)};
  getLinkAtCaret(&link, control, flags);
  if (link.length == 0) return;
  QGuiApplication::clipboard()->setText(QString::fromStdU16String(link.toU16String()));
  const std::u16string status = u"Copied: " + link.toU16String();
  frame_.setStatusBarText(status.c_str(), 4);
}

void ToolCommands::openLinkAtCaret(QObject* control, int flags) {
  StrStoreW link{0, size_t(0)};
  getLinkAtCaret(&link, control, flags);
  const std::u16string text = link.toU16String();
  // Only web addresses are handed on: document text must not start anything else.
  if (!isOpenableLink(text)) return;
  engineDisplayHelp(frame_.frameWidget(), main_engine::kHelpWebAddress, text.c_str());
}

void ToolCommands::copyPopupLink() {
  copyLinkAtCaret(genericPopupControl(frame_.containerMenu(Container::GenericPopup)), 1);
}

void ToolCommands::openPopupLink() {
  openLinkAtCaret(genericPopupControl(frame_.containerMenu(Container::GenericPopup)), 1);
}

// ---- The engine's tool options ----

void ToolCommands::makeEngineToolOptionsItem() {
  QWidget* window = frame_.frameWidget();
  ToolsToolsOptions = window->findChild<QAction*>(QStringLiteral("ToolsToolsOptions"));
  if (!ToolsToolsOptions) {
    ToolsToolsOptions = new QAction(tr("Tools &Options..."), window);
    ToolsToolsOptions->setObjectName(QStringLiteral("ToolsToolsOptions"));
    if (QMenu* menu = frame_.containerMenu(Container::ToolsMenu)) menu->addAction(ToolsToolsOptions);
  }
  connect(ToolsToolsOptions, &QAction::triggered, this, &ToolCommands::openEngineToolOptions);
}

void ToolCommands::openEngineToolOptions() {
  RuntimeState* state = appEngineState();
  if (!state || !state->startupFinished.load()) return;
  ::openZarerizuzEngineOptions(reinterpret_cast<intptr_t>(frame_.frameWidget()), 8);
}
