// The main window's printer set-up, page set-up and print preview; the small commands that belong
// to no larger family (Insert Color, stepping through
// the results window's tabs, the web-standards links, the repaint, the browser's address width);
// and the file-format conversion.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QEvent>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

#include "app/editorapplication.h"
#include "app/editoroptionsrecord.h"
#include "app/editorsettings.h"
#include "app/errorreporters.h"
#include "app/filedialogs.h"
#include "app/windowplacement.h"
#include "app/messagebox.h"
#include "app/printeroptions.h"
#include "app/productfacts.h"
#include "app/runtimestate.h"
#include "core/exceptions.h"
#include "document/document.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "document/texttools.h"
#include "editor/externalsave.h"
#include "editor/filechooser.h"
#include "editor/mainenginecalls.h"
#include "editor/mainwindow.h"
#include "editor/validation/validationcommands.h"

namespace {

bool started() {
  RuntimeState* state = appEngineState();
  return programMayAct() && state && state->startupFinished.load();
}

MainWindow::ColorDialogRunner& colorDialogRunner() {
  static MainWindow::ColorDialogRunner runner;
  return runner;
}

bool runColorDialog(QColorDialog* dialog, QColor& chosen) {
  if (colorDialogRunner()) return colorDialogRunner()(dialog, chosen);
  if (dialog->exec() != QDialog::Accepted) return false;
  chosen = dialog->selectedColor();
  return chosen.isValid();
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
                                                u"Orvane: Printer Setup Error", u"A printer setup error occurred."};
constexpr PrintingErrorTexts kPageSetupError{u"An error occurred during page setup.", u"Orvane: Page Setup Error",
                                             u"A page setup error occurred."};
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

// Calls the handler whenever the watched widget changes its size.
class ResizeWatcher : public QObject {
 public:
  ResizeWatcher(QWidget* watched, std::function<void()> handler) : QObject(watched), handler_(std::move(handler)) {
    watched->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize) handler_();
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> handler_;
};

}  // namespace

void MainWindow::setColorDialogRunner(ColorDialogRunner runner) { colorDialogRunner() = std::move(runner); }

