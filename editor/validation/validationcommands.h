// Validation of the document in front and its menus and options: Validate, Validate All with its
// summary, Revalidate Last Document, showing and hiding the results window and full screen, the
// Validate button's drop-down with the validation modes, the "Default Validation Mode" submenu,
// the hand-off of documents to the Batch Wizard and of a style sheet to the outside style-sheet
// editor.
#pragma once

#include <memory>

#include "core/strstorew.h"
#include "editor/windowframe.h"

class QAction;
class QMenu;
class QToolBar;

class ValidationCommands : public CommandFamily {
 public:
  explicit ValidationCommands(WindowFrame& frame);
  ~ValidationCommands() override;

  // Makes the Validate, Revalidate Last Document, Results, Full Screen and Validate All summary
  // items, the toolbars' Validate and Full Screen buttons, the pop-up menus' Validate items, Hide
  // Results Window in the tabs' pop-up menu (resultsTabsPopup) and the open-documents list's
  // Validate All (openDocumentsPopup, when it exists).
  void makeItems(QMenu* resultsTabsPopup, QMenu* openDocumentsPopup);
  // Gives the Validate items one drop-down, the Validate button of the main toolbar among them (once
  // the engine is loaded).
  void makeValidateMenu(QToolBar* mainToolbar);
  // The Validate items follow whether the document in front has text (the results pop-up's) and
  // text that is not blank (the buttons and Validate Current Document).
  void updateItems(bool hasText, bool validatable);

  // Validate (F6).
  void validateDocument(QObject* sender = nullptr);
  // Validates every open document in turn (the current one through the frame's validate) and
  // shows the summary when the option asks for it; 0. A large document's validation runs on a
  // worker thread and the walk goes on once its result is in; a second walk is not started meanwhile.
  int validateAllDocuments(QObject* sender = nullptr);
  // Whether a Validate All walk waits for a result.
  bool validateAllRunning() const { return validateAllWalk_ != nullptr; }
  // A click on the results window's information panels (the Messages and Links panels) validates
  // the current document once the program has started.
  void validateFromInformationPanel(QObject* sender);
  // Revalidate Last Document (F12).
  void revalidateLastDocument(QObject* sender = nullptr);
  // Display 'Validate All' Results Message.
  void toggleValidateAllSummary();
  // Results (F9), Hide Results Window and Full Screen (F11).
  void toggleResultsWindow();
  void hideResultsWindow();
  void toggleFullScreen();

  // Rebuilds the mode items from the engine configuration and the current document; the first
  // time also adds the Validate commands below them (updateInterface 0x20).
  void updateValidationModeMenu();
  // Adds the Validate commands below the mode items (once: a second call throws).
  void addValidateCommandItems();
  // A mode item of the drop-down (the sender): validates in its mode.
  void validateInMode(QObject* sender);
  // Fills the "Default Validation Mode" submenu as it opens, and the choice of one of its items.
  void updateDefaultValidationModeMenu(QMenu* menu);
  void setDefaultValidationMode(QObject* sender);
  void validateWithBatchWizard(QObject* sender = nullptr);
  void validateAllWithBatchWizard(QObject* sender = nullptr);
  // Looks the style-sheet editor up in the store's machine-wide keys unless a path is known.
  void findTopStyle();
  void validateStyleSheetWithTopStyle(QObject* sender = nullptr);

  // The menu items of the commands above: the Validate item (F6), Revalidate Last Document (F12),
  // Results (F9), Hide Results Window, Full Screen (F11), the Validate All summary option, the
  // editor pop-up's Validate, the open-documents list's Validate All, the toolbars' buttons and the
  // results pop-up's Validate.
  QAction* ValidateMenu = nullptr;
  QAction* RevalidateLastDocument = nullptr;
  QAction* ViewResults = nullptr;
  QAction* HideResultsWindow = nullptr;
  QAction* ViewFullScreen = nullptr;
  QAction* ValidateDisplayResultsMessage = nullptr;
  QAction* EditorPopupValidate = nullptr;
  QAction* OpenedValidateAll = nullptr;
  QAction* ValidateBtn = nullptr;
  QAction* ValidateBigBtn = nullptr;
  QAction* ViewFullScreenBtn = nullptr;
  QAction* ResultsPopupValidateHTML = nullptr;
  QAction* EditorPopupValidateWithWizard = nullptr;
  // The drop-down the Validate items share and the commands below its mode items.
  QMenu* ValidateBigBtnMenu = nullptr;
  QAction* validateCurrentDocumentItem = nullptr;
  QAction* validateWithBatchWizardItem = nullptr;
  QAction* validateAllWithBatchWizardItem = nullptr;
  QAction* validateStyleSheetItem = nullptr;  // null while the style-sheet editor is not found
  // Absent until the first lookup, then empty (not found) or the program's path.
  std::unique_ptr<StrStoreW> topStylePath;

 private:
  // Validate All's walk while it goes on (see validateAllDocuments).
  struct ValidateAllWalk;
  void continueValidateAll(const std::shared_ptr<ValidateAllWalk>& walk);
  void countValidatedDocument(ValidateAllWalk& walk, Document* document);
  void finishValidateAll(const ValidateAllWalk& walk);
  // The check marks of the Results, Full Screen and Validate All summary items follow their options.
  void updateChecks();
  bool changeWindowLayout(uint32_t toggle, uint32_t clear);
  // Hands the current document (which 1) or every checkable open document (2) to the Batch Wizard.
  void handToBatchWizard(QObject* sender, int which);

  std::shared_ptr<ValidateAllWalk> validateAllWalk_;
  QToolBar* mainToolbar_ = nullptr;
  // The commands below the mode items were added (at the drop-down's first build).
  bool commandItemsAdded_ = false;
};
