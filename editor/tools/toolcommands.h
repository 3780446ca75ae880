// The Tools menu and small single commands: the outside editor, the Batch Wizard's item, printing, the
// engine's text tools, Insert Color and Close Complete.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/strstorew.h"
#include "editor/windowframe.h"

class Document;
class EditView;
class QAction;
class QColor;
class QColorDialog;
class QMenu;
class QPrinter;
class QWidget;

class ToolCommands : public CommandFamily {
 public:
  explicit ToolCommands(WindowFrame& frame);

  // Makes the File menu's path, Close Complete and printing items with the Print Options submenu,
  // the main toolbar's Print button, the Tools menu's text tools, the generic pop-up menu's link
  // and Print items, and the Open Documents list's Copy as Path (before the File menu is
  // arranged and the other families fill the Tools menu).
  void makeItems(QMenu* openDocumentsPopup);
  // Makes what needs the arranged File menu and the Tags menu: Print Preview after Print, the Print
  // button's drop-down, and the commands of the Tags menu's Insert Color and XHTML Basic 1.0 items.
  void makeLateItems();
  // Makes the outside text editor's item at the end of the Tools menu, between separators, and has
  // the Tools menu's document commands follow the active document each time it opens.
  void makeToolsMenuItems();
  // Makes the Tools menu's Batch Wizard item (at the end of the menu as it stands).
  void makeBatchWizardItem();
  // Makes the File toolbar's Print button, which runs Print and is enabled with it.
  void makePrintButtonCopy();
  // Print and the Print button follow whether the active view holds any text.
  void updateItems(bool hasText);
  // The Tools menu is about to show (the active edit view judges it): the first time the outside
  // editor's item goes when there is none; the outside editor needs a document with text, the text
  // tools a writable one; the other families' document commands in the menu follow too.
  void updateToolsMenu();
  // The generic pop-up menu on a control: the link items show when the caret stands on a link,
  // Print only for an edit view (enabled when it holds text).
  void updatePopupItems(QObject* control);

  // ---- Printing ----
  // Prints the focused edit view (the generic pop-up's Print: the view the pop-up was opened on).
  void print(QObject* sender = nullptr);
  // Gives the print task the view's title and the print options.
  void preparePrintTask(EditView* view);
  void showPrintPreview();
  // The print preview window placed as stored (or over most of the screen) as it shows, and its
  // placement stored as it closes.
  void placePrintPreview(QObject* preview);
  void rememberPrintPreviewPlacement(QObject* preview);
  void setUpPrinter();
  void setUpPage();
  // The print options' check marks, and their switches.
  void updatePrintOptions();
  void togglePrintLineNumbers();
  void togglePrintHiddenText();
  void togglePrintSpecialSymbols();
  // The print dialog: true when the user chose to print (the printer then holds the choice).
  using PrintDialogRunner = std::function<bool(QPrinter& printer, QWidget* owner)>;
  static void setPrintDialogRunner(PrintDialogRunner runner);

  // ---- The engine's text tools ----
  void lowercaseTags();
  void uppercaseTags();
  void removeTags();
  void applyTemplate();
  void quoteAttributeValues();
  void convertTextFileFormat();

  // ---- The outside text editor ----
  // Looks the outside text editor up (the user's setting, then the machine-wide keys) unless a
  // path is known.
  void findTextEditor();
  void editWithTextEditor(QObject* sender = nullptr);

  // ---- Insertions of the Tags menu ----
  void insertColor(QObject* sender = nullptr);
  void insertXhtmlBasicDeclaration(QObject* sender);
  // Shows the colour dialog; true and the colour when the user chose one (tests script it).
  using ColorDialogRunner = std::function<bool(QColorDialog* dialog, QColor& chosen)>;
  static void setColorDialogRunner(ColorDialogRunner runner);

  // ---- The Batch Wizard ----
  // Tools > Batch Wizard: shows the Batch Wizard (made on first use) once the program has started.
  void openBatchWizard(QObject* sender = nullptr);

  // ---- Close Complete ----
  // Closes every validated document without errors or warnings.
  void closeComplete();

  // ---- Document paths ----
  void copyDocumentPath();
  void openFileLocation();
  // The Open Documents list's Copy as Path: the selected row's document.
  void copyListedDocumentPath();
  void copyDocumentPathToClipboard(Document* document);
  void openDocumentFolder(Document* document);

  // ---- The link under the caret ----
  // Whether the caret of an edit control stands on a web link.
  bool hasLinkAtCaret(QObject* control);
  // The link under the caret of an edit view (flags 1: leave character references as they are).
  void getLinkAtCaret(StrStoreW* out, QObject* control, int flags);
  void copyLinkAtCaret(QObject* control, int flags);
  // Opens the link under the caret when it is an http, https or mailto address.
  void openLinkAtCaret(QObject* control, int flags);
  // The generic pop-up menu's Copy Link and Open Link: the control it was opened on.
  void copyPopupLink();
  void openPopupLink();

  // ---- The engine's tool options ----
  // Makes Tools Options at the end of the Tools menu (once, when the results window's pages are
  // set up); an item already made of its name keeps its place.
  void makeEngineToolOptionsItem();
  // Opens the engine's options window at its tools' page once the program has started.
  void openEngineToolOptions();
  QAction* ToolsToolsOptions = nullptr;

  QAction* printItem = nullptr;
  QAction* printButton = nullptr;
  QAction* printPreviewItem = nullptr;
  QMenu* printOptionsMenu = nullptr;
  QAction* printLineNumbersItem = nullptr;
  QAction* printHiddenTextItem = nullptr;
  QAction* printSpecialSymbolsItem = nullptr;
  QAction* popupPrintItem = nullptr;
  QAction* popupPrintSeparator = nullptr;
  QAction* popupCopyLinkItem = nullptr;
  QAction* popupOpenLinkItem = nullptr;
  QAction* popupLinkSeparator = nullptr;
  QAction* lowercaseItem = nullptr;
  QAction* uppercaseItem = nullptr;
  QAction* removeTagsItem = nullptr;
  QAction* templateItem = nullptr;
  QAction* quoteItem = nullptr;
  QAction* editWithTextEditorItem = nullptr;
  QAction* textEditorSeparator = nullptr;
  QAction* copyListedPathItem = nullptr;
  // The colour dialog of Insert Color, made on its first use and kept for the run.
  QColorDialog* insertColorDialog = nullptr;
  std::unique_ptr<StrStoreW> textEditorPath;  // absent until the first lookup; empty: not found
  bool toolsMenuPrepared = false;
};