void MainWindow::buildToolCommandItems() {
  const auto hint = [](QAction* item, const QString& text) {
    item->setToolTip(text);
    item->setStatusTip(text);
  };
  const auto placeItem = [this](QMenu* menu, QAction* before, const char* name, const QString& caption) {
    if (auto* existing = findChild<QAction*>(QString::fromLatin1(name))) return existing;
    auto* item = new QAction(caption, menu);
    item->setObjectName(QString::fromLatin1(name));
    menu->insertAction(before, item);
    return item;
  };

  // ---- Printing: the set-up items of the print options, the preview, the toolbar's button ----
  if (FilePrintOptionsSubmenu) {
    QAction* first = FilePrintOptionsSubmenu->actions().value(0);
    QAction* printerSetup = placeItem(FilePrintOptionsSubmenu, first, "FilePrinterSetup", tr("P&rinter Setup..."));
    hint(printerSetup, tr("Show the printer setup dialog box. You can change and configure printers here."));
    connect(printerSetup, &QAction::triggered, this, &MainWindow::FilePrinterSetupClick);
    QAction* pageSetup = placeItem(FilePrintOptionsSubmenu, first, "FilePageSetup", tr("&Page Setup..."));
    connect(pageSetup, &QAction::triggered, this, &MainWindow::FilePageSetupClick);
    if (first) FilePrintOptionsSubmenu->insertSeparator(first);
  }
  QAction* preview = findChild<QAction*>(QStringLiteral("FilePrintPreview"));
  if (preview) {
    preview->setText(tr("Print Previe&w"));
    hint(preview, tr("Preview how the current document would be printed."));
  }
  if (QAction* printButton = commandItem("FilePrintBtn"); printButton && FilePrintOptionsSubmenu) {
    auto* buttonMenu = new QMenu(mainToolbar);
    buttonMenu->setObjectName(QStringLiteral("FilePrintBtnMenu"));
    QMenu* options = mirrorMenu(FilePrintOptionsSubmenu, buttonMenu);
    options->setTitle(tr("Print &Options"));
    buttonMenu->addMenu(options);
    if (preview) buttonMenu->addAction(preview);
    printButton->setMenu(buttonMenu);
    if (auto* button = qobject_cast<QToolButton*>(mainToolbar->widgetForAction(printButton)))
      button->setPopupMode(QToolButton::MenuButtonPopup);
  }

  // ---- Tags: Insert Color ----
  if (QAction* color = commandItem("TagsColor"))
    connect(color, &QAction::triggered, this, [this, color] { TagsColorClick(color); });

  // ---- Help: the web-standards links, their addresses as their hints ----
  if (QMenu* specs = findChild<QMenu*>(QStringLiteral("LinksSpecs"))) {
    QAction* first = specs->actions().value(0);
    const struct {
      const char* name;
      const char* caption;
      const char16_t* address;
      void (MainWindow::*handler)();
    } links[] = {{"LinksSpecsHTML401", "HTML 4.01", product::kHtml401SpecPage, &MainWindow::LinksSpecsHTML401Click},
                 {"LinksSpecsXHTML10", "XHTML 1.0", product::kXhtml10SpecPage, &MainWindow::LinksSpecsXHTML10Click},
                 {"LinksSpecsCSS21", "CSS 2.1", product::kCss21SpecPage, &MainWindow::LinksSpecsCSS21Click},
                 {"LinksSpecsCSS1", "CSS1", product::kCss1SpecPage, &MainWindow::LinksSpecsCSS1Click}};
    for (const auto& link : links) {
      QAction* item = placeItem(specs, first, link.name, tr(link.caption));
      hint(item, QString::fromUtf16(link.address));
      connect(item, &QAction::triggered, this, link.handler);
    }
    if (first) specs->insertSeparator(first);
  }

  // ---- View: the results tabs, the repaint ----
  const auto viewCommand = [&](const char* name, const QString& caption, const QString& text, QKeySequence key,
                               void (MainWindow::*handler)()) {
    QAction* item = placeItem(ViewMenu, nullptr, name, caption);
    hint(item, text);
    item->setShortcut(key);
    connect(item, &QAction::triggered, this, handler);
    return item;
  };
  ViewMenu->addSeparator();
  QAction* next = viewCommand("ViewNextResultsPage", tr("Next Results Window Tab"),
                              tr("Show the next tab of the results window. (Alt+Right)"),
                              QKeySequence(Qt::ALT | Qt::Key_Right), &MainWindow::ViewNextResultsPageClick);
  QAction* previous = viewCommand("ViewPreviousResultsPage", tr("Previous Results Window Tab"),
                                  tr("Show the previous tab of the results window. (Alt+Left)"),
                                  QKeySequence(Qt::ALT | Qt::Key_Left), &MainWindow::ViewPreviousResultsPageClick);
  viewCommand("ViewRefreshMainWindow", tr("Refresh Main Window"),
              tr("Repaint the main editor window in case of display corruption."), QKeySequence(),
              &MainWindow::ViewRefreshMainWindowClick);
  if (editorToolbar) {
    const auto button = [&](QAction* item, const char* name, QStyle::StandardPixmap picture) {
      QAction* tool = editorToolbar->addAction(QApplication::style()->standardIcon(picture), item->text());
      tool->setObjectName(QString::fromLatin1(name));
      hint(tool, item->statusTip());
      connect(tool, &QAction::triggered, item, &QAction::trigger);
    };
    button(previous, "ViewPreviousResultsPageBtn", QStyle::SP_ArrowLeft);
    button(next, "ViewNextResultsPageBtn", QStyle::SP_ArrowRight);
  }
  // ---- Tools: Convert Text File Format ----
  if (ToolsMenu) {
    QAction* help = findChild<QAction*>(QStringLiteral("ToolsHelp"));
    QAction* convert = placeItem(ToolsMenu, help, "ToolsConvert", tr("&Convert Text File Format..."));
    hint(convert, tr("Change the text file format of a text file to DOS, Mac, or Unix, depending on the options. "
                     "(Ctrl+F9)"));
    convert->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F9));
    connect(convert, &QAction::triggered, this, &MainWindow::ToolsConvertClick);
    if (help) ToolsMenu->insertSeparator(help);
  }

  // ---- The browser's address field follows its panel's width ----
  if (WBAddressBarPanel) new ResizeWatcher(WBAddressBarPanel, [this] { WBAddressBarPanelResize(); });
}

// ==== Printing ====

void MainWindow::FilePrinterSetupClick() {
  if (!started()) return;
  runPrintingCommand(this, kPrinterSetupError, [this] {
    PrinterComponent* printer = RuntimeState::GetPrinter(appEngineState());
    printer->printSetupDialog(this);
  });
}

void MainWindow::FilePageSetupClick() {
  if (!started()) return;
  runPrintingCommand(this, kPageSetupError, [this] {
    PrinterComponent* printer = RuntimeState::GetPrinter(appEngineState());
    printer->pageSetupDialog(this);
  });
}

void MainWindow::FilePrintPreviewClick() {
  if (!started()) return;
  // The focused edit view, whichever it is: a document, a scratch pad, the structure or the messages.
  auto* view = qobject_cast<EditView*>(activeWindowControl());
  if (!view) return;
  ModalCount modal(engineDialogCount_);
  runPrintingCommand(this, kPreviewError, [this, view] {
    RuntimeState::GetPrinter(appEngineState());
    preparePrintTask(view);
    EditViewPrintTask* task = RuntimeState::GetPrintTask(appEngineState());
    task->applyPrinterSettings();
    QPrintPreviewDialog dialog(task, this);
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
    printPreviewShown(&dialog);
    dialog.exec();
    printPreviewClosed(&dialog);
    if (failed) throw Exception(failure.c_str());
  });
}

// ==== Insert Color ====

void MainWindow::TagsColorClick(QObject* sender) {
  if (!insertColorDialog) {
    insertColorDialog = new QColorDialog(this);
    insertColorDialog->setObjectName(QStringLiteral("insertColorDialog"));
  }
  QColor chosen;
  if (!runColorDialog(insertColorDialog, chosen)) return;
  const std::u16string text =
      QString::asprintf("#%.2x%.2x%.2x", chosen.red(), chosen.green(), chosen.blue()).toStdU16String();
  runCommandGuarded([&] { insertTextPair(text.c_str(), nullptr, nullptr, 0); });
  rememberForRepeatLast(sender);
}

// ==== The web-standards links ====

void MainWindow::LinksSpecsHTML401Click() {
  engineDisplayHelp(this, main_engine::kHelpWebAddress, product::kHtml401SpecPage);
}
void MainWindow::LinksSpecsXHTML10Click() {
  engineDisplayHelp(this, main_engine::kHelpWebAddress, product::kXhtml10SpecPage);
}
void MainWindow::LinksSpecsCSS21Click() { engineDisplayHelp(this, main_engine::kHelpWebAddress, product::kCss21SpecPage); }
void MainWindow::LinksSpecsCSS1Click() { engineDisplayHelp(this, main_engine::kHelpWebAddress, product::kCss1SpecPage); }

// ==== The results window's tabs ====

namespace {

// The next visible tab from the current one in the direction step (wrapping), or -1.
int steppedVisibleTab(const QTabWidget* tabs, int step) {
  const int count = tabs->count();
  int index = tabs->currentIndex();
  for (int tried = 0; tried < count; ++tried) {
    index = ((index + step) % count + count) % count;
    if (tabs->isTabVisible(index)) return index;
  }
  return -1;
}

}  // namespace

void MainWindow::ViewNextResultsPageClick() {
  if (!started() || !ResultsPageControl) return;
  const EditorSettings* settings = appSettings();
  if (!settings || !(settings->Flags40 & EditorSettings::kResultsWindow)) {
    validation_->toggleResultsWindow();
    return;
  }
  const int index = steppedVisibleTab(ResultsPageControl, 1);
  if (index >= 0) ResultsPageControl->setCurrentIndex(index);
}

void MainWindow::ViewPreviousResultsPageClick() {
  if (!started() || !ResultsPageControl) return;
  const EditorSettings* settings = appSettings();
  if (!settings || !(settings->Flags40 & EditorSettings::kResultsWindow)) {
    validation_->toggleResultsWindow();
    return;
  }
  const int index = steppedVisibleTab(ResultsPageControl, -1);
  if (index >= 0) ResultsPageControl->setCurrentIndex(index);
}

// ==== The repaint and the address field ====

void MainWindow::ViewRefreshMainWindowClick() {
  for (QWidget* child : findChildren<QWidget*>()) child->update();
  repaint();
}

void MainWindow::WBAddressBarPanelResize() {
  if (!WBAddressBarPanel || !WBOpenCombo) return;
  const int width = std::max(WBAddressBarPanel->width() - scaleForDpi(2), scaleForDpi(50));
  const int height = WBOpenCombo->sizeHint().height();
  WBOpenCombo->setGeometry(0, std::max(0, (WBAddressBarPanel->height() - height) / 2), width, height);
}

// ==== File conversion ====

void MainWindow::ToolsConvertClick() {
  if (!started()) return;
  EditorSettings* settings = appSettings();
  RuntimeState* state = appEngineState();
  if (!settings || !state || !fileChooser) return;
  FileDialogSetup setup;
  setup.title = u"Select File to Convert";
  if (const EditorOptionsRecord* options = appEditorOptions()) setup.defaultSuffix = options->DefaultFileExtension.toU16String();
  setup.nameFilters = fileDialogNameFilters(settings->FileDialogFilter);
  setup.filterIndex = openFilterIndex;
  setup.multiple = false;  // one file; the Open command's own choice of several is its own
  // In the folder of the last converted file, with its name filled in.
  if (editorApplication && editorApplication->toolSettings) {
    const std::u16string last = editorApplication->toolSettings->LastToolFile.toU16String();
    const size_t slash = last.rfind(u'/');
    setup.folder = slash == std::u16string::npos ? std::u16string() : last.substr(0, slash == 0 ? 1 : slash);
    setup.fileName = slash == std::u16string::npos ? last : last.substr(slash + 1);
  }
  FileDialogAnswer answer;
  answer.filterIndex = openFilterIndex;
  if (!fileChooser->chooseOpen(openDialog, setup, answer) || answer.files.empty()) return;
  state->toolFileName.setString(answer.files.front().c_str());
  openFilterIndex = answer.filterIndex;
  runTextTool(ownerWindow(), 5, text_tool_flags::kFileMode);
}
